// What a user reads on Linux names Linux things: no text of the app speaks of a Mac, macOS or its
// Option and Command keys, unless it quotes another program.
#include "Brevant/SpokenKeys.h"
#include "Varandel/SettingsPane.h"
#include "Varandel/SettingsPanes/AppearancePaneModel.h"
#include "Varandel/SettingsPanes/RulesPaneModel.h"
#include "Varandel/SettingsPanes/SetupPaneModel.h"
#include "Varandel/SettingsPanes/TrackpadPaneModel.h"
#include "Varandel/WelcomeContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace varandel {
namespace overlay_texts_honest_tests {
namespace {

namespace fs = std::filesystem;

// The line is the one where the literal begins, also for a raw string that runs over several.
struct Literal {
    std::string file;
    int line = 0;
    std::string text;
};

// The string literals of one C++ source, comments and #include lines left out. Raw strings are
// taken whole; escapes are kept as written (a word is never split by one).
std::vector<Literal> literalsOf(const fs::path& file) {
    // The file is read whole, because comments and raw strings cross lines. One that can't be
    // opened gives an empty text and no literals.
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string s = all.str();
    std::vector<Literal> out;
    int line = 1;
    // Each branch takes one construct and leaves i on its last character, as the loop's own step
    // then moves past it. Comments come before quotes, so a quote inside a comment opens nothing.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '\n') {
            ++line;
            continue;
        }
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
            // Steps back from the newline, so the next round sees it and counts the line.
            --i;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const auto end = s.find("*/", i + 2);
            // The jump below skips these newlines, so they are counted here. An unclosed comment
            // has no end, and the smaller bound keeps the loop inside the text.
            for (std::size_t j = i; j < std::min(end, s.size()); ++j)
                if (s[j] == '\n') ++line;
            i = end == std::string::npos ? s.size() : end + 1;
            continue;
        }
        // Include paths are quoted too, and a folder name in one is nothing a user reads.
        if (ch == '#' && s.compare(i, 8, "#include") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
            --i;
            continue;
        }
        if (ch == '\'') { // a character literal, '"' among them
            // Lands on the closing quote: two further for a plain character, three for a backslash
            // and one character.
            i += s[i + 1] == '\\' ? 3 : 2;
            continue;
        }
        if (ch == 'R' && i + 1 < s.size() && s[i + 1] == '"') {
            const auto open = s.find('(', i + 2);
            // A raw string ends only at a bracket, its own delimiter and a quote, so plain quotes
            // inside don't end it. Without a delimiter this is just the bracket and the quote.
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const auto end = s.find(close, open);
            // Stored before its newlines are counted, so the line is still that of the opening.
            out.push_back({file.string(), line, s.substr(open + 1, end - open - 1)});
            for (std::size_t j = i; j < end; ++j)
                if (s[j] == '\n') ++line;
            i = end + close.size() - 1;
            continue;
        }
        if (ch == '"') {
            std::string text;
            std::size_t j = i + 1;
            for (; j < s.size() && s[j] != '"'; ++j) {
                // Takes the backslash and leaves the character after it to the next line. An
                // escaped quote therefore never reaches the loop's test and doesn't end the text.
                if (s[j] == '\\' && j + 1 < s.size()) text += s[j++];
                text += s[j];
            }
            out.push_back({file.string(), line, text});
            i = j;
        }
    }
    return out;
}

// Whole words in this exact case: Machine holds the same three letters but doesn't match.
const std::regex macWords(R"(\b(Mac|macOS|Mac OS|OS X|Option key|Command key|Option-click|Command-click)\b)");
// The keys by their Mac names; "Command line" is no key.
const std::regex keyWords(R"(\b(Option|Command)\b(?! line|-line))");

// Finds a word anywhere in the text; one match in either pattern is enough.
bool speaksOfAMac(const std::string& text) {
    return std::regex_search(text, macWords) || std::regex_search(text, keyWords);
}

TEST(OverlayTextsHonest, TheScanFindsTextsNotCommentsIncludesOrCharacters) {
    const fs::path file = fs::temp_directory_path() / "varandel-texts-sample.cpp";
    // The stream is a temporary, closed at the end of this statement, so the sample is complete on
    // disk before it is read.
    std::ofstream(file) << "#include \"Varandel/Mac/Hotkeys.h\"\n"
                           "// Not installed on this Mac, in a comment\n"
                           "char q = '\"'; auto a = \"Not installed on this Mac\";\n"
                           "/* macOS */ auto b = R\"(Hold Option and click)\"; auto c = \"Command line\";\n"
                           "auto d = \"Press Command Q.\";\n";
    std::vector<std::string> flagged;
    for (const Literal& literal : literalsOf(file))
        if (speaksOfAMac(literal.text)) flagged.push_back(std::to_string(literal.line) + ":" + literal.text);
    fs::remove(file);
    EXPECT_EQ(flagged, (std::vector<std::string>{"3:Not installed on this Mac", "4:Hold Option and click",
                                                 "5:Press Command Q."}));
}

TEST(OverlayTextsHonest, NoTextOfTheAppSpeaksOfAMacOrItsKeys) {
    int scanned = 0;
    std::vector<std::string> found;
    // Walks all folders below src; a path that doesn't exist throws and fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VARANDEL_SOURCE_DIR) / "src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        for (const Literal& literal : literalsOf(entry.path())) {
            // Counts every literal, flagged or not, for the check on the scan itself.
            ++scanned;
            if (speaksOfAMac(literal.text))
                found.push_back(literal.file + ":" + std::to_string(literal.line) + ": \"" + literal.text + "\"");
        }
    }
    // A scan that read nothing would find nothing wrong either; this floor keeps it from passing.
    EXPECT_GT(scanned, 2000) << "the scan read the app's texts";
    // All places go into one message, so a single run shows everything that has to be reworded.
    std::string list;
    for (const auto& f : found)
        list += f + "\n";
    EXPECT_TRUE(found.empty()) << list;
}

TEST(OverlayTextsHonest, TheTextsThatSpokeOfAMacNowNameTheLinuxCounterpart) {
    EXPECT_EQ(title(SettingsPane::setup), "Desktop Setup");
    EXPECT_EQ(Welcome::content({}).setupButton, "Open Desktop Setup");
    // The last argument, false, is what selects the text for an app that isn't installed.
    EXPECT_EQ(rules_pane::ruleSubtitle(AppRule("org.example.Gone"), "Gone", false), "Not installed on this computer");
    EXPECT_EQ(setup_pane::kAgainLabel, "Changed a setting of your desktop?");
    EXPECT_EQ(setup_pane::kFooter,
              "These checks only read settings. Varandel never changes your desktop's settings for you.");
    EXPECT_EQ(trackpad_pane::kSwipeWarning,
              "Varandel couldn't listen to trackpad gestures. Check that it has control of the screen, then "
              "pause and resume tiling.");
    // Only one sentence and the ending are fixed here; the rest of the footer may change freely.
    const std::string footer = appearance_pane::overviewFooter(Config{});
    EXPECT_NE(footer.find("Previews of the windows come from the X server, which asks for no permission"),
              std::string::npos)
        << footer;
    EXPECT_TRUE(footer.ends_with("and nothing leaves your computer.")) << footer;
    // The short name Ctrl is spoken in full and the plus signs become spaces.
    EXPECT_EQ(brevant::SpokenKeys::text("Ctrl+Alt+Super+Q"), "Control Alt Super Q");
    EXPECT_EQ(AppWindowSizes::sidebarWidth, 190);
}

} // namespace
} // namespace overlay_texts_honest_tests
} // namespace varandel
