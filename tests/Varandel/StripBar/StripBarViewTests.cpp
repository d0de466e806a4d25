#include "StripBarFakes.h"
#include "Varandel/StripBar/Spring.h"
#include "Varandel/StripBar/StripLevels.h"
#include "Varandel/UI/DesktopAppearance.h"
#include "Varandel/UI/StripBar/QtPointerState.h"
#include "Varandel/UI/StripBar/StripBarPainting.h"
#include "Varandel/UI/StripBar/StripBarView.h"
#include "Varandel/UI/StripBar/StripLevelsView.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusVariant>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace varandel::stripbar {
namespace strip_bar_view_tests {
namespace {

using namespace varandel::stripbar::test;
using ui::StripBarView;

QApplication& app() {
    static int argc = 1;
    static char name[] = "strip-bar-view-tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: Qt's devices cannot be torn down after the exit handlers run.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// A solid red icon, so an icon's pixels can be told from the bar's tints.
IconRef redIcon() {
    return std::make_shared<IconImage>(IconImage{2, 2, std::vector<std::uint32_t>(4, 0xffff0000u)});
}

StripBarModel::Tile tile(int column, std::vector<WindowID> ids, bool focused, bool onScreen, int active = 0) {
    StripBarModel::Tile t;
    t.id = ids.front();
    t.column = column;
    for (auto id : ids)
        t.windows.push_back({id, redIcon(), "Window " + std::to_string(id), "App"});
    t.active = active;
    t.focused = focused;
    t.onScreen = onScreen;
    return t;
}

// The panel's way of filling the model: metrics for the tiles, then flags and tiles.
std::shared_ptr<StripBarModel> barModel(std::vector<StripBarModel::Tile> tiles, bool expanded,
                                        TimelineLook look, bool labels = false) {
    auto model = std::make_shared<StripBarModel>();
    int rows = 1;
    if (expanded)
        for (const auto& t : tiles)
            rows = std::max(rows, static_cast<int>(t.windows.size()));
    model->setMetrics(
        StripBarModel::metrics(static_cast<int>(tiles.size()), rows, expanded, labels, look, 1840, 48));
    model->setExpanded(expanded);
    model->setLabels(labels);
    model->setTiles(std::move(tiles));
    return model;
}

std::vector<StripBarModel::Tile> fiveTiles() {
    return {tile(0, {1}, false, false), tile(1, {2}, true, true), tile(2, {3}, false, true),
            tile(3, {4, 5}, false, true), tile(4, {6, 7, 8}, false, false)};
}

int alphaAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).alpha();
}

class StripBarViewTest : public testing::Test {
  protected:
    StripBarViewTest() { app(); }
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
};

// ---- Motion ---------------------------------------------------------------------------------------------

TEST(StripBarViewSpring, StartsAtRestOvershootsALittleAndSettles) {
    EXPECT_EQ(tilesSpring.value(0), 0);
    EXPECT_EQ(tilesSpring.value(-1), 0);
    // exp(−π × 0.82 / √(1 − 0.82²)) = 0.0111: the tiles' spring overshoots by about 1 %.
    EXPECT_NEAR(tilesSpring.overshoot(), 0.0111, 0.0001);
    EXPECT_NEAR(expandSpring.overshoot(), 0.0050, 0.0001);
    for (const auto& spring : {tilesSpring, expandSpring}) {
        const double settle = spring.settleTime();
        EXPECT_GT(settle, 0);
        EXPECT_LT(settle, 1);
        for (double t = settle; t < settle + 1; t += 0.01)
            EXPECT_NEAR(spring.value(t), 1, 0.001);
        double peak = 0;
        for (double t = 0; t < 2; t += 0.001)
            peak = std::max(peak, spring.value(t));
        EXPECT_NEAR(peak - 1, spring.overshoot(), 0.0005);
    }
    // Critically damped and overdamped springs never pass their rest.
    for (double damping : {1.0, 1.5})
        for (double t = 0; t < 3; t += 0.01)
            EXPECT_LE((Spring{0.3, damping}.value(t)), 1.0);
    EXPECT_DOUBLE_EQ(easeOut(0.5), 0.875);
    EXPECT_EQ(easeOut(2), 1);
}

// ---- Renders ---------------------------------------------------------------------------------------------

TEST_F(StripBarViewTest, TheDefaultGlassBarOfFiveTilesRendersAt348By80) {
    auto image = StripBarView::render(barModel(fiveTiles(), false, TimelineLook::glass), appearance, false);
    EXPECT_EQ(image.size(), QSize(348, 80));
    // Tile 1 (x 77) is focused: the accent lens lies under its icon. The icon (48 in a 60 tile) is
    // red at full strength.
    EXPECT_GT(alphaAt(image, 79, 40), 0);
    const QColor icon = image.pixelColor(107, 40);
    EXPECT_EQ(icon.alpha(), 255);
    EXPECT_GT(icon.red(), 200);
    EXPECT_LT(icon.green(), 30);
    // Tile 2 (x 144) is on screen: a faint primary tint beside its icon (which starts at 150), 9 % black.
    EXPECT_NEAR(alphaAt(image, 146, 40), 23, 3);
    // Tile 0 (x 10) is neither: no background, and its icon faded to 45 % and greyed.
    EXPECT_EQ(alphaAt(image, 12, 40), 0);
    const QColor faded = image.pixelColor(40, 40);
    EXPECT_NEAR(faded.alpha(), 115, 3);
    // Red at 40 % saturation: grey 54 (the red's luminance) plus 0.4 of the difference.
    EXPECT_NEAR(faded.red(), 135, 6);
    EXPECT_NEAR(faded.green(), 33, 6);
}

// A red icon drawn at full strength: what the focused tile or a chip of an on-screen column shows.
bool strongRed(const QColor& c) {
    return c.alpha() > 200 && c.red() > 200 && c.green() < 70 && c.blue() < 70;
}
// Some red, faded or not: an icon is drawn there.
bool reddish(const QColor& c) {
    return c.alpha() > 40 && c.red() > c.green() + 40 && c.red() > c.blue() + 40;
}

TEST_F(StripBarViewTest, BothLooksRenderCollapsedAndExpanded) {
    // Five columns in 1840 with captions: one window in columns 0 (off screen), 1 (focused), 2; two
    // in column 3; three in column 4 (off screen). Classic: tiles 44 collapsed and 52 expanded, cells
    // 84 apart by 6, insets 8; glass: tiles 60, cells 84 apart by 7, insets 10, rows 6 apart.
    // Column c centres at inset + c × (cell + spacing) + 42; a tile or chip of row r centres at
    // inset + r × (tile + 15 + row spacing) + tile / 2.
    struct Case {
        TimelineLook look;
        bool expanded;
        QSize size;
        int inset, pitch, tile, rowPitch;
    };
    const Case cases[] = {
        {TimelineLook::classic, false, {460, 44 + 15 + 16}, 8, 90, 44, 0},
        {TimelineLook::classic, true, {460, 3 * (52 + 15) + 2 * 4 + 16}, 8, 90, 52, 52 + 15 + 4},
        {TimelineLook::glass, false, {468, 60 + 15 + 10 + 6}, 10, 91, 60, 0},
        {TimelineLook::glass, true, {468, 3 * (60 + 15) + 2 * 6 + 10 + 6}, 10, 91, 60, 60 + 15 + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.look)) + (c.expanded ? " expanded" : " collapsed"));
        auto image = StripBarView::render(barModel(fiveTiles(), c.expanded, c.look, true), appearance, false);
        ASSERT_EQ(image.size(), c.size);
        const auto centreX = [&](int column) { return c.inset + column * c.pitch + 42; };
        const auto centreY = [&](int row) { return c.inset + row * c.rowPitch + c.tile / 2; };

