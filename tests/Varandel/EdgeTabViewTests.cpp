// The edge tab views and the jump labels view, drawn off screen: surfaces per mode, places, the
// sample images, looks, hovering, clicks and keys.
#include "EdgeTabsTestSupport.h"
#include "Varandel/UI/Overlays/EdgeTabParts.h"
#include "Varandel/UI/Overlays/EdgeTabSurfaces.h"
#include "Varandel/UI/Overlays/EdgeTabView.h"
#include "Varandel/UI/Overlays/JumpLabelsView.h"
#include "VarandelEngine/QueriesTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace varandel::ui {
namespace edge_tab_view_tests {
namespace {

// Widgets need a QApplication before the first one is constructed, so the set-up for the suite
// makes sure there is one.
class QtViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A process can have only one application object. The set-up runs once for each suite
        // derived from this class, so the second finds the first one's.
        if (QApplication::instance()) return;
        // Has to be set before the application is constructed, since the platform plugin is chosen
        // then. With it no real display is needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must outlast this function.
        static int argc = 1;
        static char name[] = "varandel-tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the test program
    }
};

class EdgeTabViews : public QtViewTest {};
class JumpLabelsOverlayView : public QtViewTest {};

// A panel that records what it is asked and holds the view it carries.
struct CarrierLog {
    // Shared by the test and the carriers, so the calls can still be read after a carrier has
    // gone.
    std::vector<std::string> calls;
    std::vector<OverlayCarrier::Options> options;
    QWidget* keysTo = nullptr;
};
class RecordingCarrier final : public OverlayCarrier {
  public:
    explicit RecordingCarrier(std::shared_ptr<CarrierLog> log) : log(std::move(log)) {}
    // Takes ownership of the view, which is deleted together with the carrier or when another one
    // replaces it. The call is not logged.
    void setContent(QWidget* v) override { view.reset(v); }
    // Only logs the frame and does not resize the view, so a view with the right size got it from
    // the code under test. Fractions are cut off in the text.
    void place(const Rect& r) override {
        log->calls.push_back("place " + std::to_string(static_cast<int>(r.x())) + "," +
                             std::to_string(static_cast<int>(r.y())) + " " +
                             std::to_string(static_cast<int>(r.width())) + "×" +
                             std::to_string(static_cast<int>(r.height())));
    }
    // Written as a percentage cut to a whole number, so 1 becomes 100. A value such as 0.29 would
    // read 28, as its product falls just short of 29.
    void setAlpha(double a) override {
        log->calls.push_back("alpha " + std::to_string(static_cast<int>(a * 100)));
    }
    // Both the target alpha and the seconds are written in hundredths: a fade to 1 in 0.18 s reads
    // "animate 100 over 18".
    void animateAlpha(double a, double s) override {
        log->calls.push_back("animate " + std::to_string(static_cast<int>(a * 100)) + " over " +
                             std::to_string(static_cast<int>(s * 100)));
    }
    void orderFront() override { log->calls.push_back("front"); }
    void orderOut() override { log->calls.push_back("out"); }
    void takeKeys(QWidget* v) override {
        log->keysTo = v;
        log->calls.push_back("keys");
    }
    std::shared_ptr<CarrierLog> log;
    std::unique_ptr<QWidget> view;
};
// Every carrier made through the result writes to the same log, in one common order. The options
// are noted when the carrier is made.
OverlayCarrierMaker recording(std::shared_ptr<CarrierLog> log) {
    return [log](const OverlayCarrier::Options& o) {
        log->options.push_back(o);
        return std::make_unique<RecordingCarrier>(log);
    };
}

