// The input source and window previews on a private X server, with synthetic input from XTest,
// and the app end to end: a dragged window reorders the strip, the chord's wheel scrolls it.
#include "Host/Desktop/EventHub.h"
#include "Host/Desktop/InputListener.h"
#include "Host/Desktop/WindowCapture.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Live.h"
#include "Varandel/X11/WindowPreviews.h"
#include "Varandel/X11/X11Input.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/FocusController.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace varandel {
namespace input_desktop_tests {
namespace {

using desktoptest::FakeInput;
using Events = std::vector<InputEvent>;

constexpr xcb_keysym_t controlKey = 0xffe3, altKey = 0xffe9, shiftKey = 0xffe1, capsLockKey = 0xffe5,
                       superKey = 0xffeb;

// A test that stops half-way leaves no key or button down for the next one.
void releaseEverything(const host::XConnection& x) {
    FakeInput fake(x);
    for (int button = 1; button <= 7; ++button)
        fake.release(button);
    for (xcb_keysym_t key : {controlKey, altKey, shiftKey, superKey})
        fake.keyUp(key);
}

class X11InputDesktopTest : public AppDesktopTest {
  protected:
    void SetUp() override {
        AppDesktopTest::SetUp();
        std::string error;
        listener = host::InputListener::open(display(), host::RunLoopThread::input().runLoop(), &error);
        ASSERT_TRUE(listener) << error;
        input = X11Input::create(desktopInputTaps(listener));
        input->start([this](const InputEvent& e) { events.push_back(e); });
    }
    void TearDown() override {
        releaseEverything(x());
        if (input) input->stop();
        input.reset();
        listener.reset();
        AppDesktopTest::TearDown();
    }

    template <class T> int count() const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [](const InputEvent& e) { return e.is<T>(); }));
    }
    xcb_window_t openManaged(desktoptest::TestClient& app, const std::string& name,
                             const std::string& options) {
        const xcb_window_t w = app.open(name, options);
        EXPECT_TRUE(syncApp());
        EXPECT_TRUE(managed(w)) << "the window server did not take it on";
        return w;
    }
    int clicks(desktoptest::TestClient& app, const std::string& name) {
        return std::stoi(app.command("clicks " + name));
    }

    std::shared_ptr<host::InputListener> listener;
    std::shared_ptr<X11Input> input;
    Events events;
};

TEST_F(X11InputDesktopTest, TheChordsWheelStepsTheStripAndNeverReachesTheAppWhileAPlainWheelDoes) {
    input->configure({std::nullopt, false, true});
    ASSERT_TRUE(input->chordScrolls());
    auto app = client();
    openManaged(*app, "a", "x=100 y=100 w=400 h=300");
    FakeInput fake(x());
    fake.moveTo(300, 250);

    fake.press(4);
    fake.release(4);
    EXPECT_EQ(clicks(*app, "a"), 1) << "a plain wheel reaches the app";

    fake.keyDown(controlKey);
    fake.keyDown(altKey);
    fake.press(4);
    fake.release(4);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(count<InputEvent::ScrollStepped>(), 1) << "no step from the chord's wheel";
    EXPECT_EQ(clicks(*app, "a"), 1) << "the chord's wheel event was swallowed";

    // With Caps Lock on, and with Shift (a strip step), the chord is still the chord.
    fake.keyDown(capsLockKey);
    fake.keyUp(capsLockKey);
    fake.press(5);
    fake.release(5);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(count<InputEvent::ScrollStepped>(), 2);
    fake.keyDown(shiftKey);
    fake.press(5);
    fake.release(5);
    fake.keyUp(shiftKey);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(count<InputEvent::StripStepped>(), 1);
    fake.keyDown(capsLockKey);
    fake.keyUp(capsLockKey);
    fake.keyUp(altKey);
    fake.keyUp(controlKey);
    EXPECT_EQ(clicks(*app, "a"), 1);

    std::vector<InputEvent> steps;
    for (const auto& e : events)
        if (e.is<InputEvent::ScrollStepped>() || e.is<InputEvent::StripStepped>()) steps.push_back(e);
    EXPECT_EQ(steps, (Events{InputEvent::ScrollStepped{-1}, InputEvent::ScrollStepped{1},
                             InputEvent::StripStepped{1}}));

    input->configure({std::nullopt, false, false});
    fake.keyDown(controlKey);
    fake.keyDown(altKey);
    fake.press(4);
    fake.release(4);
    fake.keyUp(altKey);
    fake.keyUp(controlKey);
    EXPECT_EQ(clicks(*app, "a"), 2) << "with chord scrolling off the chord's wheel is the app's";
}

