/*
 * Drives overlay panels against a live X server: a separate client process opens ordinary windows,
 * the panels are placed over or under them, and stacking, input and pixels are then read back from
 * the server. Requests from the panel, the client and the window manager arrive asynchronously, so
 * each test calls syncApp before it trusts what the server reports. Panels come either from the
 * toolkit, through its interface, or directly as a PanelWindow where keyboard focus is tested.
 */
#include "Overlays/OverlayDesktopSupport.h"
#include "Overlays/PixelReadback.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"

#include "Varandel/UI/Overlays/PanelWindow.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace varandel {
namespace overlay_panel_desktop_tests {
namespace {

using OverlayPanelDesktop = overlaytest::OverlayDesktopTest;

TEST_F(OverlayPanelDesktop, APanelIsNeverManagedAndStandsDirectlyBelowTheWindowItIsOrderedBelow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A x=100 y=100 w=300 h=200");
    const xcb_window_t b = app->open("b", "title=B x=500 y=100 w=300 h=200");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(a) && managed(b));
    auto toolkit = ui::makeOverlayToolkit();
    auto panel = toolkit->makeBorderPanel(PanelSettings::focusDecoration(false));
    // The frame is the client window grown by 13 on each side: 100 - 13 = 87, 300 + 26 = 326 and
    // 200 + 26 = 226.
    panel->setFrame({87, 87, 326, 226});
    panel->orderBelow(a);
    const xcb_window_t number = panel->windowNumber();
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(number) && behind(a) == number)
        << "the panel does not stand directly below the window";
    EXPECT_EQ(desktoptest::geometryOf(x(), number), (host::Rect{87, 87, 326, 226}));
    auto managedNow = desktop->windowServer()->managedWindows();
    EXPECT_EQ(std::count(managedNow.begin(), managedNow.end(), number), 0)
        << "our window server leaves it alone";
    // Asked separately from the list above: the panel must be missing from the managed windows and
    // must also fail the same check that both client windows passed.
    EXPECT_FALSE(managed(number));

    panel->orderBelow(b);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(behind(b), number);
    panel->orderOut();
    ASSERT_TRUE(syncApp());
    ASSERT_FALSE(viewable(number));
    EXPECT_FALSE(panel->isVisible());

    // Below a window that is gone: the panel stays hidden rather than covering everything.
    app->command("destroy b");
    // The window must be gone before the next call, or a hidden panel would prove nothing about a
    // missing sibling.
    ASSERT_FALSE(host::readWindow(x(), b, host::readAttributes).exists) << "the client destroyed it";
    panel->orderBelow(b);
    // isVisible is the panel's own record and viewable is the server's, so both are checked to
    // catch the two drifting apart.
    EXPECT_FALSE(panel->isVisible());
    x().sync();
    EXPECT_FALSE(viewable(number));
}

TEST_F(OverlayPanelDesktop, AClickThroughPanelLetsAClickReachTheWindowUnderIt) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A x=100 y=100 w=300 h=200");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(a));
    auto toolkit = ui::makeOverlayToolkit();
    auto panel = toolkit->makeDropPanel(PanelSettings::dropPreview());
    panel->setFrame({150, 150, 200, 100});
    panel->orderFront();
    const xcb_window_t number = panel->windowNumber();
    ASSERT_TRUE(syncApp());
    // The list runs from the top down, so its first entry is the topmost window. The emptiness
    // test comes first because front() on an empty list is undefined.
    const auto order = stackingOrder();
    ASSERT_TRUE(viewable(number) && !order.empty() && order.front() == number)
        << "the panel does not stand in front over the window";
    EXPECT_EQ(desktoptest::geometryOf(x(), number), (host::Rect{150, 150, 200, 100}));

    desktoptest::FakeInput input(x());
    // This is the middle of the panel (150 + 200 / 2, 150 + 100 / 2) and also inside the client
    // window's area, so both lie under the pointer.
    input.moveTo(250, 200);
    input.press(1);
    input.release(1);
    // The client learns of the click in its own time, so its count is polled rather than read
    // once.
    EXPECT_TRUE(pump([&] { return app->command("clicks a") == "1"; }))
        << "the click did not reach the window";
}

// Counts the keys it is given.
class KeyCatcher : public QWidget {
  public:
    // A plain QWidget refuses focus by default, and Qt hands key events to the focus widget.
    KeyCatcher() { setFocusPolicy(Qt::StrongFocus); }
    int keys = 0;

