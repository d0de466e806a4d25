// Choosing a window in an overlay runs a callback that lays the app out again, and that layout
// wires the overlay afresh while the callback still runs. On a private X server, the app composed
// with its overlay layer as it runs: the strip bar, the tab bars and the edge tabs, drawn by Qt,
// are driven with keys and clicks typed through XTest. Under the address sanitizer a callback
// freed by its own re-wiring is a heap-use-after-free; in every build the chosen window must end
// up focused.
#include "Host/Foundation/UserDefaults.h"
#include "Overlays/OverlayDesktopSupport.h"
#include "Varandel/Live.h"
#include "Varandel/SyncResponder.h"
#include "Varandel/OverviewDesktopSupport.h"
#include "Varandel/Overlays/EdgeChildren.h"
#include "Varandel/Overlays/StripBarChildren.h"
#include "Varandel/UI/Overlays/DrawnViews.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"
#include "Varandel/UI/QtMainLoop.h"
#include "Varandel/UI/StripBar/StripBarView.h"
#include "VarandelEngine/FocusController.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace varandel {
namespace callback_rewiring_desktop_tests {
namespace {

// A registry that keeps the overlays' key claims; nothing here presses them.
class KeptClaims final : public HotkeyClaims {
  public:
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        actions[{combo.keyCode, combo.modifiers}] = std::move(action);
    }
    void release(const brevant::KeyCombo& combo) override { actions.erase({combo.keyCode, combo.modifiers}); }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::function<void()>> actions;
};

class AppCallbackRewiring : public overlaytest::OverlayDesktopTest {
  protected:
    // The sync point answers as the app's does: once Qt, which draws the overlays and reads their
    // keys and clicks, has caught up too.
    void SetUp() override {
        OverlayDesktopTest::SetUp();
        if (HasFatalFailure()) return;
        responder.reset();
        responder = SyncResponder::listen(desktop, ui::syncToolkit);
    }
    // Qt's events come on a connection of its own, which the main run loop does not watch.
    double serveToolkit() override {
        QCoreApplication::processEvents();
        return 0.01;
    }

    void TearDown() override {
        if (live.manager) live.manager->stop();
        live = Live{};
        overlays.reset();
        OverlayDesktopTest::TearDown();
    }

    // The app's composition over the windows, with the settings changed as asked, once it has
    // tiled them all and focused one.
    void startTiling(const std::vector<xcb_window_t>& windows, const std::function<void(Config&)>& change = {}) {
        ASSERT_TRUE(watcher().waitUntil([&] {
            return std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return managed(w); });
        }));
        live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(), folder / "session.json",
                           [this](const Live& l) {
                               overlays = ui::makeOverlays(l.desktop, l.input, l.scheduler, registry);
                               return overlays;
                           });
        ASSERT_TRUE(overlays);
        live.manager->start();
        ASSERT_TRUE(live.manager->running);
        if (change) {
            Config config = live.manager->config;
            change(config);
            live.manager->apply(config);
        }
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(live.manager->tiledCount(), static_cast<int>(windows.size())) << "the windows were not tiled";
        ASSERT_TRUE(focusSettled()) << "no window was focused";
    }

    // The engine's focus has reached the server, and no request of it is still on its way.
    bool focusSettled() {
        const auto focused = live.manager->focusedID();
        const FocusController& focus = live.manager->focus();
        return focused && desktop->activeWindow() == *focused && focus.applied == focus.requests;
    }
    bool focusedOn(WindowID id) { return live.manager->focusedID() == std::optional<WindowID>(id) && focusSettled(); }

    stripbar::StripOverlay& indicator() {
        auto* child = dynamic_cast<StripIndicatorChild*>(&overlays->indicator());
        EXPECT_NE(child, nullptr) << "the overlay controller made a stand-in, not the strip bar";
        return child->overlay();
    }
    stripbar::StripBarPanel* bar() { return indicator().bar(live.manager->displays.front().uuid); }
    // The strip bar's view while its window is shown.
    stripbar::ui::StripBarView* barView() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                if (auto* view = w->findChild<stripbar::ui::StripBarView*>()) return view;
        return nullptr;
    }
    // A shown tab bar's view that draws these titles.
    ui::TabBarView* tabBarView(const std::vector<std::string>& titles) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                for (auto* view : w->findChildren<ui::TabBarView*>())
                    if (view->titles() == titles) return view;
        return nullptr;
    }

    // A click of the first button at a point of the screen, as the user makes it; back once the
    // app has done all that followed.
    void click(QPoint at) {
        desktoptest::FakeInput input(x());
        input.moveTo(at.x(), at.y());
        input.press(1);
        input.release(1);
        ASSERT_TRUE(syncApp());
    }
    void type(xcb_keysym_t keysym) {
        desktoptest::FakeInput keys(x());
        keys.keyDown(keysym);
        keys.keyUp(keysym);
        ASSERT_TRUE(syncApp());
    }
    void perform(Action action) {
        live.manager->perform(action);
        ASSERT_TRUE(syncApp());
    }

    // Pins the timeline: its bar shows and the server gives it the keyboard.
    void pinTimeline() {
        perform(Action::toggleTimeline);
        ASSERT_TRUE(overlays->timelinePinned());
        ASSERT_NE(bar(), nullptr);
        auto* view = barView();
        ASSERT_NE(view, nullptr) << "the bar did not show";
        EXPECT_TRUE(bar()->model().takesKeys());
        ASSERT_EQ(overview::inputFocus(x()), static_cast<xcb_window_t>(view->window()->winId()))
            << "the pinned timeline did not take the keyboard";
    }

    std::shared_ptr<KeptClaims> registry = std::make_shared<KeptClaims>();
    Live live;
    std::shared_ptr<Overlays> overlays;
};

