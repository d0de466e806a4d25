/*
 * Listens to the whole desktop's mouse, keyboard, wheel and swipe input over an X connection of
 * its own and hands it to one handler as notices. Opening it queries the extensions, reads devices
 * and modifier keys, selects events on the root window and has the run loop watch the socket. From
 * then on readEvents drains the queue on that loop, handle and handleXi sort each event, and
 * deliver calls the handler. The setters store a switch under the mutex and have select ask the
 * server again for the whole set. Device tables, modifier state and filtered presses are worked on
 * by the event path without the mutex, so readEvents must run on the loop's thread; other threads
 * post to it instead.
 */
#include "Host/Desktop/InputListener.h"

#include "Host/Desktop/WindowRecord.h"

#include <xcb/xfixes.h>
#include <xcb/xinput.h>
// The XKB header names a field `explicit`, which C++ reserves.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace host {

namespace {

// Both of these must be down for the chord; other modifiers are matched separately through
// lockVariants and Shift in setChordWheel.
constexpr std::uint16_t chordMask = modifierBits::control | modifierBits::alt;
// The chord's grabs are held whatever the state of these, since X matches modifiers exactly.
constexpr std::uint16_t lockVariants[] = {0, modifierBits::lock, modifierBits::numLock,
                                          modifierBits::lock | modifierBits::numLock};

// The fraction is unsigned and always adds, also to a negative whole part: integral -2 with frac
// 2147483648 gives -2 + 0.5 = -1.5.
double fixed(const xcb_input_fp3232_t& v) {
    return double(v.integral) + double(v.frac) / 4294967296.0;
}

// One signed number holding 65536ths: 98304 gives 1.5.
double fixed(xcb_input_fp1616_t v) {
    return double(v) / 65536.0;
}

// Lines a wheel button stands for: 4 up, 5 down, 6 left, 7 right.
void wheelLines(int button, double& lineX, double& lineY) {
    // Any other button gives zero on both axes, and the outputs are always overwritten.
    lineX = button == 6 ? 1 : button == 7 ? -1 : 0;
    lineY = button == 4 ? 1 : button == 5 ? -1 : 0;
}

// Further modifiers, such as Shift or a lock, do not matter here: only the two chord bits are
// compared.
bool chordHeld(std::uint16_t mask) {
    return (mask & chordMask) == chordMask;
}

} // namespace

// Turns valuator changes of one device into wheel lines, dividing each by the increment its axis
// counts as one line. With a vertical increment of 15, a change of 30 gives lineY = -2, two lines
// down; with an increment of -15 the same change gives +2. Changes on valuators that are not
// scroll axes are passed over. The result tells whether anything matched, not whether the sums are
// nonzero, since opposite changes can cancel out.
bool scrollLines(const std::vector<ScrollAxis>& axes, const std::vector<std::pair<int, double>>& changes,
                 double& lineX, double& lineY) {
    lineX = lineY = 0;
    bool scrolled = false;
    for (const auto& [number, change] : changes) {
        // Zero and non-finite changes are dropped first, so they neither spoil the sums nor count
        // as scrolling.
        if (!std::isfinite(change) || change == 0) continue;
        for (const ScrollAxis& axis : axes) {
            if (axis.number != number || !std::isfinite(axis.increment) || axis.increment == 0) continue;
            // Positive valuator changes scroll down and right; lines count up and left.
            (axis.vertical ? lineY : lineX) -= change / axis.increment;
            scrolled = true;
        }
    }
    return scrolled;
}

