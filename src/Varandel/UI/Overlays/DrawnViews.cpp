/*
 * Paints the overlay widgets: window border, shade, minimap, tab bar and glass surfaces. Setters
 * store a value and ask for a repaint; paintEvent then turns the stored state into geometry, much
 * of it from helpers such as borderGeometry(), minimapDrawing() and the tabbar functions, and
 * draws it. Where PanelWindow::drawsOpaque() holds, the border and the glass fill the region of
 * their own shape() with a solid colour instead of blending. The tab bar also has accessibility
 * elements, built on demand through a factory that must be installed first; they read titles and
 * the active index straight from the view.
 */
#include "Varandel/UI/Overlays/DrawnViews.h"

#include "Varandel/UI/Overlays/PanelWindow.h"
#include "Varandel/UI/Shapes.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>

namespace varandel::ui {

namespace {
QRectF qrect(const Rect& r) {
    return QRectF(r.x(), r.y(), r.width(), r.height());
}
// The radius is held between 0 and half the shorter side: a 100 by 20 rect asked for radius 14
// gets 10. A negative radius, which callers can reach by subtracting an inset, becomes 0 and gives
// square corners.
QPainterPath rounded(const Rect& r, double radius) {
    QPainterPath path;
    double rad = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
    path.addRoundedRect(qrect(r), rad, rad);
    return path;
}
// The curve is flattened to a polygon with whole-number points, so the region has stepped edges,
// not antialiased ones.
QRegion regionOf(const QPainterPath& path) {
    return QRegion(path.toFillPolygon().toPolygon());
}
// Without a compositor a panel's pixels are shown as they are: a colour drawn at an alpha shows as
// that colour over black. Drawn over the opaque surface instead, it keeps its look.
QColor onGlass(double alpha) {
    return QColor::fromRgbF(float(kOnGlass.r), float(kOnGlass.g), float(kOnGlass.b),
                            float(std::clamp(alpha, 0.0, 1.0)));
}
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}
QString plain(const std::string& text) {
    // Titles and names are someone else's text: drawn as they are, never read as markup.
    return QString::fromStdString(text);
}
} // namespace