        // The focused column's single window at full strength, in its slot.
        EXPECT_TRUE(strongRed(image.pixelColor(centreX(1), centreY(0))));
        // Off screen, column 0's icon is there but faded; nothing between the columns.
        EXPECT_TRUE(reddish(image.pixelColor(centreX(0), centreY(0))));
        EXPECT_FALSE(strongRed(image.pixelColor(centreX(0), centreY(0))));
        for (int gap : {0, 1, 2, 3})
            EXPECT_FALSE(reddish(image.pixelColor(centreX(gap) + 45, centreY(0)))) << "after column " << gap;
        if (!c.expanded) continue;
        // Expanded, each window has a chip of its own, stacked down its column: three in column 4,
        // two in column 3, and below the single windows nothing.
        for (int row : {0, 1, 2})
            EXPECT_TRUE(reddish(image.pixelColor(centreX(4), centreY(row)))) << "column 4, row " << row;
        for (int row : {0, 1})
            EXPECT_TRUE(strongRed(image.pixelColor(centreX(3), centreY(row)))) << "column 3, row " << row;
        EXPECT_FALSE(reddish(image.pixelColor(centreX(3), centreY(2))));
        for (int column : {0, 1, 2})
            EXPECT_FALSE(reddish(image.pixelColor(centreX(column), centreY(1)))) << "column " << column;
    }
}

