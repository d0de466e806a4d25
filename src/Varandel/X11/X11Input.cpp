/*
 * Turns the desktop's raw input notices into engine events. Notices arrive on the input thread; a
 * wheel notice is settled there by the scroll tap, and the rest are posted to the main thread,
 * where onMain drops what the current switches do not ask for and hands the rest to the one
 * handler in events_. Swipes and chord scrolls come back through callbacks into the same report.
 * start turns on buttons and modifiers, configure and watchKeys turn on the rest, and stop undoes
 * them all.
 */
#include "Varandel/X11/X11Input.h"

#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/X11/Hotkeys.h"
#include "VarandelEngine/WindowManager.h"

#include <cmath>

namespace varandel {

namespace {

// Passes every call straight to the listener and shares its ownership, so the listener lives at
// least as long as these taps.
class DesktopTaps final : public InputTaps {
  public:
    explicit DesktopTaps(std::shared_ptr<host::InputListener> listener) : listener_(std::move(listener)) {}
    void setHandler(Handler handler) override { listener_->setHandler(std::move(handler)); }
    void setButtonsAndModifiers(bool on) override { listener_->setButtonsAndModifiers(on); }
    void setKeys(bool on) override { listener_->setKeys(on); }
    void setPointerMoves(bool on) override { listener_->setPointerMoves(on); }
    bool setChordWheel(bool on, std::string* error) override { return listener_->setChordWheel(on, error); }
    bool setSwipes(bool on) override { return listener_->setSwipes(on); }
    std::uint64_t dragChangeCount() const override { return listener_->dragChangeCount(); }
    Point pointer() const override { return listener_->pointer(); }
    int pressedButtons() const override { return listener_->pressedButtons(); }
    void warp(Point to) override { listener_->warp(to); }

