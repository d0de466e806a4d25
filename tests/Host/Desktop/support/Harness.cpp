/*
 * Gives tests the means to drive an X server and to look at its state. Input steps and monitor
 * changes end with a sync on the caller's connection, so the server has handled them before the
 * test goes on. Monitors are changed by running a separate xrandr process, while the current ones
 * are read over that same connection. Waiting relies on a condition being evaluated again, with X
 * events serving only as a wake-up.
 */
#include "Host/Desktop/support/Harness.h"

#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/support/Spawn.h"

#include <xcb/randr.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <iterator>
#include <poll.h>
#include <sys/wait.h>

namespace desktoptest {

XWatcher::XWatcher(const std::string& display) {
    x_ = host::XConnection::open(display);
    if (!x_) {
        ADD_FAILURE() << "cannot connect to " << display;
        return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x_->raw(), x_->root(), XCB_CW_EVENT_MASK, &mask);
    x_->sync();
}

void XWatcher::watchWindow(xcb_window_t window) {
    // A connection has one event mask per window and this call replaces it. For the root it would
    // drop the substructure events chosen in the constructor.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_->raw(), window, XCB_CW_EVENT_MASK, &mask);
    x_->sync();
}

bool XWatcher::waitUntil(const std::function<bool()>& done, double timeout) {
    const double deadline = host::monotonicSeconds() + timeout;
    for (;;) {
        if (done()) return true;
        double left = deadline - host::monotonicSeconds();
        // One last look, as the condition may have come true since the check above. Even with a
        // timeout of 0 it is evaluated.
        if (left <= 0) return done();
        // Conditions often depend on other threads, not only on X; look again soon even without events.
        pollfd p{x_->fd(), POLLIN, 0};
        // With 5 s left this waits at most 21 ms: 0.02 s makes 20, plus one so that a rest below a
        // millisecond does not become a zero wait.
        poll(&p, 1, static_cast<int>(std::min(left, 0.02) * 1000) + 1);
        // The events' content does not matter, since done() looks at the state itself. They are
        // drained so that the next poll sleeps instead of returning at once for old ones.
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_->raw()))
            std::free(e);
    }
}