TEST_F(X11InputDesktopTest, ModifiersAndMouseButtonsArriveButNotPressesOnOurOwnWindows) {
    auto app = client();
    openManaged(*app, "a", "x=100 y=100 w=400 h=300");
    FakeInput fake(x());
    fake.keyDown(controlKey);
    fake.keyDown(altKey);
    fake.keyUp(altKey);
    fake.keyUp(controlKey);
    fake.moveTo(200, 200);
    fake.press(1);
    fake.release(1);
    fake.press(3);
    fake.release(3);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(count<InputEvent::MouseDown>(), 2);
    ASSERT_EQ(count<InputEvent::MouseUp>(), 1);
    std::vector<Modifiers> mods;
    for (const auto& e : events)
        if (auto m = e.as<InputEvent::ModifiersChanged>()) mods.push_back(m->modifiers);
    EXPECT_EQ(mods, (std::vector<Modifiers>{Modifiers::control(), Modifiers::control() | Modifiers::option(),
                                            Modifiers::control(), Modifiers::none()}));
    EXPECT_EQ(events[std::find_if(events.begin(), events.end(),
                                  [](auto& e) { return e.template is<InputEvent::MouseDown>(); }) -
                     events.begin()],
              InputEvent(InputEvent::MouseDown{{200, 200}}));

    // A window of this process: presses on it are the app's own business.
    xcb_connection_t* c = x().raw();
    const xcb_window_t own = xcb_generate_id(c);
    const std::uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, x().root(), 700, 500, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, x().atoms()._NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    xcb_map_window(c, own);
    x().sync();
    events.clear();
    fake.moveTo(750, 550);
    fake.press(1);
    fake.release(1);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(count<InputEvent::MouseDown>(), 0);
    EXPECT_EQ(count<InputEvent::MouseUp>(), 0);
    xcb_destroy_window(c, own);
    x().sync();
}

TEST_F(X11InputDesktopTest, AWarpIsNotReportedAsAMoveButTheUsersMoveIs) {
    input->configure({std::nullopt, true, false});
    FakeInput fake(x());
    fake.moveTo(10, 10);
    ASSERT_TRUE(syncApp());
    events.clear();
    input->warpPointer({300, 200});
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(input->pointer(), (Point{300, 200}));
    EXPECT_EQ(count<InputEvent::PointerMoved>(), 0);
    fake.moveTo(320, 220);
    ASSERT_TRUE(syncApp());
    EXPECT_GE(count<InputEvent::PointerMoved>(), 1) << "the user's move was missed";
}

TEST_F(X11InputDesktopTest, KeysArriveOnlyWhileWatchedAndModifierKeysAreNotKeys) {
    FakeInput fake(x());
    input->watchKeys(true);
    fake.keyDown(controlKey);
    fake.keyDown(0x0061); // a
    fake.keyUp(0x0061);
    fake.keyUp(controlKey);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(count<InputEvent::KeyDown>(), 1);
    input->watchKeys(false);
    fake.keyDown(0x0061);
    fake.keyUp(0x0061);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(count<InputEvent::KeyDown>(), 1);
}

