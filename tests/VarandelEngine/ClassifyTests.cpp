/*
 * Checks how a window is given one of the states tiled, floating, minimized, fullscreen or hidden,
 * and which strip it belongs to. The early tests call the tracker's classify and key directly on
 * hand-made WindowFacts, so the answer depends on the facts, the config and the test system alone.
 * The later ones start a Rig, change windows in its test system, ask for a re-classification and
 * then advance the clock before looking at records, strips and written frames. The order matters
 * there: displays, Spaces and apps are set up before the rig starts, and delayed work shows up
 * after an advance.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace classify_tests {
namespace {

using trackertest::kMain;
using trackertest::Rig;

using State = ManagedWindow::State;

// The two displays share the edge at x = 1440, so a frame starting at x = 1500 lies on the right
// one, while a point such as (-5000, -5000) is on neither.
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const Display kRight = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");

// Gives the facts of an ordinary window, which classify reports as tiled, so a test sets just the
// facts it is about. The default frame lies inside kLeft; a test about missing frames has to clear
// it.
WindowFacts factsFor(WindowID id, Rect frame = {100, 100, 800, 600}) {
    WindowFacts f;
    f.handle = testHandle(id);
    f.id = id;
    f.isWindow = true;
    f.standard = true;
    f.frame = frame;
    return f;
}

// One row per rule of the order of precedence, and the conflicts between neighbouring rules.
TEST(Classify, FirstMatchingRuleDecides) {
    // The defaults describe a plain tiled window, so a row lists only what differs from that. The
    // rows use designated initializers, which must follow the order of declaration: moving a field
    // here can stop rows from compiling.
    struct Case {
        const char* name;
        std::string title = "Document";
        bool minimized = false, fullScreen = false, fixedSize = false, onTop = false, appHidden = false;
        std::vector<SpaceID> spaces = {};
        // Has three meanings: empty is no choice by hand, true is floated by hand and false is
        // tiled by hand. False is therefore not the same as empty: it overrides the scratchpad,
        // float rules and fixed size.
        std::optional<bool> manualFloat = std::nullopt;
        bool scratchpad = false;
        bool floatRule = false;
        std::optional<std::string> titleRule = std::nullopt; // a floating rule with this filter
        OwnSizeWindows ownSize = OwnSizeWindows::float_;
        State expected = State::tiled;
    };
    // A row with two conflicting facts pins which one is decided first. Fixed size alone gives
    // floating and fixed size with manualFloat false gives tiled, so the choice by hand must be
    // looked at before the size. When a rule is added, add both its own row and a row against each
    // neighbour.
    const std::vector<Case> cases{
        {.name = "plain", .expected = State::tiled},
        {.name = "minimized beats full screen",
         .minimized = true,
         .fullScreen = true,
         .expected = State::minimized},
        {.name = "full screen", .fullScreen = true, .expected = State::fullscreen},
        {.name = "full screen beats a hidden app",
         .fullScreen = true,
         .appHidden = true,
         .expected = State::fullscreen},
        {.name = "hidden app", .appHidden = true, .expected = State::hidden},
        {.name = "hidden beats a manual choice",
         .appHidden = true,
         .manualFloat = false,
         .expected = State::hidden},
        {.name = "minimized beats floating by hand",
         .minimized = true,
         .manualFloat = true,
         .expected = State::minimized},
        {.name = "floated by hand", .manualFloat = true, .expected = State::floating},
        {.name = "tiled by hand beats the scratchpad",
         .manualFloat = false,
         .scratchpad = true,
         .expected = State::tiled},
        {.name = "tiled by hand beats a float rule",
         .manualFloat = false,
         .floatRule = true,
         .expected = State::tiled},
        {.name = "tiled by hand beats fixed size",
         .fixedSize = true,
         .manualFloat = false,
         .expected = State::tiled},
        {.name = "scratchpad app", .scratchpad = true, .expected = State::floating},
        {.name = "float rule", .floatRule = true, .expected = State::floating},
        {.name = "title rule in another case",
         .title = "Quick NOTE",
         .titleRule = "note",
         .expected = State::floating},
        {.name = "title rule, other title",
         .title = "Document",
         .titleRule = "note",
         .expected = State::tiled},
        {.name = "fixed size", .fixedSize = true, .expected = State::floating},
        {.name = "several Spaces", .spaces = {7, 9}, .expected = State::floating},
        {.name = "one Space", .spaces = {7}, .expected = State::tiled},
        {.name = "kept on top", .onTop = true, .expected = State::floating},
        {.name = "kept on top, tile setting",
         .onTop = true,
         .ownSize = OwnSizeWindows::tile,
         .expected = State::tiled},
        {.name = "fixed size beats the tile setting",
         .fixedSize = true,
         .ownSize = OwnSizeWindows::tile,
         .expected = State::floating},
    };
    // Each row gets its own config and Rig, so a rule or app from one row cannot decide the next.
    for (const auto& c : cases) {
        Config config;
        config.ownSizeWindows = c.ownSize;
        if (c.scratchpad) config.scratchpadApp = "com.example.editor";
        if (c.floatRule) config.appRules.push_back(AppRule("com.example.editor", std::nullopt, true));
        if (c.titleRule) config.appRules.push_back(AppRule("com.example.editor", c.titleRule, true));
        Rig rig(config);
        // Hidden belongs to the app, not to WindowFacts, so the app must be in the test system
        // before classify is called. Its bundle ID is the one the config's rules name.
        rig.system().addApp(
            TestApp{.pid = 10, .bundleID = "com.example.editor", .name = "Editor", .isHidden = c.appHidden});
        ManagedWindow window(5, 10, testHandle(5), "com.example.editor", "Editor", c.title);
        window.manualFloat = c.manualFloat;
        WindowFacts facts = factsFor(5);
        // The title goes into both the record and the facts, so a title rule sees the same text
        // whichever of the two it is matched against.
        facts.title = c.title;
        facts.minimized = c.minimized;
        facts.fullScreen = c.fullScreen;
        facts.fixedSize = c.fixedSize;
        facts.onTop = c.onTop;
        facts.spaces = c.spaces;
        EXPECT_EQ(rig.tracker().classify(window, facts), c.expected) << c.name;
    }
}

// Here two rules name the same app. "Inspector — file" matches the filter "inspector" regardless
// of case and floats; "file" does not, so the plain rule answers with float off and the window
// tiles. The floating rule of the other app must not leak in.
TEST(Classify, ARuleWithoutAFilterCoversTheAppsOtherWindows) {
    Config config;
    config.appRules.push_back(AppRule("com.example.editor", std::string("inspector"), true));
    config.appRules.push_back(AppRule("com.example.editor", std::nullopt, false, 0.3));
    config.appRules.push_back(AppRule("com.example.other", std::nullopt, true));
    Rig rig(config);
    rig.system().addApp(10, "com.example.editor", "Editor");
    for (const auto& [title, expected] : std::vector<std::pair<std::string, State>>{
             {"Inspector — file", State::floating}, {"file", State::tiled}}) {
        ManagedWindow window(5, 10, testHandle(5), "com.example.editor", "Editor", title);
        EXPECT_EQ(rig.tracker().classify(window, factsFor(5)), expected) << title;
    }
    // The flags are swapped now: the title rule says tile and the plain rule says float. "file"
    // must float, which shows that a title rule that does not match leaves the decision to the
    // plain one even though it stands first.
    Config floating;
    floating.appRules.push_back(AppRule("com.example.editor", std::string("inspector"), false));
    floating.appRules.push_back(AppRule("com.example.editor", std::nullopt, true));
    // The config is replaced in the same rig without apply. The old one would tile "file", so a
    // floating result also shows that classify reads the config at the time of the call.
    rig.wm->config = floating;
    ManagedWindow window(6, 10, testHandle(6), "com.example.editor", "Editor", "file");
    EXPECT_EQ(rig.tracker().classify(window, factsFor(6)), State::floating);
}

// The display is looked for in steps: the window's first Space, its frame, the pointer, then the
// first display. In the first row frame and pointer are both on the left, but Space 7 is current
// on the right, so the key is {"right", 7, 0}. Space 42 is current on no display: the frame then
// picks "left", and the key still carries 42.
TEST(Classify, StripKeyFollowsSpacesFramesAndThePointer) {
    struct Case {
        const char* name;
        std::vector<SpaceID> spaces;
        std::optional<Rect> frame;
        Point pointer;
        std::vector<std::string> disabled;
        // Zero leaves shownLevels without an entry, which must give level 0 in the key.
        int shownLevelRight;
        std::optional<StripKey> expected;
    };
    const std::vector<Case> cases{
        {"first Space's display", {7}, Rect{100, 100, 400, 300}, {10, 10}, {}, 0, StripKey{"right", 7, 0}},
        {"the frame's display", {}, Rect{1500, 100, 400, 300}, {10, 10}, {}, 0, StripKey{"right", 7, 0}},
        {"the pointer's display", {}, std::nullopt, {2000, 500}, {}, 0, StripKey{"right", 7, 0}},
        {"the first display", {}, std::nullopt, {-5000, -5000}, {}, 0, StripKey{"left", 3, 0}},
        {"an unknown Space keeps its id",
         {42},
         Rect{100, 100, 400, 300},
         {10, 10},
         {},
         0,
         StripKey{"left", 42, 0}},
        {"the shown level", {7}, std::nullopt, {10, 10}, {}, 2, StripKey{"right", 7, 2}},
        {"a disabled display", {7}, std::nullopt, {10, 10}, {"right"}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        Config config;
        config.disabledDisplays = c.disabled;
        Rig rig(config);
        rig.system().setDisplays({kLeft, kRight});
        rig.system().setSupportsSpaces(true);
        rig.system().setCurrentSpace("left", 3);
        rig.system().setCurrentSpace("right", 7);
        rig.startAndSettle();
        // shownLevels is looked up with a key whose level is 0, and the value is the level on
        // show. An entry of 2 under {"right", 7, 0} thus turns the result into {"right", 7, 2}.
        if (c.shownLevelRight) rig.wm->shownLevels[StripKey{"right", 7, 0}] = c.shownLevelRight;
        rig.input().setPointer(c.pointer);
        ManagedWindow window(5, 10, testHandle(5), "com.x", "X", "t");
        WindowFacts facts = factsFor(5);
        // Overwrites the default frame even when the row has none; otherwise the rows about the
        // pointer and the first display would be answered by the frame.
        facts.frame = c.frame;
        facts.spaces = c.spaces;
        EXPECT_EQ(rig.tracker().key(window, facts), c.expected) << c.name;
    }
}

TEST(Classify, WindowsOnAnUntiledDisplayFloatUntilItIsTiledAgain) {
    Config config;
    config.disabledDisplays = {"right"};
    Rig rig(config);
    rig.system().setDisplays({kLeft, kRight});
    rig.system().addApp(10, "com.example.editor", "Editor");
    const WindowID a = rig.system().addWindow(10, "a", {100, 100, 500, 400}).id;
    const WindowID b = rig.system().addWindow(10, "b", {700, 100, 500, 400}).id;
    const WindowID onRight = rig.system().addWindow(10, "r", {1600, 100, 500, 400}).id;
    rig.startAndSettle();
    EXPECT_EQ(rig.window(onRight)->state, State::floating);
    EXPECT_FALSE(rig.window(onRight)->key);
    // Space support is not turned on in this test, so the Space in both keys is 0.
    const StripKey left{"left", 0, 0}, right{"right", 0, 0};
    ASSERT_EQ(rig.stripWindows(left), (std::vector<WindowID>{a, b}));

    // The window moves onto the left display and the right one is tiled again: the next
    // re-classification puts it right after the focused column of the shown level.
    rig.wm->strips[left].focusWindow(a);
    rig.system().window(onRight)->frame = {300, 200, 500, 400};
    // Changes a copy and hands it to apply, so the old and the new config differ when the change
    // is applied. Editing the live config in place would leave nothing to compare.
    Config enabled = rig.wm->config;
    enabled.disabledDisplays.clear();
    rig.wm->apply(enabled);
    rig.advance(1);
    EXPECT_EQ(rig.window(onRight)->state, State::tiled);
    EXPECT_EQ(rig.window(onRight)->key, left);
    EXPECT_EQ(rig.stripWindows(left), (std::vector<WindowID>{a, onRight, b}));
    // Tiling the right display again must not pull the window back: its frame starts at x = 300 by
    // now, so the left display claims it.
    EXPECT_TRUE(rig.stripWindows(right).empty());
}

// When a tiled window stops qualifying, it leaves its strip and is moved only if it sticks out.
// The first row ends at x = 1200 + 500 = 1700 and y = 600 + 400 = 1000 on an area ending at 1440
// and 900, so it is shifted to (940, 500) with its size kept.
TEST(Classify, ATiledWindowThatStopsQualifyingFloatsFittedIntoItsDisplay) {
    struct Case {
        const char* name;
        Rect frame;
        bool fullScreen;
        bool minimized;
        std::vector<Rect> written;
    };
    const std::vector<Case> cases{
        {"sticking out: fitted", {1200, 600, 500, 400}, false, false, {{940, 500, 500, 400}}},
        {"inside: left alone", {300, 300, 500, 400}, false, false, {}},
        {"full screen: never written", {-10, -10, 1460, 920}, true, false, {}},
        {"minimized: never written", {1200, 600, 500, 400}, false, true, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
        rig.startAndSettle();
        const auto ids = rig.stripWindows(kMain);
        ASSERT_EQ(ids.size(), 2u);
        TestWindow* w = rig.system().window(ids[0]);
        w->frame = c.frame;
        w->fixedSize = !c.fullScreen && !c.minimized; // the reason it no longer tiles
        w->fullScreen = c.fullScreen;
        w->minimized = c.minimized;
        // Drops the frames written while the rig started, so setFrames below reports only what the
        // re-classification wrote.
        rig.system().clearRequests();

        rig.tracker().reclassify(*rig.window(ids[0]));
        rig.advance(1);
        auto record = rig.window(ids[0]);
        EXPECT_EQ(record->state, State::floating) << c.name << ": floating, whatever the reason";
        // The record keeps its strip key although the strip no longer lists the window. A key
        // alone is therefore no proof that a window is tiled.
        EXPECT_EQ(record->key, kMain) << c.name;
        EXPECT_EQ(rig.stripWindows(kMain), std::vector<WindowID>{ids[1]}) << c.name;
        EXPECT_EQ(rig.setFrames(ids[0]), c.written) << c.name;
    }
}

TEST(Classify, ReclassifyingLeavesOtherStatesAndUnreadableWindowsAlone) {
    Rig rig;
    rig.platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
    rig.startAndSettle();
    const auto ids = rig.stripWindows(kMain);
    ASSERT_EQ(ids.size(), 2u);
    // With the facts out of reach there is nothing to decide on, so the tiled state has to
    // survive. The other window is readable and of fixed size: it would turn floating if it were
    // classified.
    rig.system().window(ids[0])->unreadable = true;
    rig.system().window(ids[1])->fixedSize = true;
    rig.window(ids[1])->state = State::minimized;
    rig.wm->strips[kMain].remove(ids[1]); // minimized, out of its strip
    rig.tracker().reclassify();
    rig.advance(1);
    EXPECT_EQ(rig.window(ids[0])->state, State::tiled);
    EXPECT_EQ(rig.window(ids[1])->state, State::minimized);
    EXPECT_EQ(rig.desk->factsCount(ids[1]), 0) << "windows out of play are not asked";
}

TEST(Classify, AMovedFloatingWindowIsCheckedAgainOnceItSettles) {
    Rig rig;
    rig.system().setSupportsSpaces(true);
    rig.system().setCurrentSpace("main", 7);
    rig.system().addApp(10, "com.example.editor", "Editor");
    // Being on Spaces 7 and 9 is the one reason this window floats, so taking it off one of them
    // is enough to make it tile. The id is left at 0 and the real one is read from what addWindow
    // returns.
    TestWindow everywhere{.id = 0, .pid = 10, .title = "w", .frame = {100, 100, 500, 400}, .spaces = {7, 9}};
    const WindowID id = rig.system().addWindow(everywhere).id;
    rig.startAndSettle();
    auto w = rig.window(id);
    ASSERT_EQ(w->state, State::floating);
    const int asked = rig.desk->factsCount(id);

    // Dragged onto one Space with the button held: checks repeat every 0.5 s until it is let go.
    rig.system().window(id)->spaces = {7};
    rig.input().setPressedButtons(1);
    rig.tracker().recheckFloating(*w);
    rig.advance(0.1);
    rig.tracker().recheckFloating(*w); // a second move while the first check waits adds none
    // The clock now stands at 1.4 s: the checks due at 0.5 s and 1.0 s both found the button down
    // and put themselves off. After the release, the next 0.5 s covers the check due at 1.5 s,
    // which does the single re-classification.
    rig.advance(1.3);
    EXPECT_EQ(w->state, State::floating);
    EXPECT_EQ(rig.desk->factsCount(id), asked) << "no re-classification while the button is down";
    EXPECT_TRUE(rig.tracker().floatChecks.contains(id));
    rig.input().setPressedButtons(0);
    rig.advance(0.5);
    EXPECT_FALSE(rig.tracker().floatChecks.contains(id));
    EXPECT_EQ(rig.desk->factsCount(id), asked + 1);
    EXPECT_EQ(w->state, State::tiled);
    EXPECT_EQ(rig.stripWindows(StripKey{"main", 7, 0}), std::vector<WindowID>{id});
}

// The window has a fixed size in every row, so it floats in all of them. A rule, the scratchpad or
// a choice by hand settles the matter without the facts, so a recheck should not ask for them;
// only the last row, floating for its size alone, costs one query.
TEST(Classify, WindowsHeldApartAreNotCheckedAgain) {
    struct Case {
        const char* name;
        bool rule = false, scratchpad = false;
        std::optional<bool> manualFloat = std::nullopt;
        bool checked = false;
    };
    const std::vector<Case> cases{
        {.name = "float rule", .rule = true},
        {.name = "scratchpad", .scratchpad = true},
        {.name = "floated by hand", .manualFloat = true},
        {.name = "fixed size only", .checked = true},
    };
    for (const auto& c : cases) {
        Config config;
        if (c.rule) config.appRules.push_back(AppRule("com.example.editor", std::nullopt, true));
        if (c.scratchpad) config.scratchpadApp = "com.example.editor";
        Rig rig(config);
        rig.system().addApp(10, "com.example.editor", "Editor");
        TestWindow fixed{.id = 0, .pid = 10, .title = "w", .frame = {100, 100, 500, 400}, .fixedSize = true};
        const WindowID id = rig.system().addWindow(fixed).id;
        rig.startAndSettle();
        auto w = rig.window(id);
        ASSERT_EQ(w->state, State::floating) << c.name;
        // Set after the start, when the fixed size has already made the window float; the state
        // stays the same and only the reason for it changes.
        w->manualFloat = c.manualFloat;
        const int asked = rig.desk->factsCount(id);
        rig.tracker().recheckFloating(*w);
        rig.advance(1);
        // Compares with the count taken before the recheck, because starting the rig may itself
        // have asked for facts.
        EXPECT_EQ(rig.desk->factsCount(id) - asked, c.checked ? 1 : 0) << c.name;
    }
}

} // namespace
} // namespace classify_tests
} // namespace varandel