  private:
    std::shared_ptr<host::InputListener> listener_;
};

// Bits outside these four, such as lock keys, are ignored. A mask with the control and alt bits
// set becomes control plus option; super becomes command.
Modifiers modifiersOf(std::uint16_t mask) {
    Modifiers m;
    if (mask & host::modifierBits::control) m = m | Modifiers::control();
    if (mask & host::modifierBits::alt) m = m | Modifiers::option();
    if (mask & host::modifierBits::super) m = m | Modifiers::command();
    if (mask & host::modifierBits::shift) m = m | Modifiers::shift();
    return m;
}

} // namespace

// Without a listener there are no taps. X11Input accepts that: it tests taps_ before each use and
// then reports nothing.
std::shared_ptr<InputTaps> desktopInputTaps(std::shared_ptr<host::InputListener> listener) {
    if (!listener) return nullptr;
    return std::make_shared<DesktopTaps>(std::move(listener));
}

std::shared_ptr<X11Input> X11Input::create(std::shared_ptr<InputTaps> taps, MainPoster toMain,
                                           std::function<double()> clock) {
    if (!toMain)
        toMain = [](std::function<void()> work) { host::MainQueue::shared().async(std::move(work)); };
    if (!clock) clock = host::monotonicSeconds;
    std::shared_ptr<X11Input> input(new X11Input(std::move(taps), std::move(toMain), std::move(clock)));
    // Wiring waits until a shared_ptr owns the object, because weak_from_this gives an empty
    // pointer inside the constructor and no callback would ever find its way back.
    input->wire();
    return input;
}

// The scroll tap is built from the member toMain_, not from the parameter, which has been moved
// from by then. This relies on toMain_ being declared before scrollTap_ in the class.
X11Input::X11Input(std::shared_ptr<InputTaps> taps, MainPoster toMain, std::function<double()> clock)
    : taps_(std::move(taps)), toMain_(std::move(toMain)), clock_(std::move(clock)),
      scrollTap_(ScrollTap::create(toMain_)) {}

void X11Input::wire() {
    // The callbacks are stored in objects this one owns or shares, so they hold it weakly; a
    // strong pointer would make a cycle and it would never be destroyed.
    std::weak_ptr<X11Input> weak = weak_from_this();
    swipe_.onBegin = [weak] {
        if (auto self = weak.lock()) self->report(InputEvent::SwipeBegan{});
    };
    swipe_.onChange = [weak](double delta) {
        if (auto self = weak.lock()) self->report(InputEvent::SwipeMoved{delta});
    };
    swipe_.onEnd = [weak](double velocity) {
        if (auto self = weak.lock()) self->report(InputEvent::SwipeEnded{velocity});
    };
    scrollTap_->onEvent = [weak](const InputEvent& event) {
        if (auto self = weak.lock()) self->report(event);
    };
    if (taps_)
        taps_->setHandler([weak](const host::InputNotice& notice) {
            if (auto self = weak.lock()) self->onInputThread(notice);
        });
}

void X11Input::report(const InputEvent& event) {
    // Work posted before stop() can still arrive after it; with the handler gone it ends here.
    if (events_) events_(event);
}

// The scroll tap decides here, on the input thread, so a busy main thread never holds up the
// wheel; everything else goes to the main thread in the order it came.
void X11Input::onInputThread(const host::InputNotice& notice) {
    if (auto w = std::get_if<host::InputNotice::Wheel>(&notice.value)) {
        if (!scrollTap_->hasTap()) return;
        ScrollEventFields fields;
        fields.lineX = w->lineX;
        fields.lineY = w->lineY;
        const Modifiers m = modifiersOf(w->mask);
        fields.chord = m.chordHeld();
        fields.shift = m.contains(Modifiers::shift());
        scrollTap_->keeps(fields, notice.time);
        return;
    }
    // The drag count goes with the press it belongs to, before anything dragged can change it.
    std::optional<std::uint64_t> dragCount;
    if (auto b = std::get_if<host::InputNotice::ButtonDown>(&notice.value); b && b->button == 1 && taps_)
        dragCount = taps_->dragChangeCount();
    std::weak_ptr<X11Input> weak = weak_from_this();
    // The notice is copied into the work, since the reference is only good for the duration of
    // this call.
    toMain_([weak, notice, dragCount] {
        if (auto self = weak.lock()) self->onMain(notice, dragCount);
    });
}

void X11Input::onMain(const host::InputNotice& notice, std::optional<std::uint64_t> dragCount) {
    using N = host::InputNotice;
    if (auto b = std::get_if<N::ButtonDown>(&notice.value)) {
        // Left and right presses are reported, other buttons are not; of the releases only the
        // left one is.
        if (!monitoring_ || (b->button != 1 && b->button != 3)) return;
        if (b->button == 1) dragCountAtPress_ = dragCount;
        report(InputEvent::MouseDown{pointer()});
    } else if (auto u = std::get_if<N::ButtonUp>(&notice.value)) {
        if (monitoring_ && u->button == 1) report(InputEvent::MouseUp{});
    } else if (auto m = std::get_if<N::ModifiersChanged>(&notice.value)) {
        const Modifiers now = modifiersOf(m->mask);
        // Both edges of the chord are judged against lastModifiers_, so they must be taken before
        // it is overwritten. It is kept up to date even while not monitoring, so the first change
        // after start() is compared with the true previous state.
        const bool began = !lastModifiers_.chordHeld() && now.chordHeld();
        // The chord let go: the shortcut pressed within it may still wait on its own connection.
        if (lastModifiers_.chordHeld() && !now.chordHeld()) catchUpWithHotkeys();
        lastModifiers_ = now;
        if (!monitoring_) return;
        report(InputEvent::ModifiersChanged{now});
        // Pressed fast, the next chord's shortcut can be read (in the catch-up above, or on its
        // own connection) before this change that began its chord, and be counted for the chord
        // before. The server's times put it in this one, so its release is not taken for a tap.
        if (began && m->serverTime && hotkeyPressedSince(m->serverTime)) report(InputEvent::KeyDown{});
    } else if (std::holds_alternative<N::KeyDown>(notice.value)) {
        // The event says only that some key went down, not which one.
        if (keyMonitor_) report(InputEvent::KeyDown{});
    } else if (std::holds_alternative<N::PointerMoved>(notice.value)) {
        if (pointerMonitor_) report(InputEvent::PointerMoved{});
    } else if (auto s = std::get_if<N::Swipe>(&notice.value)) {
        // A swipe notice posted before swipes were switched off can still arrive here, so the
        // switch is checked again.
        if (!swipeFingers_ || !swipe_.hasTap()) return;
        switch (s->phase) {
        case N::Swipe::Phase::began:
            swipe_.gestureBegan(s->fingers, notice.time);
            break;
        case N::Swipe::Phase::moved:
            swipe_.gestureMoved(s->fingers, s->dx, s->dy, notice.time);
            break;
        case N::Swipe::Phase::ended:
            swipe_.gestureEnded(s->cancelled, notice.time);
            break;
        }
    }
}

void X11Input::start(Handler handler) {
    // The new handler takes over even when monitoring already runs.
    events_ = std::move(handler);
    // Starting again without a stop keeps the one subscription there is.
    if (monitoring_ || !taps_) return;
    monitoring_ = true;
    taps_->setButtonsAndModifiers(true);
}

void X11Input::stop() {
    if (monitoring_ && taps_) taps_->setButtonsAndModifiers(false);
    monitoring_ = false;
    watchKeys(false);
    configure(InputOptions{std::nullopt, false, false});
    // Cleared last, so anything reported directly while the switches above are thrown still
    // reaches the handler.
    events_ = nullptr;
}

void X11Input::configure(const InputOptions& options) {
    // Only a changed finger count touches the swipes. Going from 3 to 4 switches them off and on
    // again with the new count, 3 to 3 leaves a running swipe alone, and going to none only
    // switches them off.
    if (options.swipeFingers != swipeFingers_) {
        swipeFingers_ = options.swipeFingers;
        swipe_.stop(
            [this] {
                if (taps_) taps_->setSwipes(false);
            },
            clock_());
        swipeAvailable_ = false;
        if (swipeFingers_) {
            swipe_.fingers = *swipeFingers_;
            swipeAvailable_ = swipe_.start([this] { return taps_ && taps_->setSwipes(true); });
        }
    }

    if (options.chordScroll) {
        // Tried whenever the tap is missing, so a start that failed is attempted again at the next
        // configure.
        if (!scrollTap_->hasTap()) {
            std::string why;
            if (!scrollTap_->start([&] { return taps_ && taps_->setChordWheel(true, &why); }))
                EngineLog::input().error("couldn't listen to the scroll wheel");
        }
    } else {
        scrollTap_->stop([this] {
            if (taps_) taps_->setChordWheel(false, nullptr);
        });
    }

    if (options.pointerMoves != pointerMonitor_) {
        pointerMonitor_ = options.pointerMoves;
        if (taps_) taps_->setPointerMoves(pointerMonitor_);
    }
}

void X11Input::watchKeys(bool on) {
    // The flag also gates onMain, so key notices still on their way when this is switched off are
    // dropped there.
    if (keyMonitor_ == on) return;
    keyMonitor_ = on;
    if (taps_) taps_->setKeys(on);
}

Point X11Input::pointer() const {
    return taps_ ? taps_->pointer() : Point{};
}

int X11Input::pressedButtons() const {
    return taps_ ? taps_->pressedButtons() : 0;
}

// Compares the drag count now with the one taken at the left press. If it was 7 at the press and
// is 8 now, a content drag began within this press; if it is still 7, none did. The stored count
// outlives the release, hence the check that the left button, bit 0, is still down.
bool X11Input::isDraggingContent() const {
    if (!taps_ || !dragCountAtPress_) return false;
    if (!(pressedButtons() & 1)) return false;
    return taps_->dragChangeCount() != *dragCountAtPress_;
}

void X11Input::warpPointer(Point to) {
    // A NaN or infinite coordinate names no place on the screen, so the pointer stays where it is.
    if (!taps_ || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
    taps_->warp(to);
}

} // namespace varandel