// QColor::fromRgbF() takes components from 0 to 1, so each is clamped and one that is not finite
// becomes 0: an alpha of 1.5 gives 1, a NaN alpha gives a fully transparent colour.
QColor toQColor(const RGBA& c) {
    auto unit = [](double v) { return static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

// ---- BorderView -----------------------------------------------------------------------------------

BorderView::BorderView(QWidget* parent) : QWidget(parent) {
    // Qt delivers mouse events as if this widget and its children were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BorderView::setStyle(const BorderStyle& style) {
    if (style == style_) return;
    style_ = style;
    QWidget::update();
}

// The ring is an outer rounded region less an inner one, each half a line width away from the rim.
// A line of 4 gives half = 2: the rim's rect grows and shrinks by 2 and its radius changes by the
// same 2, which keeps the corners concentric. A line thinner than 1 still uses 0.5, so a ring
// about 1 wide remains.
QRegion BorderView::shape(QSize size, const BorderStyle& style) {
    BorderGeometry g =
        borderGeometry({double(size.width()), double(size.height())}, style.lineWidth, style.radius);
    // The outline itself: without a compositor the glow around it cannot be blended and is left out.
    double half = std::max(style.lineWidth / 2, 0.5);
    QRegion outer = regionOf(rounded(g.rim.insetBy(-half, -half), g.rimRadius + half));
    QRegion inner = regionOf(rounded(g.rim.insetBy(half, half), std::max(0.0, g.rimRadius - half)));
    return outer.subtracted(inner);
}

void BorderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Negative and non-finite widths become 0, and the blended branch then strokes nothing; Qt
    // would draw a pen of width 0 as a line one pixel wide.
    const double lw = std::isfinite(style_.lineWidth) ? std::max(0.0, style_.lineWidth) : 0;
    BorderGeometry g = borderGeometry({double(width()), double(height())}, lw, style_.radius);
    QPainterPath rim = rounded(g.rim, g.rimRadius);
    QColor color = toQColor(style_.color);
    if (PanelWindow::drawsOpaque(this)) {
        // Every pixel of the cut in the colour itself, at full strength; the shine over it.
        color.setAlphaF(1);
        // A region clip has hard edges, so no pixel at the border of the ring ends up half
        // covered.
        p.setClipRegion(shape(size(), style_));
        p.fillRect(rect(), color);
    } else if (lw > 0) {
        // The glow: widening strokes of the colour fading out into the 10-point margin.
        for (int i = 6; i >= 1; --i) {
            // Goes from the widest, faintest stroke to the narrowest, and as they overlap the glow
            // builds up towards the rim. With an opaque colour and lw 4, i = 6 is 16 wide at alpha
            // 0.14 * (1 - 5/6), about 0.023, and i = 1 is 6 wide at 0.14. Each stroke reaches i
            // points past the line's edge, so the glow needs 6 points of room.
            p.setPen(QPen(withAlpha(color, color.alphaF() * 0.7 * 0.2 * (1.0 - (i - 1) / 6.0)), lw + 2 * i));
            p.drawPath(rim);
        }
        p.setPen(QPen(color, lw));
        p.drawPath(rim);
    }
    // The shine: full at the top edge, fading, gone from 60 % of the height down.
    QLinearGradient fade(0, 0, 0, std::max(1, height()));
    for (const GradientStop& stop : kShineFade)
        fade.setColorAt(stop.location, withAlpha(Qt::white, 0.75 * stop.alpha));
    // Ends the gradient fully clear even when no shine stop sits at 1; a stop already there is
    // replaced.
    fade.setColorAt(1, withAlpha(Qt::white, 0));
    p.setPen(QPen(QBrush(fade), g.shineWidth));
    p.drawPath(rounded(g.shine, g.shineRadius));
}

// ---- ShadeView ------------------------------------------------------------------------------------

ShadeView::ShadeView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShadeView::setShape(const ShadeShape& shape) {
    if (shape == shape_) return;
    shape_ = shape;
    QWidget::update();
}

// A value that is not finite counts as 0, no shade. It is replaced before the comparison because
// NaN never equals itself: a stored NaN would bring a repaint on each call.
void ShadeView::setStrength(double alpha) {
    alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    if (alpha == strength_) return;
    strength_ = alpha;
    QWidget::update();
}

void ShadeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode writes the transparent pixels in place of the old ones; in SourceOver mode a
    // transparent fill would change nothing, and the veil would be blended onto whatever was
    // there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath path;
    // By the odd-even rule a point inside both the widget's rect and the hole is crossed twice and
    // stays unfilled. An empty or non-finite hole is left out, and the veil then covers the whole
    // widget.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(rect());
    if (!shape_.hole.isEmpty() && shape_.hole.isFinite()) path.addPath(rounded(shape_.hole, shape_.radius));
    p.fillPath(path, QColor::fromRgbF(0, 0, 0, static_cast<float>(strength_)));
}

// ---- MinimapView ----------------------------------------------------------------------------------

MinimapView::MinimapView(QWidget* parent) : QWidget(parent), accent_(toQColor({0.0, 0.478, 1.0, 1.0})) {}

void MinimapView::setModel(std::optional<Model> model) {
    model_ = std::move(model);
    QWidget::update();
}

void MinimapView::setAccent(const RGBA& accent) {
    accent_ = toQColor(accent);
    QWidget::update();
}