// Sets up the connection, then the events, then the loop. XInput 2 is required; XKB and XFixes are
// optional and only leave their flags unset when absent. The error text is written only if the
// caller passed a place for it.
std::shared_ptr<InputListener> InputListener::open(const std::string& displayName, RunLoop& loop,
                                                   std::string* error) {
    std::shared_ptr<InputListener> l(new InputListener());
    l->x_ = XConnection::open(displayName, error);
    if (!l->x_) return nullptr;
    xcb_connection_t* c = l->x_->raw();

    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    if (!xi || !xi->present) {
        if (error) *error = "the X server has no XInput extension";
        return nullptr;
    }
    // XInput 2 events all arrive under the one generic event type, so handle needs this opcode to
    // tell them from another extension's.
    l->xiOpcode_ = xi->major_opcode;
    // The server answers with what it supports up to the version asked for, and from then on
    // treats this client as speaking it.
    auto version = XReply<xcb_input_xi_query_version_reply_t>(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 4), nullptr));
    if (!version || version->major_version < 2) {
        if (error) *error = "the X server has no XInput 2";
        return nullptr;
    }
    // Only the minor number is kept, for the swipe check, so a higher major version is stored as
    // 4: version 2.2 gives 2 and no swipes, 3.0 gives 4.
    l->xiMinor_ = version->major_version > 2 ? 4 : version->minor_version;

    if (const auto* xkb = xcb_get_extension_data(c, &xcb_xkb_id); xkb && xkb->present) {
        auto use = XReply<xcb_xkb_use_extension_reply_t>(
            xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        if (use && use->supported) {
            l->hasXkb_ = true;
            l->xkbEvent_ = xkb->first_event;
            // State events tell only of changes, so the present modifiers are read as well.
            // Selecting comes first: a change between the two requests then waits in the queue as
            // an event instead of being lost.
            xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0,
                                  XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr);
            auto state = XReply<xcb_xkb_get_state_reply_t>(
                xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
            if (state) l->mods_ = state->mods;
        }
    }

    if (const auto* fixes = xcb_get_extension_data(c, &xcb_xfixes_id); fixes && fixes->present) {
        auto v = XReply<xcb_xfixes_query_version_reply_t>(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        // The length sent leaves out the terminating zero: 13 bytes for this name.
        const char name[] = "XdndSelection";
        auto atom = XReply<xcb_intern_atom_reply_t>(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
        if (v && atom) {
            l->hasXfixes_ = true;
            l->xfixesEvent_ = fixes->first_event;
            l->dndSelection_ = atom->atom;
            // An XDND source claims this selection when a drag starts, so a new owner is a sign of
            // a drag; handle counts these.
            xcb_xfixes_select_selection_input(c, l->x_->root(), l->dndSelection_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        }
    }

    l->readDevices();
    l->readModifierKeys();
    l->select();
    l->x_->sync();

    l->loop_ = &loop;
    // The closures given to the loop and the registry hold weak references, so they do not keep
    // the listener alive, and one that runs late finds nothing to do.
    std::weak_ptr<InputListener> weak = l;
    l->watch_ = loop.watchFd(l->x_->fd(), [weak] {
        if (auto self = weak.lock()) self->readEvents();
    });
    // Events read while answering the calls above wait in the connection's queue.
    loop.post([weak] {
        if (auto self = weak.lock()) self->readEvents();
    });
    // The callback runs even when the listener is gone; whoever waits for all readers to catch up
    // would otherwise wait forever.
    l->reader_ = EventReaders::add([weak](std::function<void()> done) {
        if (auto self = weak.lock())
            self->whenCaughtUp(std::move(done));
        else
            done();
    });
    return l;
}

InputListener::~InputListener() {
    reader_.end();
    // readEvents sets watch_ to zero when it gives up a lost connection, and then there is nothing
    // left to unwatch.
    if (loop_ && watch_) loop_->unwatchFd(watch_);
    xcb_connection_t* c = x_->raw();
    for (const auto& [button, mods] : grabs_)
        xcb_ungrab_button(c, button, x_->root(), mods);
    // Requests are only buffered by xcb until something flushes them.
    x_->flush();
}

void InputListener::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

// Caller holds mutex_. One selection on the root replaces the last, so switching a part on twice
// never asks for anything twice.
void InputListener::select() {
    // The protocol wants the mask words directly behind the header, which this layout gives. Two
    // words are needed because the swipe end event has number 32: it lands in bits[1], bit 0,
    // while numbers up to 31 fit the first word.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits[2];
    } masters{}, all{};
    auto add = [](auto& m, int type) { m.bits[type / 32] |= 1u << (type % 32); };
    masters.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    masters.head.mask_len = 2;
    all.head.deviceid = XCB_INPUT_DEVICE_ALL;
    all.head.mask_len = 2;
    // The server accepts hierarchy events only for the all-devices selection, so they cannot share
    // the masters' mask.
    add(all, XCB_INPUT_HIERARCHY);
    // Held grabs are what marks the chord wheel as on, so callers must change grabs_ before
    // calling here.
    const bool wheel = !grabs_.empty();
    // The wheel needs raw buttons for turns made without the chord and raw motion for smooth
    // scrolling. handleXi therefore checks the switches again, since events may arrive that only
    // the wheel asked for.
    if (buttons_ || wheel) {
        add(masters, XCB_INPUT_RAW_BUTTON_PRESS);
        add(masters, XCB_INPUT_RAW_BUTTON_RELEASE);
    }
    if (keys_) add(masters, XCB_INPUT_RAW_KEY_PRESS);
    if (moves_ || wheel) add(masters, XCB_INPUT_RAW_MOTION);
    // Gesture events exist only from XInput 2.4 on.
    if (swipes_ && xiMinor_ >= 4) {
        add(masters, XCB_INPUT_GESTURE_SWIPE_BEGIN);
        add(masters, XCB_INPUT_GESTURE_SWIPE_UPDATE);
        add(masters, XCB_INPUT_GESTURE_SWIPE_END);
    }
    xcb_input_xi_select_events(x_->raw(), x_->root(), 1, &all.head);
    xcb_input_xi_select_events(x_->raw(), x_->root(), 1, &masters.head);
    // In effect on return: input another client sends after switching a part on is heard.
    x_->sync();
}

void InputListener::setButtonsAndModifiers(bool on) {
    std::lock_guard lock(mutex_);
    // Returning early saves the server round trip that select makes while the mutex is held.
    if (buttons_ == on) return;
    buttons_ = on;
    select();
}

void InputListener::setKeys(bool on) {
    std::lock_guard lock(mutex_);
    if (keys_ == on) return;
    keys_ = on;
    select();
}

void InputListener::setPointerMoves(bool on) {
    std::lock_guard lock(mutex_);
    if (moves_ == on) return;
    moves_ = on;
    select();
}

// False means only that swipes were asked for and the server is older than XInput 2.4; switching
// them off succeeds on any version.
bool InputListener::setSwipes(bool on) {
    std::lock_guard lock(mutex_);
    if (on && xiMinor_ < 4) return false;
    if (swipes_ != on) {
        swipes_ = on;
        select();
    }
    return true;
}

// Switches wheel scrolling with the chord on or off by grabbing buttons 4 to 7 on the root.
// Switching on when on, or off when off, returns true and changes nothing. If the server refuses
// even one grab, the ones it granted are given back, grabs_ stays empty and false is returned.
bool InputListener::setChordWheel(bool on, std::string* error) {
    xcb_connection_t* c = x_->raw();
    {
        std::lock_guard lock(mutex_);
        if (!on) {
            if (grabs_.empty()) return true;
            for (const auto& [button, mods] : grabs_)
                xcb_ungrab_button(c, button, x_->root(), mods);
            // Emptied before select, which then drops the raw events only the wheel needed and
            // keeps those that buttons or pointer moves still want.
            grabs_.clear();
            select();
            return true;
        }
        if (!grabs_.empty()) return true;
        std::vector<std::pair<std::uint8_t, std::uint16_t>> held;
        // All grabs are sent before the first is checked, so the 32 of them (four buttons, with
        // and without Shift, four lock states) do not cost a round trip each. asked runs parallel
        // to cookies, so index i names the same grab in both.
        std::vector<xcb_void_cookie_t> cookies;
        std::vector<std::pair<std::uint8_t, std::uint16_t>> asked;
        for (std::uint8_t button = 4; button <= 7; ++button)
            for (std::uint16_t shift : {std::uint16_t(0), modifierBits::shift})
                for (std::uint16_t lockBits : lockVariants) {
                    const auto mods = static_cast<std::uint16_t>(chordMask | shift | lockBits);
                    cookies.push_back(xcb_grab_button_checked(
                        c, 0, x_->root(), XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_NONE, button, mods));
                    asked.emplace_back(button, mods);
                }
        bool refused = false;
        for (size_t i = 0; i < cookies.size(); ++i) {
            // Each cookie is checked even after a refusal, because held must list every grab that
            // was granted for the release below. The error belongs to the caller and is freed
            // here.
            if (xcb_generic_error_t* e = xcb_request_check(c, cookies[i])) {
                refused = true;
                std::free(e);
            } else {
                held.push_back(asked[i]);
            }
        }
        if (refused) {
            // All or nothing: a chord that scrolls with some lock states and not others would confuse.
            for (const auto& [button, mods] : held)
                xcb_ungrab_button(c, button, x_->root(), mods);
            x_->flush();
            if (error) *error = "another client holds the scroll wheel with Control+Alt";
        } else {
            // Stored before select, which reads grabs_ to decide whether wheel events are wanted.
            grabs_ = std::move(held);
            select();
        }
        catchUpLater();
        return !refused;
    }
}

int InputListener::heldGrabs() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(grabs_.size());
}

// Asks the server at each call and so blocks for a round trip. Without a reply the result is the
// origin, which looks the same as a pointer really at 0, 0.
Point InputListener::pointer() const {
    auto p = XReply<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
    catchUpLater();
    if (!p) return {};
    return Point{double(p->root_x), double(p->root_y)};
}

// Read from the server's present state rather than counted from events, so it also covers presses
// the listener filtered out or never asked for. No reply gives 0.
int InputListener::pressedButtons() const {
    auto p = XReply<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
    catchUpLater();
    return p ? host::pressedButtons(p->mask) : 0;
}

void InputListener::warp(Point to) {
    // A coordinate that is not finite or does not fit 16 signed bits, such as 40000, cancels the
    // whole warp; the pointer is never moved on one axis alone.
    const auto x = toXPosition(to.x), y = toXPosition(to.y);
    if (!x || !y) return;
    {
        // Held from the request until its number is stored. handleXi copies the number under the
        // same mutex, so it cannot handle the warp's motion before the number is there to compare.
        std::lock_guard lock(mutex_);
        const xcb_void_cookie_t cookie =
            xcb_warp_pointer(x_->raw(), XCB_WINDOW_NONE, x_->root(), 0, 0, 0, 0, *x, *y);
        // Events carry only the low 16 bits of a request's number, so the cookie is cut to match:
        // request 65541 is stored as 5.
        warpSequence_ = static_cast<std::uint16_t>(cookie.sequence);
        // Events the server makes after the warp carry the next request's number, so only the
        // warp's own carry the warp's.
        xcb_no_operation(x_->raw());
    }
    x_->flush();
}

// Calls done on the loop once the input that came before has been handled. The sync is a round
// trip, so events the server sent earlier are in the queue by the time readEvents drains it. done
// still runs if the listener has gone meanwhile, and at once on the calling thread if there is no
// loop.
void InputListener::whenCaughtUp(std::function<void()> done) {
    if (!loop_) {
        if (done) done();
        return;
    }
    std::weak_ptr<InputListener> weak = weak_from_this();
    loop_->post([weak, done = std::move(done)] {
        if (auto self = weak.lock()) {
            self->x_->sync();
            self->readEvents();
        }
        if (done) done();
    });
}

// A reply read on another thread may have taken events off the socket into the connection's
// queue without waking the listener's loop; the loop looks at the queue again.
void InputListener::catchUpLater() const {
    if (!loop_ || loop_->isCurrentThread()) return;
    std::weak_ptr<const InputListener> weak = weak_from_this();
    loop_->post([weak] {
        if (auto self = weak.lock()) std::const_pointer_cast<InputListener>(self)->readEvents();
    });
}

// Rebuilds the scroll axes of every device, at the start and again whenever the hierarchy changes.
// Physical devices are asked for along with the masters, because handleXi looks axes up by the
// source device of a motion.
void InputListener::readDevices() {
    auto reply = XReply<xcb_input_xi_query_device_reply_t>(xcb_input_xi_query_device_reply(
        x_->raw(), xcb_input_xi_query_device(x_->raw(), XCB_INPUT_DEVICE_ALL), nullptr));
    scrollAxes_.clear();
    if (!reply) return;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        for (auto ci = xcb_input_xi_device_info_classes_iterator(it.data); ci.rem;
             xcb_input_device_class_next(&ci)) {
            if (ci.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) continue;
            // The classes are of different layouts behind a common header; the type check above is
            // what makes this cast valid.
            const auto* s = reinterpret_cast<const xcb_input_scroll_class_t*>(ci.data);
            const double increment = fixed(s->increment);
            // An axis without a usable increment cannot be turned into lines, since scrollLines
            // divides by it.
            if (!std::isfinite(increment) || increment == 0) continue;
            scrollAxes_[it.data->deviceid].push_back(
                ScrollAxis{s->number, s->scroll_type == XCB_INPUT_SCROLL_TYPE_VERTICAL, increment});
        }
    }
}

