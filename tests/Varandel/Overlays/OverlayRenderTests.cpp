/*
 * Draws the overlay widgets into off-screen images and checks single pixels, so no window has to
 * be shown. The tests share three helpers: one renders a view, one asks whether anything was drawn
 * and one delivers a mouse press. The tab bar is also examined through Qt's accessibility
 * interfaces, which must report the same tabs and trigger the same callback as the mouse. Each
 * test calls qtApp before it creates a widget, because Qt widgets need a running application
 * object.
 */
#include "Overlays/QtTestApp.h"
#include "Varandel/UI/Overlays/DrawnViews.h"

#include <QAccessible>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace varandel {
namespace overlay_render_tests {
namespace {

using namespace ui;

// The view drawn on a transparent image of its size, as a panel shows it.
QImage render(QWidget& view, int width, int height) {
    overlaytest::qtApp();
    view.resize(width, height);
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so without this the alpha checks would read
    // leftovers.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the image
    // and make untouched pixels look drawn.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Only alpha counts, so colour under a zero alpha is still blank, and so is an image without
// pixels.
bool blank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

// Sends a press without a release, so it only exercises views that act on the press. sendEvent
// returns after the handler has run, so callers can check the result at once.
void click(QWidget& view, double x, double y) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), view.mapToGlobal(QPointF(x, y)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
}

TEST(DrawnViewsRender, ABorderOfLineWidthZeroStillDrawsItsOnePointShine) {
    overlaytest::qtApp();
    BorderView view;
    view.setStyle({RGBA{1, 0, 0, 1}, 0, 12});
    QImage image = render(view, 200, 120);
    // The outline runs 10 points inside the view; the shine is white along its top edge.
    QRgb top = image.pixel(100, 10);
    EXPECT_GT(qAlpha(top), 60);
    EXPECT_EQ(qRed(top), qBlue(top)) << "white, not the border's red: no rim at width 0";
    EXPECT_EQ(qAlpha(image.pixel(100, 60)), 0) << "inside the outline stays clear";
    EXPECT_EQ(qAlpha(image.pixel(2, 60)), 0) << "no glow without a rim";

    // At width 4 the rim covers 10 to 14 points in from the side: x = 12 is its middle and x = 7
    // lies outside it, where only the glow reaches.
    view.setStyle({RGBA{1, 0, 0, 1}, 4, 12});
    image = render(view, 200, 120);
    QRgb side = image.pixel(12, 60); // the middle of the rim's left side, 10 + 4 / 2 in
    EXPECT_EQ(qAlpha(side), 255);
    EXPECT_GT(qRed(side), 200);
    EXPECT_LT(qGreen(side), 60);
    EXPECT_GT(qAlpha(image.pixel(7, 60)), 0) << "the glow lies in the margin";
    EXPECT_EQ(qAlpha(image.pixel(100, 60)), 0);
}

TEST(DrawnViewsRender, AShadeWithoutAHoleIsAFullVeilAndAHoleIsLeftClear) {
    overlaytest::qtApp();
    ShadeView view;
    QImage image = render(view, 120, 80);
    for (QPoint p : {QPoint(0, 0), QPoint(119, 79), QPoint(60, 40)})
        EXPECT_EQ(image.pixel(p), qRgba(0, 0, 0, 255));
    // The hole spans x 20 to 80 and y 20 to 60, so (50, 40) is its centre. The corner arc is
    // centred on (28, 28) with radius 8; pixel (21, 21) is more than 9 away and so falls outside
    // the hole.
    view.setShape({Rect{20, 20, 60, 40}, 8});
    image = render(view, 120, 80);
    EXPECT_EQ(qAlpha(image.pixel(50, 40)), 0) << "the hole";
    EXPECT_EQ(qAlpha(image.pixel(21, 21)), 255) << "its rounded corner stays veiled";
    EXPECT_EQ(image.pixel(10, 10), qRgba(0, 0, 0, 255));
    // The dimming's strength is the veil's own alpha: black at 0.2 is 51 of 255.
    view.setStrength(0.2);
    image = render(view, 120, 80);
    EXPECT_EQ(image.pixel(10, 10), qRgba(0, 0, 0, 51));
    EXPECT_EQ(qAlpha(image.pixel(50, 40)), 0) << "the hole stays clear";
}

TEST(DrawnViewsRender, MinimapDrawsNothingForAnEmptyRangeAndATinyColumnStillGetsTwoPoints) {
    overlaytest::qtApp();
    MinimapView view;
    MinimapModel m;
    m.spans = {{0, 100}, {150, 0.2}};
    m.rows = {1, 1};
    m.focused = 0;
    m.viewportX = 0;
    m.viewportWidth = 100;
    m.lo = 50;
    // With hi equal to lo the range has no length to scale by, although the model still holds two
    // columns.
    m.hi = 50;
    view.setModel(m);
    EXPECT_TRUE(blank(render(view, 224, 60)));
    // Having no model at all must be as blank as the empty range.
    view.setModel(std::nullopt);
    EXPECT_TRUE(blank(render(view, 224, 60)));

    m.lo = 0;
    // The area is the view's 224 less 12 on each side. The second column starts at 12 + 150 = 162
    // and is widened from 0.2 to 2, so x = 163 is inside it and x = 166 is past it. The first runs
    // from 12 to 112 and contains x = 60.
    m.hi = 200; // scale 1 over an area of 200 from x = 12
    view.setAccent({0, 1, 0, 1});
    view.setModel(m);
    QImage image = render(view, 224, 60);
    EXPECT_GT(qAlpha(image.pixel(163, 30)), 0) << "the 0.2-point column is 2 points wide from x 162";
    EXPECT_EQ(qAlpha(image.pixel(166, 30)), 0);
    QRgb focused = image.pixel(60, 30);
    EXPECT_GT(qGreen(focused), 200) << "the focused column in the accent colour";
}

TEST(DrawnViewsRender, AClickOnTheRightEdgeOfTheLastTabSelectsIt) {
    overlaytest::qtApp();
    TabBarView view;
    view.resize(300, 28);
    view.setTitles({"One", "Two", "Three"});
    std::vector<int> selected;
    view.onSelect = [&](int i) { selected.push_back(i); };
    // Three tabs share 300 points, 100 each: 299.9 falls in index 2, 0 in index 0 and 150 in index
    // 1. The fractional position tests the last tab just short of the width, where an index of 3
    // would be out of range.
    click(view, 299.9, 14);
    click(view, 0, 14);
    click(view, 150, 14);
    EXPECT_EQ(selected, (std::vector<int>{2, 0, 1}));
    EXPECT_FALSE(blank(render(view, 300, 28)));
}

TEST(DrawnViewsRender, ATabBarWithoutTitlesDrawsNothingTakesNoClickAndIsNoElement) {
    overlaytest::qtApp();
    // Needed before the first query, because Qt caches the interface it creates for an object.
    installOverlayAccessibility();
    TabBarView view;
    std::vector<int> selected;
    view.onSelect = [&](int i) { selected.push_back(i); };
    EXPECT_TRUE(blank(render(view, 300, 28)));
    click(view, 10, 10);
    // The reverse case: there is a title now but no width to divide among the tabs. The check
    // below covers this click and the earlier one without titles.
    view.resize(0, 28);
    view.setTitles({"A"});
    click(view, 0, 10); // no width: no index to compute
    EXPECT_TRUE(selected.empty());

    view.setTitles({});
    view.resize(300, 28);
    // Qt's accessibility cache owns the interface, so the test must not delete it. An empty bar
    // still has one, which reports itself invisible, childless and unnamed.
    QAccessibleInterface* none = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->childCount(), 0);
    EXPECT_TRUE(none->state().invisible);
    EXPECT_TRUE(none->text(QAccessible::Name).isEmpty());
}

TEST(DrawnViewsRender, TabsAreRadioButtonsNamedByTheirPlainTitles) {
    overlaytest::qtApp();
    installOverlayAccessibility();
    TabBarView view;
    view.resize(300, 28);
    view.setTitles({"Mail", "<b>Notes</b>", "Chat"});
    view.setActive(1);
    std::vector<int> selected;
    // Set after setActive, so the list can hold nothing but the accessibility press made below.
    view.onSelect = [&](int i) { selected.push_back(i); };
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    EXPECT_EQ(bar->text(QAccessible::Name), "Tabs");
    ASSERT_EQ(bar->childCount(), 3);
    QAccessibleInterface* tab = bar->child(1);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::RadioButton);
    EXPECT_EQ(tab->text(QAccessible::Name), "<b>Notes</b>") << "plain text, never markup";
    EXPECT_EQ(tab->text(QAccessible::Description), "tab");
    ASSERT_NE(tab->valueInterface(), nullptr);
    // A tab's value is its checked state: 1 for the active tab and 0 for the others.
    EXPECT_EQ(tab->valueInterface()->currentValue().toInt(), 1);
    EXPECT_EQ(bar->child(2)->valueInterface()->currentValue().toInt(), 0);
    EXPECT_EQ(bar->indexOfChild(bar->child(2)), 2);
    ASSERT_NE(bar->child(2)->actionInterface(), nullptr);
    // Pressing through accessibility must end in the same onSelect callback as a mouse click, with
    // the tab's own index.
    bar->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selected, (std::vector<int>{2}));
}

