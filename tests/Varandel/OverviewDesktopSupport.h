/*
 * Lets a test tile the windows of an X server with the real window manager and open the Overview
 * on them. startTiling builds the window system, the presenter, the manager and the controller,
 * links them and only then starts the manager. A request for the Overview goes from the manager
 * through the presenter to the controller, which finds its way back to the manager through the
 * same presenter. The panel's key handler is kept by the fixture, so a test can press keys without
 * a keyboard. TearDown stops the manager before it lets go of these objects.
 */
#pragma once

#include "Host/Foundation/Queues.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Overview/OverviewController.h"
#include "Varandel/PointerInput.h"
#include "Varandel/X11/DesktopElementCalls.h"
#include "Varandel/X11/Desktops.h"
#include "Varandel/X11/FrameWriter.h"
#include "Varandel/X11/X11Scheduler.h"
#include "Varandel/X11/X11WindowSystem.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/SessionStore.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The engine composed as the app composes it over a private X server, with the Overview behind a
// presenter that passes on only the Overview's requests.
namespace varandel::overview {

// The overlay presenter reduced to what reaches the Overview: opening, closing, refreshing and
// whether it is open. Everything else draws nothing.
class OverviewOnlyPresenter final : public OverlayPresenter, public OverviewHostLink {
  public:
    // Weak, because the manager is itself given this presenter; a strong pointer back could keep
    // both alive for good.
    std::weak_ptr<WindowManager> wm;
    std::shared_ptr<OverviewController> overview;

    void refresh() override {
        // The controller is linked after the manager has been created, so a request may come while
        // this pointer is still null.
        if (overview) overview->presenterRefresh();
    }
    void followFrames() override {}
    void spaceChanged() override {}
    void hideAll() override {
        if (overview) overview->close(std::nullopt);
    }
    void showStrip(const StripKey&, bool) override {}
    void showLevels(const StripKey&, const std::optional<std::string>&) override {}
    void showDropIndicator(const std::optional<Rect>&, std::optional<WindowID>) override {}
    void clickedElsewhere() override {}
    bool timelineOpen() const override { return false; }
    bool timelinePinned() const override { return false; }
    void beginTimelinePeek(const StripKey&) override {}
    void endTimelinePeek(bool) override {}
    void closeTimeline() override {}
    // Nothing is set aside for a strip indicator, so the layout is free to use that height for
    // windows.
    double reservedHeight(int, const Display&) const override { return 0; }
    bool overviewOpen() const override { return overview && overview->isOpen(); }
    // Goes through present, which first has the other overlays closed; here those calls do
    // nothing.
    void showOverview(const StripKey& key) override {
        if (overview) overview->present(key);
    }
    void closeOverview() override {
        if (overview) overview->close(std::nullopt);
    }
    bool jumpLabelsOpen() const override { return false; }
    void showJumpLabels(const std::vector<JumpLabel>&) override {}
    void closeJumpLabels() override {}

    // ---- OverviewHostLink ----
    std::shared_ptr<WindowManager> manager() const override { return wm.lock(); }
    void refreshEdgeTabs() override {}
};

// Keeps a balance instead of claiming keys: 1 while the Overview holds Escape, 0 once it has
// released it, below 0 if a release had no claim. The callback is dropped, so Escape can reach the
// Overview only through the panel's key handler.
class NoClaims : public HotkeyClaims {
  public:
    int claimed = 0;
    void claim(const brevant::KeyCombo&, std::function<void()>) override { ++claimed; }
    void release(const brevant::KeyCombo&) override { --claimed; }
};

// A panel that is only a frame: what is under test here is the engine on the real server.
class FramePanel : public OverviewSurface {
  public:
    Rect frame_;
    bool shown = false;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& f) override { frame_ = f; }
    double alpha() const override { return shown ? 1 : 0; }
    void setAlpha(double) override {}
    // A fade is over as soon as it starts, so a close that hides the panel in the completion has
    // hidden it by the time close returns. The completion may be empty.
    void fade(double, double, std::function<void()> done) override {
        if (done) done();
    }
    void orderFrontTakingKeys() override { shown = true; }
    void orderOut() override { shown = false; }
    bool isKey() const override { return shown; }
    bool searchFieldTyping() const override { return false; }
};

