// The edge tabs' pointer watch on a private X server: the user's pointer moves reach the tabs on
// the main thread while the engine's input source keeps its own choice of events.
#include "Host/Desktop/InputListener.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Overlays/EdgeTabPointerTaps.h"
#include "Varandel/X11/X11Input.h"

#include <gtest/gtest.h>

namespace varandel {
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
    std::vector<InputEvent> events;
    input->start([&](const InputEvent& e) { events.push_back(e); });

    int moves = 0;
    Point last;
    taps->watch([&] {
        ++moves;
        last = taps->position();
    });
    FakeInput fake(x());
    // The listener asks the server for raw moves from its own thread; until that has reached the
    // server a move goes unheard, so the first moves are repeated until one is heard.
    for (int i = 0; i < 50 && moves == 0; ++i) {
        fake.moveTo(280 + i % 2, 180);
        pumpUntil([&] { return moves > 0; }, 0.2);
    }
    ASSERT_GT(moves, 0) << "no move reached the tabs";
    fake.moveTo(300, 200);
    ASSERT_TRUE(pumpUntil([&] {
        return moves > 0 && last == Point{300, 200};
    })) << "no move reached the tabs";
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const InputEvent& e) {
        return e.is<InputEvent::PointerMoved>();
    })) << "the input source did not ask for moves";

    // Once the engine asks too, both hear them; when the tabs stop watching, the engine still does.
    input->configure(InputOptions{std::nullopt, true, false});
    taps->unwatch();
    const int before = moves;
    fake.moveTo(320, 220);
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(events.begin(), events.end(),
                           [](const InputEvent& e) { return e.is<InputEvent::PointerMoved>(); });
    })) << "the engine's moves were taken away";
    EXPECT_EQ(moves, before);
    input->stop();
}

} // namespace
} // namespace varandel
