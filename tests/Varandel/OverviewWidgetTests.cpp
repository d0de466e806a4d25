/*
 * Tests the Overview's Qt widgets on the offscreen platform, from rendered pixels to typing,
 * dragging, renaming and the panel under a real controller. Most tests build a Model, whose rows
 * and cards come from the engine and whose callbacks only record, then lay an OverviewView over it
 * and send it events directly. The view keeps using the model, so the model is declared first and
 * outlives it. Positions are given on the canvas and turned into widget points with toView.
 */
#include "OverviewTestSupport.h"
#include "Varandel/UI/Overview/OverviewPanel.h"
#include "Varandel/UI/Overview/OverviewView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace varandel::overview::test {
namespace overview_widget_tests {
namespace {

using ui::OverviewView;

// Makes the process's single QApplication on first use and leaves it alive to the end. Qt keeps
// referring to argc and argv, so they are static, and the platform is set before the constructor
// reads it.
QApplication& app() {
    static int argc = 1;
    static char name[] = "overview-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* made = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *made;
}

// The two-row model of the layout's worked example (1400 × 510 canvas) from the engine: the shown
// strip holds windows 0 to 3, the strip below window 4.
struct Model {
    Rig rig{5};
    OverviewModel model;
    std::vector<std::pair<WindowID, int>> sent;
    std::vector<std::pair<int, std::optional<std::string>>> renamed;
    std::vector<WindowID> chosen;
    int closes = 0;
    int previewPresses = 0;
    explicit Model(bool still = false) {
        // A widget cannot be made without an application, so each test that builds a Model gets
        // one here.
        app();
        rig.levels({stripOf({rig.id(0), rig.id(1), rig.id(2), rig.id(3)}), stripOf({rig.id(4)})});
        // Set before the build, so that the model is filled as a still picture from the start.
        model.still = still;
        buildOverview(*rig.wm, kMain, laptop(), model, {});
        model.onSend = [this](WindowID id, int row) { sent.emplace_back(id, row); };
        model.onRename = [this](int row, std::optional<std::string> name) {
            renamed.emplace_back(row, name);
        };
        model.onChoose = [this](WindowID id) { chosen.push_back(id); };
        model.onClose = [this] { ++closes; };
        model.onPreviews = [this] { ++previewPresses; };
    }
    WindowID id(int i) const { return rig.id(i); }
};

// Cuts the point down to whole pixels; it has to lie inside the image.
QRgb pixelAt(const QImage& image, QPointF at) {
    return image.pixel(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

// Delivers a press without a release straight to the widget, so no window needs the focus.
// sendEvent returns after the event is handled, which is why it can live on the stack.
void key(QWidget* to, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(to, &press);
}

// The held buttons are those after the event: left for a press or a drag, none for a release or a
// hover. Qt expects a move to name no button of its own.
void mouse(QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, to->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

TEST(OverviewViewRender, ATwoRowModelRendersAtThePanelSizeTheSameEveryTime) {
    Model m(true);
    const QImage image = ui::renderOverview(m.model, QSize(1512, 982));
    EXPECT_EQ(image.size(), QSize(1512, 982));
    EXPECT_EQ(image, ui::renderOverview(m.model, QSize(1512, 982)));

    OverviewView view(m.model);
    view.resize(1512, 982);
    QImage drawn(1512, 982, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    view.render(&drawn);
    EXPECT_EQ(drawn, image);
    // The canvas is centred: 1400 + 2 × 56 fills the width exactly.
    EXPECT_EQ(view.canvasOrigin().x(), 56);
    // The backdrop: black at a quarter.
    EXPECT_EQ(qAlpha(pixelAt(image, {3, 3})), 64);
    EXPECT_EQ(qRed(pixelAt(image, {3, 3})), 0);
    // A card without preview or icon is a grey tile (white level 0.17).
    const auto& card = m.model.cards[1];
    const QRgb tile = pixelAt(image, view.toView({card.frame.midX(), card.frame.y() + 20}));
    EXPECT_EQ(qAlpha(tile), 255);
    // 0.17 × 255 = 43.35; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(qRed(tile), 43, 1);
    EXPECT_EQ(qRed(tile), qBlue(tile));
    // The shown row's dot is lit in the accent colour, left of its label.
    const QRgb dot = pixelAt(image, view.toView({3, m.model.rows[0].top - 16}));
    EXPECT_GT(qBlue(dot), qRed(dot));
    // The screen-area outline runs 6 points outside the shown strip's screen area, brighter than the
    // backdrop.
    const QRgb outline = pixelAt(image, view.toView({m.model.viewport.midX(), m.model.viewport.maxY() + 5}));
    EXPECT_GT(qRed(outline), 40);
    // No live controls in a still picture.
    EXPECT_FALSE(view.searchField()->isVisibleTo(&view));
    EXPECT_FALSE(view.previewsButton()->isVisibleTo(&view));
}

TEST(OverviewViewRender, PreviewsFillTheirCardsFromTheTop) {
    Model m(true);
    auto picture = std::make_shared<PreviewImage>();
    picture->pixelWidth = 4;
    picture->pixelHeight = 2;
    // The top row red, the bottom row blue.
    picture->pixels = {0xffff0000, 0xffff0000, 0xffff0000, 0xffff0000,
                       0xff0000ff, 0xff0000ff, 0xff0000ff, 0xff0000ff};
    m.model.previews[m.id(4)] = picture;
    OverviewView view(m.model);
    view.resize(1512, 982);
    const QImage image = ui::renderOverview(m.model, QSize(1512, 982));
    const auto& card = *m.model.card(m.id(4));
    // 10 points below the card's top lies well inside the picture's upper row, so red must
    // dominate; a picture drawn upside down would give blue.
    const QRgb top = pixelAt(image, view.toView({card.frame.midX(), card.frame.y() + 10}));
    EXPECT_GT(qRed(top), 200);
    EXPECT_LT(qBlue(top), 60);
}

TEST(OverviewViewWidgets, TheSearchFieldTypesSendsChoosesAndEscapes) {
    Model m;
    OverviewView view(m.model);
    view.resize(1512, 982);
    auto* field = view.searchField();
    ASSERT_TRUE(field->isVisibleTo(&view));
    EXPECT_EQ(field->placeholderText(), "Type to find a window");
    // The line edit inserts the text an event carries, so the same key code can serve for the
    // letters and the digit.
    for (QChar c : QString("editor 5"))
        key(field, c == ' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
    EXPECT_EQ(m.model.query, "editor 5");
    // The query ignores case and matches the title "Editor 5", which is window 4 counting from 0.
    EXPECT_EQ(m.model.selected, std::optional<WindowID>(m.id(4)));
    EXPECT_FALSE(view.previewsButton()->isVisibleTo(&view)); // hidden while searching

    key(field, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(m.sent, (std::vector<std::pair<WindowID, int>>{{m.id(4), 0}}));
    key(field, Qt::Key_Return);
    EXPECT_EQ(m.chosen, (std::vector<WindowID>{m.id(4)}));
    // Escape works in two steps: with a query it only clears the text, and the next one closes.
    key(field, Qt::Key_Escape);
    EXPECT_EQ(m.model.query, "");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(m.closes, 0);
    key(field, Qt::Key_Escape);
    EXPECT_EQ(m.closes, 1);

    // Shift with Left selects text in the field, as usual.
    field->setText("abc");
    field->setCursorPosition(3);
    key(field, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), "c");
}

TEST(OverviewViewWidgets, ThePreviewsButtonFollowsTheSettingAndThePermission) {
    Model m;
    // Plain assignment is enough here because no view is watching yet. The later changes go
    // through write, and the button has to follow them at once.
    m.model.previewsAllowed = false;
    OverviewView view(m.model);
    view.resize(1512, 982);
    auto* button = view.previewsButton();
    ASSERT_TRUE(button->isVisibleTo(&view));
    EXPECT_EQ(button->text(), "Show window previews");
    // The callback only counts presses, so the setting stays off until it is written below.
    button->click();
    EXPECT_EQ(m.previewPresses, 1);
    m.model.write(m.model.previewsWanted, true, OverviewModel::Field::previewsWanted);
    EXPECT_EQ(button->text(), "Allow Screen Recording…");
    m.model.write(m.model.previewsAllowed, true, OverviewModel::Field::previewsAllowed);
    EXPECT_FALSE(button->isVisibleTo(&view));
}

TEST(OverviewViewWidgets, HoverSelectsWithoutScrollingAndDraggingSendsToTheRowBelow) {
    Model m;
    OverviewView view(m.model);
    view.resize(1512, 982);
    const auto first = *m.model.card(m.id(0));
    const QPointF at = view.toView({first.frame.midX(), first.frame.midY()});
    mouse(&view, QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_EQ(m.model.selected, std::optional<WindowID>(m.id(0)));
    // Hovering must not ask for a scroll, or the canvas would slide away under the pointer.
    EXPECT_EQ(m.model.scrollRequests, 0);

    const auto& below = m.model.rows[1];
    const QPointF target = view.toView({first.frame.midX(), below.top + below.height / 2});
    mouse(&view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(&view, QEvent::MouseMove, target, Qt::LeftButton);
    EXPECT_EQ(view.interaction().dragging, std::optional<WindowID>(m.id(0)));
    EXPECT_EQ(view.interaction().dropStrip, std::optional<int>(1));
    mouse(&view, QEvent::MouseButtonRelease, target, Qt::NoButton);
    // Since the callback only records, the model keeps its rows and the same point still lies on
    // window 0 for the click below.
    EXPECT_EQ(m.sent, (std::vector<std::pair<WindowID, int>>{{m.id(0), 1}}));
    EXPECT_FALSE(view.interaction().dragging.has_value());

    // A click on a card chooses it; a click on the backdrop closes.
    mouse(&view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(&view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(m.chosen, (std::vector<WindowID>{m.id(0)}));
    // The canvas starts at x 56, so this point is on the bare backdrop.
    mouse(&view, QEvent::MouseButtonPress, {4, 4}, Qt::LeftButton);
    mouse(&view, QEvent::MouseButtonRelease, {4, 4}, Qt::NoButton);
    EXPECT_EQ(m.closes, 1);
}

TEST(OverviewViewWidgets, ClickingAStripsNameNamesItInPlace) {
    Model m;
    OverviewView view(m.model);
    view.resize(1512, 982);
    // The name sits in the band above its row: 16 points over the top of row 1, and to the right
    // of the dot.
    const QPointF label = view.toView({20, m.model.rows[1].top - 16});
    mouse(&view, QEvent::MouseButtonPress, label, Qt::LeftButton);
    mouse(&view, QEvent::MouseButtonRelease, label, Qt::NoButton);
    auto* name = view.nameField();
    ASSERT_TRUE(name->isVisibleTo(&view));
    EXPECT_EQ(name->placeholderText(), "Strip 2");
    name->setText("Mail");
    key(name, Qt::Key_Return);
    EXPECT_EQ(m.renamed, (std::vector<std::pair<int, std::optional<std::string>>>{{1, std::string("Mail")}}));
    EXPECT_FALSE(name->isVisibleTo(&view));
    // Return also asks for the focus once, as the name field is gone.
    EXPECT_EQ(m.model.focusRequests, 1);
}

TEST(OverviewViewWidgets, AWideCanvasStartsAtTheShownStripsScreenArea) {
    Model m;
    OverviewView view(m.model);
    view.resize(800, 982);
    EXPECT_EQ(view.scrollX(), 0); // the screen area starts at the left
    m.model.set(m.model.viewport, Rect{1047, 26, 353, 220}, OverviewModel::Field::viewport);
    // Moving the viewport does not promise a new scroll position by itself, so the view is told to
    // start over.
    view.resetScroll();
    // The furthest scroll: canvas plus both margins, less the view's width, is 712. The viewport
    // ends at 1047 + 353 = 1400, the canvas's right edge, which anchors the view there.
    EXPECT_EQ(view.scrollX(), 1400 + 112 - 800);
}

TEST(OverviewViewWidgets, ThePanelCoversTheDisplayAndHandsKeysToTheController) {
    // No Model is built in this test, so the application has to be asked for by hand before the
    // panel is made.
    app();
    Rig rig(5);
    rig.levels({stripOf({rig.id(0), rig.id(1), rig.id(2)}), stripOf({rig.id(3), rig.id(4)})});
    FakeHost host;
    host.wm = rig.wm;
    FakeClaims claims;
    OverviewServices services;
    ui::OverviewPanel* made = nullptr;
    services.makePanel = [&](OverviewModel& model, std::function<bool(OverviewKeyPress)> onKey) {
        auto panel = std::make_unique<ui::OverviewPanel>(model, std::move(onKey));
        made = panel.get();
        return std::unique_ptr<OverviewSurface>(std::move(panel));
    };
    // With reduced motion the checks can follow directly on show and Escape, without waiting for a
    // fade.
    services.reduceMotion = [] { return true; };
    auto overview = OverviewController::create(host, claims, services);
    overview->show(kMain);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->frame(), (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(made->alpha(), 1);
    // A key the fields did not use reaches the controller: Down goes to the strip below.
    key(made->view(), Qt::Key_Down);
    // Window 3 is the first in the lower strip.
    EXPECT_EQ(overview->model().selected, std::optional<WindowID>(rig.id(3)));
    key(made->view(), Qt::Key_Escape);
    EXPECT_FALSE(overview->isOpen());
    // The controller keeps the panel after closing, which is why the pointer can still be read
    // here.
    EXPECT_FALSE(made->isVisible());
}

} // namespace
} // namespace overview_widget_tests
} // namespace varandel::overview::test