// Collects the keys bound to any modifier, so that handleXi can leave them out of the key presses.
// Runs again when the keyboard mapping changes.
void InputListener::readModifierKeys() {
    auto reply = XReply<xcb_get_modifier_mapping_reply_t>(
        xcb_get_modifier_mapping_reply(x_->raw(), xcb_get_modifier_mapping(x_->raw()), nullptr));
    modifierKeys_.clear();
    if (!reply) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int n = xcb_get_modifier_mapping_keycodes_length(reply.get());
    // The table has the same number of slots for each modifier, and unused slots hold zero.
    for (int i = 0; i < n; ++i)
        if (codes[i]) modifierKeys_.insert(codes[i]);
}

void InputListener::readEvents() {
    // Polling goes on until nothing is left, because events that replies brought into the queue do
    // not make the socket readable again. Each event is allocated by xcb and freed here after
    // handling.
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_->raw())) {
        EventReaders::noteHandled();
        handle(e);
        std::free(e);
    }
    // A connection the server has closed stays readable forever: stop watching it rather than spin.
    if (x_->hasError() && loop_ && watch_) {
        loop_->unwatchFd(watch_);
        watch_ = 0;
    }
}

// The handler is copied under the mutex and called after it is released, so it may itself call the
// setters, which take the same mutex. A call already under way goes on with its copy even if
// setHandler replaces the handler meanwhile. The time is that of delivery, not the server's event
// time.
void InputListener::deliver(InputNotice::Case c) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler) handler(InputNotice{std::move(c), monotonicSeconds()});
}

