/*
 * Checks how focus travels back through recently used windows, across displays, and again to the
 * window that already has it. History tests start from a known order, latest first, perform the
 * action and read both the focused window and the order left behind. A press without the chord
 * commits its new order at once, while presses with the chord held walk through a frozen order
 * that is updated on release. Display tests use fixed frames, so that left-to-right order and
 * centres can be worked out by hand.
 */
#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varandel {
namespace navigation_tests {
namespace {

using namespace actionstest;
using wmtest::column;

const StripKey kMainKey = keyOf(kMain);
// Both modifiers are held for a walk through the history; dropping option while control stays down
// is enough to end it.
const Modifiers kChord = Modifiers::control() | Modifiers::option();

// Three windows A, B, C focused in that order: the history reads C, B, A.
struct HistoryDesk : Desk {
    WindowID a, b, c;
    // The history is cleared first, because creating the desk may already have noted windows. Time
    // advances after each focus so that one change is handled before the next.
    HistoryDesk() : Desk({kMain}, 3) {
        a = w()[0];
        b = w()[1];
        c = w()[2];
        wm().focusHistory.clear();
        for (WindowID id : {a, b, c}) {
            wm().focusWindow(id);
            e.platform.advance(1);
        }
    }
};

// Each press takes the second entry and moves it to the front. C, B, A becomes B, C, A, and the
// next press finds C second and restores the first order, so repeated presses swap the same two
// windows.
TEST(NavigationHistory, FocusPreviousWithoutTheChordTogglesBetweenTheTwoLatest) {
    HistoryDesk desk;
    ASSERT_EQ(desk.wm().focusHistory, (std::vector<WindowID>{desk.c, desk.b, desk.a}));

    desk.perform(Action::focusPrevious);
    EXPECT_EQ(desk.wm().focusedID(), desk.b);
    EXPECT_EQ(desk.wm().focusHistory, (std::vector<WindowID>{desk.b, desk.c, desk.a}));
    EXPECT_FALSE(desk.wm().historyWalk);
    EXPECT_EQ(desk.strip(kMainKey).focusedWindow(), desk.b);

    desk.perform(Action::focusPrevious);
    EXPECT_EQ(desk.wm().focusedID(), desk.c);
    EXPECT_EQ(desk.wm().focusHistory, (std::vector<WindowID>{desk.c, desk.b, desk.a}));
}

// Presses step along the frozen order C, B, A and wrap around, so the third returns to C. On
// release the window reached moves to the front and the others keep their order: two presses stop
// on A, which gives A, C, B.
TEST(NavigationHistory, WithTheChordHeldEachPressStepsFurtherBackAndTheReleaseCommits) {
    struct Case {
        int presses;
        std::vector<int> focused; // 0 = A, 1 = B, 2 = C, after each press
        std::vector<int> after;   // the history once the chord is released
    };
    const std::vector<Case> cases{
        {1, {1}, {1, 2, 0}},
        {2, {1, 0}, {0, 2, 1}},
        {3, {1, 0, 2}, {2, 1, 0}},
        {4, {1, 0, 2, 1}, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.presses) + " presses");
        HistoryDesk desk;
        const std::vector<WindowID> abc{desk.a, desk.b, desk.c};
        // Must come before the first press, or that press would commit the order instead of
        // starting a walk.
        ASSERT_TRUE(desk.e.input().holdModifiers(kChord));
        for (int i = 0; i < c.presses; ++i) {
            desk.perform(Action::focusPrevious);
            EXPECT_EQ(desk.wm().focusedID(), abc[c.focused[i]]) << "press " << i + 1;
            // The order holds still while walking.
            EXPECT_EQ(desk.wm().focusHistory, (std::vector<WindowID>{desk.c, desk.b, desk.a}));
        }
        // Letting go of option alone ends the walk.
        ASSERT_TRUE(desk.e.input().holdModifiers(Modifiers::control()));
        // The walk must be over before the order is read, since the commit belongs to its end.
        EXPECT_FALSE(desk.wm().historyWalk);
        std::vector<WindowID> expected;
        for (int i : c.after)
            expected.push_back(abc[i]);
        EXPECT_EQ(desk.wm().focusHistory, expected);
    }
}

// With B out of sight, C, B, A leads straight to A. B is also erased, leaving A, C, so later
// presses do not meet it again.
TEST(NavigationHistory, WindowsOutOfSightAreSkippedAndPruned) {
    for (auto state :
         {ManagedWindow::State::minimized, ManagedWindow::State::hidden, ManagedWindow::State::fullscreen}) {
        SCOPED_TRACE(std::string(toString(state)));
        HistoryDesk desk;
        ManagedWindow& b = *desk.wm().windows.at(desk.b);
        desk.wm().strips.at(*b.key).remove(desk.b); // out of sight, out of its strip
        b.state = state;
        desk.perform(Action::focusPrevious);
        EXPECT_EQ(desk.wm().focusedID(), desk.a);
        EXPECT_EQ(desk.wm().focusHistory, (std::vector<WindowID>{desk.a, desk.c}));
    }
    // A window no longer tracked goes the same way.
    HistoryDesk desk;
    // Placed between C and B, the unknown id is the next candidate. The press has to pass over it
    // to B and drop it from the list.
    desk.wm().focusHistory.insert(desk.wm().focusHistory.begin() + 1, 999999);
    desk.perform(Action::focusPrevious);
    EXPECT_EQ(desk.wm().focusedID(), desk.b);
    EXPECT_EQ(desk.wm().focusHistory, (std::vector<WindowID>{desk.b, desk.c, desk.a}));
}

// With no history, the windows are taken from front to back and the front one counts as current. A
// single window is therefore noted but not asked for, while with two the second one gets the
// focus.
TEST(NavigationHistory, AnEmptyHistoryIsFilledFromTheStackingOrder) {
    Desk one({kMain}, 1);
    one.wm().focusHistory.clear();
    one.wm().setFocusedID(std::nullopt);
    one.e.system().clearRequests();
    one.perform(Action::focusPrevious);
    EXPECT_EQ(one.wm().focusHistory, std::vector<WindowID>{one.w()[0]});
    EXPECT_EQ(one.e.system().count("focus"), 0);

    Desk two({kMain}, 3);
    two.wm().focusHistory.clear();
    two.wm().setFocusedID(std::nullopt);
    // A floating window counts; a minimized one does not.
    two.wm().windows.at(two.w()[2])->state = ManagedWindow::State::minimized;
    // Taken out of its strip as well, so the strip and the window's state agree.
    two.wm().strips.at(keyOf(kMain)).remove(two.w()[2]); // minimized, out of its strip
    std::vector<WindowID> usable;
    // The expected order is read from the system itself, so the test does not depend on how the
    // desk happens to stack its windows.
    for (WindowID id : two.e.system().stackingOrder())
        if (id != two.w()[2]) usable.push_back(id);
    // Guards the access to the second entry below.
    ASSERT_EQ(usable.size(), 2u);
    two.perform(Action::focusPrevious);
    EXPECT_EQ(two.wm().focusedID(), usable[1]);
    EXPECT_EQ(two.wm().focusHistory, (std::vector<WindowID>{usable[1], usable[0]}));
}

// Noting 65 ids leaves 65 down to 2. Noting puts an id in front without checking that a window
// exists, since this desk has only one; pruning is left to the walk.
TEST(NavigationHistory, KeepsSixtyFourDistinctWindowsMostRecentFirst) {
    Desk desk({kMain}, 1);
    desk.wm().focusHistory.clear();
    for (WindowID id = 1; id <= 65; ++id)
        desk.wm().noteFocused(id);
    ASSERT_EQ(desk.wm().focusHistory.size(), 64u);
    EXPECT_EQ(desk.wm().focusHistory.front(), 65u);
    EXPECT_EQ(desk.wm().focusHistory.back(), 2u); // the first one noted fell off

    // An id already in the list moves to the front rather than appearing twice, so the size stays
    // at 64 and 65 becomes second.
    desk.wm().noteFocused(30);
    EXPECT_EQ(desk.wm().focusHistory.size(), 64u);
    EXPECT_EQ(desk.wm().focusHistory[0], 30u);
    EXPECT_EQ(desk.wm().focusHistory[1], 65u);
    EXPECT_EQ(std::count(desk.wm().focusHistory.begin(), desk.wm().focusHistory.end(), 30u), 1);

    // Setting the same focused window again notes nothing new.
    desk.wm().setFocusedID(desk.w()[0]);
    const auto once = desk.wm().focusHistory;
    desk.wm().setFocusedID(desk.w()[0]);
    EXPECT_EQ(desk.wm().focusHistory, once);
}

// ---- Displays -----------------------------------------------------------------------------------

const Display kZero = TestPlatform::display("zero", {0, 0, 1920, 1080}, 1, "Zero");
// From left to right the frames run West, Zero, East, but the desk below receives them as Zero,
// East, West. The visiting order can therefore only come from their positions.
const Display kEast = TestPlatform::display("east", {1920, 0, 1920, 1080}, 2, "East");
const Display kWest = TestPlatform::display("west", {-1440, 0, 1440, 900}, 3, "West");

// Starting on East, the rightmost, the first step wraps to West and then goes on to Zero. With
// Zero empty, West leads directly to East. Displays that are empty or disabled are passed over
// without being activated.
TEST(NavigationDisplays, FocusNextDisplayGoesLeftToRightAndWrapsSkippingEmptyAndDisabledOnes) {
    struct Case {
        const char* name;
        std::vector<std::string> empty, disabled;
        std::vector<std::string> visits; // from East, in order
    };
    const std::vector<Case> cases{
        {"all three", {}, {}, {"west", "zero", "east", "west"}},
        {"zero is empty", {"zero"}, {}, {"west", "east", "west"}},
        {"west is disabled", {}, {"west"}, {"zero", "east", "zero"}},
        {"only east has windows", {"zero", "west"}, {}, {"east"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk({kZero, kEast, kWest}, 1);
        // An empty strip stands in for a display without windows; the display itself stays
        // connected and enabled.
        for (const auto& uuid : c.empty)
            desk.put(StripKey{uuid, 0, 0}, Strip{});
        if (!c.disabled.empty()) {
            Config config = desk.wm().config;
            config.disabledDisplays = c.disabled;
            desk.wm().apply(config);
        }
        // Puts East's own strip back unchanged after the other displays have been changed, so that
        // the visits start from East.
        desk.put(keyOf(kEast), desk.strip(keyOf(kEast)));
        for (const auto& uuid : c.visits) {
            // Cleared before each press, so the checks see only the overlays and requests of that
            // one step.
            desk.e.overlays().clear();
            desk.e.system().clearRequests();
            desk.perform(Action::focusNextDisplay);
            ASSERT_TRUE(desk.wm().activeKey);
            EXPECT_EQ(desk.wm().activeKey->display, uuid);
            if (uuid == "east" && c.visits.size() == 1) {
                // Nowhere else to go: nothing happens.
                EXPECT_EQ(desk.e.overlays().count("showStrip"), 0);
                EXPECT_EQ(desk.e.system().count("focus"), 0);
                // Skips the overlay check below, which would have no entry to read when nothing
                // was shown.
                continue;
            }
            const Display& d = uuid == "zero" ? kZero : uuid == "east" ? kEast : kWest;
            EXPECT_EQ(desk.wm().focusedID(), desk.w(d)[0]);
            EXPECT_EQ(desk.e.overlays().last("showStrip")->key, keyOf(d));
        }
    }
}

// Only the horizontal centre decides. Home's is 960, so Near at 2880 beats Far at 4800 even when
// Far is listed first, and Above, also at 960, is on neither side. Twin and Near tie at 2880, and
// the one earlier in the display list wins.
TEST(NavigationDisplays, TheDisplayBesideIsTheNearestCentreStrictlyOnThatSide) {
    const Display home = TestPlatform::display("home", {0, 0, 1920, 1080}, 1, "Home");
    const Display near = TestPlatform::display("near", {1920, 0, 1920, 1080}, 2, "Near");  // centre 2880
    const Display far = TestPlatform::display("far", {3840, 0, 1920, 1080}, 3, "Far");     // centre 4800
    const Display above = TestPlatform::display("above", {0, -1080, 1920, 1080}, 4, "Up"); // same centre
    const Display twin =
        TestPlatform::display("twin", {1920, 1080, 1920, 1080}, 5, "Twin"); // centre 2880 too
    const Display west = TestPlatform::display("west", {-1000, 0, 1000, 800}, 6, "West");
    struct Case {
        const char* name;
        std::vector<Display> all;
        std::vector<std::string> disabled;
        WindowManager::Side side;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"nearest on the right", {far, home, near}, {}, WindowManager::Side::right, "near"},
        {"directly above never counts", {home, above}, {}, WindowManager::Side::right, std::nullopt},
        {"directly above, left", {home, above}, {}, WindowManager::Side::left, std::nullopt},
        {"a tie goes to the earlier one", {home, twin, near}, {}, WindowManager::Side::right, "twin"},
        {"disabled ones are passed over", {home, near, far}, {"near"}, WindowManager::Side::right, "far"},
        {"the left side", {home, near, west}, {}, WindowManager::Side::left, "west"},
        {"nothing on the left", {home, near, far}, {}, WindowManager::Side::left, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wmtest::Engine e;
        // The displays are set directly in the case's order, because the tie depends on that
        // order.
        e.wm->displays = c.all;
        e.wm->config.disabledDisplays = c.disabled;
        auto found = e.wm->displayBeside(home, c.side);
        // Compares the uuid or its absence, so a display found where none is expected fails like a
        // wrong one.
        EXPECT_EQ(found ? std::optional(found->uuid) : std::nullopt, c.expected);
    }
}

// The request is sent even though the manager already counts the window as focused. The result
// tells whether there was something to ask for: it is false without a focused window and false
// once the manager is stopped.
TEST(NavigationDisplays, ReturnFocusAsksForTheFocusedWindowAgain) {
    Desk desk({kMain}, 2);
    desk.wm().focusWindow(desk.w()[1]);
    desk.e.platform.advance(2);
    desk.e.system().clearRequests();
    EXPECT_TRUE(desk.wm().returnFocus());
    ASSERT_EQ(desk.e.system().count("focus"), 1);
    EXPECT_EQ(desk.e.system().requests("focus")[0].window, desk.w()[1]);

    desk.wm().setFocusedID(std::nullopt);
    EXPECT_FALSE(desk.wm().returnFocus());
    // Focus is set again before stopping, so the last false comes from the stopped manager and not
    // from missing focus.
    desk.wm().setFocusedID(desk.w()[0]);
    desk.wm().stop();
    EXPECT_FALSE(desk.wm().returnFocus());
}

} // namespace
} // namespace navigation_tests
} // namespace varandel
