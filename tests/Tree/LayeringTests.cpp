// The layers of src/ and what each may include. The engine and the kit's core see no X and no Qt,
// the X desktop layer sees no Qt, only the two UI folders (and the app's entry point, which composes
// them) include Qt, and the command-line client reaches neither the desktop layer nor a toolkit.
// docs/architecture.md describes the same table in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace layering_tests {
namespace {

namespace fs = std::filesystem;

// Third-party headers that tie code to a toolkit or a server.
enum Uses : unsigned {
    nothing = 0,
    qt = 1,     // <QWidget>, <QtCore/...>
    xServer = 2, // <xcb/...>, <X11/...>, <xkbcommon/xkbcommon-x11.h>: a connection to an X server
    keymaps = 4, // <xkbcommon/...> without X: keyboard layouts compiled from files
};

struct Layer {
    std::string_view name;
    // Places under src/: a folder ends in '/', anything else is one file. A file belongs to the
    // layer with the longest place that holds it.
    std::vector<std::string_view> places;
    // Other layers this one may include; a layer may always include itself.
    std::vector<std::string_view> mayInclude;
    unsigned mayUse = nothing;
};

const std::vector<Layer>& layers() {
    static const std::vector<Layer> table{
        {"Json", {"Json/"}, {}, nothing},
        {"HostFoundation", {"Host/Foundation/"}, {"Json"}, nothing},
        {"VarandelCore", {"VarandelCore/"}, {"HostFoundation", "Json"}, nothing},
        {"BrevantCore", {"BrevantCore/"}, {"HostFoundation", "Json"}, nothing},
        {"VarandelEngine",
         {"VarandelEngine/"},
         {"VarandelCore", "BrevantCore", "HostFoundation", "Json"},
         nothing},
        {"HostDesktop", {"Host/Desktop/"}, {"HostFoundation"}, xServer | keymaps},
        {"Brevant", {"Brevant/"}, {"BrevantCore", "HostFoundation", "Json"}, keymaps},
        {"BrevantUI", {"Brevant/UI/"}, {"Brevant", "BrevantCore", "HostFoundation", "Json"}, qt},
        {"VarandelApp",
         {"Varandel/"},
         {"X11Adapter", "VarandelEngine", "VarandelCore", "Brevant", "BrevantCore", "HostDesktop",
          "HostFoundation", "Json"},
         nothing},
        {"X11Adapter",
         {"Varandel/X11/"},
         {"VarandelApp", "VarandelEngine", "VarandelCore", "Brevant", "BrevantCore", "HostDesktop",
          "HostFoundation", "Json"},
         xServer},
        {"VarandelUI",
         {"Varandel/UI/"},
         {"VarandelApp", "X11Adapter", "BrevantUI", "VarandelEngine", "VarandelCore", "Brevant", "BrevantCore",
          "HostDesktop", "HostFoundation", "Json"},
         qt | xServer},
        // varandel-app's main: composes the app with its Qt side.
        {"AppMain",
         {"Varandel/main.cpp"},
         {"VarandelUI", "VarandelApp", "X11Adapter", "BrevantUI", "VarandelEngine", "VarandelCore", "Brevant",
          "BrevantCore", "HostDesktop", "HostFoundation", "Json"},
         qt | xServer},
    };
    return table;
}

// The layer a path under src/ belongs to; none for a path outside every layer.
const Layer* layerOf(const std::string& path) {
    const Layer* best = nullptr;
    std::size_t bestLength = 0;
    for (const Layer& layer : layers())
        for (std::string_view place : layer.places) {
            const bool folder = place.ends_with('/');
            const bool holds = folder ? path.starts_with(place) : path == place;
            if (holds && place.size() > bestLength) {
                best = &layer;
                bestLength = place.size();
            }
        }
    return best;
}

// What kind of third-party header an angle-bracket include names.
unsigned usesOf(const std::string& header) {
    if (header.starts_with("xkbcommon/xkbcommon-x11")) return xServer;
    if (header.starts_with("xkbcommon/")) return keymaps;
    if (header.starts_with("xcb/") || header.starts_with("X11/")) return xServer;
    if (header.size() > 1 && header[0] == 'Q' && (std::isupper(static_cast<unsigned char>(header[1])) || header[1] == 't'))
        return qt;
    return nothing;
}

struct Include {
    bool ours = false; // "..." rather than <...>
    std::string path;
};

std::optional<Include> includeOf(const std::string& line) {
    static const std::regex pattern(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::smatch m;
    if (!std::regex_search(line, m, pattern)) return std::nullopt;
    return Include{m[1] == "\"", m[2]};
}

// Why `line` of the source at `path` (relative to src/) breaks the layering; none when it does not.
std::optional<std::string> violation(const std::string& path, const std::string& line) {
    const Layer* from = layerOf(path);
    if (!from) return "belongs to no layer: add its folder to the table in tests/Tree/LayeringTests.cpp";
    const auto include = includeOf(line);
    if (!include) return std::nullopt;
    if (!include->ours) {
        const unsigned uses = usesOf(include->path);
        if (uses & ~from->mayUse)
            return std::string(from->name) + " may not include <" + include->path + ">";
        return std::nullopt;
    }
    const Layer* to = layerOf(include->path);
    if (!to) return "\"" + include->path + "\" is in no layer";
    if (to == from) return std::nullopt;
    if (std::find(from->mayInclude.begin(), from->mayInclude.end(), to->name) == from->mayInclude.end())
        return std::string(from->name) + " may not include " + std::string(to->name) + " (\"" + include->path +
               "\")";
    return std::nullopt;
}

const fs::path sourceRoot = fs::path(VARANDEL_SOURCE_DIR) / "src";

bool isSource(const fs::path& file) {
    return file.extension() == ".h" || file.extension() == ".cpp";
}

std::vector<std::string> sourcesUnderSrc() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot))
        if (entry.is_regular_file() && isSource(entry.path()))
            files.push_back(entry.path().lexically_relative(sourceRoot).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Layering, RulesTellAllowedIncludesFromForbiddenOnes) {
    struct Case {
        const char* file;
        const char* line;
        bool allowed;
    };
    const Case cases[] = {
        {"VarandelEngine/WindowManager.cpp", "#include <queue>", true},
        {"VarandelEngine/WindowManager.cpp", "#include <QTimer>", false},
        {"VarandelEngine/WindowManager.cpp", "#include <QtCore/QTimer>", false},
        {"VarandelEngine/WindowManager.cpp", "#include <xcb/xcb.h>", false},
        {"VarandelEngine/WindowManager.cpp", "#include \"Host/Desktop/Desktop.h\"", false},
        {"VarandelEngine/WindowManager.cpp", "#include \"VarandelCore/Strip.h\"", true},
        {"VarandelCore/Strip.cpp", "#include \"VarandelEngine/Config.h\"", false},
        {"Json/Json.cpp", "  #  include \"Host/Foundation/Files.h\"", false},
        {"Host/Desktop/Desktop.cpp", "#include <xkbcommon/xkbcommon-x11.h>", true},
        {"Host/Desktop/Desktop.cpp", "#include \"VarandelCore/Layout.h\"", false},
        {"Host/Desktop/Desktop.cpp", "#include <QWidget>", false},
        {"Brevant/KeyNames.cpp", "#include <xkbcommon/xkbcommon.h>", true},
        {"Brevant/KeyNames.cpp", "#include <xkbcommon/xkbcommon-x11.h>", false},
        {"Brevant/Commands.cpp", "#include \"Brevant/UI/SettingsWindow.h\"", false},
        {"Brevant/UI/SettingsWindow.cpp", "#include \"Brevant/Commands.h\"", true},
        {"Brevant/UI/SettingsWindow.cpp", "#include \"Varandel/Settings.h\"", false},
        {"Varandel/Overlays/EdgeTabs.cpp", "#include \"Varandel/UI/Overlays/PanelWindow.h\"", false},
        {"Varandel/Overlays/EdgeTabs.cpp", "#include \"Varandel/X11/Displays.h\"", true},
        {"Varandel/Overlays/EdgeTabs.cpp", "#include <xcb/xcb.h>", false},
        {"Varandel/X11/Elements.cpp", "#include <xcb/xcb.h>", true},
        {"Varandel/UI/Overlays/PanelWindow.cpp", "#include <xcb/shape.h>", true},
        {"Varandel/UI/Overlays/PanelWindow.cpp", "#include \"Brevant/UI/ReadingViews.h\"", true},
        {"Varandel/main.cpp", "#include <QApplication>", true},
        {"Varandel/NewFolder/Thing.cpp", "#include <QApplication>", false},
        {"Tools/Thing.cpp", "#include <vector>", false},
        {"Varandel/Live.cpp", "#include \"Tools/Thing.h\"", false},
        {"Varandel/Live.cpp", "// #include is how a header comes in", true},
    };
    for (const Case& c : cases) {
        const auto why = violation(c.file, c.line);
        EXPECT_EQ(!why.has_value(), c.allowed) << c.file << ": " << c.line << (why ? " -> " + *why : "");
    }
}