void MinimapView::paintEvent(QPaintEvent*) {
    MinimapDrawing d = minimapDrawing(model_, {double(width()), double(height())});
    if (d.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // It sits on the dark glass: light blocks, captions and frame.
    const QColor label = onGlass(1);
    p.setPen(Qt::NoPen);
    for (const auto& block : d.blocks) {
        p.setBrush(block.accent ? accent_ : withAlpha(label, 0.3));
        p.drawRoundedRect(qrect(block.rect), kMinimapBlockRadius, kMinimapBlockRadius);
    }
    // Captions are drawn after all the blocks, and the viewport frame last, so that no block
    // covers either.
    for (const auto& caption : d.captions) {
        QFont f = font();
        f.setPixelSize(9);
        f.setWeight(caption.focused ? QFont::DemiBold : QFont::Medium);
        p.setFont(f);
        p.setPen(withAlpha(label, caption.focused ? 0.95 : 0.6));
        QRectF r = qrect(caption.rect);
        // Measured with the weight chosen above, since a bolder caption is wider and has to be cut
        // earlier.
        QString text = QFontMetricsF(f).elidedText(plain(caption.text), Qt::ElideRight, r.width());
        p.drawText(r, Qt::AlignCenter, text);
    }
    if (d.viewport) {
        // The painter still holds the last block's brush, which would fill the frame and cover the
        // blocks.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(label, 0.85), 1.5));
        p.drawRoundedRect(qrect(*d.viewport), kMinimapViewportRadius, kMinimapViewportRadius);
    }
}

// ---- TabBarView -----------------------------------------------------------------------------------

TabBarView::TabBarView(QWidget* parent) : QWidget(parent), accent_(toQColor({0.0, 0.478, 1.0, 1.0})) {}

void TabBarView::setTitles(std::vector<std::string> titles) {
    if (titles == titles_) return;
    titles_ = std::move(titles);
    QWidget::update();
}

void TabBarView::setActive(int active) {
    if (active == active_) return;
    active_ = active;
    QWidget::update();
}

void TabBarView::setAccent(const RGBA& accent) {
    accent_ = toQColor(accent);
    QWidget::update();
}

void TabBarView::setIncreasedContrast(bool on) {
    contrast_ = on;
    QWidget::update();
}

void TabBarView::paintEvent(QPaintEvent*) {
    if (titles_.empty() || width() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(titles_.size());
    const Size bounds{double(width()), double(height())};
    // The index may match no tab, since setActive() stores any number and setTitles() leaves it as
    // it is; no tab is highlighted then.
    if (active_ >= 0 && active_ < n) {
        p.setBrush(withAlpha(accent_, 0.32));
        p.setPen(contrast_ ? QPen(accent_, 2) : QPen(withAlpha(Qt::white, 0.35), 1));
        p.drawRoundedRect(qrect(tabbar::highlightRect(active_, n, bounds)), 7, 7);
    }
    // On the dark glass: light titles.
    const QColor label = onGlass(1);
    for (int i = 0; i < n; ++i) {
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(i == active_ ? QFont::DemiBold : QFont::Normal);
        QFontMetricsF metrics(f);
        // The metrics are made per tab because the active title has its own weight, and the
        // title's box depends on the font height.
        Rect r = tabbar::titleRect(i, n, bounds, metrics.height());
        if (r.width() <= 0) continue;
        p.setFont(f);
        p.setPen(i == active_ ? label : withAlpha(label, 0.55));
        p.drawText(qrect(r), Qt::AlignCenter,
                   metrics.elidedText(plain(titles_[size_t(i)]), Qt::ElideRight, r.width()));
    }
}

// Reports the tab under the pointer and leaves active_ alone: the highlight moves only when
// setActive() is called, typically from onSelect. The same holds for an accessibility press, which
// calls onSelect too.
void TabBarView::mousePressEvent(QMouseEvent* event) {
    auto index = tabbar::indexAt(event->position().x(), static_cast<int>(titles_.size()), width());
    if (!index) return;
    event->accept();
    if (onSelect) onSelect(*index);
}

// ---- Accessibility of the tab bar -------------------------------------------------------------------

namespace {

// The accessibility element of one tab, with no QObject behind it. It keeps only the view and an
// index and reads the title, frame and state from the view at each query, so renaming or switching
// tabs needs no new elements. When the view is destroyed, or has too few titles for the index,
// isValid() turns false and the text and frame come back empty.
class TabElement : public QAccessibleInterface,
                   public QAccessibleActionInterface,
                   public QAccessibleValueInterface {
  public:
    TabElement(TabBarView* view, int index) : view_(view), index_(index) {}
    bool isValid() const override { return view_ && index_ < static_cast<int>(view_->titles().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return plain(view_->titles()[size_t(index_)]);
        if (t == QAccessible::Description) return QStringLiteral("tab");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        Rect r = tabbar::elementFrame(index_, static_cast<int>(view_->titles().size()),
                                      {double(view_->width()), double(view_->height())});
        QRectF local = qrect(r);
        // Accessibility frames are in screen coordinates while elementFrame() is given the view's
        // own size, so the corner is mapped and the size kept. Both are rounded to whole pixels.
        return QRect(view_->mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.checkable = true;
        s.checked = isValid() && view_->active() == index_;
        return s;
    }
    // Clients reach the press action and the value only through this method. The casts matter:
    // with several base classes each base has its own address inside the object, and a void
    // pointer no longer knows which one it holds.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }
    // Press selects the tab.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !view_ || !view_->onSelect) return;
        view_->onSelect(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // 1 for the active tab, 0 for the others.
    QVariant currentValue() const override { return isValid() && view_->active() == index_ ? 1 : 0; }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    // Becomes null by itself when the view is deleted, which is what the null checks above rely
    // on.
    QPointer<TabBarView> view_;
    int index_;
};

// The tab bar's own accessibility node, parent of the TabElements. They are created when first
// asked for and registered with QAccessible, which owns them from then on; they must therefore be
// removed through their ids and not deleted directly.
class TabBarAccessible : public QAccessibleWidget {
  public:
    explicit TabBarAccessible(TabBarView* view) : QAccessibleWidget(view, QAccessible::PageTabList) {}
    // Without this the registered elements would stay in QAccessible's registry after their parent
    // is gone.
    ~TabBarAccessible() override { drop(); }
    TabBarView* view() const { return static_cast<TabBarView*>(widget()); }
    int childCount() const override { return static_cast<int>(view()->titles().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        ensure();
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    // An id leads to the same interface pointer each time, so comparing pointers is enough to find
    // the tab.
    int indexOfChild(const QAccessibleInterface* child) const override {
        ensure();
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child) return static_cast<int>(i);
        return -1;
    }
    // The point and the element's rect() are both in screen coordinates; the first tab that
    // contains the point wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (auto* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && childCount() > 0) return QStringLiteral("Tabs");
        return {};
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Without titles it is no element at all.
        if (childCount() == 0) s.invisible = true;
        return s;
    }

  private:
    // Rebuilds the elements only when their number no longer fits the titles: going from 3 tabs to
    // 4 deletes three and registers four, while a rename keeps them. It must run before ids_ is
    // indexed, because child() checks its index against childCount() and not against ids_.
    void ensure() const {
        if (ids_.size() == size_t(childCount())) return;
        drop();
        for (int i = 0; i < childCount(); ++i)
            ids_.push_back(QAccessible::registerAccessibleInterface(new TabElement(view(), i)));
    }
    void drop() const {
        for (auto id : ids_)
            QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }
    // One id per tab in tab order; mutable because Qt's query methods are const and still have to
    // fill it.
    mutable std::vector<QAccessible::Id> ids_;
};

// Returning null lets Qt go on to its other factories, so other widgets keep their usual
// interface. The cast finds the view by its meta-object, which needs the Q_OBJECT in TabBarView.
QAccessibleInterface* overlayAccessibility(const QString&, QObject* object) {
    if (auto* view = qobject_cast<TabBarView*>(object)) return new TabBarAccessible(view);
    return nullptr;
}

} // namespace

void installOverlayAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(overlayAccessibility);
}

// ---- Glass ----------------------------------------------------------------------------------------

GlassSurface::GlassSurface(GlassLook look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The nested optional tells two wishes apart: an outer none leaves the tint alone, while a set
// outer one with an inner none asks for no tint. The look is compared before and after, so a call
// that changes nothing brings no repaint.
void GlassSurface::update(std::optional<double> cornerRadius, std::optional<std::optional<RGBA>> tint) {
    GlassLook before = look_;
    Glass::update(look_, cornerRadius, tint);
    // This class's own update() hides the one in QWidget, so the repaint must be asked for by its
    // full name.
    if (look_ != before) QWidget::update();
}

QRegion GlassSurface::shape(QSize size) const {
    return roundedRegion(QRectF(0, 0, size.width(), size.height()), look_.cornerRadius);
}

void GlassSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Rect all{0, 0, double(width()), double(height())};
    QPainterPath shape = rounded(all, look_.cornerRadius);
    if (PanelWindow::drawsOpaque(this)) {
        // Every pixel of the outline, edges included, opaque.
        QColor base = toQColor(Glass::base);
        base.setAlphaF(1);
        // The clip is needed only for the solid fill; restoring it lets the tint and the rim below
        // keep their antialiased edges.
        p.save();
        // The class name is required here because the local path called shape hides the method.
        p.setClipRegion(GlassSurface::shape(size()));
        p.fillRect(rect(), base);
        p.restore();
    } else {
        p.fillPath(shape, toQColor(Glass::base));
    }
    if (look_.tint) p.fillPath(shape, toQColor(*look_.tint));
    if (look_.rim) {
        p.setPen(QPen(toQColor(Glass::rimColor), 1));
        p.setBrush(Qt::NoBrush);
        // A pen of width 1 lies half on each side of its path, so the path runs 0.5 inside to keep
        // the whole rim in the widget, with the radius reduced by the same 0.5.
        p.drawPath(rounded(all.insetBy(0.5, 0.5), look_.cornerRadius - 0.5));
    }
}

GlassCard::GlassCard(QWidget* content, double radius)
    : GlassSurface(Glass::frosted(radius, std::nullopt, true)), content_(content) {
    // The content decides about the pointer (a tab bar takes clicks).
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The card becomes the Qt parent and so deletes the content with itself. The content must not
    // be null.
    content_->setParent(this);
}

void GlassCard::resizeEvent(QResizeEvent* event) {
    GlassSurface::resizeEvent(event);
    content_->setGeometry(rect());
}

// The accent's own alpha is ignored: the same colour is used at 0.25 for the wash and at 0.85 for
// the rim.
DropView::DropView(const RGBA& accent, QWidget* parent)
    : GlassSurface(Glass::frosted(14, RGBA{accent.r, accent.g, accent.b, 0.25}, true), parent),
      rim_(toQColor({accent.r, accent.g, accent.b, 0.85})) {}

void DropView::setRimColor(const RGBA& color) {
    QColor c = toQColor(color);
    if (c == rim_) return;
    rim_ = c;
    QWidget::update();
}

// Changes only the wash; the rim keeps its colour until setRimColor() is called. std::in_place
// makes the outer optional a set one, and the radius is passed as none to stay as it is.
void DropView::setAccent(const RGBA& accent) {
    GlassSurface::update(std::nullopt, std::optional<std::optional<RGBA>>(
                                           std::in_place, RGBA{accent.r, accent.g, accent.b, 0.25}));
}

// Static, so a cut can be worked out without a view. The 14 must match the radius the constructor
// passes to the glass, or the cut and the painted outline part.
QRegion DropView::shape(QSize size) {
    return regionOf(rounded({0, 0, double(size.width()), double(size.height())}, 14));
}

void DropView::paintEvent(QPaintEvent* event) {
    // The base paints first, so the rim lies on top, and its painter has ended by the time this
    // one opens; Qt allows one active painter per widget.
    GlassSurface::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rim_, 2));
    p.setBrush(Qt::NoBrush);
    // The pen of width 2 reaches 1 to each side, so a path 1 inside with radius 13 puts the rim's
    // outer edge on the outline of radius 14.
    p.drawPath(rounded({1, 1, double(width()) - 2, double(height()) - 2}, 13));
}

} // namespace varandel::ui
