/*
 * Checks the list of windows the manager gives out, and the two commands that act on such windows,
 * setting a width and focusing by number. The tests write the strips table and the window records
 * separately, so a strip may hold numbers without a record and a record may be in no strip. List
 * tests compare order, column and row numbers and flags; command tests also watch the frame writer
 * and the undo stack to tell a change from a refusal. Writer records are cleared after setup and
 * before the command, so the calls seen afterwards aren't left from setup.
 */
#include "VarandelEngine/QueriesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varandel {
namespace window_entries_tests {
namespace {

using queriestest::Desk;
using queriestest::State;
using Entry = WindowManager::WindowEntry;

const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
// Starts at x 1440, where the left display ends, so the two lie side by side without overlap.
const Display kRight = TestPlatform::display("right", {1440, 0, 1440, 900}, 2, "Right");
// The first part has to equal the display's identifier, not its shown name "Left", for the strip
// to be matched to it.
const StripKey kLeftKey{"left", 0, 0};
const StripKey kRightKey{"right", 0, 0};

Strip stripOf(std::vector<Column> columns) {
    Strip s;
    s.columns = std::move(columns);
    return s;
}

// Keeps the number, column and row of each entry, so a check of the order doesn't hang on titles
// or flags.
std::vector<std::tuple<WindowID, std::optional<int>, std::optional<int>>>
places(const std::vector<Entry>& entries) {
    std::vector<std::tuple<WindowID, std::optional<int>, std::optional<int>>> out;
    for (const auto& e : entries)
        out.emplace_back(e.id, e.column, e.row);
    return out;
}

TEST(WindowEntries, RowsFollowTheStripsColumnsAndRows) {
    Desk desk(Config{}, {kLeft});
    // [A], [], [B, untracked, C]: the empty column and the untracked id still count.
    desk.wm->strips.clear();
    // Columns and rows count from 1 and keep their gaps: window 3 is in column 3 because the empty
    // one counts, and in row 3 because 99 does. Neither gap gets an entry of its own.
    desk.wm->strips[kLeftKey] = stripOf({Column({1}, 0.5), Column({}, 0.5), Column({2, 99, 3}, 0.5)});
    desk.track(1, 10, "com.example.a", "A", State::tiled, kLeftKey, "One");
    desk.track(2, 10, "com.example.a", "A", State::tiled, kLeftKey, "Two");
    desk.track(3, 11, "com.example.b", "B", State::tiled, kLeftKey, "Three");
    desk.wm->setFocusedID(2);

    const auto entries = desk.wm->windowEntries();
    ASSERT_EQ(entries.size(), 3u);
    // The three flags at the end are visible, focused and floating.
    EXPECT_EQ(entries[0], (Entry{1, 10, "com.example.a", "A", "One", 1, 1, "Left", true, false, false}));
    EXPECT_EQ(entries[1], (Entry{2, 10, "com.example.a", "A", "Two", 3, 1, "Left", true, true, false}));
    EXPECT_EQ(entries[2], (Entry{3, 11, "com.example.b", "B", "Three", 3, 3, "Left", true, false, false}));
}

// The right display is passed first, so following the list gives another order than going by
// position on the desk.
TEST(WindowEntries, DisplaysInListOrderThenSpacesThenFloatingByNumber) {
    Desk desk(Config{}, {kRight, kLeft});
    desk.wm->strips.clear();
    desk.wm->strips[StripKey{"gone", 0, 0}] = stripOf({Column({1}, 0.5)});
    desk.wm->strips[kLeftKey] = stripOf({Column({2}, 0.5)});
    desk.wm->strips[StripKey{"right", 4, 0}] = stripOf({Column({3}, 0.5)});
    // Level 1 is added before level 0 yet is expected after it: the order of insertion must not
    // matter.
    desk.wm->strips[kRightKey.at(1)] = stripOf({Column({4}, 0.5)});
    desk.wm->strips[kRightKey] = stripOf({Column({5}, 0.5)});
    for (WindowID id : {1u, 2u, 3u, 4u, 5u})
        desk.track(id, 10, "com.example.a", "A", State::tiled);
    // 42 is tracked before 7 but listed after it, since floating windows go by number.
    desk.track(42, 10, "com.example.a", "A", State::floating, std::nullopt, "Palette");
    desk.track(7, 12, "com.example.c", "C", State::floating, std::nullopt, "Tools");
    desk.track(8, 12, "com.example.c", "C", State::minimized); // in no strip: not listed
    desk.wm->setFocusedID(42);

    const auto entries = desk.wm->windowEntries();
    // Right's Space 0 levels in the table's order (0, then 1), then its Space 4; then left; then
    // the display the manager does not know; floating windows last, by number.
    EXPECT_EQ(places(entries), (std::vector<std::tuple<WindowID, std::optional<int>, std::optional<int>>>{
                                   {5, 1, 1},
                                   {4, 1, 1},
                                   {3, 1, 1},
                                   {2, 1, 1},
                                   {1, 1, 1},
                                   {7, std::nullopt, std::nullopt},
                                   {42, std::nullopt, std::nullopt}}));
    EXPECT_EQ(entries[0].display, "Right");
    EXPECT_TRUE(entries[0].visible);
    EXPECT_FALSE(entries[1].visible) << "a level not shown";
    EXPECT_FALSE(entries[2].visible) << "a Space not shown";
    EXPECT_EQ(entries[4].display, std::nullopt) << "a display the manager does not know";
    // A floating window has no column, row or display in its entry, yet counts as visible.
    EXPECT_EQ(entries[5], (Entry{7, 12, "com.example.c", "C", "Tools", std::nullopt, std::nullopt,
                                 std::nullopt, true, false, true}));
    EXPECT_TRUE(entries[6].focused);
    EXPECT_TRUE(entries[6].floating);
}

// A finite fraction is held between 0.1 and 1.0, so 0.05 becomes 0.1 and 2 becomes 1.0. Infinity
// is refused, not cut to full width, and NaN likewise.
TEST(WindowEntries, SetWidthLimitsTheFractionAndClearsTheSavedWidth) {
    struct Case {
        const char* name;
        double fraction;
        double width;
        bool undone; // an undo entry was recorded
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Setting 0.5 on a column already at 0.5 records no undo step, but it still clears the saved
    // width, learns the width and lays out.
    const std::vector<Case> cases{
        {"below the minimum", 0.05, 0.1, true},    {"above full width", 2, 1.0, true},
        {"the same width", 0.5, 0.5, false},       {"one third", 1.0 / 3.0, 1.0 / 3.0, true},
        {"0/0 is not a width", nan, 0.5, false},   {"1/0 is not a width", inf, 0.5, false},
        {"-1/0 is not a width", -inf, 0.5, false},
    };
    for (const auto& c : cases) {
        Desk desk(Config{}, {kLeft});
        desk.system().addApp(10, "com.example.a", "A");
        desk.system().addWindow(TestWindow{.id = 1, .pid = 10, .frame = {10, 30, 600, 500}});
        desk.system().addWindow(TestWindow{.id = 2, .pid = 10, .frame = {700, 30, 600, 500}});
        desk.track(1, 10, "com.example.a", "A", State::tiled, kLeftKey);
        desk.track(2, 10, "com.example.a", "A", State::tiled, kLeftKey);
        Strip strip = stripOf({Column({1}, 0.5), Column({2}, 0.5)});
        // An index, not a window number: the command acts on the focused column of the active
        // strip, here the one holding window 2.
        strip.focused = 1;
        // Differs from the column's width, so the checks can tell whether it was cleared or left
        // alone.
        strip.columns[1].savedWidth = 0.75;
        desk.wm->strips[kLeftKey] = strip;
        desk.wm->activeKey = kLeftKey;
        desk.writer().clearRecords();

        desk.wm->setWidth(c.fraction);
        const Column& column = desk.strip(kLeftKey).columns[1];
        EXPECT_EQ(column.width, c.width) << c.name;
        // Indexing makes an empty stack if there is none, so a missing one counts as 0.
        EXPECT_EQ(desk.wm->undoStack[kLeftKey].size(), c.undone ? 1u : 0u) << c.name;
        if (std::isfinite(c.fraction)) {
            EXPECT_EQ(column.savedWidth, std::nullopt) << c.name;
            // The width learned for the app is the limited one: asking for 2 stores 1.0.
            EXPECT_EQ(learned::readWidths(desk.defaults.get()).at("com.example.a"), c.width) << c.name;
            // Frames are written as time passes, so the writer is checked after a step.
            desk.advance(1);
            EXPECT_FALSE(desk.writer().callsFor(2).empty()) << c.name << ": laid out";
        } else {
            EXPECT_EQ(column.savedWidth, 0.75) << c.name;
            desk.advance(1);
            EXPECT_TRUE(desk.writer().callsFor(2).empty()) << c.name << ": nothing reaches a frame";
        }
        // The neighbour keeps its width whatever the focused column is given.
        EXPECT_EQ(desk.strip(kLeftKey).columns[0].width, 0.5) << c.name;
    }
}

// Two refusals that must leave no undo step: no strip to act on, and a stopped manager with a
// strip in place.
TEST(WindowEntries, SetWidthDoesNothingWhileStoppedOrWithoutAStrip) {
    Desk desk(Config{}, {kLeft});
    desk.wm->strips.clear();
    desk.wm->setWidth(0.7); // no strip at all
    EXPECT_TRUE(desk.wm->undoStack.empty() || desk.wm->undoStack[kLeftKey].empty());

    desk.track(1, 10, "com.example.a", "A", State::tiled, kLeftKey);
    desk.wm->strips[kLeftKey] = stripOf({Column({1}, 0.5)});
    desk.wm->stop();
    // Put in place again after stop, so that the column is there to check and the refusal comes
    // from being stopped, not from a missing strip.
    desk.wm->strips[kLeftKey] = stripOf({Column({1}, 0.5)});
    desk.wm->setWidth(0.7);
    EXPECT_EQ(desk.strip(kLeftKey).columns[0].width, 0.5);
    EXPECT_TRUE(desk.wm->undoStack[kLeftKey].empty());
}

// Focusing a window on a Space that isn't shown moves the focus and the strip's focused column,
// but writes no frames.
TEST(WindowEntries, FocusWindowOnASpaceNotShownLeavesItsLayout) {
    Desk desk(Config{}, {kLeft});
    const StripKey elsewhere{"left", 5, 0};
    desk.system().addApp(10, "com.example.a", "A");
    desk.system().addWindow(TestWindow{.id = 1, .pid = 10, .frame = {10, 30, 600, 500}});
    desk.system().addWindow(TestWindow{.id = 2, .pid = 10, .frame = {700, 30, 600, 500}});
    desk.track(1, 10, "com.example.a", "A", State::tiled, elsewhere);
    desk.track(2, 10, "com.example.a", "A", State::tiled, elsewhere);
    desk.wm->strips[elsewhere] = stripOf({Column({1}, 0.5), Column({2}, 0.5)});
    desk.writer().clearRecords();

    desk.wm->focusWindow(2);
    // Index 1 is the column of window 2; the strip remembers it though its Space isn't shown.
    EXPECT_EQ(desk.strip(elsewhere).focused, 1);
    EXPECT_EQ(desk.wm->focusedID(), 2u);
    EXPECT_EQ(desk.wm->shownLevel(elsewhere), 0);
    EXPECT_TRUE(desk.writer().callsFor(1).empty());
    EXPECT_TRUE(desk.writer().callsFor(2).empty());

    // An unknown number is ignored and the focus stays on window 2 instead of being cleared.
    desk.wm->focusWindow(77); // not tracked
    EXPECT_EQ(desk.wm->focusedID(), 2u);
}

} // namespace
} // namespace window_entries_tests
} // namespace varandel