TEST(Layering, EverySourceIncludesOnlyWhatItsLayerMay) {
    const std::vector<std::string> files = sourcesUnderSrc();
    // The whole tree was read, not a folder that happens to be empty.
    ASSERT_GT(files.size(), 300u) << sourceRoot;
    std::vector<std::string> broken;
    for (const std::string& file : files) {
        const auto lines = linesOf(sourceRoot / file);
        if (!layerOf(file)) {
            broken.push_back("src/" + file + ": " + *violation(file, ""));
            continue;
        }
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (auto why = violation(file, lines[i]))
                broken.push_back("src/" + file + ":" + std::to_string(i + 1) + ": " + *why);
    }
    for (const std::string& b : broken)
        ADD_FAILURE() << b;
}

// The command-line client is linked statically and loads neither the desktop layer nor a
// toolkit: nothing it includes, nor the sources of the headers it includes, may lead there.
TEST(Layering, CommandLineClientReachesNoDesktopLayerAndNoToolkit) {
    const std::set<std::string_view> clientLayers{"Json",    "HostFoundation", "VarandelCore", "BrevantCore",
                                                  "VarandelEngine", "Brevant"};
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> stack{{"Varandel/Front/main.cpp", "the client's main"}};
    std::vector<std::string> broken;
    while (!stack.empty()) {
        const auto [file, via] = stack.back();
        stack.pop_back();
        if (!seen.insert(file).second) continue;
        const Layer* layer = layerOf(file);
        // The app's plain-C++ files directly in src/Varandel/ (its settings, commands, rules) are
        // the client's too; its subfolders are not.
        const bool appTopLevel = file.starts_with("Varandel/") &&
                                 file.find('/', std::string_view("Varandel/").size()) == std::string::npos &&
                                 file != "Varandel/main.cpp";
        if (file != "Varandel/Front/main.cpp" && !appTopLevel && (!layer || !clientLayers.count(layer->name))) {
            broken.push_back("src/" + file + " (" + (layer ? std::string(layer->name) : "no layer") +
                             "), reached from src/" + via);
            continue;
        }
        for (const std::string& line : linesOf(sourceRoot / file)) {
            const auto include = includeOf(line);
            if (!include) continue;
            if (!include->ours) {
                if (usesOf(include->path) & (qt | xServer))
                    broken.push_back("src/" + file + " includes <" + include->path + ">");
                continue;
            }
            if (fs::exists(sourceRoot / include->path)) stack.emplace_back(include->path, file);
        }
        // A header's own source is linked with it.
        if (file.ends_with(".h")) {
            const std::string source = file.substr(0, file.size() - 2) + ".cpp";
            if (fs::exists(sourceRoot / source)) stack.emplace_back(source, file);
        }
    }
    // The walk went through the client's commands and the engine's names, not just main.cpp.
    EXPECT_TRUE(seen.count("Varandel/AppCommands.cpp")) << "the walk never reached the app's commands";
    EXPECT_TRUE(seen.count("Brevant/CommandLine.cpp") || seen.count("Brevant/Commands.cpp"))
        << "the walk never reached the kit's commands";
    for (const std::string& b : broken)
        ADD_FAILURE() << b;
}

} // namespace
} // namespace layering_tests