TEST(GlassRender, TheSurfaceIsATintedTranslucentFillWithRoundedCornersAndARim) {
    overlaytest::qtApp();
    GlassSurface view(Glass::frosted(14, RGBA{1, 0, 0, 0.25}, true));
    QImage image = render(view, 100, 60);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the rounded corner is clear";
    QRgb middle = image.pixel(50, 30);
    EXPECT_GT(qAlpha(middle), 150);
    // Together with the lower bound above, this keeps the fill dense enough to see while something
    // behind it still shows through.
    EXPECT_LT(qAlpha(middle), 255) << "translucent";
    EXPECT_GT(qRed(middle), qBlue(middle) + 20) << "the red wash shows";
    QRgb edge = image.pixel(50, 0);
    EXPECT_GT(qRed(edge), qRed(image.pixel(50, 2))) << "the white rim along the edge";

    // The nested optional separates two requests: an empty outer one leaves a setting alone, while
    // an outer one holding an empty inner one removes the tint. The first argument is the former,
    // which is why the radius is still 14 below.
    view.update(std::nullopt, std::optional<std::optional<RGBA>>(std::in_place, std::nullopt));
    middle = render(view, 100, 60).pixel(50, 30);
    EXPECT_LE(std::abs(qRed(middle) - qBlue(middle)), 6) << "the wash is gone, the base stays";
    EXPECT_DOUBLE_EQ(view.look().cornerRadius, 14);
}

TEST(GlassRender, TheDropPreviewHasAnAccentRim) {
    overlaytest::qtApp();
    DropView view(RGBA{0, 0, 1, 1});
    view.setRimColor({0, 0, 1, 0.85});
    QImage image = render(view, 200, 100);
    // One pixel below the top edge at mid-width, inside the rim and far from the rounded corners.
    QRgb rim = image.pixel(100, 1);
    EXPECT_GT(qBlue(rim), 150);
    EXPECT_GT(qAlpha(rim), 150);
    // Here the corner is clear through its alpha alone, as no window shape is involved in an
    // off-screen image.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

} // namespace
} // namespace overlay_render_tests
} // namespace varandel
