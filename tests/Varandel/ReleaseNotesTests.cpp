/*
 * Checks the texts, order, badges and buttons of the release notes, and which of them a user sees
 * after an update. The fixture puts recorders in place of the action performer and the pane
 * opener, so pressing a feature's button only adds to a list. Badges are worked out from the
 * bindings in the settings, which the tests change between calls. The last test hands the releases
 * to WhatsNew with a remembered and a running version of its own choosing.
 */
#include "AppCoreTestSupport.h"
#include "Brevant/WhatsNew.h"
#include "Host/Foundation/MainBundle.h"
#include "Varandel/ReleaseNotes.h"

namespace release_notes_tests {
namespace {

using brevant::KeyCombo;
using brevant::WhatsNew;
using varandel::Action;
using varandel::ReleaseNotes;
using varandel::SettingsPane;

constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;

class ReleaseNotesTest : public AppCoreTest {
  protected:
    // The base class comes first here and last in TearDown, so the fixture's own set-up lies
    // wholly within the life of the shared test state.
    void SetUp() override {
        AppCoreTest::SetUp();
        ReleaseNotes::setActionPerformer([this](Action a) { performed.push_back(a); });
        ReleaseNotes::setPaneOpener([this](SettingsPane p) { opened.push_back(p); });
    }
    // Both recorders hold a pointer to this fixture and are kept outside it, so they have to be
    // taken back before the fixture is destroyed; otherwise a button pressed in a later test would
    // write into a dead object.
    void TearDown() override {
        ReleaseNotes::setActionPerformer(nullptr);
        ReleaseNotes::setPaneOpener(nullptr);
        WhatsNew::resetForTesting();
        AppCoreTest::TearDown();
    }
    // Looks through the releases in order and returns the first feature with this id, so ids have
    // to be unique across all releases. The reference points into the list that releases() gives,
    // which must therefore outlast the call.
    static const WhatsNew::Feature& feature(const std::string& id) {
        for (const auto& r : ReleaseNotes::releases())
            for (const auto& f : r.features)
                if (f.id == id) return f;
        // An unknown id throws, so a misspelt one fails its test instead of being compared with
        // another feature.
        throw std::runtime_error("no feature " + id);
    }
    std::vector<Action> performed;
    std::vector<SettingsPane> opened;
};

TEST_F(ReleaseNotesTest, SixReleasesOfEighteenFeaturesNewestFirst) {
    struct Row {
        const char* release;
        const char* id;
        const char* symbol;
        const char* title;
        const char* button; // "" for none
    };
    const Row rows[] = {
        {"0.7.4", "learned", "lightbulb", "What Varandel has learned", "Settings\u2026"},
        {"0.7.3", "voiceover", "speaker.wave.2", "Your screen reader hears where you are", ""},
        {"0.7.3", "border-behind", "square.on.square", "The border stays behind", "Settings\u2026"},
        {"0.7.2", "strip-gesture", "rectangle.stack", "Change strips with a gesture", "Settings\u2026"},
        {"0.7.2", "float-keys", "macwindow.on.rectangle", "Floating windows from the keyboard",
         "Settings\u2026"},
        {"0.7.2", "own-size", "pip", "Calls and huddles float", "Settings\u2026"},
        {"0.7.2", "screen-sharing", "eye.slash", "Out of your screen shares", "Settings\u2026"},
        {"0.7.0", "overview-strips", "rectangle.3.group", "Every strip in the Overview", "Try It"},
        {"0.7.0", "named-strips", "character.cursor.ibeam", "Named strips", "Settings\u2026"},
        {"0.7.0", "timeline-strips", "rectangle.split.3x1", "Strips in the timeline", "Try It"},
        {"0.6.0", "strips", "square.stack.3d.up", "Strips above one another", "Try It"},
        {"0.6.0", "crashes", "exclamationmark.bubble", "A note after a crash", ""},
        {"0.5.0", "jump", "textformat.abc", "Jump to any window", "Try It"},
        {"0.5.0", "scratchpad", "rectangle.on.rectangle", "A scratchpad app", "Try It"},
        {"0.5.0", "edge", "arrow.right.to.line", "Drag files to an app out of sight", ""},
        {"0.5.0", "widths", "arrow.left.and.right", "Widths it remembers", "Settings\u2026"},
        {"0.5.0", "titles", "text.magnifyingglass", "Rules for some windows", "Settings\u2026"},
        {"0.5.0", "tabs", "sidebar.right", "Edge tabs", "Settings\u2026"},
    };
    // Runs on across releases without starting again, which is why the table has to list features
    // release by release in the order of the notes.
    std::size_t i = 0;
    std::vector<std::string> versions;
    for (const auto& release : ReleaseNotes::releases()) {
        versions.push_back(release.version);
        for (const auto& f : release.features) {
            // Stops the test before a surplus feature would read past the table. The opposite, a
            // feature missing from the notes, shows in the check of i after the loops.
            ASSERT_LT(i, std::size(rows));
            const Row& row = rows[i++];
            EXPECT_EQ(release.version, row.release) << row.id;
            EXPECT_EQ(f.id, row.id);
            EXPECT_EQ(f.symbol, row.symbol) << row.id;
            EXPECT_EQ(f.title, row.title) << row.id;
            EXPECT_EQ(f.button ? f.button->title : "", row.button) << row.id;
            // A badge goes with exactly those features whose button says "Try It". Only the
            // presence of the function is checked here; what it returns depends on the bindings
            // and has a test of its own.
            EXPECT_EQ(f.badge != nullptr, std::string(row.button) == "Try It") << row.id;
        }
    }
    EXPECT_EQ(i, std::size(rows));
    EXPECT_EQ(versions, (std::vector<std::string>{"0.7.4", "0.7.3", "0.7.2", "0.7.0", "0.6.0", "0.5.0"}));
}

TEST_F(ReleaseNotesTest, DetailsAreWrittenExactly) {
    struct Case {
        const char* id;
        const char* detail;
    };
    const Case cases[] = {
        {"learned",
         "Settings \u203A Layout lists what Varandel learned about your apps by itself, like the width you "
         "last gave each one, with when, and Forget for each. In a terminal, varandel why says what decided "
         "a window's place."},
        {"strip-gesture",
         "Hold Ctrl+Alt and scroll up or down with two fingers to go to the strip below or "
         "above. Sideways still moves along the strip. With a mouse wheel, use Ctrl+Alt+Shift."},
        {"timeline-strips",
         "Hold Ctrl+Alt and press Super+Down to flip through your strips, the timeline "
         "showing each one. Pinned, Shift+Super+Up and Shift+Super+Down send a window to another strip, "
         "and its dots go there with a click."},
        {"strips",
         "A desktop can hold several strips, one for each thing you're doing. Go down to a new one, and "
         "Ctrl+Alt+Super+Up brings you back up. With Shift, the column you're in comes along."},
        {"widths", "Resize an app's column and its next windows open that wide."},
        {"tabs",
         "Turn them on to see what's out of sight past each edge of the screen, and go there with a click."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(feature(c.id).detail, c.detail) << c.id;
}

TEST_F(ReleaseNotesTest, BadgesShowTheFirstShortcutInForce) {
    // Sets up three cases: overview has two shortcuts, of which the first must win, jumpLabels has
    // an empty list, and toggleTimeline has no entry at all. The last two both have to give no
    // badge.
    settings().modify([](varandel::Config& c) {
        c.bindings["overview"] = {{31, ctrlOpt}, {32, ctrlOpt}};
        c.bindings["jumpLabels"] = {};
        c.bindings.erase("toggleTimeline");
    });
    EXPECT_EQ(feature("overview-strips").badge(), "Ctrl+Alt+O");
    EXPECT_EQ(feature("jump").badge(), std::nullopt);
    EXPECT_EQ(feature("timeline-strips").badge(), std::nullopt);
    // Losing its shortcut costs a feature only the badge text; its button stays.
    EXPECT_EQ(feature("jump").button->title, "Try It");

    // Changes the binding after a badge was already read. The new text shows that badge() looks at
    // the settings each time it is called and keeps no earlier answer.
    settings().modify([](varandel::Config& c) {
        c.bindings["overview"] = {{46, ctrlOpt | KeyCombo::command}};
    });
    EXPECT_EQ(feature("overview-strips").badge(), "Ctrl+Alt+Super+M");
}

// This build is the newest release its notes describe, so someone updating to it from an earlier
// one is shown what came since.
TEST_F(ReleaseNotesTest, TheBuildIsTheNewestReleaseTheNotesDescribe) {
    // The notes and the bundle's version are both compared with the same literal, so a new release
    // means changing its notes, the bundle's version and these two lines together.
    EXPECT_EQ(ReleaseNotes::releases().front().version, "0.7.4");
    EXPECT_EQ(host::MainBundle::infoString("CFBundleShortVersionString"), "0.7.4");
}

TEST_F(ReleaseNotesTest, ButtonsPerformTheActionOrOpenThePane) {
    feature("jump").button->perform();
    feature("strips").button->perform();
    feature("learned").button->perform();
    feature("screen-sharing").button->perform();
    feature("strip-gesture").button->perform();
    feature("titles").button->perform();
    // Actions and panes are recorded in separate lists, so each shows the order of its own
    // presses: two buttons performed an action and four opened a pane.
    EXPECT_EQ(performed, (std::vector<Action>{Action::jumpLabels, Action::focusStripBelow}));
    EXPECT_EQ(opened, (std::vector<SettingsPane>{SettingsPane::layout, SettingsPane::appearance,
                                                 SettingsPane::trackpad, SettingsPane::rules}));
    EXPECT_EQ(varandel::title(SettingsPane::trackpad), "Trackpad & Mouse");
    EXPECT_EQ(varandel::title(SettingsPane::rules), "Window Rules");
}

TEST_F(ReleaseNotesTest, AnUpdateFrom070ShowsSevenRowsUnder07) {
    // The remembered version is kept in memory and the running one set by hand, so the outcome
    // depends neither on the user's real defaults nor on the version of this build.
    auto seen = std::make_shared<host::InMemoryDefaults>();
    seen->setString(WhatsNew::seenVersionKey, "0.7.0");
    WhatsNew::setDefaultsForTesting(seen);
    WhatsNew::setRunningVersionForTesting("0.7.4");
    std::vector<std::vector<WhatsNew::Release>> shown;
    // Each presentation becomes one entry, so shown.size() counts how often something was
    // presented and shown[n] holds the releases it was about.
    WhatsNew::configure(
        ReleaseNotes::releases(), ReleaseNotes::assumedSeen, [] { return true; },
        [&](const std::vector<WhatsNew::Release>& r) { shown.push_back(r); });
    WhatsNew::showIfUpdated();
    ASSERT_EQ(shown.size(), 1u);
    // What came after 0.7.0 is one feature in 0.7.4, two in 0.7.3 and four in 0.7.2, seven in all.
    // The features of 0.7.0 itself count as seen, and the heading leaves out the last part of the
    // version.
    EXPECT_EQ(WhatsNew::features(shown[0]).size(), 7u);
    EXPECT_EQ(WhatsNew::heading(shown[0]), "What's new in Varandel 0.7");

    // Asking for the latest notes still presents something after the update was shown, but just
    // the newest release, 0.7.4 with its single feature.
    WhatsNew::showLatest();
    ASSERT_EQ(shown.size(), 2u);
    auto latest = WhatsNew::features(shown[1]);
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].id, "learned");
}

} // namespace
} // namespace release_notes_tests