// Tells whether the root's child under the pointer belongs to this process, by its _NET_WM_PID or
// else by asking the server's resource extension. The position is filled in whenever the server
// replies, also when the result is false, and handleXi uses it for the notice. It is where the
// pointer is at the time of asking, since a raw press carries no position.
bool InputListener::ownWindowUnderPointer(Point* at) {
    auto p = XReply<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
    if (!p) return false;
    *at = Point{double(p->root_x), double(p->root_y)};
    if (p->child == XCB_WINDOW_NONE) return false;
    std::optional<std::int32_t> pid;
    if (auto word = propertyWord(*x_, p->child, x_->atoms()._NET_WM_PID, XCB_ATOM_CARDINAL))
        pid = static_cast<std::int32_t>(*word);
    else if (x_->hasResource())
        pid = resourcePid(*x_, p->child);
    return pid && *pid == static_cast<std::int32_t>(::getpid());
}

void InputListener::handle(xcb_generic_event_t* event) {
    // The top bit marks events another client sent by request; without the mask those would match
    // no type below.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        if (reinterpret_cast<xcb_ge_generic_event_t*>(event)->extension == xiOpcode_) handleXi(event);
        return;
    }
    // The grabs deliver releases too, but a wheel step is complete with its press, so releases
    // match no branch and are dropped.
    if (type == XCB_BUTTON_PRESS) {
        // Only the chord's grabs send us core presses: no app sees them.
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (e->detail < 4 || e->detail > 7) return;
        // A smooth-scrolling device's press is an echo of the motion already counted.
        if (smoothSeen_ && e->time == lastSmoothTime_) return;
        InputNotice::Wheel w;
        wheelLines(e->detail, w.lineX, w.lineY);
        w.mask = e->state;
        w.grabbed = true;
        deliver(w);
        return;
    }
    // The server sends this to every client without being asked.
    if (type == XCB_MAPPING_NOTIFY) {
        readModifierKeys();
        return;
    }
    if (hasXkb_ && type == xkbEvent_) {
        const auto* s = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        // All XKB events share one event code and differ in xkbType. Changes that leave the
        // modifiers alone, such as a switch of keyboard layout, are skipped.
        if (s->xkbType != XCB_XKB_STATE_NOTIFY || !(s->changed & XCB_XKB_STATE_PART_MODIFIER_STATE)) return;
        // Kept up to date even while the notices are off, because wheel notices and the chord
        // check in handleXi read it.
        mods_ = s->mods;
        bool buttons;
        {
            std::lock_guard lock(mutex_);
            buttons = buttons_;
        }
        if (buttons) deliver(InputNotice::ModifiersChanged{mods_, s->time});
        return;
    }
    if (hasXfixes_ && type == static_cast<std::uint8_t>(xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY)) {
        const auto* s = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (s->selection == dndSelection_) ++dragChanges_;
    }
}

