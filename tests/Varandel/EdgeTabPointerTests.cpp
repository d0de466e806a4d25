// The edge tabs' share of the desktop's pointer moves, over fake taps: listening follows whichever
// side wants moves, the input source keeps hearing everything, and the tabs hear moves on the
// main thread, one call pending at most.
#include "Varandel/Overlays/EdgeTabPointerTaps.h"

#include <gtest/gtest.h>

namespace varandel {
namespace edge_tab_pointer_tests {
namespace {

// Records only the requests for pointer moves. The other switches do nothing and report success
// where an answer is needed.
class FakeTaps final : public InputTaps {
  public:
    void setHandler(Handler h) override { handler = std::move(h); }
    void setButtonsAndModifiers(bool) override {}
    void setKeys(bool) override {}
    // Keeps every call and not just the last state, so a repeated request with the same value
    // would be noticed.
    void setPointerMoves(bool on) override { moves.push_back(on); }
    bool setChordWheel(bool, std::string*) override { return true; }
    bool setSwipes(bool) override { return true; }
    std::uint64_t dragChangeCount() const override { return 0; }
    Point pointer() const override { return at; }
    int pressedButtons() const override { return 0; }
    void warp(Point to) override { at = to; }

    // Calls the handler at once on the caller's thread, which plays the part of the input thread
    // here. Without a handler the notice is dropped.
    void send(host::InputNotice::Case c) {
        const host::InputNotice notice{std::move(c), 0};
        if (handler) handler(notice);
    }
    Handler handler;
    std::vector<bool> moves;
    Point at{12, 34};
};

struct Rig {
    std::shared_ptr<FakeTaps> taps = std::make_shared<FakeTaps>();
    // Stands in for the main thread: posted work waits here until the test calls runMain.
    std::vector<std::function<void()>> mainQueue;
    std::shared_ptr<EdgeTabPointerTaps> shared;
    int heardBySource = 0;
    int heardByTabs = 0;

    Rig() {
        shared =
            EdgeTabPointerTaps::create(taps, [this](std::function<void()> w) { mainQueue.push_back(w); });
        shared->setHandler([this](const host::InputNotice&) { ++heardBySource; });
    }
    void runMain() {
        // Takes the whole queue before running it, so work that posts more does not change the
        // vector being walked. Such calls wait for the next run.
        auto work = std::move(mainQueue);
        mainQueue.clear();
        for (auto& w : work)
            w();
    }
};

// The real taps should hear only changes of the combined wish. The watch adds no second true, the
// source's false is held back while the tabs still watch, and the last one to leave sends the
// false.
TEST(EdgeTabPanelPointer, MovesAreHeardWhileEitherSideWantsThem) {
    Rig rig;
    EXPECT_TRUE(rig.taps->moves.empty());
    rig.shared->setPointerMoves(true); // the input source, for focus follows mouse
    rig.shared->watch([&] { ++rig.heardByTabs; });
    rig.shared->setPointerMoves(false);
    EXPECT_EQ(rig.taps->moves, std::vector<bool>{true}) << "still wanted by the tabs";
    rig.shared->unwatch();
    EXPECT_EQ(rig.taps->moves, (std::vector<bool>{true, false}));
    rig.shared->watch([&] { ++rig.heardByTabs; });
    EXPECT_EQ(rig.taps->moves, (std::vector<bool>{true, false, true}));
    // The position is the one that the fake taps report, asked for directly and without any move
    // having been sent.
    EXPECT_EQ(rig.shared->position(), (Point{12, 34}));
}

TEST(EdgeTabPanelPointer, TheTabsHearMovesOnTheMainThreadOneCallAtATime) {
    Rig rig;
    rig.shared->watch([&] { ++rig.heardByTabs; });
    rig.taps->send(host::InputNotice::PointerMoved{});
    rig.taps->send(host::InputNotice::PointerMoved{});
    // A button notice goes to the input source but must not queue a call for the tabs.
    rig.taps->send(host::InputNotice::ButtonDown{1, {}});
    EXPECT_EQ(rig.heardBySource, 3) << "the input source hears every notice";
    EXPECT_EQ(rig.heardByTabs, 0) << "not on the input thread";
    ASSERT_EQ(rig.mainQueue.size(), 1u) << "one call pending for two moves";
    rig.runMain();
    EXPECT_EQ(rig.heardByTabs, 1);
    rig.taps->send(host::InputNotice::PointerMoved{});
    // The watch ends after a move has been sent but before the main thread has run, so a call
    // already queued has to find out for itself that nobody is watching.
    rig.shared->unwatch();
    rig.runMain();
    EXPECT_EQ(rig.heardByTabs, 1) << "no call after the watch ended";
}

} // namespace
} // namespace edge_tab_pointer_tests
} // namespace varandel
