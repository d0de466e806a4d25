#pragma once

#include "Host/Desktop/InputListener.h"
#include "Varandel/X11/ScrollTap.h"
#include "Varandel/X11/SwipeTracker.h"
#include "VarandelEngine/Platform/InputSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varandel {

// The desktop's input services as the input source uses them. Notices arrive on the input thread;
// every switch may be thrown again with the same value without effect.
class InputTaps {
  public:
    using Handler = std::function<void(const host::InputNotice&)>;
    virtual ~InputTaps() = default;
    virtual void setHandler(Handler handler) = 0;
    virtual void setButtonsAndModifiers(bool on) = 0;
    virtual void setKeys(bool on) = 0;
    virtual void setPointerMoves(bool on) = 0;
    virtual bool setChordWheel(bool on, std::string* error) = 0;
    virtual bool setSwipes(bool on) = 0;
    virtual std::uint64_t dragChangeCount() const = 0;
    virtual Point pointer() const = 0;
    virtual int pressedButtons() const = 0;
    virtual void warp(Point to) = 0;
};

// The taps of the X desktop: one input listener on the "varandel.input" thread.
std::shared_ptr<InputTaps> desktopInputTaps(std::shared_ptr<host::InputListener> listener);

// The engine's input source on the desktop: mouse buttons, modifiers, keys and pointer moves from
// the desktop's listener, wheel chords through the scroll tap, trackpad swipes through the swipe
// tracker; every event reaches the engine on the main thread through one callback.
class X11Input final : public InputSource, public std::enable_shared_from_this<X11Input> {
  public:
    using MainPoster = ScrollTap::MainPoster;
    // `toMain` hands work to the main thread in order (the main queue unless given); `clock` gives
    // monotonic seconds.
    static std::shared_ptr<X11Input> create(std::shared_ptr<InputTaps> taps, MainPoster toMain = {},
                                            std::function<double()> clock = {});

    void start(Handler handler) override;
    void stop() override;
    void configure(const InputOptions& options) override;
    void watchKeys(bool on) override;

    Point pointer() const override;
    int pressedButtons() const override;
    bool isDraggingContent() const override;
    void warpPointer(Point to) override;

    SwipeTracker& swipe() { return swipe_; }
    const SwipeTracker& swipe() const { return swipe_; }
    // The swipe tracker could listen at the last change of the finger count.
    bool swipeAvailable() const { return swipeAvailable_; }
    std::optional<int> swipeFingers() const { return swipeFingers_; }
    bool isStarted() const { return static_cast<bool>(events_); }
    bool watchesPointer() const { return pointerMonitor_; }
    bool watchesKeys() const { return keyMonitor_; }
    bool chordScrolls() const { return scrollTap_->hasTap(); }

  private:
    X11Input(std::shared_ptr<InputTaps> taps, MainPoster toMain, std::function<double()> clock);
    void wire();
    void onInputThread(const host::InputNotice& notice);
    void onMain(const host::InputNotice& notice, std::optional<std::uint64_t> dragCount);
    void report(const InputEvent& event);

    std::shared_ptr<InputTaps> taps_;
    MainPoster toMain_;
    std::function<double()> clock_;
    SwipeTracker swipe_;
    std::shared_ptr<ScrollTap> scrollTap_;
    bool swipeAvailable_ = false;
    Handler events_;
    bool monitoring_ = false;
    // The modifiers as the listener last reported them (main thread).
    Modifiers lastModifiers_;
    bool keyMonitor_ = false;
    bool pointerMonitor_ = false;
    std::optional<std::uint64_t> dragCountAtPress_;
    std::optional<int> swipeFingers_;
};

} // namespace varandel