// The keys that choose the selected window of the pinned timeline: each one's callback lays the
// strip out and re-wires the bar it came from.
TEST_F(AppCallbackRewiring, EveryKeyThatChoosesInThePinnedTimelineFocusesTheSelectedWindow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta w=600 h=400");
    const xcb_window_t c = app->open("c", "title=Gamma w=600 h=400");
    startTiling({a, b, c});

    const struct {
        xcb_keysym_t key;
        const char* name;
    } chooseKeys[] = {{0xff0d, "Return"}, {0x0020, "space"}, {0xff8d, "keypad Enter"}};
    for (const auto& choose : chooseKeys) {
        SCOPED_TRACE(choose.name);
        ASSERT_NO_FATAL_FAILURE(pinTimeline());
        auto& model = bar()->model();
        // One step toward a column that exists: right, unless the focused window is the last.
        const WindowID focused = *live.manager->focusedID();
        const auto& tiles = model.tiles();
        ASSERT_EQ(tiles.size(), 3u);
        const bool last = tiles.back().id == focused;
        type(last ? 0xff51 : 0xff53); // Left or Right
        ASSERT_TRUE(model.selected() && *model.selected() != focused) << "the arrow moved no selection";
        const WindowID chosen = *model.selected();

        type(choose.key);
        EXPECT_TRUE(focusedOn(chosen)) << "the key did not focus the chosen window";
        EXPECT_FALSE(overlays->timelineOpen()) << "choosing a window closes the timeline";
    }
}

// A click on a window's chip in the expanded timeline.
TEST_F(AppCallbackRewiring, AClickOnAChipOfTheTimelineFocusesItsWindow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta w=600 h=400");
    startTiling({a, b});
    ASSERT_NO_FATAL_FAILURE(pinTimeline());

    const WindowID focused = *live.manager->focusedID();
    const WindowID other = focused == a ? b : a;
    auto& model = bar()->model();
    const auto place = model.place(other);
    ASSERT_TRUE(place) << "the other window has no chip";
    const auto& m = model.metrics();
    auto* view = barView();
    ASSERT_NE(view, nullptr);
    click(view->mapToGlobal(QPointF(model.columnX(place->first) + m.cell / 2, model.rowY(place->second) + m.tile / 2))
              .toPoint());
    EXPECT_TRUE(focusedOn(other)) << "the click did not focus the chip's window";
    EXPECT_FALSE(overlays->timelineOpen()) << "choosing a window closes the timeline";
}

