/*
 * Drives the real Overview panel with synthetic key presses on an X display: the fixture brings up
 * Qt and the host loop, and the one test finds a window by its title and picks it with Return. The
 * services hook gives the controller a factory for the real panel and keeps a raw pointer to it
 * for the checks. Waits go through pumpQt, since the host's loop advances only while Qt's runs.
 */
#include "Varandel/OverviewDesktopSupport.h"
#include "Varandel/UI/Overview/OverviewPanel.h"
#include "Varandel/UI/Overview/OverviewServices.h"
#include "Varandel/UI/QtMainLoop.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace varandel::overview {
namespace overview_panel_desktop_tests {
namespace {

// The Overview's real panel on the private server: Qt draws it there and the host's main run loop
// runs inside Qt's, as in the app.
class OverviewViewDesktop : public OverviewDesktopTest {
  protected:
    void SetUp() override {
        // The base goes first because display() is read below. A fatal failure inside it returns
        // only from the base method, so it has to be checked here.
        OverviewDesktopTest::SetUp();
        if (HasFatalFailure()) return;
        // Qt reads both variables while the application is constructed, so they must be set before
        // that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(display()));
        static int argc = 1;
        static char name[] = "overview-panel-tests";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        loop = std::make_unique<ui::QtMainLoop>();
    }

    void TearDown() override {
        // The manager stops first, if the test got far enough to make one. Then the controller
        // goes with the panel it owns, as a widget must be destroyed while the application still
        // exists.
        if (manager) manager->stop();
        overview.reset();
        panel_ = nullptr;
        loop.reset();
        // Qt lets go of the server before the server goes.
        application.reset();
        OverviewDesktopTest::TearDown();
    }

    OverviewServices services() override {
        OverviewServices s = ui::appOverviewServices({}, nullptr);
        s.makePanel = [this](OverviewModel& model, std::function<bool(OverviewKeyPress)> keys) {
            auto made = std::make_unique<ui::OverviewPanel>(model, std::move(keys));
            // Taken before ownership moves to the caller; it is good only while the controller
            // keeps the panel.
            panel_ = made.get();
            return std::unique_ptr<OverviewSurface>(std::move(made));
        };
        s.turnOnPreviewsSetting = {};
        return s;
    }

    // Runs Qt's loop, and with it the host's, until the condition holds or ten seconds pass.
    bool pumpQt(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 10000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    void type(desktoptest::FakeInput& keys, const std::string& text) {
        for (char c : text) {
            // A Latin-1 keysym equals its character code, and unsigned char keeps a negative char
            // from widening to a huge value. The release lets the double m of "gamma" count as two
            // presses.
            keys.keyDown(static_cast<xcb_keysym_t>(static_cast<unsigned char>(c)));
            keys.keyUp(static_cast<xcb_keysym_t>(static_cast<unsigned char>(c)));
        }
    }

    std::unique_ptr<QApplication> application;
    std::unique_ptr<ui::QtMainLoop> loop;
    ui::OverviewPanel* panel_ = nullptr;
};

TEST_F(OverviewViewDesktop, TypedKeysFindAWindowByItsTitleAndReturnFocusesIt) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha-notes w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta-mail w=600 h=400");
    const xcb_window_t c = app->open("c", "title=Gamma-chart w=600 h=400");
    startTiling({a, b, c});
    ASSERT_TRUE(pumpQt([&] {
        return standAsLaidOut({a, b, c}) && manager->focusedID().has_value();
    })) << "the windows never stood as laid out";
    const std::vector<xcb_window_t> all{a, b, c};
    const Rect visible = manager->displays.front().visible;
    auto shownWidth = [&](xcb_window_t w) {
        const Rect part = frameOf(w).intersection(visible);
        return part.isEmpty() ? 0.0 : part.width();
    };
    // Picks the window with the least width on screen, the first on a tie, so that choosing it has
    // to bring it into view. One wholly off screen counts as 0.
    const xcb_window_t target = *std::min_element(
        all.begin(), all.end(), [&](auto l, auto r) { return shownWidth(l) < shownWidth(r); });
    // If the target already had the focus, the check after Return would prove nothing.
    ASSERT_NE(manager->focusedID(), std::optional<WindowID>(target));
    const std::string part = target == a ? "alpha" : target == b ? "beta" : "gamma";

    manager->perform(Action::overview);
    ASSERT_TRUE(overview->isOpen());
    ASSERT_NE(panel_, nullptr);
    // The panel covers the display and holds the keyboard, its search field typing.
    ASSERT_TRUE(pumpQt([&] { return panel_->isKey() && panel_->searchFieldTyping(); }))
        << overview->debugDescription();
    EXPECT_EQ(panel_->frame(), manager->displays.front().frame);

    desktoptest::FakeInput keys(x());
    type(keys, part);
    ASSERT_TRUE(pumpQt([&] { return overview->model().query == part; })) << overview->model().query;
    EXPECT_EQ(overview->model().selected, std::optional<WindowID>(target));

    keys.keyDown(0xff0d); // Return
    keys.keyUp(0xff0d);
    // These need not settle at the same moment, so one wait asks for them together, including the
    // server's own input focus.
    ASSERT_TRUE(pumpQt([&] {
        return !overview->isOpen() && manager->focusedID() == std::optional<WindowID>(target) &&
               inputFocus(x()) == target && standAsLaidOut({a, b, c});
    })) << "the chosen window never held the focus";
    const Rect shown = frameOf(target);
    EXPECT_GE(shown.x(), visible.x());
    EXPECT_LE(shown.maxX(), visible.maxX());
    ASSERT_TRUE(pumpQt([&] { return !panel_->isVisible(); })) << "the panel stayed on the screen";
}

} // namespace
} // namespace overview_panel_desktop_tests
} // namespace varandel::overview