void FakeInput::moveTo(int x, int y) {
    // Detail 0 makes the coordinates absolute on the root; 1 would make them relative to the
    // pointer.
    xcb_test_fake_input(x_.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_.root(), static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    x_.sync();
}

void FakeInput::press(int button) {
    // A button event carries no position: it acts wherever the pointer is, so moveTo() comes
    // first.
    xcb_test_fake_input(x_.raw(), XCB_BUTTON_PRESS, static_cast<uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    x_.sync();
}

void FakeInput::release(int button) {
    xcb_test_fake_input(x_.raw(), XCB_BUTTON_RELEASE, static_cast<uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    x_.sync();
}

xcb_keycode_t FakeInput::keycode(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(x_.raw());
    auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto reply = host::XReply<xcb_get_keyboard_mapping_reply_t>(xcb_get_keyboard_mapping_reply(
        x_.raw(), xcb_get_keyboard_mapping(x_.raw(), setup->min_keycode, count), nullptr));
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    int per = reply->keysyms_per_keycode;
    // The reply is a flat table with `per` keysyms for each keycode. With 7 per key and a lowest
    // keycode of 8, index 15 is k = 2, i = 1, so keycode 10. A match in a shifted column returns
    // the key too, but no modifier is pressed for it. 0 means not found.
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < per; ++i)
            if (syms[k * per + i] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
    return 0;
}

void FakeInput::keyDown(xcb_keysym_t keysym) {
    xcb_keycode_t code = keycode(keysym);
    ASSERT_NE(code, 0) << "no key for keysym " << keysym;
    xcb_test_fake_input(x_.raw(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    x_.sync();
}

void FakeInput::keyUp(xcb_keysym_t keysym) {
    xcb_keycode_t code = keycode(keysym);
    ASSERT_NE(code, 0) << "no key for keysym " << keysym;
    xcb_test_fake_input(x_.raw(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    x_.sync();
}

bool FakeInput::chord(std::initializer_list<xcb_keysym_t> modifiers, xcb_keysym_t key,
                      const std::function<bool()>& settle) {
    bool settled = true;
    for (xcb_keysym_t m : modifiers)
        keyDown(m);
    // settle() stands first in the && so that it runs even after an earlier failure. A failed
    // settle does not end the chord either, or the modifiers would stay held down on the server.
    if (settle) settled = settle() && settled;
    keyDown(key);
    keyUp(key);
    if (settle) settled = settle() && settled;
    // Let go in reverse order, the last one pressed first.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        keyUp(*it);
    return settled;
}

void FakeInput::drag(int button, host::Point from, host::Point to, int steps) {
    moveTo(static_cast<int>(from.x), static_cast<int>(from.y));
    press(button);
    for (int i = 1; i <= steps; ++i) {
        // Starts at 1 because the pointer is already at `from`. Four steps from x = 0 to 100 give
        // 25, 50, 75 and 100, so the last move lands on `to`. With 0 steps the button is pressed
        // and released at `from`.
        double t = double(i) / steps;
        moveTo(static_cast<int>(from.x + (to.x - from.x) * t),
               static_cast<int>(from.y + (to.y - from.y) * t));
    }
    release(button);
}

namespace {
std::string outputName(const host::XConnection& x) {
    auto res = host::XReply<xcb_randr_get_screen_resources_current_reply_t>(
        xcb_randr_get_screen_resources_current_reply(
            x.raw(), xcb_randr_get_screen_resources_current(x.raw(), x.root()), nullptr));
    // "none" is what xrandr takes for a monitor without an output, so callers can pass the result
    // on as it is.
    if (!res || xcb_randr_get_screen_resources_current_outputs_length(res.get()) == 0) return "none";
    xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(res.get())[0];
    auto info = host::XReply<xcb_randr_get_output_info_reply_t>(xcb_randr_get_output_info_reply(
        x.raw(), xcb_randr_get_output_info(x.raw(), output, XCB_CURRENT_TIME), nullptr));
    if (!info) return "none";
    return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                       static_cast<size_t>(xcb_randr_get_output_info_name_length(info.get())));
}

// Monitors are set with the xrandr tool, exactly as a user would set them.
bool xrandr(const host::XConnection& x, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xrandr", "--display", x.displayName()};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnOptions options;
    options.quiet = true;
    std::string error;
    pid_t pid = spawnProcess(argv, options, &error);
    int status = 0;
    if (pid <= 0 || !waitProcess(pid, 10.0, &status)) {
        ADD_FAILURE() << "xrandr did not run: " << error;
        return false;
    }
    // An exit code other than 0 only returns false, without a test failure; the caller decides
    // what a refused change means.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

void clearMonitors(const host::XConnection& x) {
    auto reply = host::XReply<xcb_randr_get_monitors_reply_t>(
        xcb_randr_get_monitors_reply(x.raw(), xcb_randr_get_monitors(x.raw(), x.root(), 0), nullptr));
    if (!reply) return;
    // Walks a reply fetched beforehand, so deleting monitors on the way does not disturb the
    // iteration.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        // Automatic monitors are the server's own, derived from its outputs; only those set by a
        // request are deleted.
        if (it.data->automatic) continue;
        std::string name = host::atomName(x.raw(), it.data->name);
        if (!name.empty()) xrandr(x, {"--delmonitor", name});
    }
    x.sync();
}

bool setMonitors(const host::XConnection& x, const std::vector<MonitorSpec>& monitors) {
    if (!x.hasRandr()) return false;
    clearMonitors(x);
    const std::string output = outputName(x);
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorSpec& m = monitors[i];
        // WIDTH/mmWIDTHxHEIGHT/mmHEIGHT+X+Y; millimetres only matter for the DPI.
        auto n = [](double v) { return std::to_string(static_cast<long>(v)); };
        // A 1920x1080 frame at 0,0 becomes 1920/480x1080/270+0+0. Fractions are cut off.
        std::string geometry = n(m.frame.width()) + "/" + n(m.frame.width() / 4) + "x" + n(m.frame.height()) +
                               "/" + n(m.frame.height() / 4) + "+" + n(m.frame.x()) + "+" + n(m.frame.y());
        std::string name = (m.primary ? "*" : "") + m.name;
        // Only the first monitor gets the output, the others are tied to none. A refusal stops
        // here and leaves the earlier ones set until the next clearMonitors().
        if (!xrandr(x, {"--setmonitor", name, geometry, i == 0 ? output : "none"})) return false;
    }
    return x.sync();
}

xcb_window_t inputFocus(const host::XConnection& x) {
    auto reply = host::XReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(x.raw(), xcb_get_input_focus(x.raw()), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

void keysDoNotRepeat(const host::XConnection& x) {
    const std::uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    // With no key named, the mode applies to the whole keyboard. It is server state, so it affects
    // every client.
    xcb_change_keyboard_control(x.raw(), XCB_KB_AUTO_REPEAT_MODE, &off);
    x.sync();
}

host::Rect geometryOf(const host::XConnection& x, xcb_window_t window) {
    auto g = host::XReply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(x.raw(), xcb_get_geometry(x.raw(), window), nullptr));
    // A window that is already gone gives a default rectangle, not a failure.
    if (!g) return {};
    return host::Rect(g->x, g->y, g->width, g->height);
}

} // namespace desktoptest