QImage render(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first. The checks on alpha depend on
    // starting from nothing.
    image.fill(Qt::transparent);
    // As the overlay panel shows it: no window background behind the view.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The views are never shown, so isVisible would be false for every part. isVisibleTo tells whether
// a part would show if its view did.
int visibleSurfaces(const EdgeTabView& v) {
    return (v.restTab()->isVisibleTo(&v) ? 1 : 0) + (v.iconTab()->isVisibleTo(&v) ? 1 : 0) +
           (v.card()->isVisibleTo(&v) ? 1 : 0);
}

TEST_F(EdgeTabViews, ShowOneSurfacePerMode) {
    EdgeTabView view(EdgeTabSide::right);
    view.resize(34, 60);
    EXPECT_EQ(view.mode(), EdgeTabMode::resting);
    EXPECT_TRUE(view.restTab()->isVisibleTo(&view));
    EXPECT_EQ(visibleSurfaces(view), 1);
    view.setMode(EdgeTabMode::near);
    EXPECT_TRUE(view.iconTab()->isVisibleTo(&view));
    EXPECT_EQ(visibleSurfaces(view), 1);
    view.setMode(EdgeTabMode::near);
    EXPECT_EQ(visibleSurfaces(view), 1) << "the same mode again changes nothing";
    view.setMode(EdgeTabMode::open);
    EXPECT_TRUE(view.card()->isVisibleTo(&view));
    EXPECT_EQ(visibleSurfaces(view), 1);
}

TEST_F(EdgeTabViews, PlaceTheirSurfacesFromTheEdge) {
    EdgeTabView right(EdgeTabSide::right);
    right.resize(34, 60);
    right.layoutNow(); // not on screen: no resize event comes
    // The right tab ends 4 points before the panel's edge: 34 - 4 - 26 = 4. After the resize
    // below, the pill comes to 18 - 4 - 14 = 0.
    EXPECT_EQ(right.iconTab()->geometry(), QRect(4, 6, 26, 48)) << "a right tab in a 34-point panel";
    EXPECT_EQ(right.iconView()->imageRect(), QRectF(2, 13, 22, 22));
    right.resize(18, 60);
    right.layoutNow();
    EXPECT_EQ(right.restTab()->geometry(), QRect(0, 15, 14, 30)) << "in an 18-point panel";
    EXPECT_EQ(right.chevron()->imageRect(), QRectF(2, 10, 10, 10));

    EdgeTabView left(EdgeTabSide::left);
    left.setContent("", "", QImage());
    left.resize(78, 60);
    left.layoutNow();
    EXPECT_EQ(left.card()->geometry(), QRect(4, 0, 74, 60)) << "empty texts: a 74-point card";
    // Even an empty text gets 6 points of width, and the card is 54 + 6 + 14 = 74 wide.
    EXPECT_EQ(left.details()->title()->geometry(), QRect(54, 13, 6, 17));
    EXPECT_EQ(left.details()->detail()->geometry(), QRect(54, 31, 6, 15));
    EXPECT_EQ(left.details()->icon()->geometry(), QRect(12, 14, 32, 32));
}

TEST_F(EdgeTabViews, MeasureTitlesAsPlainText) {
    EdgeTabView view(EdgeTabSide::left);
    const QString markup = "<b>Report</b> & <i>notes</i>";
    view.setContent(markup, "Mail", QImage());
    EXPECT_EQ(view.details()->title()->text(), markup) << "kept literally, never read as markup";
    // This font has to match the one the view draws its title with, or the expected width below no
    // longer fits.
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    // The title is wider than "Mail", so it alone decides the text width. Read as markup it would
    // lose its tags and come out narrower.
    EXPECT_DOUBLE_EQ(view.textWidth(), QFontMetricsF(font).horizontalAdvance(markup) + 6);
    EXPECT_EQ(view.accessibleName(), "Go to " + markup);
}

TEST_F(EdgeTabViews, ALongTitleIsCutInTheCardAndNeverWidensItPast312) {
    EdgeTabView view(EdgeTabSide::right);
    const QString title = QString("Quarterly notes, ").repeated(8);
    view.setContent(title, "TextEdit · 2 more", QImage());
    view.setMode(EdgeTabMode::open);
    // Makes sure that the title really passes the limit in the font at hand. Otherwise the checks
    // on cutting would prove nothing.
    EXPECT_GT(view.textWidth(), 240);
    const double width = EdgeTabGeometry::panelWidth(EdgeTabMode::open, view.textWidth());
    EXPECT_EQ(width, 312);
    view.resize(static_cast<int>(width), 60);
    view.layoutNow();
    // The panel of 312 less the 4-point gap. On the right side the card starts at 0 and the gap
    // lies behind it.
    EXPECT_EQ(view.card()->geometry(), QRect(0, 0, 308, 60));
    EXPECT_EQ(view.details()->title()->width(), 240);
    EXPECT_GT(view.details()->title()->measuredWidth(), 240) << "the rest is cut with an ellipsis";
}

TEST_F(EdgeTabViews, ReportHoverAndClicks) {
    EdgeTabView view(EdgeTabSide::left);
    view.resize(18, 60);
    std::vector<std::string> seen;
    view.onHover = [&](bool inside) { seen.push_back(inside ? "enter" : "leave"); };
    view.onClick = [&] { seen.push_back("click"); };
    // The events are sent straight to the view, which never appears on a screen. sendEvent returns
    // once the view has handled them, so the order seen is the order sent.
    QEnterEvent enter(QPointF(5, 30), QPointF(5, 30), QPointF(5, 30));
    QApplication::sendEvent(&view, &enter);
    // Only a press is sent and no release, so the click has to be reported on the press.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 30), QPointF(5, 30), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "click", "leave"}));
}

TEST_F(EdgeTabViews, FourSampleImages) {
    const auto images = edgeTabSnapshots();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].first, "edge-tab-resting");
    EXPECT_EQ(images[1].first, "edge-tab-near");
    EXPECT_EQ(images[2].first, "edge-tab-right");
    EXPECT_EQ(images[3].first, "edge-tab-left");
    EXPECT_EQ(images[0].second.size(), QSize(66, 108));
    // 34 + 48 = 82 wide for the near tab, and 312 + 48 = 360 for the two open ones.
    EXPECT_EQ(images[1].second.size(), QSize(82, 108));
    // The sample title is longer than 240 points of text: both open tabs are 312 wide.
    EXPECT_EQ(images[2].second.size(), QSize(360, 108));
    EXPECT_EQ(images[3].second.size(), QSize(360, 108));

    // The backdrop: opaque, lighter violet at the top left than at the bottom right.
    const QColor topLeft = images[0].second.pixelColor(0, 0),
                 bottomRight = images[0].second.pixelColor(65, 107);
    EXPECT_EQ(topLeft.alpha(), 255);
    EXPECT_GT(topLeft.blue(), bottomRight.blue());
    EXPECT_GT(topLeft.red(), bottomRight.red());
    // The resting pill of the right tab: x 48 + 0 … 14, y 24 + 15 … 45; the card colour is a grey.
    const QColor pill = images[0].second.pixelColor(48 + 7, 24 + 20);
    EXPECT_NEAR(pill.red(), pill.blue(), 12) << "grey card over the violet backdrop";
    // The same column at y = 5 lies above the tab, which starts at 24, so it shows the bare
    // backdrop.
    EXPECT_NE(pill, images[0].second.pixelColor(48 + 7, 5));
    // The left tab's card starts 4 points from the edge; the right tab's ends 4 points before it.
    const QImage& left = images[3].second;
    // The left tab starts at x = 0, so x = 10 is inside its card and x = 1 inside the gap. Both
    // are read at the tab's middle height, 24 + 30.
    const QColor card = left.pixelColor(10, 24 + 30), gap = left.pixelColor(1, 24 + 30);
    EXPECT_LT(std::abs(card.red() - card.blue()), 12) << "the card is grey";
    EXPECT_GT(gap.blue() - gap.red(), 30) << "the 4-point gap shows the violet backdrop";
    // Rendering again gives the same pixels.
    const auto again = edgeTabSnapshots();
    for (std::size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(images[i].second, again[i].second) << images[i].first;
}