  protected:
    // The base handler is not called, so the event stays accepted and does not travel on to a
    // parent widget.
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST_F(OverlayPanelDesktop, APanelThatTakesKeysIsGivenTheKeyboardAndOthersAreNot) {
    ui::PanelWindow quiet(PanelSettings::minimap());
    quiet.setTopLeftFrame({10, 10, 100, 50});
    quiet.orderFront();
    // The panel is already on screen here, so the refusal comes from its not taking keys and not
    // from its being hidden.
    EXPECT_FALSE(quiet.makeKey()) << "a panel that takes no keys never has the focus";

    ui::PanelWindow panel(PanelSettings::jumpLabels());
    auto* catcher = new KeyCatcher;
    panel.setContent(catcher);
    panel.setTakesKeys(true);
    // Keys are already allowed at this point, so being hidden is the one thing left to refuse for;
    // the same call succeeds below once the panel is in front.
    EXPECT_FALSE(panel.makeKey()) << "not while hidden";
    panel.setTopLeftFrame({100, 100, 200, 100});
    panel.orderFront();
    const xcb_window_t number = panel.number();
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(number));
    ASSERT_TRUE(panel.makeKey());
    // The reply is allocated by xcb and must be freed here. A failed request gives no reply and
    // reads as no window, which fails the comparison instead of crashing.
    auto focusNow = [&] {
        xcb_get_input_focus_reply_t* r =
            xcb_get_input_focus_reply(x().raw(), xcb_get_input_focus(x().raw()), nullptr);
        xcb_window_t w = r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(r);
        return w;
    };
    ASSERT_TRUE(syncApp());
    // Checked before any key is sent, so that a focus failure is not mistaken for a lost key.
    ASSERT_EQ(focusNow(), number);
    desktoptest::FakeInput input(x());
    input.keyDown(0x61); // a
    input.keyUp(0x61);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(catcher->keys, 1) << "the key did not reach the panel";
}

using DropPreviewOverlayShapesLive = overlaytest::OverlayDesktopTest;

// The drop preview without a compositor, over a white window: cut to its rounded outline, every
// pixel inside it opaque (the accent-tinted glass and the accent rim), the window beside it.
TEST_F(DropPreviewOverlayShapesLive, TheDropPreviewIsCutToItsRoundedGlassAndDrawsItOpaque) {
    using namespace overlaylive;
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A x=100 y=100 w=400 h=300");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(a));
    // The colours expected below hold only without a compositor, since nothing then blends a
    // translucent window with what lies beneath it.
    ASSERT_FALSE(host::stacking::compositorRunning(x().raw(), 0));
    auto toolkit = ui::makeOverlayToolkit();
    auto panel = toolkit->makeDropPanel(PanelSettings::dropPreview());
    panel->setRimColor({0, 0, 1, 0.85});
    panel->setFrame({150, 150, 200, 100});
    panel->orderFront();
    const xcb_window_t number = panel->windowNumber();
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(number)) << "the preview is not on screen";
    // Reads the root and not the panel, so the cut corners show the window beneath. The grab
    // starts at the panel's origin, which makes the coordinates below relative to the panel.
    const Image shown = grab(x().raw(), x().root(), 150, 150, 200, 100);
    // A failed grab returns an empty image, and at() does not check its bounds.
    ASSERT_FALSE(shown.empty());
    // The glass (0.12, 0.12, 0.13) opaque under a wash of blue at 0.25: (23, 23, 88) in the middle.
    EXPECT_TRUE(shown.at(100, 50).is(0x171758, 3)) << shown.at(100, 50).r << " " << shown.at(100, 50).g << " "
                                                   << shown.at(100, 50).b;
    EXPECT_TRUE(shown.at(0, 0).is(kWhite)) << "the rounded corner shows the window beneath";
    EXPECT_TRUE(shown.at(199, 99).is(kWhite));
    // The glass alone has a blue of about 88, so a value above 180 one pixel below the top edge
    // can only come from the rim.
    EXPECT_GT(shown.at(100, 1).b, 180) << "the accent rim";
    // The glass itself has a luminance of (23 * 299 + 23 * 587 + 88 * 114) / 1000 = 30, well clear
    // of the limit of 10.
    EXPECT_EQ(shown.count(0, 0, 200, 100, [](const Pixel& p) { return p.luminance() < 10; }), 0) << "a black box";
}

} // namespace
} // namespace overlay_panel_desktop_tests
} // namespace varandel
