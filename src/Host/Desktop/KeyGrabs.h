#pragma once

#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/SyncPoint.h"
#include "Host/Desktop/XConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Modifiers of a key chord. Alt and Super are named by the core bits they sit on in most keymaps;
// the grabs put them on whichever modifiers carry Alt and Super on the server's keymap.
namespace chordModifiers {
constexpr std::uint16_t shift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t control = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t alt = XCB_MOD_MASK_1;
constexpr std::uint16_t super = XCB_MOD_MASK_4;
constexpr std::uint16_t all = shift | control | alt | super;
} // namespace chordModifiers

// A global shortcut as X names it: a physical key and modifiers.
struct KeyChord {
    // The key's X key code. When this code types nothing in the server's keymap (a server that
    // does not number keys as evdev does), the key that types `keysym` stands in for it.
    std::uint8_t keycode = 0;
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0; // chordModifiers bits
    bool operator==(const KeyChord&) const = default;
};

// Which real modifier bits carry Alt, Super and NumLock on the server's keymap now (0: none).
struct ModifierRoles {
    std::uint16_t alt = XCB_MOD_MASK_1;
    std::uint16_t super = XCB_MOD_MASK_4;
    std::uint16_t numLock = 0;
    bool operator==(const ModifierRoles&) const = default;
};

// Reads the roles from a modifier map (eight rows of `perModifier` key codes, Shift first) and a
// keyboard mapping (`perKeycode` keysyms for each key code from `minKeycode` on). Alt and Super
// keep Mod1 and Mod4 when no modifier carries them.
ModifierRoles modifierRoles(const std::vector<std::uint8_t>& modifierMap, int perModifier,
                            const std::vector<std::uint32_t>& keysyms, int perKeycode, int minKeycode);

// Global shortcuts through passive key grabs on the root window, over a connection of their own
// whose events are read on the run loop it was opened with: every press of a held chord is handed
// to the handler there. A chord is grabbed in each of its Lock and NumLock variants, since X
// matches modifiers exactly, and all of them or none are held. A chord another client holds is
// refused. When the keyboard mapping changes, every chord is resolved and grabbed again.
// Used on the thread of that run loop only.
class KeyGrabs : public std::enable_shared_from_this<KeyGrabs> {
  public:
    using Handle = std::uint64_t;
    using Handler = std::function<void(Handle)>;

    // None, with the reason, when the display cannot be reached.
    static std::shared_ptr<KeyGrabs> open(const std::string& displayName, RunLoop& loop,
                                          std::string* error = nullptr);
    ~KeyGrabs();
    KeyGrabs(const KeyGrabs&) = delete;
    KeyGrabs& operator=(const KeyGrabs&) = delete;

    // Holds the chord; none when its key is not on the keyboard or another client holds it. The
    // same chord may be held under several handles: a press goes to the latest of them.
    std::optional<Handle> grab(const KeyChord& chord);
    void ungrab(Handle handle);
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    ModifierRoles roles() const { return roles_; }
    // Passive grabs held on the server now, every variant counted (for tests and diagnostics).
    int heldGrabs() const;
    // Handles whose chord the last regrab could not hold (another client took it meanwhile).
    int unheldHandles() const;
    // How often the keyboard mapping was read again after a change.
    int remaps() const { return remaps_; }

    // Runs `done` on the loop once every event the server sent before this call has been
    // handled. For tests.
    void whenCaughtUp(std::function<void()> done);
    // Handles, now, every press the server sent before this call (one round trip). On the loop's
    // thread: for a reader of other input that must not get ahead of the presses.
    void catchUp();
    // While the handler runs: the chord modifiers (chordModifiers bits) held at the press, as the
    // server reported them with it. None outside a press.
    std::optional<std::uint32_t> pressedModifiers() const { return pressed_; }
    // The server's time of the last shortcut press handed to the handler (milliseconds,
    // wrapping); none before the first.
    std::optional<std::uint32_t> lastPressTime() const { return lastPressTime_; }

  private:
    using Grab = std::pair<std::uint8_t, std::uint16_t>; // key code, real modifiers
    struct Entry {
        KeyChord chord;
        std::optional<Grab> grab; // set while held
    };

    KeyGrabs() = default;
    void readKeymap();
    std::optional<Grab> resolve(const KeyChord& chord) const;
    std::vector<std::uint16_t> lockVariants() const;
    bool grabOnServer(const Grab& grab);
    void ungrabOnServer(const Grab& grab);
    bool hold(const Grab& grab);
    void let(const Grab& grab);
    void regrabAll();
    void readEvents();
    void readLater();
    void handle(xcb_generic_event_t* event);

    std::shared_ptr<XConnection> x_;
    RunLoop* loop_ = nullptr;
    RunLoop::Id watch_ = 0;
    EventReaders::Registration reader_;
    Handler handler_;
    std::map<Handle, Entry> entries_;
    std::map<Grab, int> held_; // grab on the server, and how many handles use it
    Handle nextHandle_ = 1;
    ModifierRoles roles_;
    std::uint16_t lockMask_ = XCB_MOD_MASK_LOCK; // Lock and NumLock as grabbed now
    int minKeycode_ = 8;
    int maxKeycode_ = 255;
    int perKeycode_ = 0;
    std::vector<std::uint32_t> keysyms_;
    int remaps_ = 0;
    std::optional<std::uint32_t> pressed_;
    std::optional<std::uint32_t> lastPressTime_;
};

} // namespace host