TEST_F(EdgeTabViews, DarkAndLightLooks) {
    // Draws an open card with a title of wide letters and gives back the darkest and the lightest
    // grey value found along one row through them.
    auto titleColour = [](EdgeTabLook look) {
        EdgeTabView view(EdgeTabSide::left, look);
        view.setContent("MMMMMMMM", "", QImage());
        view.setMode(EdgeTabMode::open);
        view.resize(static_cast<int>(EdgeTabGeometry::panelWidth(EdgeTabMode::open, view.textWidth())), 60);
        const QImage image = render(view);
        // The darkest and the lightest pixel of the title's row: text against the card.
        int darkest = 255, lightest = 0;
        // The text starts at the gap of 4 plus 54 inside the card. The title spans y 13 to 30, so
        // the row at 21 cuts through its letters.
        for (int x = 4 + 54; x < 4 + 54 + 60; ++x) {
            const int v = qGray(image.pixel(x, 21));
            darkest = std::min(darkest, v);
            lightest = std::max(lightest, v);
        }
        return std::pair{darkest, lightest};
    };
    const auto dark = titleColour(EdgeTabLook::dark);
    const auto light = titleColour(EdgeTabLook::light);
    // The text is the lightest thing on the dark card and the darkest on the light one, so each
    // look is judged by a different end of the pair.
    EXPECT_GT(dark.second, 150) << "light text on the dark card";
    EXPECT_LT(light.first, 100) << "dark text on the light card";
}