// Handles raw input, device changes and swipes. The switches are copied once, so one event is
// judged by one consistent set, and the mutex is free again before deliver takes it.
void InputListener::handleXi(xcb_generic_event_t* event) {
    const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    bool buttons, keys, moves, swipes, wheel;
    std::optional<std::uint16_t> warped;
    {
        std::lock_guard lock(mutex_);
        buttons = buttons_;
        keys = keys_;
        moves = moves_;
        swipes = swipes_;
        wheel = !grabs_.empty();
        warped = warpSequence_;
    }
    switch (ge->event_type) {
    case XCB_INPUT_HIERARCHY:
        readDevices();
        return;
    case XCB_INPUT_RAW_BUTTON_PRESS: {
        const auto* r = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        const int button = static_cast<int>(r->detail);
        if (button >= 4 && button <= 7) {
            // Presses made up from smooth scrolling were counted as motion; chord presses come
            // through the grab. What is left is a wheel turned without the chord, which the tap
            // hears of so that a fraction of a chord's step does not linger.
            if (!wheel || (r->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED) || chordHeld(mods_))
                return;
            InputNotice::Wheel w;
            wheelLines(button, w.lineX, w.lineY);
            // Raw events carry no modifiers, so the state followed through XKB is used.
            w.mask = mods_;
            deliver(w);
            return;
        }
        // Only left, middle and right are reported; the extra buttons from 8 up are ignored.
        if (!buttons || button > 3) return;
        Point at;
        // A press on one of this process's windows is remembered by button, so that its release is
        // held back too and the handler never gets a ButtonUp without its ButtonDown.
        if (ownWindowUnderPointer(&at)) {
            filteredPresses_.insert(button);
            return;
        }
        // Clears a mark left by an earlier press whose release was not heard, say because buttons
        // were switched off in between; otherwise this press's release would be swallowed.
        filteredPresses_.erase(button);
        deliver(InputNotice::ButtonDown{button, at});
        return;
    }
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const auto* r = reinterpret_cast<const xcb_input_raw_button_release_event_t*>(event);
        const int button = static_cast<int>(r->detail);
        if (button < 1 || button > 3) return;
        // Comes before the check of the switch, so a mark is also cleared while raw buttons arrive
        // only for the wheel.
        if (filteredPresses_.erase(button)) return;
        if (buttons) deliver(InputNotice::ButtonUp{button});
        return;
    }
    case XCB_INPUT_RAW_KEY_PRESS: {
        const auto* r = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
        // Modifier keys are left out: they are reported as modifier changes instead.
        if (!keys || modifierKeys_.count(static_cast<std::uint8_t>(r->detail))) return;
        deliver(InputNotice::KeyDown{static_cast<std::uint8_t>(r->detail)});
        return;
    }
    case XCB_INPUT_RAW_MOTION: {
        // Raw motion has the layout of a raw button press.
        const auto* r = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        const std::uint32_t* maskWords = xcb_input_raw_button_press_valuator_mask(r);
        const int maskLength = xcb_input_raw_button_press_valuator_mask_length(r);
        const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(r);
        const int valueCount = xcb_input_raw_button_press_axisvalues_length(r);
        // The source is the physical device that moved; events are selected on the masters, but
        // axis numbers belong to the source.
        const auto axes = scrollAxes_.find(r->sourceid);
        std::vector<std::pair<int, double>> changes;
        bool moved = false;
        // Values are packed, one for each set bit of the mask. With bits 0 and 3 set, values[0]
        // belongs to valuator 0 and values[1] to valuator 3, so index advances only on set bits.
        int index = 0;
        for (int bit = 0; bit < maskLength * 32 && index < valueCount; ++bit) {
            if (!(maskWords[bit / 32] & (1u << (bit % 32)))) continue;
            const double v = fixed(values[index++]);
            const bool scrollAxis = axes != scrollAxes_.end() &&
                                    std::any_of(axes->second.begin(), axes->second.end(),
                                                [&](const ScrollAxis& a) { return a.number == bit; });
            if (scrollAxis)
                changes.emplace_back(bit, v);
            else if (v != 0)
                moved = true;
        }
        double lineX = 0, lineY = 0;
        const bool scrolled = axes != scrollAxes_.end() && scrollLines(axes->second, changes, lineX, lineY);
        if (scrolled) {
            // Noted even when the wheel is off. handle compares a grabbed press with this time,
            // and smoothSeen_ keeps it from comparing before any smooth scrolling has set one.
            smoothSeen_ = true;
            lastSmoothTime_ = r->time;
            // Sent whatever modifiers are down; the mask lets the handler tell chord scrolling
            // from plain.
            if (wheel) deliver(InputNotice::Wheel{lineX, lineY, mods_, false});
        }
        // One event can both scroll and move, so this is checked apart from the scrolling. The
        // motion of the listener's own warp is not reported as a move by the user.
        if (moved && moves) {
            if (warped && r->sequence == *warped) return;
            deliver(InputNotice::PointerMoved{});
        }
        if (warped && r->sequence != *warped) {
            std::lock_guard lock(mutex_);
            // The mutex was free since the copy was taken, so another thread may have warped
            // again; only the number compared here is dropped, never a newer one.
            if (warpSequence_ == warped) warpSequence_.reset();
        }
        return;
    }
    case XCB_INPUT_GESTURE_SWIPE_BEGIN:
    case XCB_INPUT_GESTURE_SWIPE_UPDATE:
    case XCB_INPUT_GESTURE_SWIPE_END: {
        if (!swipes) return;
        // The three swipe events share one layout, so the begin type serves for all of them.
        const auto* g = reinterpret_cast<const xcb_input_gesture_swipe_begin_event_t*>(event);
        InputNotice::Swipe s;
        s.phase = ge->event_type == XCB_INPUT_GESTURE_SWIPE_BEGIN    ? InputNotice::Swipe::Phase::began
                  : ge->event_type == XCB_INPUT_GESTURE_SWIPE_UPDATE ? InputNotice::Swipe::Phase::moved
                                                                     : InputNotice::Swipe::Phase::ended;
        s.fingers = static_cast<int>(g->detail);
        // The deltas are taken before pointer acceleration, so they follow the fingers rather than
        // the pointer speed settings.
        s.dx = fixed(g->delta_unaccel_x);
        s.dy = fixed(g->delta_unaccel_y);
        s.cancelled = (g->flags & XCB_INPUT_GESTURE_SWIPE_EVENT_FLAGS_GESTURE_SWIPE_CANCELLED) != 0;
        deliver(s);
        return;
    }
    default:
        return;
    }
}

} // namespace host