TEST_F(X11InputDesktopTest, AGrabHeldByAnotherClientIsReportedAndNeverFatal) {
    auto other = host::XConnection::open(display());
    ASSERT_TRUE(other);
    xcb_grab_button(other->raw(), 0, other->root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                    XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_NONE, 5,
                    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2);
    other->sync();
    host::LogSink::shared().recent().clear();
    input->configure({std::nullopt, false, true});
    EXPECT_FALSE(input->chordScrolls());
    EXPECT_EQ(listener->heldGrabs(), 0) << "all or nothing";
    bool logged = false;
    for (const auto& r : host::LogSink::shared().recent().since(-1e300))
        if (r.message == "couldn't listen to the scroll wheel" && r.level == host::LogLevel::error)
            logged = true;
    EXPECT_TRUE(logged);

    // The other client lets go by ungrabbing, answered, before it hangs up: a connection that only
    // closes is let go of whenever the server gets to it.
    xcb_ungrab_button(other->raw(), 5, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2);
    ASSERT_TRUE(other->sync());
    other.reset();
    input->configure({std::nullopt, false, true});
    EXPECT_TRUE(input->chordScrolls());
    EXPECT_EQ(listener->heldGrabs(), 32) << "four buttons, with and without Shift, in four lock states";
    input->stop();
    input->start([this](const InputEvent& e) { events.push_back(e); });
    input->configure({std::nullopt, false, true});
    input->configure({std::nullopt, false, true});
    EXPECT_EQ(listener->heldGrabs(), 32) << "starting again never grabs twice";
}

TEST_F(X11InputDesktopTest, ContentPutOnTheDragSelectionSinceThePressIsADragOfContent) {
    auto app = client();
    openManaged(*app, "a", "x=100 y=100 w=400 h=300");
    FakeInput fake(x());
    fake.moveTo(200, 200);
    fake.press(1);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(count<InputEvent::MouseDown>(), 1);
    EXPECT_FALSE(input->isDraggingContent());

    auto source = host::XConnection::open(display());
    ASSERT_TRUE(source);
    const xcb_window_t owner = xcb_generate_id(source->raw());
    xcb_create_window(source->raw(), XCB_COPY_FROM_PARENT, owner, source->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "XdndSelection";
    auto atom = host::XReply<xcb_intern_atom_reply_t>(xcb_intern_atom_reply(
        source->raw(), xcb_intern_atom(source->raw(), 0, sizeof name - 1, name), nullptr));
    ASSERT_TRUE(atom);
    const auto before = listener->dragChangeCount();
    xcb_set_selection_owner(source->raw(), owner, atom->atom, XCB_CURRENT_TIME);
    source->sync();
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(listener->dragChangeCount(), before + 1);
    EXPECT_TRUE(input->isDraggingContent());
    fake.release(1);
    EXPECT_FALSE(input->isDraggingContent()) << "not once the button is up";
}

// ---- window previews ----------------------------------------------------------------------------

class WindowPreviewsDesktopTest : public AppDesktopTest {};

TEST_F(WindowPreviewsDesktopTest, AWindowPartlyOffTheScreenIsCapturedWithItsRealPixels) {
    std::string error;
    auto capture = host::WindowCapture::open(display(), &error);
    ASSERT_TRUE(capture) << error;
    capture->prepare();

    // 1600 x 1000 at x = -600 on a 1280-wide screen: its left 600 and right 280 columns are off
    // screen. Its left half is red, its right half blue.
    xcb_connection_t* c = x().raw();
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {0x00ff00, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x().root(), -600, 100, 1600, 1000, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, w);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, 0, nullptr);
    const std::uint32_t red = 0xff0000, blue = 0x0000ff;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &red);
    const xcb_rectangle_t left{0, 0, 800, 1000}, right{800, 0, 800, 1000};
    xcb_poly_fill_rectangle(c, w, gc, 1, &left);
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &blue);
    xcb_poly_fill_rectangle(c, w, gc, 1, &right);
    x().sync();

    auto whole = capture->capture(w);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->width, 1600);
    ASSERT_EQ(whole->height, 1000);
    EXPECT_EQ(whole->pixels[500 * 1600 + 100], 0xffff0000u) << "off screen on the left";
    EXPECT_EQ(whole->pixels[500 * 1600 + 1500], 0xff0000ffu) << "off screen on the right";

    auto previews = WindowPreviews::onDesktop(capture);
    // Shared with the callback, which may come after a failed wait has ended the test.
    auto delivered = std::make_shared<std::vector<std::pair<WindowID, PreviewImage>>>();
    previews->capture({{w, Size{400, 300}}}, 2, [delivered](WindowID id, const PreviewImage& image) {
        delivered->emplace_back(id, image);
    });
    // The capture runs on a thread of the previews' own, which no sync request reaches: a guard
    // against one that never comes.
    ASSERT_TRUE(pumpUntil([delivered] { return !delivered->empty(); })) << "no thumbnail came";
    const PreviewImage& image = delivered->front().second;
    EXPECT_EQ(delivered->front().first, w);
    EXPECT_EQ(image.pixelWidth, 800);
    EXPECT_EQ(image.pixelHeight, 500);
    EXPECT_EQ(image.points, (Size{400, 250}));
    EXPECT_EQ(image.pixels[250 * 800 + 50], 0xffff0000u);
    EXPECT_EQ(image.pixels[250 * 800 + 750], 0xff0000ffu);

    xcb_unmap_window(c, w);
    x().sync();
    EXPECT_FALSE(capture->capture(w)) << "an unmapped window has no picture";
    xcb_destroy_window(c, w);
    x().sync();
    EXPECT_FALSE(capture->capture(w)) << "nor has a window that is gone";
}