TEST_F(EdgeTabViews, SurfaceDrivesItsPanel) {
    auto log = std::make_shared<CarrierLog>();
    auto make = edgeTabSurfaces(recording(log), [](ProcessID) { return edgeTabSampleIcon(); });
    auto surface = make(EdgeTabSide::right, true);
    ASSERT_TRUE(surface);
    ASSERT_EQ(log->options.size(), 1u);
    // A tab has to receive the pointer for hovering and clicks, but it must not take the keyboard
    // from the window in use.
    EXPECT_FALSE(log->options[0].clickThrough);
    EXPECT_EQ(log->options[0].level, OverlayCarrier::Level::floating);
    EXPECT_TRUE(log->options[0].inCaptures);
    EXPECT_FALSE(log->options[0].allSpaces);
    EXPECT_FALSE(log->options[0].takesKeys);
    EXPECT_TRUE(surface->inCaptures());
    surface->setContent("Notes", "TextEdit · 2 more", 30);
    surface->setFrame({1406, 433, 34, 60});
    surface->setAlpha(0);
    surface->orderFront();
    surface->fade(1, 0.18);
    surface->orderOut();
    // Setting the content leaves no entry, because a carrier is told only about place, alpha and
    // order.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"place 1406,433 34×60", "alpha 0", "front",
                                                    "animate 100 over 18", "out"}));
    auto* qt = dynamic_cast<EdgeTabQtSurface*>(surface.get());
    ASSERT_TRUE(qt);
    // The recording carrier only notes the frame, so this size shows that the surface itself fits
    // its view to it.
    EXPECT_EQ(qt->view()->size(), QSize(34, 60));
    EXPECT_EQ(qt->view()->details()->detail()->text(), "TextEdit · 2 more");
    // More than the 6 points that empty texts would give, so the content did reach the measured
    // view.
    EXPECT_GT(surface->textWidth(), 6);
}

TEST_F(JumpLabelsOverlayView, ViewKeysAndClicks) {
    JumpLabelsView view;
    view.resize(800, 600);
    view.setChips({{"a", {100, 100}, false}, {"s", {300, 100}, true}});
    std::vector<std::string> seen;
    view.onKey = [&](const std::string& key) { seen.push_back("key " + key); };
    view.onClose = [&] { seen.push_back("close"); };
    auto type = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&view, &event);
    };
    // Letters arrive in lower case whatever the modifier: Shift sends "S" and Control sends a
    // control character, yet both must be heard as "s". A key without text, such as the left
    // arrow, closes the labels just as Escape does.
    type(Qt::Key_S, Qt::NoModifier, "s");
    type(Qt::Key_S, Qt::ShiftModifier, "S");
    type(Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13)));
    type(Qt::Key_4, Qt::NoModifier, "4");
    type(Qt::Key_Return, Qt::NoModifier, "\r");
    type(Qt::Key_Left, Qt::NoModifier, "");
    type(Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"key s", "key s", "key s", "key 4", "key \r", "close", "close"}));

    seen.clear();
    auto click = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    // The chip around 100,100 reaches 27 points from its centre, so its square starts at 73.
    // Clicks count up to 6 points further out, at 67, and 66.5 is just beyond.
    click({67, 100});   // 6 points left of the chip's square
    click({66.5, 100}); // further out: beside every chip
    // 30 points below the second chip's centre: outside its own square, which ends at 27, but
    // inside the grown one, which ends at 33.
    click({320, 130});  // inside the second chip's grown square
    click({500, 400});  // the dimmed display
    EXPECT_EQ(seen, (std::vector<std::string>{"key a", "close", "key s", "close"}));
}

TEST_F(JumpLabelsOverlayView, ViewDimsAndDrawsChips) {
    JumpLabelsView view;
    view.resize(400, 300);
    // Pure red, so the accent can be told from the white and grey of everything else drawn here.
    view.setAccent(QColor(255, 0, 0));
    view.setChips({{"a", {100, 100}, false}, {"s", {300, 100}, true}});
    const QImage image = render(view);
    // 0.14 × 255 = 35.7, which rounds to 36. The point is far from both chips, so only the dimming
    // is measured.
    EXPECT_NEAR(qAlpha(image.pixel(200, 250)), 36, 1) << "black at 0.14 over the display";
    EXPECT_GT(qAlpha(image.pixel(80, 80)), 200) << "the chip is nearly opaque";
    // Just inside the top of the focused chip's square, which starts at 100 - 27 = 73.
    const QColor focusedEdge = image.pixelColor(300, 74);
    EXPECT_GT(focusedEdge.red(), 150);
    EXPECT_LT(focusedEdge.green(), 80) << "the focused chip's outline has the accent colour";
    const QColor plainEdge = image.pixelColor(100, 73);
    // White has equal red and green, while an accent outline would push the two far apart.
    EXPECT_LT(std::abs(plainEdge.red() - plainEdge.green()), 10) << "other chips: a white outline";
    // The letter: white pixels near the chip's centre.
    int white = 0;
    for (int y = 85; y < 115; ++y)
        for (int x = 85; x < 115; ++x)
            if (qGray(image.pixel(x, y)) > 200) ++white;
    EXPECT_GT(white, 10);
}

