/*
 * Checks how the window manager places floating windows on request, remembers where an app's
 * rule-floated window was left, and opens that app's next window there. Desk sets up the displays
 * and one palette window; a test then calls the manager directly and runs the scheduler, because a
 * placing is written only after the window's frame has been asked for and answered. Results are
 * read from the frame writer, the stored defaults and the log. Places are stored per app
 * identifier as fractions of a display's visible frame (x, y, width, height), so one place fits
 * displays of different sizes.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace float_place_tests {
namespace {

using trackertest::LogCapture;
using trackertest::Rig;
using trackertest::stored;

using State = ManagedWindow::State;

const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left"); // visible 0,25 1440x875
const Display kRight =
    TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right"); // visible 1440,25 1920x1055
const std::string kPalette = "com.example.palette";

// With this rule the palette comes up floating and, unlike a window floated by hand or for its
// fixed size, has its place remembered.
Config floatingPalettes() {
    Config config;
    config.appRules.push_back(AppRule(kPalette, std::nullopt, true));
    return config;
}

// Tiling on two displays with one rule-floated palette window at a given frame, focused.
struct Desk : Rig {
    WindowID id = 0;
    // Displays, app and window go in before startAndSettle() so that discovery finds them. The
    // focus is set by hand afterwards, since placeFloating() takes no window and acts on the
    // focused one.
    explicit Desk(Rect frame, Config config = floatingPalettes(),
                  std::vector<Display> displays = {kLeft, kRight})
        : Rig(std::move(config)) {
        system().setDisplays(std::move(displays));
        system().addApp(10, kPalette, "Palette");
        id = system().addWindow(10, "Palette", frame).id;
        startAndSettle();
        wm->setFocusedID(id);
    }
    std::shared_ptr<ManagedWindow> palette() const { return window(id); }
};

// Halves are taken of the visible frame and their edges rounded outward: on the left display the
// top half, 25 to 462.5, becomes 25 to 463 (height 438), and the bottom half becomes 462 to 900. A
// frame a few points off a half counts as being there already, so the action goes on to the facing
// half of the tiled display beside it, or sets the exact half where there is none.
TEST(FloatPlace, PlacingActionsMoveAFocusedFloatingWindow) {
    struct Case {
        const char* name;
        Action action;
        Rect from;
        // No value means that no frame at all may be written for the window.
        std::optional<Rect> to;
        std::vector<std::string> disabled = {};
    };
    // Size steps are a tenth of the visible frame, taken about the window's middle: shorter takes
    // 87.5 from 300, and 143.75 to 356.25 becomes 143 to 357, height 214. Sending to the next
    // display scales the position but not the size: x 100 of 1440 becomes 133.3 of 1920, so 1573.3
    // to 1973.3 is rounded outward to 1573 and 1974, width 401.
    const std::vector<Case> cases{
        {"left half of the leftmost display stays",
         Action::moveLeft,
         {0, 25, 720, 875},
         Rect{0, 25, 720, 875}},
        {"left half", Action::moveLeft, {300, 200, 400, 300}, Rect{0, 25, 720, 875}},
        {"near the left half: on to the right half of the display beside",
         Action::moveLeft,
         {1445, 30, 950, 1050},
         Rect{720, 25, 720, 875}},
        {"near the left half, the display beside untiled",
         Action::moveLeft,
         {1445, 30, 950, 1050},
         Rect{1440, 25, 960, 1055},
         {"left"}},
        {"right half", Action::moveRight, {100, 100, 400, 300}, Rect{720, 25, 720, 875}},
        {"near the right half: on to the left half beside",
         Action::moveRight,
         {725, 30, 710, 860},
         Rect{1440, 25, 960, 1055}},
        {"top half", Action::moveUp, {100, 100, 400, 300}, Rect{0, 25, 1440, 438}},
        {"top half again", Action::moveUp, {0, 25, 1440, 438}, Rect{0, 25, 1440, 438}},
        {"bottom half", Action::moveDown, {100, 100, 400, 300}, Rect{0, 462, 1440, 438}},
        {"centre", Action::center, {100, 100, 400, 300}, Rect{520, 313, 400, 300}},
        {"centre shrinks to the visible frame",
         Action::center,
         {-100, 0, 2000, 1000},
         Rect{0, 25, 1440, 875}},
        {"narrower stops at 320", Action::narrower, {100, 100, 400, 300}, Rect{140, 100, 320, 300}},
        {"wider, moved back inside", Action::wider, {1000, 100, 400, 300}, Rect{896, 100, 544, 300}},
        {"wider stops at the visible width", Action::wider, {0, 25, 1440, 300}, Rect{0, 25, 1440, 300}},
        {"shorter", Action::shorter, {100, 100, 400, 300}, Rect{100, 143, 400, 214}},
        {"shorter stops at 200", Action::shorter, {100, 100, 400, 250}, Rect{100, 125, 400, 200}},
        {"taller, moved back inside", Action::taller, {100, 700, 400, 300}, Rect{100, 512, 400, 388}},
        {"the same place on the next display",
         Action::sendToNextDisplay,
         {100, 125, 400, 300},
         Rect{1573, 145, 401, 301}},
        {"from the last display back to the first, keeping its size",
         Action::sendToNextDisplay,
         {1440, 25, 480, 211},
         Rect{0, 25, 480, 211}},
        {"only one tiled display: nothing",
         Action::sendToNextDisplay,
         {100, 125, 400, 300},
         std::nullopt,
         {"right"}},
        {"from an untiled display: nothing",
         Action::sendToNextDisplay,
         {1500, 125, 400, 300},
         std::nullopt,
         {"right"}},
    };
    for (const auto& c : cases) {
        Config config = floatingPalettes();
        config.disabledDisplays = c.disabled;
        Desk rig(c.from, config);
        ASSERT_EQ(rig.palette()->state, State::floating) << c.name;
        // Made once the rig has settled, so that start-up messages are emptied out before the
        // count.
        LogCapture log;
        // True even where nothing is to be moved: the action still counts as taken by the floating
        // window.
        EXPECT_TRUE(rig.wm->placeFloating(c.action)) << c.name;
        rig.advance(1);
        EXPECT_EQ(rig.written(rig.id), c.to) << c.name;
        if (c.to) {
            EXPECT_EQ(rig.wm->animator->current(rig.id), c.to) << c.name;
            EXPECT_EQ(rig.writer().appliedFrame(rig.id), c.to) << c.name;
            EXPECT_EQ(log.count("Palette#" + std::to_string(rig.id) + " placed (" +
                                    std::string(toString(c.action)) + ")",
                                "layout"),
                      1)
                << c.name;
            // A requested placing is stored at once, although a move reported after the manager's
            // own write is not learned from (see the ownWrite row further down).
            EXPECT_TRUE(rig.wm->floatPlaces().contains(kPalette))
                << c.name << ": the new place is remembered";
        }
    }
}

// The first press stores the frame in floatsBeforeFilling and fills the display; the second writes
// the stored frame back and drops the entry.
TEST(FloatPlace, FullWidthFillsAndGivesTheOldFrameBack) {
    Desk rig({100, 100, 400, 300});
    rig.wm->placeFloating(Action::fullWidth);
    rig.advance(1);
    EXPECT_EQ(rig.written(rig.id), Rect(0, 25, 1440, 875));
    EXPECT_EQ(rig.wm->floatsBeforeFilling.at(rig.id), Rect(100, 100, 400, 300));
    rig.wm->placeFloating(Action::fullWidth);
    rig.advance(1);
    EXPECT_EQ(rig.written(rig.id), Rect(100, 100, 400, 300));
    EXPECT_FALSE(rig.wm->floatsBeforeFilling.contains(rig.id));

    // Already filling with nothing stored: that frame is stored and the window fills again.
    rig.system().window(rig.id)->frame = {0, 25, 1440, 875};
    rig.wm->placeFloating(Action::fullWidth);
    rig.advance(1);
    EXPECT_EQ(rig.wm->floatsBeforeFilling.at(rig.id), Rect(0, 25, 1440, 875));
    EXPECT_EQ(rig.written(rig.id), Rect(0, 25, 1440, 875));
}

TEST(FloatPlace, OnlyPlacingActionsOfAFocusedFloatingWindowAreTaken) {
    Desk rig({100, 100, 400, 300});
    for (Action other : {Action::focusLeft, Action::cycleWidth, Action::moveTo1})
        EXPECT_FALSE(rig.wm->placeFloating(other)) << toString(other);
    // The ten actions in the table of the first test, and fullWidth.
    EXPECT_EQ(WindowManager::placingFloats().size(), 11u);

    rig.wm->setFocusedID(std::nullopt);
    EXPECT_FALSE(rig.wm->placeFloating(Action::moveLeft));

    rig.system().addApp(20, "com.example.editor", "Editor");
    const WindowID tiled = rig.system().addWindow(20, "e", {300, 100, 400, 300}).id;
    // The editor arrived after start-up, so its window is handed to the tracker here; no rule
    // floats it.
    rig.tracker().discoverWindow(testHandle(tiled), 20);
    rig.advance(1);
    ASSERT_EQ(rig.window(tiled)->state, State::tiled);
    rig.wm->setFocusedID(tiled);
    EXPECT_FALSE(rig.wm->placeFloating(Action::moveLeft));

    // A window that stopped floating before its frame came is not placed.
    rig.wm->setFocusedID(rig.id);
    const auto writes = rig.writer().callsFor(rig.id).size();
    // Still true, as the window floats when the action comes. Its state counts again once the
    // frame is answered, and by then it is minimized.
    EXPECT_TRUE(rig.wm->placeFloating(Action::moveLeft));
    rig.palette()->state = State::minimized;
    rig.wm->setFocusedID(std::nullopt); // a minimized window holds no focus
    rig.advance(1);
    EXPECT_EQ(rig.writer().callsFor(rig.id).size(), writes);
}

// Within the visible frame of 1440 by 875 at 0,25: 144 / 1440 and (112.5 - 25) / 875 give 0.1,
// while 360 / 1440 and 218.75 / 875 give 0.25. The check comes 0.6 s after the move, so nothing is
// stored at 0.5 s and the place is there at 0.7 s.
TEST(FloatPlace, AMovedWindowsPlaceIsRememberedOnceItSettles) {
    Desk rig({144, 112.5, 360, 218.75});
    trackertest::FixedWallClock clock(5000);
    LogCapture log;
    rig.wm->floatingWindowMoved(*rig.palette());
    rig.advance(0.5);
    EXPECT_FALSE(rig.defaults->value("learnedFloatPlaces"));
    rig.advance(0.2);
    EXPECT_EQ(stored(*rig.defaults, "learnedFloatPlaces"), json::Value({{kPalette, {0.1, 0.1, 0.25, 0.25}}}));
    // The date is kept apart from the place, under a prefixed key, and comes from the wall clock,
    // not the scheduler.
    EXPECT_EQ(rig.wm->learnedDates().at("floatPlace " + kPalette), 5000.0);
    EXPECT_TRUE(rig.wm->floatMoveChecks.empty());
}

// The first move starts a check due 0.6 s later. A check that finds the button down puts itself
// off by another 0.6 s, so after the release at 2.1 s it is the one at 2.4 s that stores the
// place.
TEST(FloatPlace, ADragIsRememberedOnceAfterTheButtonIsLetGo) {
    Desk rig({100, 100, 400, 300});
    const int framesBefore = rig.desk->framesCount(rig.id);
    rig.input().setPressedButtons(1);
    const double t0 = rig.now();
    for (int step = 0; step < 10; ++step) {
        rig.platform.scheduler->advanceTo(t0 + 0.2 * step);
        rig.system().window(rig.id)->frame = {100.0 + 20 * step, 100, 400, 300};
        rig.wm->floatingWindowMoved(*rig.palette());
        // Moves reported while a check is waiting add no second one.
        EXPECT_EQ(rig.wm->floatMoveChecks.size(), 1u);
    }
    rig.platform.scheduler->advanceTo(t0 + 2.1);
    rig.input().setPressedButtons(0);
    rig.platform.scheduler->advanceTo(t0 + 2.39);
    EXPECT_FALSE(rig.defaults->value("learnedFloatPlaces"))
        << "checks at 0.6, 1.2, 1.8 s found the button down";
    rig.platform.scheduler->advanceTo(t0 + 2.5);
    // The checks that found the button down did not ask for the frame; the last one did, once.
    EXPECT_EQ(rig.desk->framesCount(rig.id) - framesBefore, 1);
    const auto places = rig.wm->floatPlaces();
    ASSERT_TRUE(places.contains(kPalette));
    // The last step left the window at 100 + 20 * 9 = 280.
    EXPECT_DOUBLE_EQ(places.at(kPalette)[0], 280.0 / 1440.0);
}

// The first row meets the conditions, and each other row changes one of them.
TEST(FloatPlace, PlacesAreRememberedOnlyForRuleFloatedWindowsMovedByTheUser) {
    struct Case {
        const char* name;
        bool rule;
        std::optional<bool> manualFloat;
        bool ownWrite;
        bool remembered;
    };
    const std::vector<Case> cases{
        {"rule-floated", true, std::nullopt, false, true},
        {"floated by hand", true, true, false, false},
        {"floating for its fixed size", false, std::nullopt, false, false},
        {"moved by our own write", true, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        Config config = c.rule ? floatingPalettes() : Config{};
        Rig rig(config);
        rig.system().setDisplays({kLeft});
        rig.system().addApp(10, kPalette, "Palette");
        // The fixed size keeps the window floating in the row that has no rule.
        TestWindow fixed{.id = 0, .pid = 10, .title = "p", .frame = {100, 100, 400, 300}, .fixedSize = true};
        const WindowID id = rig.system().addWindow(fixed).id;
        rig.startAndSettle();
        auto w = rig.window(id);
        ASSERT_EQ(w->state, State::floating) << c.name;
        w->manualFloat = c.manualFloat;
        // The move reported 0.1 s later is then taken for the echo of this write, not for the
        // user's doing.
        if (c.ownWrite) rig.wm->send(id, {120, 100, 400, 300}, true);
        rig.advance(0.1);
        rig.wm->floatingWindowMoved(*w);
        rig.advance(1);
        EXPECT_EQ(rig.wm->floatPlaces().contains(kPalette), c.remembered) << c.name;
    }
}

// The fractions are applied to the display the window opened on. On the right one x is 1440 + 192
// and the width 480, and 130.5 to 394.25 is rounded outward to 130 and 395, height 265. On the
// left one 112.5 to 331.25 becomes 112 to 332.
TEST(FloatPlace, ANewWindowOpensWhereItsAppsLastOneWas) {
    struct Case {
        const char* name;
        std::optional<Rect> openedAt;
        std::optional<Rect> placed;
    };
    const std::vector<Case> cases{
        {"same proportions on the display it opens on", Rect{1600, 100, 300, 200}, Rect{1632, 130, 480, 265}},
        {"without a frame: the first display", std::nullopt, Rect{144, 112, 360, 220}},
    };
    for (const auto& c : cases) {
        Desk rig({600, 600, 300, 200});
        rig.defaults->setValue("learnedFloatPlaces", json::Value({{kPalette, {0.1, 0.1, 0.25, 0.25}}}));
        LogCapture log;
        const auto before = rig.writer().calls().size();
        rig.wm->openedFloating(*rig.palette(), c.openedAt);
        // Read without running the clock: the frame is written before openedFloating() returns.
        EXPECT_EQ(rig.written(rig.id), c.placed) << c.name;
        EXPECT_EQ(rig.writer().calls().size(), before + 1) << c.name;
        EXPECT_TRUE(rig.writer().calls().back().writeSize) << c.name;
        EXPECT_EQ(rig.wm->animator->current(rig.id), c.placed) << c.name;
        EXPECT_EQ(
            log.count("Palette#" + std::to_string(rig.id) + " opens where Palette's last one was", "layout"),
            1)
            << c.name;
        // Storing the rounded frame would alter the place: a top of 112 gives 87 / 875, about
        // 0.0994, instead of 0.1.
        EXPECT_EQ(stored(*rig.defaults, "learnedFloatPlaces"),
                  json::Value({{kPalette, {0.1, 0.1, 0.25, 0.25}}}))
            << c.name << ": not remembered again";
    }
}

// A place has to be four numbers that give a finite frame with an area. 1e308 is a valid number,
// but multiplied by the visible width of 1440 it overflows.
TEST(FloatPlace, UnusableStoredPlacesAreIgnored) {
    struct Case {
        const char* name;
        json::Value place;
    };
    const std::vector<Case> cases{
        {"three numbers", json::Value::array({0.1, 0.1, 0.25})},
        {"five numbers", json::Value::array({0.1, 0.1, 0.25, 0.25, 1})},
        {"too large to compute", json::Value::array({0.0, 0.0, 1e308, 0.5})},
        {"no area", json::Value::array({0.1, 0.1, 0.0, 0.5})},
        {"not numbers", json::Value::array({"a", 0.1, 0.25, 0.25})},
        {"not a list", json::Value("left")},
    };
    for (const auto& c : cases) {
        Desk rig({600, 600, 300, 200});
        rig.defaults->setValue("learnedFloatPlaces",
                               json::Value({{kPalette, c.place}, {"com.other", {0, 0, 0.5, 0.5}}}));
        const auto before = rig.writer().calls().size();
        rig.wm->openedFloating(*rig.palette(), Rect{600, 600, 300, 200});
        EXPECT_EQ(rig.writer().calls().size(), before) << c.name;
        // One bad entry does not take the others with it.
        EXPECT_TRUE(rig.wm->floatPlaces().contains("com.other")) << c.name;
    }
}

// The bar covers the whole display, so fractions of its visible height would mean dividing by
// zero. Remembering, reopening and placing each end without a write, though placeFloating() still
// takes the action.
TEST(FloatPlace, NothingIsComputedAgainstADisplayWithoutArea) {
    const Display flat = TestPlatform::display("flat", {0, 0, 1440, 25}, 1, "Flat"); // visible height 0
    Desk rig({100, 100, 400, 300}, floatingPalettes(), {flat});
    rig.wm->rememberFloatPlace(*rig.palette(), {100, 100, 400, 300});
    EXPECT_FALSE(rig.defaults->value("learnedFloatPlaces"));
    rig.defaults->setValue("learnedFloatPlaces", json::Value({{kPalette, {0.1, 0.1, 0.25, 0.25}}}));
    const auto before = rig.writer().calls().size();
    rig.wm->openedFloating(*rig.palette(), std::nullopt);
    EXPECT_TRUE(rig.wm->placeFloating(Action::center));
    rig.advance(1);
    EXPECT_EQ(rig.writer().calls().size(), before);
}

// A place and its date sit in two stored objects and have to go together, or a date would outlive
// its place. Without an app both are emptied, which leaves empty objects rather than no value.
TEST(FloatPlace, ForgettingOneAppOrAll) {
    Rig rig;
    rig.defaults->setValue("learnedFloatPlaces",
                           json::Value({{"com.a", {0, 0, 0.5, 0.5}}, {"com.b", {0.5, 0, 0.5, 0.5}}}));
    rig.defaults->setValue("learnedOn", json::Value({{"floatPlace com.a", 1.0}, {"floatPlace com.b", 2.0}}));
    LogCapture log;
    rig.wm->forgetFloatPlaces("com.a");
    EXPECT_EQ(stored(*rig.defaults, "learnedFloatPlaces"), json::Value({{"com.b", {0.5, 0, 0.5, 0.5}}}));
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"), json::Value({{"floatPlace com.b", 2.0}}));
    rig.wm->forgetFloatPlaces(std::nullopt);
    EXPECT_EQ(stored(*rig.defaults, "learnedFloatPlaces"), json::Value::object());
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"), json::Value::object());
    EXPECT_EQ(log.messages("layout"),
              (std::vector<std::string>{"com.a's places forgotten", "floating windows' places forgotten"}));
}

// The middles lie at x 500, 1500, 2500 and again 1500. A neighbour's middle must be further to the
// side asked for, so the display below is no neighbour of b.
TEST(FloatPlace, NeighboursAreFoundByTheMiddleOfTheirFrames) {
    Rig rig;
    const Display a = TestPlatform::display("a", {0, 0, 1000, 800}, 1);
    const Display b = TestPlatform::display("b", {1000, 0, 1000, 800}, 2);
    const Display c = TestPlatform::display("c", {2000, 0, 1000, 800}, 3);
    const Display below = TestPlatform::display("below", {1000, 800, 1000, 800}, 4); // same middle as b
    rig.wm->displays = {a, b, c, below};
    EXPECT_EQ(rig.wm->neighbor(b, true)->uuid, "a");
    EXPECT_EQ(rig.wm->neighbor(b, false)->uuid, "c");
    EXPECT_EQ(rig.wm->neighbor(a, false)->uuid, "b") << "the earlier of two at the same middle";
    EXPECT_FALSE(rig.wm->neighbor(a, true));
    // An untiled display is passed over, so the other one with its middle at 1500 takes its place.
    rig.wm->config.disabledDisplays = {"b"};
    EXPECT_EQ(rig.wm->neighbor(a, false)->uuid, "below");
}

} // namespace
} // namespace float_place_tests
} // namespace varandel
