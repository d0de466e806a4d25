#include "VarandelEngine/ActionsTestSupport.h"

#include "Host/Foundation/LogSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace varandel {
namespace settings_bounds_tests {
namespace {

// The visible frame is 1440 × 800 below a 25-point bar: a quarter of its height is 200 points.
const Display kShort = TestPlatform::display("short", {0, 0, 1440, 825}, 1, "Short");

std::size_t errorsMentioning(const std::string& text) {
    std::size_t n = 0;
    for (const auto& record : host::LogSink::shared().recent().since(-1e300))
        n += record.level == host::LogLevel::error && record.message.find(text) != std::string::npos;
    return n;
}

// A gap too large for the display is used as a quarter of the visible height: a window alone in its
// column keeps half the visible height and a usable width, and the stored gap stays as it was.
TEST(SettingsBounds, AGapLargerThanAQuarterOfTheVisibleHeightIsUsedAsThatQuarter) {
    struct Case {
        double gap;
        double top, height, width; // worked out from the visible frame 0,25 1440×800 and fraction 0.5
    };
    const std::vector<Case> cases = {
        {150, 175, 500, 495},  // fits: used as it is; width round((1440 - 150) × 0.5 − 150)
        {500, 225, 400, 420},  // bounded to 200: width round((1440 − 200) × 0.5 − 200)
        {1e9, 225, 400, 420},  //
        {1e308, 225, 400, 420} //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        Config::resetBoundedNotesForTesting();
        Config config;
        config.gap = c.gap;
        actionstest::Desk desk({kShort}, 1, config);
        const WindowID id = desk.w(kShort).front();
        const auto frame = desk.e.written(id);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->y(), c.top);
        EXPECT_EQ(frame->height(), c.height);
        EXPECT_EQ(frame->width(), c.width);
        EXPECT_TRUE(std::isfinite(frame->x()));
        EXPECT_EQ(desk.wm().config.gap, c.gap) << "what is stored is not changed";
    }
}

// Many layouts later, the bounded gap has been said once.
TEST(SettingsBounds, ABoundedValueIsLoggedOnce) {
    Config::resetBoundedNotesForTesting();
    const auto before = errorsMentioning("\"gap\" is 500");
    Config config;
    config.gap = 500;
    actionstest::Desk desk({kShort}, 3, config);
    for (int i = 0; i < 5; ++i)
        desk.perform(Action::focusRight);
    EXPECT_EQ(errorsMentioning("\"gap\" is 500"), before + 1);
    EXPECT_EQ(desk.wm().layoutConfig().gap, 200);
}

// Every other number layout, animation and input take from the settings, bounded where it would
// give a window no usable size, a frame that is not finite, or a move that never arrives.
TEST(SettingsBounds, NumbersTheEngineUsesAreBoundedWithoutChangingTheStoredValues) {
    struct Case {
        const char* name;
        void (*store)(Config&, double);
        double (*use)(const Config&);
        double stored, used;
    };
    const std::vector<Case> cases = {
        {"animationDuration", [](Config& c, double v) { c.animationDuration = v; },
         [](const Config& c) { return c.usableAnimationDuration(); }, 1e9, 2},
        {"animationDuration", [](Config& c, double v) { c.animationDuration = v; },
         [](const Config& c) { return c.usableAnimationDuration(); }, -1, 0},
        {"animationDuration", [](Config& c, double v) { c.animationDuration = v; },
         [](const Config& c) { return c.usableAnimationDuration(); }, 0.3, 0.3},
        {"swipeSensitivity", [](Config& c, double v) { c.swipeSensitivity = v; },
         [](const Config& c) { return c.usableSwipeSensitivity(); }, 1e308, 10},
        {"swipeSensitivity", [](Config& c, double v) { c.swipeSensitivity = v; },
         [](const Config& c) { return c.usableSwipeSensitivity(); }, 2.5, 2.5},
        {"defaultWidth", [](Config& c, double v) { c.defaultWidth = v; },
         [](const Config& c) { return c.usableDefaultWidth(); }, 40, 1},
        {"gap", [](Config& c, double v) { c.gap = v; }, [](const Config& c) { return c.usableGap(); }, -8, 0},
        {"gap", [](Config& c, double v) { c.gap = v; },
         [](const Config& c) { return c.usableGap(800, 1440); }, 1e9, 200},
        {"gap", [](Config& c, double v) { c.gap = v; }, [](const Config& c) { return c.usableGap(800, 600); },
         300, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        Config config;
        c.store(config, c.stored);
        const Config stored = config;
        EXPECT_EQ(c.use(config), c.used);
        EXPECT_EQ(config, stored);
    }
}

// A swipe with a sensitivity far out of range still moves the strip to a finite place.
TEST(SettingsBounds, ASwipeWithAHugeSensitivityKeepsEveryFrameFinite) {
    Config config;
    config.swipeSensitivity = 1e308;
    actionstest::Desk desk({kShort}, 4, config);
    ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::SwipeBegan{}}));
    desk.e.input().send(InputEvent{InputEvent::SwipeMoved{0.5}});
    desk.e.input().send(InputEvent{InputEvent::SwipeEnded{0.2}});
    desk.e.advance(3);
    for (WindowID id : desk.w(kShort)) {
        const auto frame = desk.e.written(id);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(std::isfinite(frame->x()) && std::isfinite(frame->width())) << id;
    }
    EXPECT_TRUE(std::isfinite(desk.strip(actionstest::keyOf(kShort)).scroll));
}

} // namespace
} // namespace settings_bounds_tests
} // namespace varandel