TEST_F(StripBarViewTest, TheClassicBarIsDarkWhateverTheDesktopAndGlassFollowsIt) {
    const QColor accent(64, 143, 255);
    EXPECT_EQ(ui::barpaint::BarPalette::forLook(TimelineLook::classic, false, false, accent).primary,
              QColor(255, 255, 255));
    EXPECT_EQ(ui::barpaint::BarPalette::forLook(TimelineLook::glass, false, false, accent).primary,
              QColor(0, 0, 0));
    EXPECT_EQ(ui::barpaint::BarPalette::forLook(TimelineLook::glass, true, false, accent).primary,
              QColor(255, 255, 255));
    // A classic on-screen tile is tinted white at 10 % whatever the desktop says.
    auto model = barModel({tile(0, {1}, false, true)}, false, TimelineLook::classic);
    for (bool dark : {false, true}) {
        auto image = StripBarView::render(model, appearance, dark);
        const QColor tint = image.pixelColor(8 + 4, 8 + 22);
        EXPECT_NEAR(tint.alpha(), 26, 3);
        EXPECT_EQ(tint.red(), 255);
    }
}

TEST_F(StripBarViewTest, TheGlassBarFollowsTheDesktopsDarkAppearance) {
    auto model = barModel({tile(0, {1}, false, true)}, false, TimelineLook::glass);
    StripBarView view(model, appearance);
    // Beside the icon of an on-screen tile: the primary colour at 9 %, black when light...
    EXPECT_EQ(view.renderImage().pixelColor(12, 40).red(), 0);
    appearance->darkMode = true;
    // ...and white when the desktop is dark.
    const QColor dark = view.renderImage().pixelColor(12, 40);
    EXPECT_EQ(dark.red(), 255);
    EXPECT_NEAR(dark.alpha(), 23, 3);
}

TEST_F(StripBarViewTest, IncreasedContrastStrengthensOnScreenClassicOutlines) {
    auto model = barModel({tile(0, {1}, false, true)}, false, TimelineLook::classic);
    auto plain = StripBarView::render(model, appearance, false);
    appearance->contrast = true;
    auto strong = StripBarView::render(model, appearance, false);
    // The left edge of the tile (x 8): a 1-point white outline at 60 % only with increased contrast.
    EXPECT_NEAR(alphaAt(plain, 8, 30), 26, 3);
    EXPECT_GT(alphaAt(strong, 8, 30), 140);
}

TEST_F(StripBarViewTest, OnlyColumnsOfTwoOrMoreWindowsHaveAPlate) {
    auto model =
        barModel({tile(0, {1}, false, false), tile(1, {2, 3}, false, false)}, true, TimelineLook::glass);
    auto image = StripBarView::render(model, appearance, false);
    EXPECT_EQ(image.height(), 2 * 60 + 6 + 20);
    // Between the two chips of column 1 (x 77): the plate at 6 %; beside the lone chip of column 0
    // (x 10): nothing.
    EXPECT_NEAR(alphaAt(image, 100, 72), 15, 2);
    EXPECT_EQ(alphaAt(image, 8, 40), 0);
}

