/*
 * Reads the server's keymap through xkbcommon over its own X connection and keeps a table of what
 * each key types at its first level in the locked layout. `open` selects the keyboard events, does
 * the first read, then hooks into the run loop and into EventReaders. From then on the descriptor
 * watch and `catchUp` both lead into `readEvents`, which empties the event queue, rereads what
 * changed and calls `publish`. `readKeymap` has to succeed before `readLayout` is first called,
 * since the latter works on the stored keymap.
 */
#include "Host/Desktop/ServerKeyboard.h"

// xcb's keyboard-extension header names a member `explicit`.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace host {

std::shared_ptr<ServerKeyboard> ServerKeyboard::open(const std::string& displayName, RunLoop& loop,
                                                     std::string* error) {
    std::shared_ptr<ServerKeyboard> k(new ServerKeyboard());
    k->x_ = XConnection::open(displayName, error);
    if (!k->x_) return nullptr;
    xcb_connection_t* c = k->x_->raw();
    std::uint8_t eventBase = 0;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase,
                                     nullptr)) {
        if (error) *error = "the X server has no usable keyboard extension (XKB)";
        return nullptr;
    }
    k->xkbEvent_ = eventBase;
    k->device_ = xkb_x11_get_core_keyboard_device_id(c);
    k->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (k->device_ < 0 || !k->context_) {
        if (error) *error = "the X server names no core keyboard";
        return nullptr;
    }
    // Selected before the first read, so no change can fall between the read and the watch.
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                       XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                       XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                       XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // Select-all repeats the event list, so no details block is needed; `readEvents` filters out
    // the state changes that do not matter.
    xcb_xkb_select_events(c, static_cast<xcb_xkb_device_spec_t>(k->device_), events, 0, events, mapParts,
                          mapParts, nullptr);
    if (!k->readKeymap()) {
        if (error) *error = "the X server's keymap could not be read";
        return nullptr;
    }
    k->readLayout();
    // Set only now: on the earlier returns `loop_` is still null, so the destructor of the
    // half-built object unwatches nothing.
    k->loop_ = &loop;
    // Both callbacks hold the keyboard weakly, so neither keeps it alive, and one that runs after
    // its destruction finds nothing to lock.
    std::weak_ptr<ServerKeyboard> weak = k;
    k->watch_ = loop.watchFd(k->x_->fd(), [weak] {
        if (auto self = weak.lock()) self->readEvents();
    });
    k->reader_ = EventReaders::add([weak, &loop](std::function<void()> done) {
        // Posted, since the keyboard may only be used on its loop's thread. `done` runs even when
        // the keyboard is gone: `EventReaders::catchUpAll` counts down one answer per reader and
        // would otherwise never finish.
        loop.post([weak, done = std::move(done)] {
            if (auto self = weak.lock()) self->catchUp();
            done();
        });
    });
    return k;
}

ServerKeyboard::~ServerKeyboard() {
    // Ended first, so a catch-up call under way on another thread has returned before the rest is
    // torn down.
    reader_.end();
    if (loop_ && watch_) loop_->unwatchFd(watch_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

// The new keymap is built before the old one is released, so a failed read returns false with
// `keymap_` still usable.
bool ServerKeyboard::readKeymap() {
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context_, x_->raw(), device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    return true;
}

// The locked layout is the one in use: a layout only latched or held for a moment changes back.
void ServerKeyboard::readLayout() {
    xcb_connection_t* c = x_->raw();
    auto state = XReply<xcb_xkb_get_state_reply_t>(xcb_xkb_get_state_reply(
        c, xcb_xkb_get_state(c, static_cast<xcb_xkb_device_spec_t>(device_)), nullptr));
    const std::uint32_t layouts = xkb_keymap_num_layouts(keymap_);
    // Without a reply the first layout is assumed. A locked group past the end wraps around: with
    // 2 layouts, group 3 becomes 3 % 2 = 1.
    std::uint32_t layout = state ? state->lockedGroup : 0;
    if (layouts > 0 && layout >= layouts) layout %= layouts;
    layout_ = layout;
    const char* name = xkb_keymap_layout_get_name(keymap_, layout_);
    layoutName_ = name ? name : "";

    Keysyms keysyms;
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_); key <= xkb_keymap_max_keycode(keymap_); ++key) {
        const xkb_layout_index_t keyLayouts = xkb_keymap_num_layouts_for_key(keymap_, key);
        if (keyLayouts == 0) continue;
        // A key with fewer layouts than the keymap wraps around to them, as the server does.
        const xkb_layout_index_t use = layout_ < keyLayouts ? layout_ : layout_ % keyLayouts;
        const xkb_keysym_t* syms = nullptr;
        // Level 0 is the key without modifiers. Only the first keysym is kept where a level yields
        // several, and a key that yields none gets no entry.
        if (xkb_keymap_key_get_syms_by_level(keymap_, key, use, 0, &syms) >= 1 && syms && syms[0])
            keysyms[key] = syms[0];
    }
    keysyms_ = std::move(keysyms);
}

// Draining the queue only sets flags, so a burst of events costs one reread and at most one
// `publish`.
void ServerKeyboard::readEvents() {
    bool keymapChanged = false, stateChanged = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_->raw())) {
        EventReaders::noteHandled();
        if ((e->response_type & 0x7f) == xkbEvent_) {
            // Every keyboard event begins alike: its kind follows the type byte.
            switch (reinterpret_cast<const xcb_xkb_map_notify_event_t*>(e)->xkbType) {
            case XCB_XKB_NEW_KEYBOARD_NOTIFY:
            case XCB_XKB_MAP_NOTIFY:
                keymapChanged = true;
                break;
            case XCB_XKB_STATE_NOTIFY: {
                const auto* s = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(e);
                // State events also arrive for modifier presses and latched groups; only the
                // locked group decides `layout_`.
                if (s->changed & XCB_XKB_STATE_PART_GROUP_LOCK) stateChanged = true;
                break;
            }
            default:
                break;
            }
        }
        std::free(e);
    }
    // A connection the server has closed stays readable forever: stop watching it rather than spin.
    if (x_->checkLost()) {
        if (loop_ && watch_) loop_->unwatchFd(watch_);
        // Loop ids start at 1, so 0 means no watch and the destructor will not unwatch a second
        // time.
        watch_ = 0;
        return;
    }
    if (!keymapChanged && !stateChanged) return;
    const Keysyms before = keysyms_;
    const std::uint32_t layoutBefore = layout_;
    if (keymapChanged && !readKeymap()) return;
    readLayout();
    // A new keymap is always published. A state change alone counts only if the layout or the
    // table came out different, so an event for a switch that an earlier read already picked up
    // ends here.
    if (!keymapChanged && keysyms_ == before && layout_ == layoutBefore) return;
    publish();
}

void ServerKeyboard::publish() {
    ++changes_;
    if (changed_) {
        // Runs a copy, so a handler that calls `setHandler` does not destroy the function it is
        // running in.
        auto run = changed_;
        run();
    }
}

void ServerKeyboard::catchUp() {
    // The round trip can leave events in xcb's own queue with nothing more to read on the socket,
    // so they are handled right here instead of waiting for the descriptor watch.
    x_->sync();
    readEvents();
}

} // namespace host
