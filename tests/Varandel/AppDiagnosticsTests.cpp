/*
 * Checks the wording the app contributes to a diagnostics report, first piece by piece, then in a
 * finished report. The pieces are plain functions compared with exact strings. The report test
 * installs fixed machine and app facts, asks for a report and examines the text that comes back
 * through a callback.
 */
#include "Brevant/ReportTestSupport.h"

#include "Varandel/AppDiagnostics.h"
#include "VarandelEngine/Config.h"

#include <gmock/gmock.h>

namespace app_diagnostics_tests {

using brevant::Diagnostics;
using varandel::AppDiagnostics::keyboardLayouts;
using varandel::AppDiagnostics::setup;
using varandel::AppDiagnostics::status;

// The first argument chooses tiling or paused, the second granted or missing; they vary
// independently, so paused can go with granted.
TEST(AppDiagnostics, StatusPhrases) {
    EXPECT_EQ(status(false, false), "paused, control of the screen missing");
    EXPECT_EQ(status(true, true), "tiling, control of the screen granted");
    EXPECT_EQ(status(false, true), "paused, control of the screen granted");
}

TEST(AppDiagnostics, SetupLines) {
    struct Case {
        varandel::DesktopSetup desktop;
        std::vector<std::string> lines;
    };
    // Only a count of 1 takes the singular, so 0 reads "0 displays". A layout that is not known
    // prints as "?" and keeps its line.
    const Case cases[] = {
        {{1, false, false, "us"}, {"1 display, Workspaces off, Compositing manager off", "Keyboard us"}},
        {{2, true, true, "de(nodeadkeys), us"},
         {"2 displays, Workspaces on, Compositing manager on", "Keyboard de(nodeadkeys), us"}},
        {{0, false, false, std::nullopt},
         {"0 displays, Workspaces off, Compositing manager off", "Keyboard ?"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup(c.desktop), c.lines);
}

TEST(AppDiagnostics, KeyboardLayoutsFromTheRulesNames) {
    using namespace std::string_literals;
    struct Case {
        std::string names;
        std::optional<std::string> layouts;
    };
    // Fields end at NUL bytes, with layouts third and variants fourth; the s suffix keeps those
    // NULs in the string. Variants pair with layouts by position: "de,us" with "nodeadkeys," gives
    // "de(nodeadkeys), us", as the second variant is empty. An empty layout field or an empty
    // string gives nullopt.
    const Case cases[] = {
        {"evdev\0pc105\0us\0\0"s, "us"},
        {"evdev\0pc105\0de,us\0nodeadkeys,\0grp:alt_shift_toggle\0"s, "de(nodeadkeys), us"},
        {"evdev\0pc105\0fr,\0oss\0"s, "fr(oss)"},
        {"evdev\0pc105\0\0\0"s, std::nullopt},
        {""s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboardLayouts(c.names), c.layouts);
}

class AppDiagnosticsReport : public ReportTest {};

// The app's part in a whole report: the status on the version line, the setup lines after the
// system line, the whole configuration and the state dump before the log.
TEST_F(AppDiagnosticsReport, TheAppsPartInTheReport) {
    // A fixed machine makes the system line the same wherever the test runs.
    Diagnostics::setMachineForTesting(Diagnostics::Machine{
        "Debian GNU/Linux 12 (bookworm)", "6.1.0", "QEMU Standard PC", "AMD EPYC", "x86_64", "x86_64"});
    varandel::AppReportFacts facts;
    facts.desktop = {1, false, false, "us"};
    facts.settings = varandel::Config{}.toJson();
    facts.state = json::Value::parse(R"({"running":false,"strips":[{"app":"xterm","frame":[0,0,800,600]}]})");
    // Calls done at once, with facts held by reference, so facts must live until the report is
    // finished.
    varandel::AppDiagnostics::configure(
        [&](std::function<void(varandel::AppReportFacts)> done) { done(facts); });

    std::optional<std::string> text;
    Diagnostics::report([&](std::string t) { text = std::move(t); });
    // The text arrives through a callback, so the loop runs until it is set; the assertion also
    // guards the dereferences below.
    ASSERT_TRUE(pumpUntil([&] { return text.has_value(); }));
    // One unbroken substring pins the order of these lines as well as their words. It starts at "
    // (?)", leaving the text before that unchecked.
    EXPECT_THAT(*text,
                ::testing::HasSubstr(" (?), paused, control of the screen missing\n"
                                     "- Debian GNU/Linux 12 (bookworm), Linux 6.1.0 on QEMU Standard PC, AMD "
                                     "EPYC, x86_64 (process x86_64)\n"
                                     "- 1 display, Workspaces off, Compositing manager off\n"
                                     "- Keyboard us\n"
                                     "- Accessibility settings: none\n\n### Settings\n```json\n"));
    // The expected block is built from a default Config by the report's own formatter, so a new
    // setting needs no edit here.
    EXPECT_THAT(*text, ::testing::HasSubstr(Diagnostics::json(varandel::Config{}.toJson())));
    // The compact state given above comes out indented, with spaces around each colon.
    EXPECT_THAT(*text, ::testing::HasSubstr(
                           "```\n\n### Strips\n```json\n{\n  \"running\" : false,\n  \"strips\" : [\n"));
    EXPECT_LT(text->find("### Strips"), text->find("### Recent log"));
}

TEST(AppDiagnostics, CrashNoteWording) {
    EXPECT_EQ(varandel::AppDiagnostics::crashNoteWording(),
              (brevant::CrashNote::Wording{"your windows are back in their strips",
                                           "nothing from your windows, not even their titles",
                                           "the strips (by app name)"}));
}

} // namespace app_diagnostics_tests