TEST_F(StripBarViewTest, StripDotsShowForSeveralLevelsUpToSix) {
    auto model = barModel(fiveTiles(), false, TimelineLook::glass);
    auto none = StripBarView::render(model, appearance, false);
    EXPECT_EQ(alphaAt(none, 5, 40), 0);
    // Nine levels, the seventh shown: six dots, none bright. The column is centred: 80 − 42 over 2.
    model->setStrips({9, 6});
    auto nine = StripBarView::render(model, appearance, false);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(alphaAt(nine, 4, 22 + 7 * i), 71, 4) << i;
    EXPECT_EQ(alphaAt(nine, 4, 22 + 7 * 6), 0);
    model->setStrips({3, 1});
    auto three = StripBarView::render(model, appearance, false);
    // 80 − 21 over 2 is 29.5: dots centred at 33, 40 and 47, the second bright.
    EXPECT_NEAR(alphaAt(three, 4, 40), 217, 4);
    EXPECT_NEAR(alphaAt(three, 4, 33), 71, 4);
}

TEST_F(StripBarViewTest, TheKeyboardRingShowsOnlyWhileTheTimelineHasTheKeys) {
    auto model =
        barModel({tile(0, {1}, false, true), tile(1, {2, 3}, true, true)}, true, TimelineLook::glass);
    model->setSelected(1u);
    auto without = StripBarView::render(model, appearance, false);
    model->setTakesKeys(true);
    auto with = StripBarView::render(model, appearance, false);
    // The ring's top edge runs 2 points above chip 1's top (y 10), across its middle (x 40).
    EXPECT_EQ(alphaAt(without, 40, 8), 0);
    const QColor ring = with.pixelColor(40, 8);
    EXPECT_GT(ring.alpha(), 200);
    EXPECT_EQ(ring.red(), 255);
}

TEST_F(StripBarViewTest, ColumnsOfThreeOrMoreWindowsCarryACountBadge) {
    // The badge sits at the tile's centre moved by 0.34 of the icon size right and up; 5 points above
    // its centre is the accent capsule (the digits are lower), or nothing without a badge.
    auto pixelBesideBadge = [&](std::vector<WindowID> ids) {
        auto model = barModel({tile(0, ids, false, true)}, false, TimelineLook::glass);
        auto image = StripBarView::render(model, appearance, false);
        const QPointF centre(10 + 30, 10 + 30);
        return image.pixelColor(static_cast<int>(centre.x() + 0.34 * 48),
                                static_cast<int>(centre.y() - 0.34 * 48 - 5));
    };
    EXPECT_LT(pixelBesideBadge({1, 2}).alpha(), 40);
    for (auto ids : {std::vector<WindowID>{1, 2, 3}, std::vector<WindowID>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}) {
        const QColor badge = pixelBesideBadge(ids);
        EXPECT_EQ(badge.alpha(), 255);
        EXPECT_GT(badge.blue(), 200);
        EXPECT_LT(badge.red(), 120);
    }
}

TEST_F(StripBarViewTest, AWindowWithoutAnIconShowsAWindowSymbol) {
    auto t = tile(0, {1}, false, true);
    t.windows[0].icon = nullptr;
    auto image = StripBarView::render(barModel({t}, false, TimelineLook::glass), appearance, false);
    // Within the 48-point icon square only the symbol's outline (55 % of the icon) is drawn, in the
    // secondary colour; the rest shows the tile's own 9 % tint.
    int outline = 0, tint = 0;
    for (int y = 16; y < 64; ++y)
        for (int x = 16; x < 64; ++x) {
            const int a = alphaAt(image, x, y);
            if (a > 80) ++outline;
            if (a > 15 && a < 30) ++tint;
        }
    EXPECT_GT(outline, 40);
    EXPECT_LT(outline, 26 * 26);
    EXPECT_GT(tint, 48 * 48 - 27 * 27);
}

