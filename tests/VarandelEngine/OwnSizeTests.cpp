/*
 * Checks how windows that insist on a size of their own come to float instead of being tiled.
 * floatForOwnSize learns the size a window keeps and takes the window out of its strip;
 * floatsForOwnSize decides whether a window should float, because of a learned size, because it is
 * kept on top or because it was set apart before; forgetOwnSizes undoes the learning. They share
 * the sizes stored per app in learnedOwnSizes and the reason kept in the window's apart field.
 * Some tests call them on loose records, others run the whole engine and look at strips and
 * frames.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace own_size_tests {
namespace {

using trackertest::kMain;
using trackertest::LogCapture;
using trackertest::Rig;
using trackertest::stored;

using State = ManagedWindow::State;
using Apart = ManagedWindow::Apart;

// The stored form of a list of sizes, one [width, height] pair each, in the order given.
json::Value sizesJson(std::vector<Size> sizes) {
    json::Value list = json::Value::array();
    for (auto s : sizes)
        list.push_back(json::Value::array({s.width, s.height}));
    return list;
}

// A record outside wm->windows, for calls that are handed the window itself. It floats unless told
// otherwise, since a tiled window isn't floated for a learned size.
std::shared_ptr<ManagedWindow> loose(WindowID id, std::string bundleID, State state = State::floating) {
    auto w = std::make_shared<ManagedWindow>(id, 10, testHandle(id), std::move(bundleID), "Editor", "t");
    w->state = state;
    return w;
}

TEST(OwnSize, FloatsOnlyNearALearnedSizeAndForTheRightReasons) {
    struct Case {
        const char* name;
        OwnSizeWindows setting;
        State state;
        std::optional<Apart> apartBefore;
        std::optional<Size> size;
        bool onTop;
        bool floats;
        std::optional<Apart> apartAfter;
    };
    // Near means at most 40 off in both width and height from one and the same learned size. 840 x
    // 560 is just 40 off 800 x 600 each way and counts; 641 x 400 is 41 off 600 x 400 and 159 off
    // 800 x 600, so it doesn't. The tile setting overrules every reason to float, but leaves a
    // reason already recorded in place.
    const std::vector<Case> cases{
        {"within 30 of 600x400",
         OwnSizeWindows::float_,
         State::floating,
         {},
         Size{630, 430},
         false,
         true,
         Apart::appsSize},
        {"exactly 40 off both ways",
         OwnSizeWindows::float_,
         State::floating,
         {},
         Size{840, 560},
         false,
         true,
         Apart::appsSize},
        {"width 41 off", OwnSizeWindows::float_, State::floating, {}, Size{641, 400}, false, false, {}},
        {"no size known", OwnSizeWindows::float_, State::floating, {}, std::nullopt, false, false, {}},
        {"already tiled keeps its place",
         OwnSizeWindows::float_,
         State::tiled,
         {},
         Size{600, 400},
         false,
         false,
         {}},
        {"kept on top", OwnSizeWindows::float_, State::tiled, {}, Size{1000, 1000}, true, true, Apart::onTop},
        {"already set apart", OwnSizeWindows::float_, State::tiled, Apart::keptItsSize, Size{1000, 1000},
         false, true, Apart::keptItsSize},
        {"tile setting, on top", OwnSizeWindows::tile, State::floating, {}, Size{600, 400}, true, false, {}},
        {"tile setting, set apart", OwnSizeWindows::tile, State::floating, Apart::onTop, Size{600, 400},
         false, false, Apart::onTop},
    };
    for (const auto& c : cases) {
        Config config;
        config.ownSizeWindows = c.setting;
        Rig rig(config);
        // 1000 x 1000 is learned for another app only. The cases that use it float for being on
        // top or set apart, so the size can't be what floats them.
        rig.defaults->setValue("learnedOwnSizes",
                               json::Value({{"com.example.editor", sizesJson({{600, 400}, {800, 600}})},
                                            {"com.other", sizesJson({{1000, 1000}})}}));
        // Made anew for each case, because the call below also writes its reason into apart, and
        // that alone would float the window the next time.
        auto w = loose(7, "com.example.editor", c.state);
        w->apart = c.apartBefore;
        EXPECT_EQ(rig.wm->floatsForOwnSize(*w, c.size, c.onTop), c.floats) << c.name;
        EXPECT_EQ(w->apart, c.apartAfter) << c.name;
    }
}

TEST(OwnSize, LearningReplacesNearTwinsAndKeepsTheNewestFour) {
    Rig rig;
    rig.startAndSettle();
    // Not tracked and already floating, yet each call still learns its size.
    auto w = loose(7, "com.example.editor", State::floating);
    // The list runs from oldest to newest. 610 x 410 is 10 off 600 x 400, so it takes its place.
    // 500 x 900 is a fifth size and pushes out 610 x 410, the oldest. 880 x 680 is 20 off 900 x
    // 700: that one goes, the new one joins at the end, and with four left nothing else is
    // dropped.
    const std::vector<std::pair<Size, std::vector<Size>>> steps{
        {{600, 400}, {{600, 400}}},
        {{610, 410}, {{610, 410}}}, // its near twin goes; the new one is the newest
        {{900, 700}, {{610, 410}, {900, 700}}},
        {{300, 200}, {{610, 410}, {900, 700}, {300, 200}}},
        {{1200, 800}, {{610, 410}, {900, 700}, {300, 200}, {1200, 800}}},
        {{500, 900}, {{900, 700}, {300, 200}, {1200, 800}, {500, 900}}}, // the oldest goes
        {{880, 680}, {{300, 200}, {1200, 800}, {500, 900}, {880, 680}}},
    };
    for (const auto& [size, expected] : steps) {
        rig.wm->floatForOwnSize(*w, Rect{{100, 100}, size});
        EXPECT_EQ(rig.wm->ownSizes().at("com.example.editor"), expected) << size.width << "x" << size.height;
        EXPECT_EQ(stored(*rig.defaults, "learnedOwnSizes"),
                  json::Value({{"com.example.editor", sizesJson(expected)}}));
    }
    EXPECT_TRUE(rig.wm->learnedDates().contains("ownSize com.example.editor"));
}

TEST(OwnSize, StoredSizesAreReadEntryByEntry) {
    Rig rig;
    rig.defaults->setValue(
        "learnedOwnSizes",
        json::Value({{"com.a", json::Value::array({json::Value::array({600, 400}), json::Value::array({5})})},
                     {"com.b", "600x400"},
                     {"com.c", json::Value::array(
                                   {json::Value::array({"w", 1}), json::Value::array({700.5, 300})})}}));
    // A bad pair costs only itself: com.a loses [5] and com.c the pair with a text in it, while
    // 700.5 keeps its fraction. com.b holds no list at all, so it is missing altogether.
    const auto sizes = rig.wm->ownSizes();
    EXPECT_EQ(sizes.at("com.a"), (std::vector<Size>{{600, 400}}));
    EXPECT_FALSE(sizes.contains("com.b"));
    EXPECT_EQ(sizes.at("com.c"), (std::vector<Size>{{700.5, 300}}));

    // A new size for another app keeps every readable entry.
    auto w = loose(7, "com.d");
    rig.wm->floatForOwnSize(*w, {0, 0, 500, 500});
    EXPECT_EQ(stored(*rig.defaults, "learnedOwnSizes"), json::Value({{"com.a", sizesJson({{600, 400}})},
                                                                     {"com.c", sizesJson({{700.5, 300}})},
                                                                     {"com.d", sizesJson({{500, 500}})}}));

    // An array where an object is expected reads as no sizes learned.
    rig.defaults->setValue("learnedOwnSizes", json::Value::array());
    EXPECT_TRUE(rig.wm->ownSizes().empty());
}

// A tiled window that keeps resizing itself leaves its strip and floats, fitted into its display.
TEST(OwnSize, AWindowKeepingItsOwnSizeLeavesItsStrip) {
    struct Case {
        const char* name;
        OwnSizeWindows setting;
        std::optional<bool> manualFloat;
        bool floats;
    };
    const std::vector<Case> cases{
        {"floats", OwnSizeWindows::float_, std::nullopt, true},
        {"tile setting", OwnSizeWindows::tile, std::nullopt, false},
        {"tiled by hand", OwnSizeWindows::float_, false, false},
    };
    for (const auto& c : cases) {
        Config config;
        config.ownSizeWindows = c.setting;
        Rig rig(config);
        rig.platform.addAppWithWindows(10, "com.example.editor", "Editor", 3);
        rig.startAndSettle();
        const auto ids = rig.stripWindows(kMain);
        ASSERT_EQ(ids.size(), 3u);
        auto w = rig.window(ids[1]);
        // Empty means the user made no choice by hand; false means the window was tiled by hand,
        // and that outweighs the size it keeps.
        w->manualFloat = c.manualFloat;
        // A height of its own matters only inside a column, so it has to be gone once the window
        // floats; left behind, it would be stale.
        rig.wm->ownHeights[w->id] = 300;
        const auto neighbourWrites = rig.writer().callsFor(ids[2]).size();
        rig.overlays().clear();
        // From here on, a setFrame request can only come from the call under test or what follows
        // it.
        rig.system().clearRequests();

        LogCapture log;
        // Reaches to x 1700 and y 1100 on a display whose visible frame ends at 1440 and 900.
        // Fitting moves the window and keeps its size: x becomes 1440 - 500 = 940 and y becomes
        // 900 - 600 = 300.
        const Rect kept{1200, 500, 500, 600}; // sticks out at the right and the bottom
        EXPECT_EQ(rig.wm->floatForOwnSize(*w, kept), c.floats) << c.name;
        // The size is learned even where the window stays tiled, so the setting and the choice by
        // hand stop the floating, not the learning.
        EXPECT_EQ(rig.wm->ownSizes().at("com.example.editor"), (std::vector<Size>{{500, 600}})) << c.name;
        if (!c.floats) {
            EXPECT_EQ(w->state, State::tiled) << c.name;
            EXPECT_EQ(rig.stripWindows(kMain), ids) << c.name;
            EXPECT_TRUE(rig.system().requests("setFrame").empty()) << c.name;
            continue;
        }
        EXPECT_EQ(w->state, State::floating);
        EXPECT_EQ(w->apart, Apart::keptItsSize);
        EXPECT_EQ(w->key, kMain) << "it keeps its key";
        EXPECT_FALSE(rig.wm->ownHeights.contains(w->id));
        EXPECT_EQ(rig.stripWindows(kMain), (std::vector<WindowID>{ids[0], ids[2]}));
        // Just one write, straight to the fitted place, with no stop at the frame that stuck out.
        EXPECT_EQ(rig.setFrames(w->id), (std::vector<Rect>{{940, 300, 500, 600}}));
        EXPECT_GE(rig.overlays().count("refresh"), 1);
        EXPECT_EQ(
            log.count("Editor#" + std::to_string(w->id) + " keeps a size of its own: it floats", "layout"),
            1);
        // The strip it left is laid out again without it: its right neighbour moves over.
        rig.advance(1);
        EXPECT_GT(rig.writer().callsFor(ids[2]).size(), neighbourWrites);
    }
}

TEST(OwnSize, ALearnedSizeFloatsTheAppsNextWindow) {
    Rig rig;
    rig.defaults->setValue("learnedOwnSizes",
                           json::Value({{"com.example.palette", sizesJson({{400, 300}})}}));
    rig.system().addApp(10, "com.example.palette", "Palette");
    // 430 x 330 is 30 off the learned 400 x 300 both ways and floats; the other window, 441 wide,
    // is 41 off and is tiled.
    const WindowID near = rig.system().addWindow(10, "near", {100, 100, 430, 330}).id;
    const WindowID other = rig.system().addWindow(10, "other", {600, 100, 441, 300}).id;
    rig.startAndSettle();
    EXPECT_EQ(rig.window(near)->state, State::floating);
    EXPECT_EQ(rig.window(near)->apart, Apart::appsSize);
    EXPECT_EQ(rig.window(other)->state, State::tiled);
    EXPECT_EQ(rig.stripWindows(kMain), std::vector<WindowID>{other});
}

TEST(OwnSize, ForgettingOneAppLeavesTheOthersAndTilesItsWindowsAgain) {
    Rig rig;
    rig.system().addApp(10, "com.a", "A");
    rig.system().addApp(20, "com.b", "B");
    // Both windows have the same size and differ only in their app, so what happens to each shows
    // whose sizes were forgotten.
    const WindowID a = rig.system().addWindow(10, "a", {100, 100, 400, 300}).id;
    const WindowID b = rig.system().addWindow(20, "b", {600, 100, 400, 300}).id;
    rig.defaults->setValue("learnedOwnSizes", json::Value({{"com.a", sizesJson({{400, 300}})},
                                                           {"com.b", sizesJson({{400, 300}})}}));
    rig.defaults->setValue("learnedOn", json::Value({{"ownSize com.a", 1.0}, {"ownSize com.b", 2.0}}));
    rig.startAndSettle();
    ASSERT_EQ(rig.window(a)->apart, Apart::appsSize);
    ASSERT_EQ(rig.window(b)->apart, Apart::appsSize);

    LogCapture log;
    rig.wm->forgetOwnSizes("com.a");
    EXPECT_EQ(stored(*rig.defaults, "learnedOwnSizes"), json::Value({{"com.b", sizesJson({{400, 300}})}}));
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"), json::Value({{"ownSize com.b", 2.0}}));
    // The reason is cleared within the call itself; that the window is tiled again is checked only
    // after the clock has moved. The reason has to go first, since a window still set apart would
    // keep floating.
    EXPECT_FALSE(rig.window(a)->apart);
    EXPECT_EQ(rig.window(b)->apart, Apart::appsSize);
    EXPECT_EQ(log.count("com.a's own sizes forgotten", "layout"), 1);
    rig.advance(1);
    EXPECT_EQ(rig.window(a)->state, State::tiled);
    EXPECT_EQ(rig.window(b)->state, State::floating);
    EXPECT_EQ(rig.stripWindows(kMain), std::vector<WindowID>{a});

    rig.wm->forgetOwnSizes(std::nullopt);
    EXPECT_EQ(stored(*rig.defaults, "learnedOwnSizes"), json::Value::object());
    EXPECT_EQ(log.count("windows' own sizes forgotten", "layout"), 1);
    rig.advance(1);
    EXPECT_EQ(rig.window(b)->state, State::tiled);
}

TEST(OwnSize, ForgettingGivesWindowsKeptOnTopTheirReasonBack) {
    Rig rig;
    rig.system().addApp(10, "com.a", "A");
    TestWindow top{.id = 0, .pid = 10, .title = "top", .frame = {100, 100, 400, 300}, .onTop = true};
    const WindowID id = rig.system().addWindow(top).id;
    rig.startAndSettle();
    ASSERT_EQ(rig.window(id)->apart, Apart::onTop);
    // Forgetting clears every reason, also one that has nothing to do with sizes. When the windows
    // are looked at again, this one is still kept on top, so it gets the same reason back and goes
    // on floating instead of joining a strip.
    rig.wm->forgetOwnSizes(std::nullopt);
    EXPECT_FALSE(rig.window(id)->apart);
    rig.advance(1);
    EXPECT_EQ(rig.window(id)->apart, Apart::onTop);
    EXPECT_EQ(rig.window(id)->state, State::floating);
}

TEST(OwnSize, NothingIsLearnedForAnAppKnownOnlyByItsProcess) {
    Rig rig;
    // Without a bundle identifier the engine calls the app pid.812. A process number says nothing
    // about the app's next run, so a size stored under it would be of no use later.
    rig.system().addApp(TestApp{.pid = 812, .bundleID = std::nullopt, .name = "Tool"});
    rig.system().addWindow(812, "t", {100, 100, 500, 400});
    rig.startAndSettle();
    ASSERT_EQ(rig.wm->windows.size(), 1u);
    auto w = rig.wm->windows.begin()->second;
    ASSERT_EQ(w->bundleID, "pid.812");
    // The window itself still floats; only the learning is skipped, and neither the sizes nor the
    // dates get as far as an empty entry.
    EXPECT_TRUE(rig.wm->floatForOwnSize(*w, {100, 100, 500, 400}));
    EXPECT_FALSE(rig.defaults->value("learnedOwnSizes"));
    EXPECT_FALSE(rig.defaults->value("learnedOn"));
}

} // namespace
} // namespace own_size_tests
} // namespace varandel