// ---- the app end to end -------------------------------------------------------------------------

class X11InputEndToEndTest : public AppDesktopTest {
  protected:
    void TearDown() override {
        releaseEverything(x());
        if (live.manager) live.manager->stop();
        live = Live{};
        AppDesktopTest::TearDown();
    }
    void startTiling(const std::vector<xcb_window_t>& windows) {
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return managed(w); }))
            << "the window server did not take every window on";
        live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(),
                           folder / "Varandel" / "session.json");
        live.manager->start();
        ASSERT_TRUE(live.manager->running);
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(live.manager->tiledCount(), static_cast<int>(windows.size()));
        ASSERT_TRUE(settled(windows)) << "the windows were not laid out";
        // The focus the window server gave at start-up has reached the engine, and so has every
        // desktop event before it: what the test does next is not undone by a late report.
        const auto focused = live.manager->focusedID();
        const FocusController& focus = live.manager->focus();
        ASSERT_TRUE(focused);
        EXPECT_EQ(desktop->activeWindow(), *focused);
        EXPECT_EQ(focus.applied, focus.requests) << "the focus did not settle";
    }
    std::vector<WindowID> columnOrder() { return varandel::columnOrder(*live.manager); }
    // The columns stand on the server left to right in strip order, none overlapping.
    bool settled(const std::vector<xcb_window_t>&) {
        const auto order = columnOrder();
        for (size_t i = 1; i < order.size(); ++i)
            if (frameOf(order[i - 1]).maxX() > frameOf(order[i]).x()) return false;
        return !order.empty();
    }
    static Point centre(const Rect& r) { return {r.x() + r.width() / 2, r.y() + r.height() / 2}; }
    // Two windows side by side; the right one is dragged with the left button and let go over the
    // near part of its left neighbour: it goes before it, not onto its stack (and the pointer stays
    // clear of the screen's edges, which scroll the strip). With Super held the window server moves
    // it; without, the app asks for the move as a client-decorated app does from its title bar.
    void dragRightWindowOntoItsNeighbour(bool withSuper) {
        auto app = client();
        const xcb_window_t a = app->open("a", "title=A w=400 h=300");
        const xcb_window_t b = app->open("b", "title=B w=400 h=300");
        startTiling({a, b});
        const auto order = columnOrder();
        ASSERT_EQ(order.size(), 2u);
        const WindowID dragged = order[1];
        const std::string draggedName = dragged == a ? "a" : "b";
        const Rect neighbour = frameOf(order[0]);
        const Point from = centre(frameOf(dragged)), to{neighbour.x() + neighbour.width() * 0.15, from.y};

        FakeInput fake(x());
        if (withSuper) fake.keyDown(superKey);
        fake.moveTo(static_cast<int>(std::round(from.x)), static_cast<int>(std::round(from.y)));
        fake.press(1);
        // A hand takes a moment between the press and the move; the engine has the press by then.
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(live.manager->lastClickPoint, (Point{std::round(from.x), std::round(from.y)}))
            << "the press did not reach the engine";
        if (!withSuper) {
            // As an app does, it asks once the press has reached its window.
            ASSERT_TRUE(watcher().waitUntil([&] { return app->command("clicks " + draggedName) == "1"; }));
            app->command("moveresize " + draggedName + " 8");
            ASSERT_TRUE(syncApp());
            ASSERT_TRUE(desktop->windowServer()->isDragging())
                << "the window server did not take the move on";
        }
        const double startX = frameOf(dragged).x();
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            fake.moveTo(static_cast<int>(from.x + (to.x - from.x) * i / steps), static_cast<int>(from.y));
            // The engine takes the window's move reports for a drag while the button is down, and
            // reads where the window started from: during a drag it reads the window's frame on a
            // timer of its own, which no sync request waits for, so the loop runs until that read
            // has come, with a guard.
            if (i == 1) {
                ASSERT_TRUE(syncApp());
                ASSERT_TRUE(pumpUntil([&] {
                    const auto& d = live.manager->drag().drag;
                    return d && d->startOrigin;
                })) << "no drag seen";
            }
        }
        const double endX = startX + static_cast<int>(to.x) - static_cast<int>(from.x);
        ASSERT_TRUE(syncApp());
        ASSERT_LT(std::fabs(frameOf(dragged).x() - endX), 2)
            << "the drag was not followed to its end: window at " << frameOf(dragged).x() << ", expected "
            << endX;
        ASSERT_TRUE(pumpUntil([&] {
            const auto& d = live.manager->drag().drag;
            return d && d->moving;
        })) << "the engine's reads did not follow the drag";
        fake.release(1);
        if (withSuper) fake.keyUp(superKey);
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(columnOrder(), (std::vector<WindowID>{order[1], order[0]}))
            << "the columns were not swapped";
        ASSERT_LE(frameOf(order[1]).maxX(), frameOf(order[0]).x())
            << "the server's frames do not show the new order";
    }
    Live live;
};

