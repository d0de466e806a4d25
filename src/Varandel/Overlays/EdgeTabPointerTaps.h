#pragma once

#include "Varandel/Overlays/EdgeTabs.h"
#include "Varandel/X11/X11Input.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace varandel {

// The desktop's input taps shared by the input source and the edge tabs, so the tabs get the
// global pointer moves the input source hears without taking them from the engine: moves are
// listened to while either side wants them, the input source still reports only what it asked
// for, and the tabs are told of the user's moves on the main thread, at most one call pending at
// a time however fast the pointer moves.
class EdgeTabPointerTaps final : public InputTaps,
                                 public EdgeTabPointer,
                                 public std::enable_shared_from_this<EdgeTabPointerTaps> {
  public:
    using MainPoster = std::function<void(std::function<void()>)>;
    // `toMain` hands work to the main thread in order (the main queue unless given).
    static std::shared_ptr<EdgeTabPointerTaps> create(std::shared_ptr<InputTaps> taps,
                                                      MainPoster toMain = {});

    // The input source's side.
    void setHandler(Handler handler) override;
    void setButtonsAndModifiers(bool on) override { taps_->setButtonsAndModifiers(on); }
    void setKeys(bool on) override { taps_->setKeys(on); }
    void setPointerMoves(bool on) override;
    bool setChordWheel(bool on, std::string* error) override { return taps_->setChordWheel(on, error); }
    bool setSwipes(bool on) override { return taps_->setSwipes(on); }
    std::uint64_t dragChangeCount() const override { return taps_->dragChangeCount(); }
    Point pointer() const override { return taps_->pointer(); }
    int pressedButtons() const override { return taps_->pressedButtons(); }
    void warp(Point to) override { taps_->warp(to); }

    // The edge tabs' side, on the main thread.
    Point position() const override { return taps_->pointer(); }
    void watch(std::function<void()> moved) override;
    void unwatch() override;

  private:
    EdgeTabPointerTaps(std::shared_ptr<InputTaps> taps, MainPoster toMain);
    void onInputThread(const host::InputNotice& notice);
    void updateMoves();

    std::shared_ptr<InputTaps> taps_;
    MainPoster toMain_;
    std::mutex mutex_;
    Handler handler_; // under the mutex: set on the main thread, called on the input thread
    std::function<void()> moved_;
    bool sourceMoves_ = false;
    bool listening_ = false;
    std::atomic<bool> watched_{false};
    std::atomic<bool> pending_{false};
};

} // namespace varandel