TEST_F(StripBarViewTest, IncreasedContrastOutlinesTheLensAndFadesLess) {
    auto model = barModel(fiveTiles(), false, TimelineLook::glass);
    auto plain = StripBarView::render(model, appearance, false);
    appearance->contrast = true;
    auto strong = StripBarView::render(model, appearance, false);
    // The lens's left edge (tile 1 at x 77): a 2-point accent outline only with increased contrast.
    EXPECT_LT(alphaAt(plain, 77, 40), 230);
    EXPECT_GE(alphaAt(strong, 77, 40), 250);
    EXPECT_GT(strong.pixelColor(77, 40).blue(), 200);
    // A tile neither focused nor on screen fades its icon to 60 % instead of 45 %.
    EXPECT_NEAR(alphaAt(strong, 40, 40), 153, 3);
}

TEST_F(StripBarViewTest, ALongCaptionEndsInAnEllipsisOnOneLine) {
    const QString shown = ui::barpaint::captionText("A window title far too long for its tile", false, 84);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_FALSE(shown.contains('\n'));
    EXPECT_LE(QFontMetricsF(ui::barpaint::captionFont(false)).horizontalAdvance(shown), 84);
    EXPECT_EQ(ui::barpaint::captionText("Term", true, 84), "Term");
}

// ---- Input ---------------------------------------------------------------------------------------------

void mouse(QWidget& w, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

TEST_F(StripBarViewTest, ClicksSelectTilesChipsAndLevels) {
    auto model = barModel(fiveTiles(), false, TimelineLook::glass);
    model->setStrips({3, 1});
    std::vector<std::string> calls;
    model->onSelectColumn = [&](int c) { calls.push_back("column " + std::to_string(c)); };
    model->onShowStrip = [&](int i) { calls.push_back("strip " + std::to_string(i)); };
    model->onSelectWindow = [&](WindowID id) { calls.push_back("window " + std::to_string(id)); };
    StripBarView view(model, appearance);
    view.resize(view.sizeHint());
    mouse(view, QEvent::MouseButtonPress, {170, 40});
    mouse(view, QEvent::MouseButtonRelease, {170, 40});
    // The dot of the shown level still calls.
    mouse(view, QEvent::MouseButtonPress, {4, 40});
    mouse(view, QEvent::MouseButtonRelease, {4, 40});
    model->setExpanded(true);
    mouse(view, QEvent::MouseButtonPress, {240, 40});
    mouse(view, QEvent::MouseButtonRelease, {240, 40});
    EXPECT_EQ(calls, std::vector<std::string>({"column 2", "strip 1", "window 4"}));
}

TEST_F(StripBarViewTest, DraggingAChipShowsTheDropMarkerAndDropsWhereItIsReleased) {
    auto model = barModel(fiveTiles(), true, TimelineLook::glass);
    std::vector<std::string> calls;
    std::optional<DropTarget> dropped;
    model->onSelectWindow = [&](WindowID id) { calls.push_back("window " + std::to_string(id)); };
    model->onDrop = [&](WindowID id, DropTarget target) {
        calls.push_back("drop " + std::to_string(id));
        dropped = target;
    };
    StripBarView view(model, appearance);
    view.resize(view.sizeHint());
    // A press moved less than 4 points is a click.
    mouse(view, QEvent::MouseButtonPress, {174, 40});
    mouse(view, QEvent::MouseMove, {176, 41});
    mouse(view, QEvent::MouseButtonRelease, {176, 41});
    EXPECT_EQ(calls, std::vector<std::string>({"window 3"}));
    // Window 3 dragged to the left of everything: a new column at 0, marked half a gap left of it.
    mouse(view, QEvent::MouseButtonPress, {174, 40});
    mouse(view, QEvent::MouseMove, {5, 40});
    EXPECT_EQ(view.dragging(), 3u);
    EXPECT_EQ(view.dropTarget(), DropTarget{DropNewColumn{0}});
    const auto image = view.renderImage();
    const QColor marker = image.pixelColor(6, 60);
    EXPECT_EQ(marker.alpha(), 255);
    EXPECT_EQ(marker.blue(), 255);
    mouse(view, QEvent::MouseButtonRelease, {5, 40});
    EXPECT_EQ(view.dragging(), std::nullopt);
    EXPECT_EQ(calls.back(), "drop 3");
    EXPECT_EQ(dropped, DropTarget{DropNewColumn{0}});
    // Released over its own place: nothing is dropped.
    calls.clear();
    mouse(view, QEvent::MouseButtonPress, {40, 40});
    mouse(view, QEvent::MouseMove, {50, 40});
    mouse(view, QEvent::MouseButtonRelease, {40, 40});
    EXPECT_TRUE(calls.empty());
}

TEST_F(StripBarViewTest, KeysReachTheModelOnlyWhileItTakesThem) {
    auto model = barModel(fiveTiles(), true, TimelineLook::glass);
    std::vector<int> strips;
    model->onStrip = [&](int by) { strips.push_back(by); };
    StripBarView view(model, appearance);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&view, &right);
    EXPECT_EQ(model->selected(), std::nullopt);
    model->setTakesKeys(true);
    QApplication::sendEvent(&view, &right);
    EXPECT_EQ(model->selected(), 3u);
    EXPECT_TRUE(right.isAccepted());
    QKeyEvent superDown(QEvent::KeyPress, Qt::Key_Down, Qt::MetaModifier);
    QApplication::sendEvent(&view, &superDown);
    EXPECT_EQ(strips, std::vector<int>({1}));
}

