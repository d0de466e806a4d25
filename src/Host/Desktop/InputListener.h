#pragma once

#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/SyncPoint.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Foundation/Geometry.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace host {

// X modifier bits as the input listener reports them.
namespace modifierBits {
constexpr std::uint16_t shift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t lock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t control = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t alt = XCB_MOD_MASK_1;
constexpr std::uint16_t numLock = XCB_MOD_MASK_2;
constexpr std::uint16_t super = XCB_MOD_MASK_4;
} // namespace modifierBits

// Something the user did with the mouse, the keyboard or the trackpad anywhere on the desktop.
struct InputNotice {
    // A button went down or up (1 left, 2 middle, 3 right); presses on this process's own windows
    // and their releases are left out.
    struct ButtonDown {
        int button = 0;
        Point at; // where the pointer is, root coordinates
    };
    struct ButtonUp {
        int button = 0;
    };
    struct ModifiersChanged {
        std::uint16_t mask = 0; // X modifier bits in effect now
        // The server's time of the key event that changed them (milliseconds, wrapping), so the
        // change can be put in order with key events read on other connections.
        std::uint32_t serverTime = 0;
    };
    struct KeyDown { // a key that is not a modifier key
        std::uint8_t keycode = 0;
    };
    struct PointerMoved {}; // moved by the user; never by a warp of ours
    // Scroll wheel movement in lines, positive upward and leftward. `grabbed`: it came through the
    // chord's grab, so no app saw it. Smooth-scrolling devices give fractions of lines.
    struct Wheel {
        double lineX = 0;
        double lineY = 0;
        std::uint16_t mask = 0;
        bool grabbed = false;
    };
    // A trackpad swipe: begins with its finger count, moves its centre by deltas in the device's
    // unaccelerated units (y down), ends (cancelled when it stopped without the fingers lifting).
    struct Swipe {
        enum class Phase { began, moved, ended };
        Phase phase = Phase::began;
        int fingers = 0;
        double dx = 0;
        double dy = 0;
        bool cancelled = false;
    };
    using Case = std::variant<ButtonDown, ButtonUp, ModifiersChanged, KeyDown, PointerMoved, Wheel, Swipe>;
    Case value;
    double time = 0; // monotonicSeconds() when it was read
};

// A smooth-scrolling valuator of a device: its number, its direction, and how much of it makes one
// wheel line.
struct ScrollAxis {
    int number = 0;
    bool vertical = true;
    double increment = 1;
};
// Wheel lines a motion's valuator changes (number, change) stand for, positive up and left as a
// wheel's buttons count; valuators that are not scroll axes and changes that are not numbers count
// nothing. False when no scroll axis moved.
bool scrollLines(const std::vector<ScrollAxis>& axes, const std::vector<std::pair<int, double>>& changes,
                 double& lineX, double& lineY);

// Listens to the whole desktop's input over a connection of its own, read on the run loop it is
// attached to: XInput 2 raw button, key and motion events from the root, the keyboard's modifier
// state from XKB, trackpad swipes from XInput 2.4 gesture events, and the owner changes of the
// drag-and-drop selection. Wheel events with Control+Alt (with or without Shift, whatever the Lock
// and NumLock state) are taken through passive grabs on the root, so no app sees them; every other
// wheel event reaches its app. Switching a part on twice changes nothing; each part can be
// switched on and off from any thread.
class InputListener : public std::enable_shared_from_this<InputListener> {
  public:
    using Handler = std::function<void(const InputNotice&)>;

    // None, with the reason, when the display cannot be reached or has no XInput 2.
    static std::shared_ptr<InputListener> open(const std::string& displayName, RunLoop& loop,
                                               std::string* error = nullptr);
    ~InputListener();
    InputListener(const InputListener&) = delete;
    InputListener& operator=(const InputListener&) = delete;

    // Called on the listener's run loop for every notice.
    void setHandler(Handler handler);

    // Buttons and modifiers.
    void setButtonsAndModifiers(bool on);
    void setKeys(bool on);
    void setPointerMoves(bool on);
    // The chord's wheel grabs; false (with the reason) when another client holds one of them, and
    // then none is held.
    bool setChordWheel(bool on, std::string* error = nullptr);
    // Swipes need XInput 2.4; false without it.
    bool setSwipes(bool on);

    // How many passive grabs the chord holds now (for tests and diagnostics).
    int heldGrabs() const;
    // How often the drag-and-drop selection changed owner since the listener opened.
    std::uint64_t dragChangeCount() const { return dragChanges_.load(); }

    Point pointer() const;
    // Bit 0 the left button, bit 1 the right, bit 2 the middle.
    int pressedButtons() const;
    // Moves the pointer; the move is never reported as the user's.
    void warp(Point to);

    // Runs `done` on the listener's loop once every event the server sent before this call has
    // been handled. For tests.
    void whenCaughtUp(std::function<void()> done);

  private:
    InputListener() = default;
    void select();
    void readEvents();
    void handle(xcb_generic_event_t* event);
    void handleXi(xcb_generic_event_t* event);
    void readDevices();
    void readModifierKeys();
    bool ownWindowUnderPointer(Point* at);
    void deliver(InputNotice::Case c);
    void catchUpLater() const;

    std::shared_ptr<XConnection> x_;
    RunLoop* loop_ = nullptr;
    RunLoop::Id watch_ = 0;
    EventReaders::Registration reader_;
    std::uint8_t xiOpcode_ = 0;
    int xiMinor_ = 0;
    std::uint8_t xkbEvent_ = 0;
    bool hasXkb_ = false;
    std::uint8_t xfixesEvent_ = 0;
    bool hasXfixes_ = false;
    xcb_atom_t dndSelection_ = XCB_ATOM_NONE;
    std::atomic<std::uint64_t> dragChanges_{0};

    mutable std::mutex mutex_;
    Handler handler_;
    bool buttons_ = false;
    bool keys_ = false;
    bool moves_ = false;
    bool swipes_ = false;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> grabs_;
    std::optional<std::uint16_t> warpSequence_; // events our own warp caused carry this sequence

    // Listener loop only.
    std::uint16_t mods_ = 0;
    std::set<std::uint8_t> modifierKeys_;
    std::map<int, std::vector<ScrollAxis>> scrollAxes_; // by source device
    std::set<int> filteredPresses_;                     // buttons pressed on our own windows
    std::uint32_t lastSmoothTime_ = 0;                  // server time of the last smooth-scroll motion
    bool smoothSeen_ = false;
};

} // namespace host