TEST_F(JumpLabelsOverlayView, PanelDrivesItsCarrier) {
    auto log = std::make_shared<CarrierLog>();
    auto make = jumpLabelPanels(recording(log));
    auto panel = make("A");
    ASSERT_TRUE(panel);
    ASSERT_EQ(log->options.size(), 1u);
    EXPECT_FALSE(log->options[0].clickThrough);
    EXPECT_EQ(log->options[0].level, OverlayCarrier::Level::aboveDock);
    EXPECT_TRUE(log->options[0].inCaptures);
    EXPECT_TRUE(log->options[0].allSpaces);
    // The labels are operated with keys, so their panel takes the keyboard, which an edge tab's
    // panel does not.
    EXPECT_TRUE(log->options[0].takesKeys);
    panel->place({0, 0, 1000, 800});
    panel->orderFront();
    panel->takeKeys();
    panel->orderOut();
    // The alpha is full before the panel first comes to the front, so it appears at once without a
    // fade, and it is brought to the front again before the keys are taken.
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"place 0,0 1000×800", "alpha 100", "front", "front", "keys", "out"}));
    auto* qt = dynamic_cast<JumpLabelQtPanel*>(panel.get());
    ASSERT_TRUE(qt);
    EXPECT_EQ(log->keysTo, qt->view());
}

// A registry with the hot-key registry's two calls for claims.
struct PlainRegistry {
    // Keyed by the key code alone: modifiers are ignored, and a second claim on the same code
    // replaces the first.
    std::map<std::uint32_t, std::function<void()>> claimed;
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) {
        claimed[combo.keyCode] = action;
    }
    void release(const brevant::KeyCombo& combo) { claimed.erase(combo.keyCode); }
};

// Runs the tabs and the jump labels with the real Qt views over one recording carrier maker, so
// the whole way from the strip to the panel's calls is checked, apart from a window on screen.
TEST_F(EdgeTabViews, TheControllersTabsAndLabelsDrawThroughItsPanels) {
    const Display display = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
    const StripKey key{"left", 0, 0};
    Config config;
    config.edgeTabs = true;
    queriestest::Desk desk(config, {display});
    Strip strip;
    for (WindowID id = 1; id <= 5; ++id)
        strip.columns.push_back(Column({id}, 0.5));
    strip.scroll = 2150; // three columns hidden on the left
    desk.wm->strips[key] = strip;
    for (WindowID id = 1; id <= 5; ++id)
        desk.track(id, 30, "com.example.textedit", "TextEdit", queriestest::State::tiled, key, "Notes");
    edgetabstest::FakeHost host;
    host.wm = desk.wm;

    auto log = std::make_shared<CarrierLog>();
    // Declared before the services that refer to it, so it outlives them. The test later looks
    // into this very object for the claims.
    PlainRegistry registry;
    EdgeTabServices services;
    services.carriers = recording(log);
    services.icons = [](ProcessID) { return edgeTabSampleIcon(); };
    services.scheduler = desk.platform.scheduler;
    services.pointer = std::make_shared<edgetabstest::FakePointer>();
    services.claims =
        std::make_shared<KeyClaimStack>(std::make_shared<RegistryClaims<PlainRegistry>>(registry));
    services.mouse = [] { return Point{100, 100}; };

    auto tabs = makeEdgeTabs(host, services);
    tabs->refresh();
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"place 0,433 18×60", "alpha 0", "front", "animate 100 over 18"}));
    EXPECT_EQ(tabs->report(),
              std::vector<std::string>{"left left: Notes (TextEdit · 2 more), resting at 0,407 18×60"});

    // Tabs and labels share one log, so the tabs' calls are cleared before the labels are shown.
    log->calls.clear();
    auto jump = makeJumpLabels(host, services);
    jump->show({{"a", 4, {100, 100, 300, 300}, {250, 250}}});
    // The labels cover the whole display from 0,0, unlike the tabs, which are placed within the
    // visible area that starts at y = 25.
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"place 0,0 1440×900", "alpha 100", "front", "front", "keys"}));
    EXPECT_EQ(registry.claimed.count(53), 1u);
    // Running the claimed action takes the place of the key press. Closing has to give the claim
    // back too, which leaves the registry empty.
    registry.claimed.at(53)();
    EXPECT_FALSE(jump->isOpen()) << "the registry's Escape closes the labels";
    EXPECT_TRUE(registry.claimed.empty());
}

} // namespace
} // namespace edge_tab_view_tests
} // namespace varandel::ui
