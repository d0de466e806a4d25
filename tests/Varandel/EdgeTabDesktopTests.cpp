// The edge tabs' pointer watch on a private X server: the user's pointer moves reach the tabs on
// the main thread while the engine's input source keeps its own choice of events.
#include "Host/Desktop/InputListener.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Overlays/EdgeTabPointerTaps.h"
#include "Varandel/X11/X11Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace varandel {
namespace edge_tab_desktop_tests {
namespace {

using desktoptest::FakeInput;

class EdgeTabPanelDesktop : public AppDesktopTest {};

TEST_F(EdgeTabPanelDesktop, TheUsersPointerMovesReachTheTabsButNotAnInputSourceThatDidNotAsk) {
    std::string error;
    auto listener = host::InputListener::open(display(), host::RunLoopThread::input().runLoop(), &error);
    ASSERT_TRUE(listener) << error;
    auto taps = EdgeTabPointerTaps::create(desktopInputTaps(listener));
    ASSERT_TRUE(taps);
    auto input = X11Input::create(taps);
    // What the callbacks write is theirs as much as the test's.
    struct Heard {
        std::vector<InputEvent> events;
        int moves = 0;
        Point last;
    };
    auto heard = std::make_shared<Heard>();
    input->start([heard](const InputEvent& e) { heard->events.push_back(e); });
    auto movesReported = [heard] {
        return std::count_if(heard->events.begin(), heard->events.end(),
                             [](const InputEvent& e) { return e.is<InputEvent::PointerMoved>(); });
    };

    std::weak_ptr<EdgeTabPointerTaps> weakTaps = taps;
    taps->watch([heard, weakTaps] {
        ++heard->moves;
        if (auto t = weakTaps.lock()) heard->last = t->position();
    });
    // The listener asks the server for raw moves from its own thread: caught up, it has.
    ASSERT_TRUE(syncApp());
    FakeInput fake(x());
    fake.moveTo(280, 180);
    ASSERT_TRUE(syncApp());
    ASSERT_GT(heard->moves, 0) << "no move reached the tabs";
    fake.moveTo(300, 200);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(heard->last, (Point{300, 200})) << "the last move did not reach the tabs";
    EXPECT_EQ(movesReported(), 0) << "the input source did not ask for moves";

    // Once the engine asks too, both hear them; when the tabs stop watching, the engine still does.
    input->configure(InputOptions{std::nullopt, true, false});
    taps->unwatch();
    const int before = heard->moves;
    ASSERT_TRUE(syncApp());
    fake.moveTo(320, 220);
    ASSERT_TRUE(syncApp());
    EXPECT_GT(movesReported(), 0) << "the engine's moves were taken away";
    EXPECT_EQ(heard->moves, before);
    input->stop();
}

} // namespace
} // namespace edge_tab_desktop_tests
} // namespace varandel