TEST_F(StripBarViewTest, TheFocusMarkerGlidesUnlessMotionIsReduced) {
    auto tiles = fiveTiles();
    auto model = barModel(tiles, false, TimelineLook::glass);
    StripBarView view(model, appearance);
    ASSERT_TRUE(view.markerRect());
    EXPECT_EQ(*view.markerRect(), QRectF(77, 10, 60, 60));
    tiles[1].focused = false;
    tiles[3].focused = true;
    model->setTiles(tiles);
    EXPECT_TRUE(view.animating());

    appearance->reduce = true;
    auto still = barModel(fiveTiles(), false, TimelineLook::glass);
    StripBarView reduced(still, appearance);
    auto moved = fiveTiles();
    moved[1].focused = false;
    moved[3].focused = true;
    still->setTiles(moved);
    EXPECT_FALSE(reduced.animating());
    EXPECT_EQ(*reduced.markerRect(), QRectF(211, 10, 60, 60));
}

TEST_F(StripBarViewTest, TilesAndChipsAreButtonsForAssistiveTechnology) {
    auto tiles = fiveTiles();
    tiles[1].windows[0].name = "Editor, notes.txt";
    auto model = barModel(tiles, false, TimelineLook::glass);
    model->setStrips({3, 1});
    std::vector<int> columns;
    model->onSelectColumn = [&](int c) { columns.push_back(c); };
    StripBarView view(model, appearance);
    view.resize(view.sizeHint());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 6);
    QAccessibleInterface* focused = bar->child(1);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->role(), QAccessible::Button);
    EXPECT_EQ(focused->text(QAccessible::Name), "Editor, notes.txt");
    EXPECT_EQ(focused->text(QAccessible::Value), "On screen");
    EXPECT_TRUE(focused->state().selected);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Value), "Off screen");
    EXPECT_FALSE(bar->child(0)->state().selected);
    // The default action is the click.
    ASSERT_NE(focused->actionInterface(), nullptr);
    focused->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(columns, std::vector<int>({1}));
    EXPECT_EQ(bar->child(5)->text(QAccessible::Name), "Strip 2 of 3");
    EXPECT_EQ(bar->child(5)->role(), QAccessible::StaticText);
    // Expanded, each window is an element of its own.
    model->setExpanded(true);
    EXPECT_EQ(bar->childCount(), 9);
    EXPECT_EQ(bar->child(5)->text(QAccessible::Name), "App");
}

// ---- The levels display
// ------------------------------------------------------------------------------------

