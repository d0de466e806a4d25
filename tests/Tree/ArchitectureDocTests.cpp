// docs/architecture.md is a map of the tree: every path it names in backticks must be there, so a
// file moved or renamed without the map fails here, naming the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace architecture_doc_tests {
namespace {

namespace fs = std::filesystem;

const fs::path repositoryRoot = fs::path(VARANDEL_SOURCE_DIR);

// The inline code spans of a Markdown text, in order; fenced code blocks are left out.
std::vector<std::string> codeSpans(std::string_view markdown) {
    std::vector<std::string> spans;
    std::istringstream in{std::string(markdown)};
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 3, "```") == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        for (std::size_t at = line.find('`'); at != std::string::npos;) {
            const std::size_t end = line.find('`', at + 1);
            if (end == std::string::npos) break;
            spans.push_back(line.substr(at + 1, end - at - 1));
            at = line.find('`', end + 1);
        }
    }
    return spans;
}

// A span that reads as a path of the repository: one word of path characters that starts with a
// letter, a dot or an underscore, and has a '/' in it or ends in a file extension of the tree.
// Commands (with spaces), links, environment variables, placeholders and fractions such as 1/2
// are not paths.
bool looksLikePath(std::string_view span) {
    if (span.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(span.front());
    if (!std::isalpha(first) && first != '.' && first != '_') return false;
    for (char c : span) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '/' && c != '.' && c != '_' && c != '-' && c != '+') return false;
    }
    if (span.find("//") != std::string_view::npos) return false;
    if (span.find('/') != std::string_view::npos) return true;
    for (std::string_view extension : {".h", ".cpp", ".cmake", ".md", ".txt", ".json", ".sh", ".desktop"})
        if (span.ends_with(extension)) return true;
    return false;
}

std::vector<std::string> namedPaths(std::string_view markdown) {
    std::vector<std::string> paths;
    for (const std::string& span : codeSpans(markdown))
        if (looksLikePath(span)) paths.push_back(span);
    return paths;
}

TEST(ArchitectureDoc, PathsAreTakenFromCodeSpansOnly) {
    const std::string text = "The engine lives in `src/VarandelEngine/` and `WindowManager+Actions.cpp`.\n"
                             "Run `ctest --test-dir build -R Layering` or `scripts/test`; a width is `1/2`,\n"
                             "a link `varandel://width/0.5`, a folder `$XDG_CONFIG_HOME/autostart`, keys\n"
                             "`Ctrl+Alt+Left`, a selection `_NET_WM_CM_S<n>`, a test `Layering.*`.\n"
                             "```\n"
                             "cmake --build build `not/a/span`\n"
                             "```\n"
                             "Unclosed `src/Json/Json.h and done.\n"
                             "`tests/Host/Desktop/support/AppSync.h`\n";
    const std::vector<std::string> expected{"src/VarandelEngine/", "WindowManager+Actions.cpp", "scripts/test",
                                            "tests/Host/Desktop/support/AppSync.h"};
    EXPECT_EQ(namedPaths(text), expected);
}

TEST(ArchitectureDoc, EveryPathItNamesExists) {
    const fs::path doc = repositoryRoot / "docs" / "architecture.md";
    std::ifstream in(doc);
    ASSERT_TRUE(in) << doc << " cannot be read";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> paths = namedPaths(text.str());
    // A map that names a handful of paths has lost its way (or its backticks).
    ASSERT_GE(paths.size(), 60u) << "docs/architecture.md names only " << paths.size() << " paths";
    for (const std::string& path : paths) {
        std::error_code error;
        if (!fs::exists(repositoryRoot / path, error))
            ADD_FAILURE() << "docs/architecture.md names `" << path << "`, which is not in the tree";
    }
}

} // namespace
} // namespace architecture_doc_tests