// Asks the server itself, not the manager, and waits for the answer. Without a reply it gives
// XCB_WINDOW_NONE, which matches no client window, so a comparison with the expected window fails.
inline xcb_window_t inputFocus(const host::XConnection& x) {
    auto r = host::XReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(x.raw(), xcb_get_input_focus(x.raw()), nullptr));
    return r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
}

// The engine composed as the app composes it over the private server, with the Overview behind its
// presenter; the Overview's panel is a frame only unless a test gives services of its own.
class OverviewDesktopTest : public AppDesktopTest {
  protected:
    // Called once from startTiling. An override that makes its own panel leaves panel and keys_
    // unset unless it fills them too.
    virtual OverviewServices services() {
        OverviewServices services;
        services.makePanel = [this](OverviewModel&, std::function<bool(OverviewKeyPress)> keys) {
            keys_ = std::move(keys);
            // The caller owns the panel; the fixture keeps a plain pointer, good only as long as
            // the controller keeps the panel.
            auto made = std::make_unique<FramePanel>();
            panel = made.get();
            return made;
        };
        return services;
    }

    // The manager may be null when startTiling gave up early. It is stopped while the presenter
    // and the controller still exist to take its last requests. Resetting overview drops only the
    // fixture's share: the presenter holds another, so the controller lives until the presenter
    // goes.
    void TearDown() override {
        if (manager) manager->stop();
        overview.reset();
        manager.reset();
        presenter.reset();
        AppDesktopTest::TearDown();
    }

    void startTiling(const std::vector<xcb_window_t>& windows) {
        ASSERT_TRUE(syncApp());
        // The layout checks count these windows, so one the server side has not taken on is
        // reported here and not later as a wrong layout.
        ASSERT_TRUE(std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return managed(w); }))
            << "the window server did not take every window on";
        auto writer = FrameWriter::create(std::make_shared<DesktopElementCalls>(desktop));
        auto scheduler =
            std::make_shared<X11Scheduler>(host::MainQueue::shared(), host::RunLoop::main(), desktop);
        Desktops::setDesktop(desktop);
        auto system = X11WindowSystem::create(writer, desktop);
        presenter = std::make_shared<OverviewOnlyPresenter>();
        // The defaults are kept in memory and the session file goes into the fixture's folder,
        // which keeps the run apart from the user's own settings.
        manager = WindowManager::create(Config{}, system, writer, std::make_shared<PointerInput>(desktop),
                                        scheduler, presenter,
                                        SessionStore::create(folder / "session.json", scheduler),
                                        std::make_shared<host::InMemoryDefaults>());
        // Both directions are linked before start, so requests made while starting already find a
        // manager and an Overview.
        presenter->wm = manager;
        overview = OverviewController::create(*presenter, claims, services());
        presenter->overview = overview;
        manager->start();
        ASSERT_TRUE(manager->running);
    }

    // Every tiled window stands where the layout puts it, parked columns at the display's edge.
    bool standAsLaidOut(const std::vector<xcb_window_t>& windows) {
        if (manager->tiledCount() != static_cast<int>(windows.size())) return false;
        for (const auto& [key, strip] : manager->strips) {
            // A strip that is not active is not on the screen, so its windows are not held to the
            // layout.
            if (!manager->isActive(key)) continue;
            auto d = manager->display(key.display);
            if (!d) continue;
            // The expected frames come from the manager's own viewport, minimum widths and
            // heights, so this checks that the server's windows follow the layout, not that the
            // layout is right.
            for (const auto& p :
                 Layout::placements(strip, manager->viewport(*d, strip.count()), manager->layoutConfig(),
                                    manager->minWidths, manager->ownHeights)) {
                const Rect want = Parking::resolve(p.frame, d->frame, {});
                const Rect have = frameOf(p.id);
                // The layout may give fractions where X has whole pixels, so half a pixel is
                // allowed: 400.4 against 400 passes, 400.6 does not. Only x and width are
                // compared.
                if (std::fabs(want.x() - have.x()) > 0.5 || std::fabs(want.width() - have.width()) > 0.5)
                    return false;
            }
        }
        return true;
    }

    std::shared_ptr<OverviewOnlyPresenter> presenter;
    std::shared_ptr<WindowManager> manager;
    std::shared_ptr<OverviewController> overview;
    // The controller counts on this very object and a test reads it, so it has to outlive the
    // controller.
    NoClaims claims;
    FramePanel* panel = nullptr;
    std::function<bool(OverviewKeyPress)> keys_;
};

} // namespace varandel::overview