TEST_F(X11InputEndToEndTest, ASuperDragOfAWindowOverItsNeighbourSwapsTheirColumns) {
    dragRightWindowOntoItsNeighbour(true);
}

TEST_F(X11InputEndToEndTest, AMoveTheAppAsksForOverItsNeighbourSwapsTheirColumns) {
    dragRightWindowOntoItsNeighbour(false);
}

TEST_F(X11InputEndToEndTest, AChordWheelStepScrollsTheStrip) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=500 h=300");
    const xcb_window_t b = app->open("b", "title=B w=500 h=300");
    const xcb_window_t c = app->open("c", "title=C w=500 h=300");
    startTiling({a, b, c});
    const auto order = columnOrder();
    ASSERT_EQ(order.size(), 3u);
    const Rect screen = live.manager->displays.front().frame;
    auto shown = [&](WindowID id) {
        const Rect part = frameOf(id).intersection(screen);
        return !part.isEmpty() && part.width() > 100;
    };
    // Two columns fit on the screen; the wheel goes one column a notch towards the one out of view.
    const auto hidden = std::find_if(order.begin(), order.end(), [&](WindowID id) { return !shown(id); });
    ASSERT_NE(hidden, order.end()) << "every column is in view";
    const int target = static_cast<int>(hidden - order.begin());
    const int focused = live.manager->strips.begin()->second.focused;
    const int notches = std::abs(target - focused);
    ASSERT_GT(notches, 0);

    FakeInput fake(x());
    const Point inside = centre(frameOf(order[static_cast<size_t>(focused)]));
    fake.moveTo(static_cast<int>(inside.x), static_cast<int>(inside.y));
    fake.keyDown(controlKey);
    fake.keyDown(altKey);
    for (int i = 0; i < notches; ++i) {
        const int button = target > focused ? 5 : 4; // down moves on to the next column
        fake.press(button);
        fake.release(button);
    }
    fake.keyUp(altKey);
    fake.keyUp(controlKey);
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(shown(*hidden)) << "the strip did not scroll the column into view: " << frameOf(order[0]).x()
                                << " " << frameOf(order[1]).x() << " " << frameOf(order[2]).x() << " target "
                                << target << " screen " << screen.width() << " scroll "
                                << live.manager->strips.begin()->second.scroll << " focused "
                                << live.manager->strips.begin()->second.focused << " strips "
                                << live.manager->strips.size();
    EXPECT_EQ(live.manager->strips.begin()->second.focused, target);
    EXPECT_EQ(columnOrder(), order) << "scrolling keeps the columns' order";
}

} // namespace
} // namespace input_desktop_tests
} // namespace varandel
