#include "VarandelEngine/QueriesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace varandel {
namespace jump_label_tests {
namespace {

using queriestest::Desk;
using queriestest::State;

const StripKey kMainKey{"main", 0, 0};
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const Display kRight = TestPlatform::display("right", {1440, 0, 1440, 900}, 2, "Right");

std::vector<WindowID> labelled(const std::vector<JumpLabel>& labels) {
    std::vector<WindowID> out;
    for (const auto& l : labels)
        out.push_back(l.window);
    return out;
}

TEST(JumpLabelsEngine, TheAlphabetIsHomeTopThenBottomRow) {
    const auto& keys = WindowManager::jumpKeys();
    ASSERT_EQ(keys.size(), 26u);
    std::string joined;
    for (const auto& k : keys) {
        EXPECT_EQ(k.size(), 1u);
        joined += k;
    }
    EXPECT_EQ(joined, "asdfghjklqwertyuiopzxcvbnm");
}

TEST(JumpLabelsEngine, VisiblePointAvoidsWhatCoversTheWindow) {
    struct Case {
        const char* name;
        Rect of;
        std::vector<Rect> under;
        std::optional<Point> point;
    };
    const std::vector<Case> cases{
        {"uncovered: the centre", {0, 0, 200, 100}, {}, Point{100, 50}},
        {"covered elsewhere: the centre", {0, 0, 200, 100}, {{150, 0, 50, 100}}, Point{100, 50}},
        // Inner rectangle 30,30 140×40; grid steps 17.5 across and 5 down: the nearest free point
        // lies one step right of the covered centre line.
        {"left part covered", {0, 0, 200, 100}, {{0, 0, 110, 100}}, Point{117.5, 50}},
        {"the max edge is outside a cover", {0, 0, 200, 100}, {{0, 0, 100, 100}}, Point{100, 50}},
        {"fully covered", {0, 0, 200, 100}, {{-10, -10, 220, 120}}, std::nullopt},
        {"covered by two", {0, 0, 200, 100}, {{0, 0, 100, 100}, {100, 0, 100, 100}}, std::nullopt},
        // 100 × 50: insets 30 and 25, inner 40 × 0, so the grid lies on the middle line y = 25 in steps
        // of 5. The cover spans x 40 to 60: 45 and 55 are covered, then 40 comes before 60 at the
        // same distance but is covered too, while 60 lies on the cover's max edge, outside it.
        {"flat inner rectangle",
         {0, 0, 100, 50},
         {{0, 0, 100, 25}, {0, 26, 100, 30}, {40, 0, 20, 50}},
         Point{60, 25}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowManager::visiblePoint(c.of, c.under), c.point) << c.name;
}

TEST(JumpLabelsEngine, ToggleShowsAndSpeaksThenCloses) {
    Desk desk;
    desk.place(7, 30, {100, 100, 400, 300}, State::floating, std::nullopt, "Inbox");
    std::vector<std::string> spoken;
    desk.wm->onAnnounce = [&](const std::string& text) { spoken.push_back(text); };
    desk.overlays().showOverview(kMainKey);
    desk.overlays().clear();

    desk.wm->toggleJumpLabels();
    EXPECT_EQ(desk.overlays().names(),
              (std::vector<std::string>{"closeTimeline", "closeOverview", "showJumpLabels"}));
    ASSERT_EQ(desk.overlays().jumpLabels().size(), 1u);
    EXPECT_EQ(desk.overlays().jumpLabels()[0],
              (JumpLabel{"a", 7, Rect{100, 100, 400, 300}, Point{300, 250}}));
    EXPECT_EQ(spoken, (std::vector<std::string>{"Jump labels. A, App30"}));

    desk.overlays().clear();
    desk.wm->toggleJumpLabels();
    EXPECT_EQ(desk.overlays().names(), (std::vector<std::string>{"closeJumpLabels"}));
    EXPECT_FALSE(desk.overlays().jumpLabelsOpen());
    EXPECT_EQ(spoken.size(), 1u) << "closing speaks nothing";
}

TEST(JumpLabelsEngine, NothingToLabelLeavesTheOtherOverlaysOpen) {
    Desk desk;
    desk.place(7, 30, {100, 100, 400, 300}, State::minimized);
    desk.overlays().showOverview(kMainKey);
    desk.overlays().clear();
    desk.wm->toggleJumpLabels();
    EXPECT_TRUE(desk.overlays().names().empty());
    EXPECT_TRUE(desk.overlays().overviewOpen());

    desk.place(8, 30, {600, 100, 400, 300}, State::floating);
    desk.wm->stop();
    desk.overlays().clear();
    desk.wm->toggleJumpLabels();
    EXPECT_TRUE(desk.wm->jumpLabels().empty());
    EXPECT_TRUE(desk.overlays().names().empty()) << "stopped: nothing happens";
}

TEST(JumpLabelsEngine, ThirtyWindowsGetTwentySixLetters) {
    Desk desk;
    // Six columns of five windows, none covering another; given back to front in a mixed order.
    std::vector<WindowID> expected;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            expected.push_back(static_cast<WindowID>(100 + i * 5 + j));
    std::vector<WindowID> stacking = expected;
    std::reverse(stacking.begin(), stacking.end());
    std::rotate(stacking.begin(), stacking.begin() + 7, stacking.end());
    for (WindowID id : stacking) {
        const int i = static_cast<int>(id - 100) / 5, j = static_cast<int>(id - 100) % 5;
        desk.place(id, 30, {10.0 + 230 * i, 30.0 + 170 * j, 200, 150}, State::floating);
    }
    const auto labels = desk.wm->jumpLabels();
    ASSERT_EQ(labels.size(), 26u);
    EXPECT_EQ(labelled(labels), std::vector<WindowID>(expected.begin(), expected.begin() + 26));
    for (std::size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(labels[i].key, WindowManager::jumpKeys()[i]);
    EXPECT_EQ(labels.front().key, "a");
    EXPECT_EQ(labels.back().key, "m");
}

// Two windows are ordered by their left edges when those lie more than a point apart, else by
// their tops; each pair on its own, so three edges 0.9 points apart one after another do not
// make one column: the first and the third are ordered left to right whatever their tops.
TEST(JumpLabelOrderPairwise, EachPairFollowsTheOnePointRule) {
    struct Case {
        const char* name;
        std::vector<std::pair<WindowID, Rect>> windows; // front to back
        std::vector<WindowID> order;
    };
    auto at = [](double x, double y) { return Rect{x, y, 60, 60}; };
    const std::vector<Case> cases{
        {"half a point apart, the left one 200 points lower: the higher first",
         {{1, at(100, 300)}, {2, at(100.5, 100)}},
         {2, 1}},
        {"half a point apart, stacked the other way", {{2, at(100.5, 100)}, {1, at(100, 300)}}, {2, 1}},
        {"two points apart: the left first", {{1, at(100, 300)}, {2, at(102, 100)}}, {1, 2}},
        {"two points apart, stacked the other way", {{2, at(102, 100)}, {1, at(100, 300)}}, {1, 2}},
        {"exactly a point apart: the higher first", {{1, at(100, 300)}, {2, at(101, 100)}}, {2, 1}},
        // 1 and 3 are 1.8 points apart: 1 goes first. 2 is within a point of each: 1 is higher
        // than 2, 3 is higher than 2.
        {"x, x + 0.9, x + 1.8: the first and the third are a column apart",
         {{1, at(100, 100)}, {2, at(100.9, 200)}, {3, at(101.8, 0)}},
         {1, 3, 2}},
        {"x, x + 0.9, x + 1.8, stacked the other way",
         {{3, at(101.8, 0)}, {2, at(100.9, 200)}, {1, at(100, 100)}},
         {1, 3, 2}},
        {"x, x + 0.9, x + 1.8, stacked mixed",
         {{2, at(100.9, 200)}, {3, at(101.8, 0)}, {1, at(100, 100)}},
         {1, 3, 2}},
        // 2 is higher than 1 and than 3; 1 goes before 3, 1.8 points to its right.
        {"the middle edge highest", {{3, at(101.8, 100)}, {1, at(100, 200)}, {2, at(100.9, 0)}}, {2, 1, 3}},
        // 1 and 4 are 1.5 points apart (1 first); every other pair is within a point: by tops.
        {"four edges 0.5 points apart, the rightmost highest",
         {{1, at(100, 100)}, {2, at(100.5, 200)}, {3, at(101, 300)}, {4, at(101.5, 0)}},
         {1, 4, 2, 3}},
        {"same edge and top: front first", {{5, at(100, 100)}, {4, {100, 100, 200, 200}}}, {5, 4}},
    };
    for (const auto& c : cases) {
        Desk desk;
        // Added back to front, so the first in the list ends in front.
        for (auto it = c.windows.rbegin(); it != c.windows.rend(); ++it)
            desk.place(it->first, 30, it->second, State::floating);
        EXPECT_EQ(labelled(desk.wm->jumpLabels()), c.order) << c.name;
    }
}

// Where the rule's answers go round in a circle (1 before 3 by their edges, 3 before 2 and 2
// before 1 by their tops) there is no order that keeps them all: each window still gets a letter,
// once.
TEST(JumpLabelOrderPairwise, ACircleOfAnswersStillLabelsEveryWindowOnce) {
    Desk desk;
    const std::vector<std::pair<WindowID, Rect>> windows{
        {1, {100, 200, 60, 60}}, {2, {100.9, 100, 60, 60}}, {3, {101.8, 0, 60, 60}}};
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        desk.place(it->first, 30, it->second, State::floating);
    const auto labels = desk.wm->jumpLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(std::set<WindowID>({labels[0].window, labels[1].window, labels[2].window}),
              (std::set<WindowID>{1, 2, 3}));
    EXPECT_EQ(labels[0].key, "a");
    EXPECT_EQ(labels[2].key, "d");
}

TEST(JumpLabelsEngine, LabelsGoOnTheFirstDisplayShowingFortyPoints) {
    struct Case {
        const char* name;
        double onLeft; // points of the window's width on the left display
        bool labelledLeft;
    };
    for (const Case& c :
         std::vector<Case>{{"39 pt on the left", 39, false}, {"40 pt on the left", 40, true}}) {
        Desk desk(Config{}, {kRight, kLeft}); // display order follows the frames, not the list
        desk.place(7, 30, {1440 - c.onLeft, 100, 800, 400}, State::floating);
        const auto labels = desk.wm->jumpLabels();
        ASSERT_EQ(labels.size(), 1u) << c.name;
        EXPECT_EQ(labels[0].point.x < 1440, c.labelledLeft) << c.name;
        EXPECT_EQ(labels[0].point.x, c.labelledLeft ? 1440 - c.onLeft / 2 : 1440 + (800 - c.onLeft) / 2)
            << c.name;
    }
}

TEST(JumpLabelsEngine, DisplaysComeBeforePositions) {
    Desk desk(Config{}, {kRight, kLeft});
    desk.place(1, 30, {1500, 50, 300, 300}, State::floating);
    desk.place(2, 30, {900, 400, 300, 300}, State::floating);
    desk.place(3, 30, {100, 600, 300, 200}, State::floating);
    EXPECT_EQ(labelled(desk.wm->jumpLabels()), (std::vector<WindowID>{3, 2, 1}));
}

TEST(JumpLabelsEngine, WhichWindowsGetALabel) {
    Desk desk;
    // Strip on the shown level: a tabbed column (11 active, 12 behind) and a plain column (13).
    Strip strip;
    strip.columns = {Column({11, 12}, 0.5, true), Column({13}, 0.5)};
    strip.columns[0].active = 0;
    desk.wm->strips[kMainKey] = strip;
    Strip below;
    below.columns = {Column({14}, 0.5)};
    desk.wm->strips[kMainKey.at(1)] = below;

    desk.place(11, 30, {10, 30, 500, 400}, State::tiled, kMainKey);
    desk.place(12, 30, {1430, 30, 500, 400}, State::tiled, kMainKey); // parked off screen
    desk.place(13, 30, {600, 30, 500, 400}, State::tiled, kMainKey);
    desk.place(14, 30, {10, 500, 300, 300}, State::tiled, kMainKey.at(1));          // level not shown
    desk.place(15, 30, {400, 500, 200, 200}, State::tiled, StripKey{"main", 9, 0}); // another Space
    desk.place(16, 30, {700, 500, 200, 200}, State::minimized);
    desk.place(17, 30, {1000, 500, 200, 200}, State::tiled);    // no strip key
    desk.place(18, 30, {-799, 500, 800, 200}, State::floating); // a one-point sliver on screen
    desk.place(19, 30, {1200, 500, 200, 200}, State::floating);
    desk.place(20, 30, {1200, 700, 100, 100}, State::floating);
    // An unmanaged window in front hides 20 completely.
    desk.system().addApp(40, "com.example.panel", "Panel");
    desk.system().addWindow(TestWindow{.id = 40, .pid = 40, .frame = {1190, 690, 130, 130}});

    EXPECT_EQ(labelled(desk.wm->jumpLabels()), (std::vector<WindowID>{11, 13, 19}));
}

// The on-screen list as a window server may give it: one window listed twice.
class RepeatingDesk : public enginetest::CountingDesk {
  public:
    using CountingDesk::CountingDesk;
    std::vector<WindowFrame> onScreenFrames() override {
        auto frames = CountingDesk::onScreenFrames();
        if (!frames.empty()) frames.push_back(frames.front());
        return frames;
    }
};

TEST(JumpLabelsEngine, AWindowListedTwiceGetsOneLabel) {
    struct Rig : enginetest::EngineRig {
        Rig() {
            auto desk = std::make_shared<RepeatingDesk>(platform.scheduler);
            desk->setDisplays({TestPlatform::mainDisplay()});
            platform.useSystem(desk);
            createManager(Config{});
        }
    } rig;
    rig.startAndSettle();
    rig.system().addApp(30, "com.example.app30", "App30");
    rig.system().addWindow(TestWindow{.id = 7, .pid = 30, .frame = {100, 100, 400, 300}});
    rig.system().addWindow(TestWindow{.id = 8, .pid = 30, .frame = {600, 100, 400, 300}});
    for (WindowID id : {7u, 8u}) {
        auto record =
            std::make_shared<ManagedWindow>(id, 30, testHandle(id), "com.example.app30", "App30", "");
        rig.wm->windows[id] = record;
    }
    ASSERT_EQ(rig.system().onScreenFrames().size(), 3u);
    EXPECT_EQ(labelled(rig.wm->jumpLabels()), (std::vector<WindowID>{7, 8}));
}

TEST(JumpLabelsEngine, TiledWindowsAreLabelledWhereTheyAreGoing) {
    Desk desk;
    Strip strip;
    strip.columns = {Column({11}, 0.5)};
    desk.wm->strips[kMainKey] = strip;
    desk.place(11, 30, {10, 30, 500, 400}, State::tiled, kMainKey);
    EXPECT_EQ(desk.wm->jumpLabels().at(0).frame, Rect(10, 30, 500, 400)) << "on-screen bounds";
    desk.writer().noteApplied(11, {300, 30, 500, 400});
    EXPECT_EQ(desk.wm->jumpLabels().at(0).frame, Rect(300, 30, 500, 400)) << "the frame last applied";
    EXPECT_EQ(desk.wm->jumpLabels().at(0).point, Point(550, 230));
}

TEST(JumpLabelsEngine, JumpFocusesTheWindowOfTheTypedLetter) {
    Desk desk;
    Strip strip;
    strip.columns = {Column({11}, 0.5), Column({12}, 0.5)};
    desk.wm->strips[kMainKey] = strip;
    desk.place(11, 30, {10, 30, 500, 400}, State::tiled, kMainKey);
    desk.place(12, 30, {600, 30, 500, 400}, State::tiled, kMainKey);
    desk.place(13, 31, {700, 500, 300, 300}, State::floating);
    desk.input().setPointer({5, 5});

    desk.wm->jump(12);
    EXPECT_EQ(desk.wm->focusedID(), 12u);
    EXPECT_EQ(desk.strip(kMainKey).focused, 1) << "focused in its strip";

    desk.wm->config.mouseFollowsFocus = true;
    desk.wm->jump(13);
    EXPECT_EQ(desk.wm->focusedID(), 13u);
    desk.advance(1);
    EXPECT_TRUE(desk.input().warps().empty()) << "a jump never moves the pointer";

    // The window of a typed label has gone meanwhile.
    desk.wm->windows.erase(11);
    desk.system().clearRequests();
    desk.wm->jump(11);
    EXPECT_EQ(desk.wm->focusedID(), 13u);
    EXPECT_TRUE(desk.system().requests("focus").empty());

    desk.wm->stop();
    desk.system().clearRequests();
    desk.wm->jump(12);
    EXPECT_TRUE(desk.system().requests("focus").empty());
}

} // namespace
} // namespace jump_label_tests
} // namespace varandel
