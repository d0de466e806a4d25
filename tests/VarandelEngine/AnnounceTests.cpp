/*
 * Checks the exact phrases spoken after an action, for the shown strip and for jump labels, by
 * calling the announce functions directly and comparing the last entry in the scene's `spoken`.
 * The action tests pass a hand-built strip as an argument, so no action is ever performed. The
 * strip test instead fills `strips` and `shownLevels` on `wm`, and the jump label test starts the
 * scene with windows first, because those two calls take only keys or window ids and look up the
 * rest.
 */
#include "VarandelEngine/EventsTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace announce_tests {
namespace {

using eventstest::kMain;
using eventstest::Scene;

// Silence comes back as nullopt, so a table can expect "nothing spoken" with the same comparison
// it uses for a phrase.
std::optional<std::string> lastSpoken(const Scene& s) {
    if (s.spoken.empty()) return std::nullopt;
    return s.spoken.back();
}

// A strip of `count` one-window columns at the given width, the column at `focused` focused.
Strip stripOf(int count, int focused, double width = 0.5) {
    Strip strip;
    // Window ids run from 1 and each window goes in at its own index, so column i holds window i +
    // 1. A test that replaces a column must avoid the ids in the others.
    for (int i = 0; i < count; ++i)
        strip.insertWindow(static_cast<WindowID>(i + 1), width, i, false);
    // Set after the insertions, so the focus is the caller's whatever inserting does to it. It is
    // not checked against the count.
    strip.focused = focused;
    return strip;
}

TEST(AnnounceWidths, PercentagesRoundHalfAwayFromZeroAndFullWidthStartsAt0999) {
    struct Case {
        double width;
        const char* spoken;
    };
    // The full-width test looks at the fraction, not the rounded percentage: 0.998 rounds to 100
    // and is still spoken as "Width 100%". 0.125 is exactly 12.5%, which tells rounding away from
    // zero (13) from rounding to even (12).
    const std::vector<Case> cases{
        {1.0, "Full width"},   {0.9995, "Full width"},   {0.999, "Full width"},
        {0.998, "Width 100%"}, {1.0 / 3.0, "Width 33%"}, {2.0 / 3.0, "Width 67%"},
        {0.125, "Width 13%"},  {0.5, "Width 50%"},       {0.1, "Width 10%"},
    };
    Scene s;
    for (Action action : {Action::cycleWidth, Action::fullWidth, Action::wider, Action::narrower}) {
        for (const auto& c : cases) {
            // Neighbouring cases share a phrase, as the first three do, so without clearing a
            // silent call would pass on the previous one.
            s.spoken.clear();
            Strip strip = stripOf(3, 1);
            strip.columns[1].width = c.width; // as an action may leave it, unclamped by insertion
            s.wm->announce(action, strip);
            EXPECT_EQ(lastSpoken(s), c.spoken) << toString(action) << " " << c.width;
        }
    }
}

TEST(AnnounceActions, EachFamilySpeaksAboutTheFocusedColumn) {
    struct Case {
        Action action;
        int columns;
        int focused;
        std::optional<std::string> spoken;
    };
    // The strip stands for the state after the action, and the spoken number is the focused index
    // plus one: popOutLeft with index 3 of 5 says "column 4 of 5". Actions expected as nullopt
    // must stay silent even though a column is focused.
    const std::vector<Case> cases{
        {Action::moveLeft, 5, 1, "Column 2 of 5"},
        {Action::moveRight, 5, 4, "Column 5 of 5"},
        {Action::moveFirst, 2, 0, "Column 1 of 2"},
        {Action::moveLast, 2, 1, "Column 2 of 2"},
        {Action::moveTo3, 4, 2, "Column 3 of 4"},
        {Action::moveTo9, 9, 8, "Column 9 of 9"},
        {Action::popOutLeft, 5, 3, "A column of its own, column 4 of 5"},
        {Action::popOutRight, 5, 4, "A column of its own, column 5 of 5"},
        {Action::moveUp, 3, 1, std::nullopt},
        {Action::moveDown, 3, 1, std::nullopt},
        {Action::focusLeft, 3, 1, std::nullopt},
        {Action::center, 3, 1, std::nullopt},
        {Action::taller, 3, 1, std::nullopt},
        {Action::equalizeHeights, 3, 1, std::nullopt},
        {Action::moveToStripBelow, 3, 1, std::nullopt},
    };
    Scene s;
    for (const auto& c : cases) {
        s.spoken.clear();
        s.wm->announce(c.action, stripOf(c.columns, c.focused));
        EXPECT_EQ(lastSpoken(s), c.spoken) << toString(c.action);
    }
}

TEST(AnnounceActions, StacksAndTabsAreCounted) {
    Scene s;
    Strip strip = stripOf(2, 1);
    // Windows 2, 3 and 4 replace the focused column's single window 2, while column 0 keeps window
    // 1. The spoken 3 therefore counts the windows of the focused column, not the strip's columns
    // or its four windows.
    strip.columns[1] = Column({2, 3, 4}, 0.5);
    struct Case {
        Action action;
        bool tabbed;
        const char* spoken;
    };
    // Stacking gives the count whether or not the column is tabbed; toggleTabbed names the state
    // the column is now in.
    for (const auto& c : std::vector<Case>{{Action::stackLeft, false, "In a stack of 3"},
                                           {Action::stackRight, true, "In a stack of 3"},
                                           {Action::toggleTabbed, true, "Tabs"},
                                           {Action::toggleTabbed, false, "A stack"}}) {
        strip.columns[1].tabbed = c.tabbed;
        s.wm->announce(c.action, strip);
        EXPECT_EQ(lastSpoken(s), c.spoken) << toString(c.action);
    }
    // Nothing to say about a strip without a focused column, and nothing without a listener.
    s.spoken.clear();
    s.wm->announce(Action::moveRight, Strip{});
    Strip outOfRange = stripOf(2, 0);
    outOfRange.focused = 5;
    s.wm->announce(Action::cycleWidth, outOfRange);
    EXPECT_TRUE(s.spoken.empty());
    // With no listener set there is no phrase to compare: both calls only have to return normally.
    s.wm->onAnnounce = nullptr;
    s.wm->announce(Action::moveRight, stripOf(2, 1));
    s.wm->announceStrip(kMain);
}

TEST(AnnounceStrips, TheShownLevelIsSpokenWithItsNameAndEmptiness) {
    struct Case {
        const char* name;
        std::vector<int> levelSizes; // columns per level, 0 for an empty stored strip
        std::vector<std::optional<std::string>> names;
        int shown;
        bool storeShown; // false: the shown level has no strip at all
        const char* spoken;
    };
    // The total covers the shown level even when nothing is stored for it: one stored strip with
    // level 1 shown gives "Strip 2 of 2, empty". A stored strip without columns also counts, and
    // keeps its name.
    const std::vector<Case> cases{
        {"first of two", {1, 2}, {std::nullopt, std::nullopt}, 0, true, "Strip 1 of 2"},
        {"named", {1, 1, 1}, {std::nullopt, "Work", std::nullopt}, 1, true, "Strip 2 of 3, Work"},
        {"named and empty",
         {1, 1, 0},
         {std::nullopt, std::nullopt, "Later"},
         2,
         true,
         "Strip 3 of 3, Later, empty"},
        {"the only level, empty", {0}, {std::nullopt}, 0, true, "Strip 1 of 1, empty"},
        {"shown without a strip", {1}, {std::nullopt}, 1, false, "Strip 2 of 2, empty"},
    };
    for (const auto& c : cases) {
        // A new scene for each case, since strips left from an earlier one would raise the total.
        Scene s;
        const StripKey place{"main", 3, 0};
        for (int n = 0; n < static_cast<int>(c.levelSizes.size()); ++n) {
            Strip distinct; // window ids of its own per level
            // Level 0 uses ids from 100, level 1 from 200, so no window sits in two strips.
            for (int i = 0; i < c.levelSizes[static_cast<std::size_t>(n)]; ++i)
                distinct.insertWindow(static_cast<WindowID>(100 * (n + 1) + i), 0.5, i, false);
            distinct.name = c.names[static_cast<std::size_t>(n)];
            if (n != c.shown || c.storeShown) s.wm->strips[place.at(n)] = distinct;
        }
        s.wm->shownLevels[place] = c.shown;
        s.wm->announceStrip(place.at(c.shown));
        EXPECT_EQ(lastSpoken(s), c.spoken) << c.name;
    }
}

TEST(AnnounceJumpLabels, LettersAppsAndTitlesWhereAnAppHasSeveral) {
    Scene s;
    s.system().addApp(10, "com.example.browser", "Browser");
    s.system().addApp(20, "com.example.post", "Post");
    s.system().addApp(30, "com.example.nameless", "");
    const WindowID browser = s.system().addWindow(10, "Home", {0, 30, 600, 500}).id;
    const WindowID inbox = s.system().addWindow(20, "Inbox", {600, 30, 600, 500}).id;
    const WindowID outbox = s.system().addWindow(20, "Outbox", {0, 400, 600, 500}).id;
    const WindowID untitled = s.system().addWindow(20, "", {700, 400, 600, 500}).id;
    const WindowID nameless = s.system().addWindow(30, "Notes", {100, 100, 300, 300}).id;
    // Labels are resolved through managed windows, so the scene has to settle first. A window that
    // was not picked up would be skipped in the phrase, hence the assertion before the cases.
    s.startAndSettle();
    ASSERT_TRUE(s.window(browser) && s.window(inbox) && s.window(outbox) && s.window(untitled));
    // The last two members stay empty: the app name and title in the phrase come from the window
    // id.
    auto label = [](const std::string& key, WindowID id) { return JumpLabel{key, id, {}, {}}; };

    struct Case {
        const char* name;
        std::vector<JumpLabel> labels;
        const char* spoken;
    };
    // A title is added only when the labels themselves hold several windows of that app. Post has
    // three windows, yet with just its inbox labelled it is spoken as "S, Post".
    const std::vector<Case> cases{
        {"two windows of one app",
         {label("a", browser), label("s", inbox), label("d", outbox)},
         "Jump labels. A, Browser. S, Post: Inbox. D, Post: Outbox"},
        {"one window per app", {label("a", browser), label("s", inbox)}, "Jump labels. A, Browser. S, Post"},
        {"an empty title is left out",
         {label("a", inbox), label("s", untitled)},
         "Jump labels. A, Post: Inbox. S, Post"},
        {"a window no longer managed is skipped",
         {label("a", 999999), label("s", inbox)},
         "Jump labels. S, Post"},
        {"an app without a name is named by its identifier",
         {label("j", nameless)},
         "Jump labels. J, com.example.nameless"},
        {"nothing to label", {}, "Jump labels"},
    };
    for (const auto& c : cases) {
        // No clearing is needed here, as each expected phrase differs from the one before and a
        // silent call would fail.
        s.wm->announceJumpLabels(c.labels);
        EXPECT_EQ(lastSpoken(s), c.spoken) << c.name;
    }
}

} // namespace
} // namespace announce_tests
} // namespace varandel
