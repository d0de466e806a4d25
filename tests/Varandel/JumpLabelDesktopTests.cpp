// The jump labels on a private X server: the engine over the real desktop with the app's overlay
// controller, the labels drawn by Qt in the controller's override-redirect panels that take the
// keyboard, keys typed through XTest, and Escape claimed with a passive key grab on the root as
// the hot-key registry does.
#include "Host/Desktop/SyncPoint.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Overlays/EdgeChildren.h"
#include "Varandel/Overlays/JumpLabels.h"
#include "Varandel/PointerInput.h"
#include "Varandel/UI/Overlays/EdgeTabSurfaces.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"
#include "Varandel/UI/Overlays/PanelCarrier.h"
#include "Varandel/UI/QtMainLoop.h"
#include "Varandel/X11/DesktopElementCalls.h"
#include "Varandel/X11/Displays.h"
#include "Varandel/X11/FrameWriter.h"
#include "Varandel/X11/X11Scheduler.h"
#include "Varandel/X11/X11WindowSystem.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/SessionStore.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <memory>

namespace varandel {
namespace jump_label_desktop_tests {
namespace {

using desktoptest::FakeInput;

constexpr xcb_keysym_t escapeKey = 0xff1b;

// The hot-key registry's claims as key grabs on the root window, over a connection of their own,
// read as the registry reads its grabs: a sync request waits for the presses that reached them,
// and the claims' actions run on the main queue.
class GrabbedClaims final : public HotkeyClaims {
  public:
    explicit GrabbedClaims(const std::string& display) : x_(host::XConnection::open(display)) {
        reader_ = host::EventReaders::add([this](std::function<void()> done) {
            x_->sync();
            poll();
            done();
        });
    }
    ~GrabbedClaims() override {
        reader_.end();
        for (const auto& [code, action] : actions_)
            ungrab(code);
    }
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        const xcb_keycode_t code = keycode(combo);
        if (!actions_.contains(code))
            for (std::uint16_t mods : lockVariants())
                xcb_grab_key(x_->raw(), 1, x_->root(), mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        actions_[code] = std::move(action);
        x_->sync();
    }
    void release(const brevant::KeyCombo& combo) override {
        const xcb_keycode_t code = keycode(combo);
        if (actions_.erase(code)) ungrab(code);
        x_->sync();
    }

  private:
    // Has the claims' actions run for the presses that reached the grabs. Main thread.
    void poll() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_->raw())) {
            host::EventReaders::noteHandled();
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                auto found = actions_.find(press->detail);
                if (found != actions_.end() && found->second) host::MainQueue::shared().async(found->second);
            }
            std::free(event);
        }
    }

    static std::vector<std::uint16_t> lockVariants() {
        return {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    }
    void ungrab(xcb_keycode_t code) {
        for (std::uint16_t mods : lockVariants())
            xcb_ungrab_key(x_->raw(), code, x_->root(), mods);
    }
    // Only plain Escape is claimed by overlays.
    xcb_keycode_t keycode(const brevant::KeyCombo& combo) {
        EXPECT_EQ(combo, JumpLabelGeometry::escape);
        const xcb_setup_t* setup = xcb_get_setup(x_->raw());
        auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto reply = host::XReply<xcb_get_keyboard_mapping_reply_t>(xcb_get_keyboard_mapping_reply(
            x_->raw(), xcb_get_keyboard_mapping(x_->raw(), setup->min_keycode, count), nullptr));
        if (!reply) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int per = reply->keysyms_per_keycode;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < per; ++i)
                if (syms[k * per + i] == escapeKey) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
        return 0;
    }

    std::shared_ptr<host::XConnection> x_;
    std::map<xcb_keycode_t, std::function<void()>> actions_;
    host::EventReaders::Registration reader_;
};