TEST(StripLevelsViewRender, ThreeRowsWithANoteRender226High) {
    app();
    ui::StripLevelsView view(std::make_shared<AppearancePreferences>());
    LevelsRow shown;
    shown.shown = true;
    shown.icons = {redIcon(), redIcon(), redIcon()};
    LevelsRow named;
    named.name = "Mail";
    view.setContents({named, shown, LevelsRow{}}, std::string("Terminal went to Mail"));
    auto image = view.renderImage();
    EXPECT_EQ(image.height(), 226);
    EXPECT_EQ(
        image.width(),
        static_cast<int>(
            StripLevels::size(view.rows(), std::string("Terminal went to Mail"), ui::QtTextMeasure()).width));
    // The shown (second) row is highlighted; its first icon, of three centred, starts at
    // midX − (3 × 34 − 6) / 2, 8 points below the row's top (70).
    const int first = image.width() / 2 - 48;
    const QColor icon = image.pixelColor(first + 14, 70 + 8 + 14);
    EXPECT_GT(icon.red(), 200);
    EXPECT_GT(alphaAt(image, 14, 100), 60);
    EXPECT_EQ(alphaAt(image, 14, 40), 0);
}

TEST(StripLevelsViewRender, MeasuresLongLabelsWide) {
    app();
    ui::QtTextMeasure measure;
    const double short1 = measure.width("Strip 1", TextMeasure::Font::caption);
    EXPECT_GT(short1, 20);
    EXPECT_GT(measure.width(std::string(60, 'W'), TextMeasure::Font::caption), 220);
    LevelsRow longName;
    longName.name = std::string(60, 'W');
    EXPECT_EQ(StripLevels::size({longName}, std::nullopt, measure), Size(264, 80));
}

// ---- The desktop's appearance settings ----------------------------------------------------------------

TEST(StripBarViewAppearance, EverythingIsOffUntilTheDesktopSaysOtherwise) {
    app();
    varandel::ui::DesktopAppearance appearance;
    EXPECT_FALSE(appearance.reduceMotion());
    EXPECT_FALSE(appearance.increaseContrast());
    EXPECT_FALSE(appearance.dark());
    int changes = 0;
    QObject::connect(&appearance, &varandel::ui::DesktopAppearance::changed, [&] { ++changes; });
    // The portal's values come wrapped in one or two variants.
    const auto wrapped = [](QVariant v) { return QVariant::fromValue(QDBusVariant(v)); };
    EXPECT_TRUE(appearance.apply("org.freedesktop.appearance", "color-scheme", wrapped(wrapped(1u))));
    EXPECT_TRUE(appearance.apply("org.freedesktop.appearance", "contrast", wrapped(1u)));
    EXPECT_TRUE(appearance.apply("org.gnome.desktop.interface", "enable-animations", wrapped(false)));
    EXPECT_TRUE(appearance.dark());
    EXPECT_TRUE(appearance.increaseContrast());
    EXPECT_TRUE(appearance.reduceMotion());
    EXPECT_EQ(changes, 3);
    // A light preference, normal contrast and KDE's animations back on.
    EXPECT_TRUE(appearance.apply("org.freedesktop.appearance", "color-scheme", wrapped(2u)));
    EXPECT_TRUE(appearance.apply("org.freedesktop.appearance", "contrast", 0u));
    EXPECT_TRUE(appearance.apply("org.kde.kdeglobals.KDE", "AnimationDurationFactor", wrapped(0.5)));
    EXPECT_FALSE(appearance.dark());
    EXPECT_FALSE(appearance.increaseContrast());
    EXPECT_FALSE(appearance.reduceMotion());
    EXPECT_TRUE(appearance.apply("org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.0));
    EXPECT_TRUE(appearance.reduceMotion());
    // Other settings and unreadable values change nothing.
    EXPECT_FALSE(appearance.apply("org.freedesktop.appearance", "accent-color", wrapped(1u)));
    EXPECT_FALSE(appearance.apply("org.gnome.desktop.interface", "enable-animations", QString("no")));
    EXPECT_FALSE(appearance.apply("org.freedesktop.appearance", "color-scheme", QString("dark")));
    EXPECT_TRUE(appearance.reduceMotion());
    EXPECT_FALSE(appearance.dark());
}

TEST(StripBarViewServices, ThePointerIsReadFromTheDesktopAndNoChordIsHeldOffScreen) {
    app();
    ui::QtPointerState pointer;
    EXPECT_TRUE(pointer.location().has_value());
    EXPECT_FALSE(pointer.chordModifiersHeld());
}

} // namespace
} // namespace strip_bar_view_tests
} // namespace varandel::stripbar