// A click on a column's tile of the strip indicator, shown at all times here.
TEST_F(AppCallbackRewiring, AClickOnATileOfTheStripIndicatorFocusesItsColumn) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta w=600 h=400");
    const xcb_window_t c = app->open("c", "title=Gamma w=600 h=400");
    startTiling({a, b, c}, [](Config& config) {
        config.stripIndicator = StripIndicator::icons;
        config.stripIndicatorAlways = true;
    });
    ASSERT_TRUE(bar() != nullptr && barView() != nullptr) << "the strip indicator did not show";
    ASSERT_EQ(bar()->model().tiles().size(), 3u);
    auto& model = bar()->model();
    ASSERT_FALSE(model.expanded());

    // Every column in turn, the focused one last: each click re-wires the bar that was clicked.
    std::vector<WindowID> order;
    for (const auto& tile : model.tiles())
        if (!tile.focused) order.push_back(tile.id);
    order.push_back(*live.manager->focusedID());
    ASSERT_EQ(order.size(), 3u);
    for (const WindowID id : order) {
        SCOPED_TRACE(id);
        const auto place = model.place(id);
        ASSERT_TRUE(place);
        const auto& m = model.metrics();
        auto* view = barView();
        ASSERT_NE(view, nullptr);
        click(view->mapToGlobal(QPointF(model.columnX(place->first) + m.cell / 2, m.padTop + m.tile / 2)).toPoint());
        EXPECT_TRUE(focusedOn(id)) << "the click did not focus the tile's column";
        const auto now = model.place(id);
        ASSERT_TRUE(now);
        EXPECT_TRUE(model.tiles()[now->first].focused) << "the bar does not show the column focused";
    }
}

// A click on the other tab of a tabbed column: the tab bars are refreshed, and their click
// handlers replaced, by the layout that click makes.
TEST_F(AppCallbackRewiring, AClickOnATabOfATabbedColumnFocusesItsWindow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta w=600 h=400");
    startTiling({a, b});
    // The focused window joins the other's column, which then shows its windows as tabs.
    const WindowID focused = *live.manager->focusedID();
    const auto& strips = live.manager->strips;
    ASSERT_EQ(strips.size(), 1u);
    const bool first = strips.begin()->second.columns.front().windows.front() == focused;
    perform(first ? Action::stackRight : Action::stackLeft);
    ASSERT_EQ(strips.begin()->second.columns.size(), 1u) << "no stack was made";
    perform(Action::toggleTabbed);
    ASSERT_TRUE(strips.begin()->second.columns.front().tabbed);
    ASSERT_TRUE(focusSettled());
    const auto ids = strips.begin()->second.columns.front().windows;
    ASSERT_EQ(ids.size(), 2u);
    std::vector<std::string> titles;
    for (WindowID id : ids)
        titles.push_back(id == a ? "Alpha" : "Beta");

    // Each tab in turn, the one not in front first.
    const WindowID front = *live.manager->focusedID();
    const int otherFirst = ids[0] == front ? 1 : 0;
    for (const int index : {otherFirst, 1 - otherFirst}) {
        SCOPED_TRACE(index);
        ui::TabBarView* view = tabBarView(titles);
        ASSERT_NE(view, nullptr) << "no tab bar shows the column";
        click(view->mapToGlobal(QPointF(view->width() * (index + 0.5) / 2, view->height() / 2.0)).toPoint());
        EXPECT_TRUE(focusedOn(ids[static_cast<std::size_t>(index)])) << "the click did not focus the tab's window";
    }
}

// A click on an edge tab: the tabs are rebuilt, and their click actions replaced, by the layout
// that brings the window into view.
TEST_F(AppCallbackRewiring, AClickOnAnEdgeTabFocusesTheWindowOutOfView) {
    auto app = client();
    std::vector<xcb_window_t> windows;
    for (const char* name : {"a", "b", "c", "d", "e"})
        windows.push_back(app->open(name, std::string("title=") + name + " w=400 h=300"));
    startTiling(windows, [](Config& config) { config.edgeTabs = true; });

    EdgeTabs& tabs = dynamic_cast<OverlayEdgeTabs&>(overlays->edges()).tabs();
    std::shared_ptr<EdgeTabPanel> shown;
    std::optional<WindowID> target;
    for (const auto& [slot, panel] : tabs.panels())
        if (panel->visible() && panel->frame())
            for (const auto& tab : live.manager->edgeTabs())
                if (tab.key.display == slot.display && tab.side == slot.side) {
                    shown = panel;
                    target = tab.window;
                }
    ASSERT_TRUE(shown) << "five windows side by side, and no tab for those out of view";
    ASSERT_NE(*target, *live.manager->focusedID());

    const Rect frame = *shown->frame();
    click(QPoint(static_cast<int>(frame.midX()), static_cast<int>(frame.midY())));
    EXPECT_TRUE(focusedOn(*target)) << "the click did not focus the tab's window";
}

} // namespace
} // namespace callback_rewiring_desktop_tests
} // namespace varandel