class JumpLabelsOverlayDesktop : public AppDesktopTest {
  protected:
    void SetUp() override {
        AppDesktopTest::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        if (!QApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", QByteArray::fromStdString(display()));
            static int argc = 1;
            static char name[] = "varandel-tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // one for the program, on the suite's private server
        }
        qtLoop = std::make_unique<ui::QtMainLoop>();
        registry = std::make_shared<GrabbedClaims>(display());
        // Answers wait for Qt and for a focus the engine gave, as the app's do.
        responder.reset();
        responder = SyncResponder::listen(desktop, ui::syncToolkit);
        responder->setSettling([this] { return manager && manager->focus().pendingFocus.has_value(); });
    }
    void TearDown() override {
        releaseKeys();
        if (manager) manager->stop();
        if (overlays) overlays->hideAll();
        manager.reset();
        overlays.reset();
        claims.reset();
        registry.reset();
        qtLoop.reset();
        QApplication::processEvents();
        AppDesktopTest::TearDown();
    }
    void releaseKeys() {
        FakeInput fake(x());
        fake.keyUp(escapeKey);
    }

    // Qt's events are served while a sync request waits for its answer.
    double serveToolkit() override {
        QApplication::processEvents();
        return 0.005;
    }

    // The engine over this desktop, with the jump labels as its only overlay, tiling the windows.
    void startTiling(const std::vector<xcb_window_t>& windows, Config config = {}) {
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return managed(w); }))
            << "the window server did not take every window on";
        auto writer = FrameWriter::create(std::make_shared<DesktopElementCalls>(desktop));
        auto scheduler =
            std::make_shared<X11Scheduler>(host::MainQueue::shared(), host::RunLoop::main(), desktop);
        auto system = X11WindowSystem::create(writer, desktop);
        overlays = ui::makeOverlays(desktop, nullptr, scheduler, registry);
        claims = overlays->keyClaims;
        ASSERT_TRUE(claims) << "the controller keeps no key claims";
        auto session = SessionStore::create(folder / "session.json", scheduler);
        manager =
            WindowManager::create(std::move(config), system, writer, std::make_shared<PointerInput>(desktop),
                                  scheduler, overlays, session, std::make_shared<host::InMemoryDefaults>());
        overlays->manager = manager;

        manager->start();
        ASSERT_TRUE(manager->running);
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(manager->tiledCount(), static_cast<int>(windows.size())) << "the windows were not tiled";
        const auto focused = manager->focusedID();
        const FocusController& focus = manager->focus();
        ASSERT_TRUE(focused && desktop->activeWindow() == *focused && focus.applied == focus.requests)
            << "the focus did not settle";
    }

    // The controller's jump labels.
    JumpLabels& jump() const { return dynamic_cast<OverlayJumpLabels&>(overlays->jump()).labels(); }
    // Whether one of the labels' panels holds the keyboard.
    bool keysTaken() const {
        for (const auto& [uuid, panel] : jump().panels()) {
            auto* drawn = dynamic_cast<ui::JumpLabelQtPanel*>(panel.get());
            auto* carrier = drawn ? dynamic_cast<ui::PanelCarrier*>(drawn->carrier()) : nullptr;
            if (carrier && carrier->holdsKeys()) return true;
        }
        return false;
    }

    // The jump-labels action, and the labels up with the keyboard taken.
    void openLabels() {
        manager->perform(Action::jumpLabels);
        ASSERT_TRUE(overlays->jumpLabelsOpen()) << "no labels shown";
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(keysTaken()) << "the labels did not take the keyboard";
    }
    std::string keyOf(WindowID window) const {
        for (const auto& label : jump().labels())
            if (label.window == window) return label.key;
        return "";
    }
    void type(xcb_keysym_t key) {
        FakeInput fake(x());
        fake.keyDown(key);
        fake.keyUp(key);
    }

    std::unique_ptr<ui::QtMainLoop> qtLoop;
    std::shared_ptr<GrabbedClaims> registry;
    std::shared_ptr<KeyClaimStack> claims;
    std::shared_ptr<Overlays> overlays;
    std::shared_ptr<WindowManager> manager;
};

TEST_F(JumpLabelsOverlayDesktop, ATypedLetterFocusesItsWindow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B w=400 h=300");
    startTiling({a, b});
    const WindowID focused = *manager->focusedID();
    const WindowID target = focused == a ? b : a;

    openLabels();
    EXPECT_EQ(jump().labels().size(), 2u);
    const std::string key = keyOf(target);
    ASSERT_EQ(key.size(), 1u) << "the other window has no label";
    type(static_cast<xcb_keysym_t>(key[0])); // lower-case letters are their own keysyms
    ASSERT_TRUE(syncApp());
    EXPECT_FALSE(overlays->jumpLabelsOpen()) << "typing " << key << " did not close the labels";
    EXPECT_EQ(manager->focusedID(), target) << "typing " << key << " did not focus its window";
    EXPECT_EQ(desktop->activeWindow(), std::optional<xcb_window_t>(target));
}

TEST_F(JumpLabelsOverlayDesktop, EscapeClosesWithoutAJumpAndStillWorksForTheOverlayThatClaimedItBefore) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B w=400 h=300");
    startTiling({a, b});
    const WindowID focused = *manager->focusedID();

    // An overlay shown before the labels claimed Escape to close itself.
    // Counted where the claim's action, which runs on the main queue, owns a share.
    auto closed = std::make_shared<int>(0);
    const int& earlierOverlayClosed = *closed;
    claims->claim(JumpLabelGeometry::escape, "overview", [closed] { ++*closed; });
    type(escapeKey);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(earlierOverlayClosed, 1) << "the claim's grab did not fire";

    openLabels();
    type(escapeKey);
    ASSERT_TRUE(syncApp());
    ASSERT_FALSE(overlays->jumpLabelsOpen()) << "Escape did not close the labels";
    EXPECT_EQ(earlierOverlayClosed, 1) << "the labels had Escape, not the overlay below";
    EXPECT_EQ(manager->focusedID(), focused) << "no jump";
    EXPECT_EQ(desktop->activeWindow(), std::optional<xcb_window_t>(focused));
    EXPECT_EQ(claims->claimants(JumpLabelGeometry::escape), std::vector<std::string>{"overview"});

    type(escapeKey);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(earlierOverlayClosed, 2)
        << "Escape no longer reaches the overlay that claimed it before the labels";
}

// The edge tabs of the same controller, in its own panels on the server.
class EdgeTabPanelOnController : public JumpLabelsOverlayDesktop {
  protected:
    // Whether a shown override-redirect window on the server has exactly this top-left frame.
    bool shownPanelAt(const Rect& frame) {
        xcb_connection_t* c = x().raw();
        auto tree = host::XReply<xcb_query_tree_reply_t>(
            xcb_query_tree_reply(c, xcb_query_tree(c, x().root()), nullptr));
        if (!tree) return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            auto attributes = host::XReply<xcb_get_window_attributes_reply_t>(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!attributes || !attributes->override_redirect ||
                attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            auto geometry = host::XReply<xcb_get_geometry_reply_t>(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr));
            if (geometry && geometry->x == std::lround(frame.x()) && geometry->y == std::lround(frame.y()) &&
                geometry->width == std::lround(frame.width()) &&
                geometry->height == std::lround(frame.height()))
                return true;
        }
        return false;
    }
};

TEST_F(EdgeTabPanelOnController, AHiddenColumnsTabShowsInTheControllersOwnPanelAtTheScreenEdge) {
    auto app = client();
    std::vector<xcb_window_t> windows;
    for (const char* name : {"a", "b", "c", "d", "e"})
        windows.push_back(app->open(name, std::string("title=") + name + " w=400 h=300"));
    Config config;
    config.edgeTabs = true;
    startTiling(windows, config);

    EdgeTabs& tabs = dynamic_cast<OverlayEdgeTabs&>(overlays->edges()).tabs();
    std::shared_ptr<EdgeTabPanel> shown;
    overlays->refresh();
    ASSERT_TRUE(syncApp());
    for (const auto& [slot, panel] : tabs.panels())
        if (panel->visible() && panel->frame()) shown = panel;
    ASSERT_TRUE(shown) << "five windows side by side, and no tab for those out of view";
    ASSERT_EQ(overlays->edges().report().size(), tabs.panels().size());
    const Rect frame = *shown->frame();
    EXPECT_TRUE(frame.x() == 0 || frame.maxX() == manager->displays.front().frame.maxX())
        << "the tab hugs a screen edge";
    EXPECT_TRUE(shownPanelAt(frame)) << "no panel of the tab's frame on the server";

    overlays->hideAll();
    EXPECT_TRUE(overlays->edges().report().empty());
    ASSERT_TRUE(syncApp());
    EXPECT_FALSE(shownPanelAt(frame)) << "the tab's panel stayed on screen";
}

} // namespace
} // namespace jump_label_desktop_tests
} // namespace varandel
