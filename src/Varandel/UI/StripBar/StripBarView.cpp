/*
 * Paints the strip bar from a shared StripBarModel, animates its changes, and turns mouse,
 * keyboard and screen reader input into calls on that model. A change arrives through the model's
 * onChanged: the view compares the tiles with the copy it kept, notes start times for what
 * appeared, left or moved, and starts a timer. Ticks drop finished animations and ask for
 * repaints, and painting works out positions from the clock. Clicks and drops do not alter the
 * tiles here; they go out through the model's callbacks. Painting, hit testing and accessibility
 * have to agree on the same geometry.
 */
#include "Varandel/UI/StripBar/StripBarView.h"

#include "Varandel/UI/StripBar/StripBarPainting.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <set>

namespace varandel::stripbar::ui {

using namespace barpaint;

namespace {

// t is not clamped: between 10 and 20, 0.5 gives 15 and 1.1 gives 21, so a spring value above 1
// carries the marker past its target.
QRectF lerp(const QRectF& a, const QRectF& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

QRectF squareAt(QPointF centre, double side) {
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

// The virtual key code of a Qt key the timeline answers; other keys are passed on unused.
std::optional<std::uint32_t> virtualKey(int key) {
    switch (key) {
    case Qt::Key_Left:
        return StripBarModel::keyLeft;
    case Qt::Key_Right:
        return StripBarModel::keyRight;
    case Qt::Key_Down:
        return StripBarModel::keyDown;
    case Qt::Key_Up:
        return StripBarModel::keyUp;
    case Qt::Key_Return:
        return StripBarModel::keyReturn;
    case Qt::Key_Enter:
        return StripBarModel::keyKeypadEnter;
    case Qt::Key_Space:
        return StripBarModel::keySpace;
    default:
        return std::nullopt;
    }
}

// One tile, chip or the strip dots, read from the view whenever asked, so it never goes stale.
class BarElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    BarElementAccessible(StripBarView* view, int index) : view_(view), index_(index) {}

    // An element is only a position in the view's list: it turns invalid when the list becomes too
    // short, and otherwise describes whatever tile now holds that position.
    bool isValid() const override { return element().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        auto e = element();
        if (!e) return {};
        if (t == QAccessible::Name) return e->name;
        if (t == QAccessible::Value) return e->value;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        auto e = element();
        if (!e || !view_) return {};
        return QRect(view_->mapToGlobal(e->rect.topLeft().toPoint()), e->rect.size().toSize());
    }
    QAccessible::Role role() const override {
        auto e = element();
        return e && !e->button ? QAccessible::StaticText : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State st;
        auto e = element();
        if (!e) {
            st.invalid = true;
            return st;
        }
        st.selectable = e->button;
        st.selected = e->selected;
        return st;
    }
    // The cast picks the action base before the pointer becomes void*. With two base classes,
    // passing plain this would hand over the wrong address.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        auto e = element();
        return e && e->press ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        auto e = element();
        if (e && e->press && name == pressAction()) e->press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    // Rebuilds the whole list for each question, which keeps the answers current. The QPointer in
    // view_ turns null once the view is destroyed, and the element then reports nothing.
    std::optional<StripBarView::AccessibleElement> element() const {
        if (!view_) return std::nullopt;
        auto all = view_->accessibleElements();
        if (index_ < 0 || index_ >= static_cast<int>(all.size())) return std::nullopt;
        return all[index_];
    }
    QPointer<StripBarView> view_;
    int index_;
};

class BarAccessible : public QAccessibleWidget {
  public:
    explicit BarAccessible(StripBarView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

    int childCount() const override { return static_cast<int>(view()->accessibleElements().size()); }
    // Fills up the list of children to the index asked for. A new child takes the list's size as
    // its index, so entry i describes element i: with two registered, asking for 4 creates 2, 3
    // and 4. Entries are not removed when tiles go away, and serve again when the count grows
    // back.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (static_cast<int>(children_.size()) <= index)
            children_.push_back(QAccessible::registerAccessibleInterface(
                new BarElementAccessible(view(), static_cast<int>(children_.size()))));
        return QAccessible::accessibleInterface(children_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < static_cast<int>(children_.size()) && i < childCount(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = view()->mapFromGlobal(QPoint(x, y));
        const auto all = view()->accessibleElements();
        for (int i = 0; i < static_cast<int>(all.size()); ++i)
            if (all[i].rect.contains(local)) return child(i);
        return nullptr;
    }

  private:
    StripBarView* view() const { return static_cast<StripBarView*>(widget()); }
    mutable std::vector<QAccessible::Id> children_;
};

// The class name must match the view's full name in Qt's meta-object system, so renaming the class
// or a namespace means changing this string. Null tells Qt to go on with other factories or the
// base class's interface.
QAccessibleInterface* barAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("varandel::stripbar::ui::StripBarView") && object &&
        object->isWidgetType())
        return new BarAccessible(static_cast<StripBarView*>(object));
    return nullptr;
}

} // namespace

// Lists the tiles by column, or by window within each column when expanded, with the strip dots
// last. The order matters, as accessible children find their element by position. The tile
// rectangles cover tile and caption, the same areas hitTest accepts.
std::vector<StripBarView::AccessibleElement> StripBarView::accessibleElements() const {
    std::vector<AccessibleElement> out;
    const auto& m = model_->metrics();
    const auto& tiles = model_->tiles();
    // The press functions are copied out and may outlive the model, so they hold it weakly. They
    // keep the column or window id instead of a position in the list, and look up the callback
    // only when pressed.
    std::weak_ptr<StripBarModel> weak = model_;
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
        const auto& tile = tiles[i];
        const double x = model_->columnX(i);
        const QString value = tile.onScreen ? QStringLiteral("On screen") : QStringLiteral("Off screen");
        if (!model_->expanded()) {
            const int column = tile.column;
            out.push_back({QString::fromStdString(tile.spokenName()), value, tile.focused, true,
                           QRectF(x, m.padTop, m.cell, m.tile + m.label), [weak, column] {
                               auto model = weak.lock();
                               if (model && model->onSelectColumn) model->onSelectColumn(column);
                           }});
            continue;
        }
        for (int row = 0; row < static_cast<int>(tile.windows.size()); ++row) {
            const WindowID id = tile.windows[row].id;
            out.push_back({QString::fromStdString(tile.windows[row].name), value,
                           tile.focused && row == tile.active, true,
                           QRectF(x, model_->rowY(row), m.cell, m.tile + m.label), [weak, id] {
                               auto model = weak.lock();
                               if (model && model->onSelectWindow) model->onSelectWindow(id);
                           }});
        }
    }
    const auto& strips = model_->strips();
    // A single strip gets no dots and no element. shown counts from 0, so shown 1 with a count of
    // 3 reads as Strip 2 of 3. The null press leaves the element without an action.
    if (strips.count >= 2)
        out.push_back({QStringLiteral("Strip %1 of %2").arg(strips.shown + 1).arg(strips.count), QString(),
                       false, false, QRectF(0, 0, m.padH, StripBarModel::barSize(m).height), nullptr});
    return out;
}

StripBarView::StripBarView(std::shared_ptr<StripBarModel> model,
                           std::shared_ptr<const AppearancePreferences> appearance, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), appearance_(std::move(appearance)) {
    // Before anything asks about this widget, or Qt caches a plain interface for it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(barAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    if (!model_) model_ = std::make_shared<StripBarModel>();
    if (!appearance_) appearance_ = std::make_shared<AppearancePreferences>();
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Strip bar"));
    clock_.start();
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    lastTiles_ = model_->tiles();
    lastExpanded_ = model_->expanded();
    markerTo_ = markerFrom_ = markerTarget();
    model_->onChanged = [this] { modelChanged(); };
}

StripBarView::~StripBarView() {
    // The model is shared and may outlive the view; its handler captured this and must not be
    // called afterwards.
    model_->onChanged = nullptr;
}

void StripBarView::setSurfacePainter(SurfacePainter painter) {
    surface_ = std::move(painter);
    update();
}

void StripBarView::setAccent(QColor accent) {
    accent_ = accent;
    update();
}

void StripBarView::setDark(bool dark) {
    dark_ = dark;
    update();
}

QSize StripBarView::sizeHint() const {
    const auto size = StripBarModel::barSize(model_->metrics());
    return {static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height))};
}

// Seconds since construction, so never negative. That lets a start time below 0 mean that no
// animation is running.
double StripBarView::now() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

bool StripBarView::reduceMotion() const {
    return appearance_->reduceMotion() || !model_->animates();
}

QRectF StripBarView::tileBox(double slotX) const {
    const auto& m = model_->metrics();
    return {slotX + (m.cell - m.tile) / 2, m.padTop, m.tile, m.tile};
}

QRectF StripBarView::chipBox(double slotX, int row) const {
    const auto& m = model_->metrics();
    return {slotX + (m.cell - m.tile) / 2, model_->rowY(row), m.tile, m.tile};
}

// Where the focus marker belongs at rest, or nothing if no focused tile holds a window. In the
// classic look the box is enlarged by 1.06, or 1.04 for chips; paintTile uses the same factors,
// and the ring would sit off the tile's edge if they differed. An active index outside the list is
// clamped to a valid row.
std::optional<QRectF> StripBarView::markerTarget() const {
    const auto& tiles = model_->tiles();
    const bool classic = model_->metrics().look == TimelineLook::classic;
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
        const auto& tile = tiles[i];
        if (!tile.focused || tile.windows.empty()) continue;
        const double x = model_->columnX(i);
        if (!model_->expanded()) return classic ? scaled(tileBox(x), 1.06) : tileBox(x);
        const int row = std::clamp(tile.active, 0, static_cast<int>(tile.windows.size()) - 1);
        const QRectF box = chipBox(x, row);
        return classic ? scaled(box, 1.04) : box;
    }
    return std::nullopt;
}

std::optional<QRectF> StripBarView::markerRect() const {
    if (!markerTo_) return std::nullopt;
    if (markerStart_ < 0 || !markerFrom_) return markerTo_;
    return lerp(*markerFrom_, *markerTo_, markerSpring_.value(now() - markerStart_));
}

// Compares against lastTiles_, which must keep the old tiles until the end. Newcomers and leavers
// are told apart by tile id; a tile that only moved is in both sets and gets no animation of its
// own. No tile animates on the first fill, when the old list is empty.
void StripBarView::modelChanged() {
    const auto& tiles = model_->tiles();
    const bool expandedChanged = model_->expanded() != lastExpanded_;
    const double t = now();
    if (!reduceMotion() && !lastTiles_.empty() && tiles != lastTiles_) {
        std::set<WindowID> before, after;
        for (const auto& tile : lastTiles_)
            before.insert(tile.id);
        for (const auto& tile : tiles)
            after.insert(tile.id);
        for (const auto& tile : tiles)
            if (!before.count(tile.id)) appearing_[tile.id] = t;
        // A tile that left is kept as a copy, since the model has dropped it, and shrinks at the
        // slot of its old index: the third tile leaves from slot 2.
        for (int i = 0; i < static_cast<int>(lastTiles_.size()); ++i)
            if (!after.count(lastTiles_[i].id)) leaving_.push_back({lastTiles_[i], model_->columnX(i), t});
    }
    const auto target = markerTarget();
    if (target != markerTo_) {
        if (!reduceMotion() && markerTo_ && target) {
            // Read before the start time, spring and target below are replaced: a glide
            // interrupted halfway continues from where the marker is now, not from an end point.
            markerFrom_ = markerRect();
            markerStart_ = t;
            markerSpring_ = expandedChanged ? expandSpring : tilesSpring;
        } else {
            // Nothing to glide from, or motion is reduced: the marker is simply drawn at its place.
            markerFrom_ = target;
            markerStart_ = -1;
        }
        markerTo_ = target;
    }
    lastTiles_ = tiles;
    lastExpanded_ = model_->expanded();
    if (model_->takesKeys()) {
        setFocusPolicy(Qt::StrongFocus);
        setFocus(Qt::OtherFocusReason);
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
    startTimer();
    update();
}

void StripBarView::startTimer() {
    if (!timer_.isActive()) timer_.start();
    tick();
}

// Retires finished animations and stops the timer once none is left. The update at the end is
// still asked for then, so the last frame shows the resting positions.
void StripBarView::tick() {
    const double t = now();
    bool running = false;
    if (markerStart_ >= 0) {
        if (t - markerStart_ < markerSpring_.settleTime()) {
            running = true;
        } else {
            markerStart_ = -1;
            markerFrom_ = markerTo_;
        }
    }
    const double settle = tilesSpring.settleTime();
    for (auto it = appearing_.begin(); it != appearing_.end();) {
        if (t - it->second >= settle) {
            it = appearing_.erase(it);
        } else {
            running = true;
            ++it;
        }
    }
    std::erase_if(leaving_, [&](const Leaving& l) { return t - l.start >= settle; });
    if (!leaving_.empty()) running = true;
    if (targetStart_ >= 0) {
        if (t - targetStart_ < targetEaseDuration) {
            running = true;
        } else {
            targetStart_ = -1;
            // The drop marker's last place is kept until its fade-out ends; clearing it sooner
            // would make it vanish at once.
            if (!targetIn_) shownTarget_.reset();
        }
    }
    if (!running) timer_.stop();
    update();
}

// ---- Painting ----------------------------------------------------------------------------------------

void StripBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, false);
}

// Draws the bar at rest into an image. Sizes are rounded up so no edge is lost: a width of 301 at
// a ratio of 1.5 needs 452 pixels. The ratio is set before painting, so the drawing code keeps
// using the same units as on screen.
QImage StripBarView::renderImage(double devicePixelRatio) {
    const auto size = StripBarModel::barSize(model_->metrics());
    QImage image(static_cast<int>(std::ceil(size.width * devicePixelRatio)),
                 static_cast<int>(std::ceil(size.height * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, true);
    return image;
}

QImage StripBarView::render(std::shared_ptr<StripBarModel> model,
                            std::shared_ptr<const AppearancePreferences> appearance, bool dark) {
    // A copy, so the model's own view (if it has one) keeps hearing of its changes.
    StripBarView view(std::make_shared<StripBarModel>(*model), std::move(appearance));
    view.setDark(dark);
    return view.renderImage();
}

// Layers go from back to front: surface, glass lens, leaving tiles, tiles, the tile holding the
// dragged chip, classic ring, drop marker, dots. The lens lies beneath the icons and the ring
// above them, which is why the marker is drawn in two places. settled leaves out all motion.
void StripBarView::paint(QPainter& p, bool settled) {
    const auto& m = model_->metrics();
    const auto size = StripBarModel::barSize(m);
    const BarPalette palette = BarPalette::forLook(m.look, dark_.value_or(appearance_->dark()),
                                                   appearance_->increaseContrast(), accent_);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (surface_) surface_(p, QRectF(0, 0, size.width, size.height), m.radius, m.look);

    const auto marker = settled ? markerTarget() : markerRect();
    if (m.look == TimelineLook::glass && marker) paintLens(p, *marker, m.tileRadius, palette);

    if (!settled) {
        const double t = now();
        for (const auto& l : leaving_) {
            // Clamped because a spring may pass 1, while an opacity has to stay between 0 and 1.
            // At v 0.5 the tile is half transparent and scaled to 0.7; at 1 it is gone.
            const double v = std::clamp(tilesSpring.value(t - l.start), 0.0, 1.0);
            const QRectF slot(l.x, m.padTop, m.cell, m.tile + m.label);
            p.save();
            p.setOpacity(1 - v);
            p.translate(slot.center());
            p.scale(1 - 0.6 * v, 1 - 0.6 * v);
            p.translate(-slot.center());
            auto tile = l.tile;
            tile.focused = false;
            paintTile(p, -1, tile, l.x, true);
            p.restore();
        }
    }

    const auto& tiles = model_->tiles();
    int lifted = -1;
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
        bool holdsDragged = false;
        for (const auto& chip : tiles[i].windows)
            if (dragging_ && chip.id == *dragging_) holdsDragged = true;
        if (holdsDragged) {
            // Held back to be painted last, so the dragged chip passes over the neighbouring
            // columns.
            lifted = i;
            continue;
        }
        paintTile(p, i, tiles[i], model_->columnX(i), settled);
    }
    if (lifted >= 0) paintTile(p, lifted, tiles[lifted], model_->columnX(lifted), settled);

    if (m.look == TimelineLook::classic && marker)
        paintClassicRing(p, *marker, 0.24 * marker->width(), palette);

    if (settled) {
        if (target_) paintDropMarker(p, *target_, 1);
    } else if (shownTarget_) {
        // shownTarget_ outlives target_, so the marker can still be drawn while it fades out. A
        // start time below 0 means the fade is over, and with reduced motion the opacity jumps
        // straight to 1 or 0.
        double opacity = targetIn_ ? 1 : 0;
        if (targetStart_ >= 0 && !reduceMotion()) {
            const double e = easeOut((now() - targetStart_) / targetEaseDuration);
            opacity = targetIn_ ? e : 1 - e;
        }
        if (opacity > 0) paintDropMarker(p, *shownTarget_, opacity);
    }
    paintStripDots(p);
}

void StripBarView::paintTile(QPainter& p, int index, const StripBarModel::Tile& tile, double x,
                             bool settled) {
    const auto& m = model_->metrics();
    const bool glass = m.look == TimelineLook::glass;
    const BarPalette palette = BarPalette::forLook(m.look, dark_.value_or(appearance_->dark()),
                                                   appearance_->increaseContrast(), accent_);
    p.save();
    if (!settled && index >= 0) {
        auto it = appearing_.find(tile.id);
        if (it != appearing_.end()) {
            const double v = tilesSpring.value(now() - it->second);
            const QRectF slot(x, m.padTop, m.cell, m.tile + m.label);
            p.setOpacity(std::clamp(v, 0.0, 1.0));
            // Grows from 0.4 to full size. Unlike the opacity, the scale is not clamped: a spring
            // value of 1.1 gives 1.06, a slight overshoot.
            const double s = 0.4 + 0.6 * v;
            p.translate(slot.center());
            p.scale(s, s);
            p.translate(-slot.center());
        }
    }

    if (!model_->expanded()) {
        const QRectF box = tileBox(x);
        if (glass) {
            paintTileBoxBackground(p, box, m.tileRadius, tile.focused, tile.onScreen, palette);
            const auto [opacity, saturation] =
                tileBoxContentStrength(tile.focused, tile.onScreen, palette.contrast);
            p.save();
            // setOpacity replaces the current value, so the two are multiplied: a tile half faded
            // in with a content strength of 0.8 is drawn at 0.4.
            p.setOpacity(p.opacity() * opacity);
            paintStackedIcons(p, tile, squareAt(box.center(), m.icon), palette, saturation);
            p.restore();
        } else {
            paintClassicTile(p, tile, tile.focused ? scaled(box, 1.06) : box, palette);
        }
        if (model_->labels())
            paintCaption(p, QString::fromStdString(tile.label()), tile.focused || tile.onScreen, tile.focused,
                         QRectF(x, m.padTop + m.tile, m.cell, 15), m.look, palette);
        p.restore();
        return;
    }

    const int n = static_cast<int>(tile.windows.size());
    if (n >= 2) {
        const QRectF stack(x, m.padTop, m.cell, n * (m.tile + m.label) + (n - 1) * m.rowSpacing);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(palette.primary, 0.06));
        p.drawPath(roundedPath(stack.adjusted(-3, -3, 3, 3), m.tileRadius + 3));
        p.restore();
    }
    const auto selection = model_->takesKeys() ? model_->selectionOrFocus() : std::nullopt;
    auto chipAt = [&](int row, bool dragged) {
        const auto& chip = tile.windows[row];
        const bool focused = tile.focused && row == tile.active;
        const QPointF shift = dragged ? offset_ : QPointF();
        const QRectF box = chipBox(x, row).translated(shift);
        if (glass) {
            const QRectF b = dragged ? scaled(box, 1.1) : box;
            if (dragged)
                paintGlow(p, roundedPath(b, m.tileRadius), QColor::fromRgbF(0, 0, 0, 0.4f), 8, {0, 4});
            // The bar's own lens stays at the chip's slot, since markerTarget ignores the drag;
            // the lifted chip brings one along.
            if (dragged && focused) paintLens(p, b, m.tileRadius, palette);
            paintTileBoxBackground(p, b, m.tileRadius, focused, tile.onScreen || dragged, palette);
            const auto [opacity, saturation] =
                tileBoxContentStrength(focused, tile.onScreen || dragged, palette.contrast);
            p.save();
            p.setOpacity(p.opacity() * opacity);
            paintAppIcon(p, chip.icon, squareAt(b.center(), m.icon * (dragged ? 1.1 : 1)), palette,
                         saturation);
            p.restore();
        } else {
            const double s = dragged ? 1.12 : (focused ? 1.04 : 1.0);
            paintClassicChip(p, chip, scaled(box, s), focused, tile.onScreen, dragged, palette);
        }
        if (model_->labels())
            paintCaption(p, QString::fromStdString(chip.label), focused || tile.onScreen, focused,
                         QRectF(x + shift.x(), model_->rowY(row) + m.tile + shift.y(), m.cell, 15), m.look,
                         palette);
        if (selection && *selection == chip.id) {
            const QRectF ring(box.center().x() - (m.tile + 6) / 2, box.top() - 3, m.tile + 6, m.tile + 6);
            strokeInside(p, ring, m.tileRadius + 3, QColor::fromRgbF(1, 1, 1, 0.9f), 2);
        }
    };
    int draggedRow = -1;
    for (int row = 0; row < n; ++row) {
        if (dragging_ && tile.windows[row].id == *dragging_) {
            draggedRow = row;
            continue;
        }
        chipAt(row, false);
    }
    if (draggedRow >= 0) chipAt(draggedRow, true);
    p.restore();
}

void StripBarView::paintDropMarker(QPainter& p, const DropTarget& target, double opacity) {
    const auto& m = model_->metrics();
    const double h = (m.rows - 1) * m.rowSpacing + m.rows * (m.tile + m.label);
    const QColor accent = accent_;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    if (const auto* column = std::get_if<DropNewColumn>(&target)) {
        // Centres a bar 4 wide in the gap before the new column. With padding 10, cells of 60,
        // spacing 8 and at 2, the column starts at 146 and the gap at 138, so the bar runs from
        // 140 to 144.
        const QRectF bar(m.padH + column->at * (m.cell + m.spacing) - m.spacing / 2 - 2, m.padTop, 4, h);
        const auto shape = roundedPath(bar, 2);
        paintGlow(p, shape, withAlpha(accent, 0.7), 4);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPath(shape);
    } else if (const auto* stack = std::get_if<DropStack>(&target)) {
        const double c = m.padH + stack->column * (m.cell + m.spacing);
        strokeInside(p, QRectF(c - 4, m.padTop - 4, m.cell + 8, h + 8), m.tileRadius + 4,
                     withAlpha(accent, 0.8), 2);
        // The bar lies across the gap above the target row. With top padding 10, rows of 64 and
        // gaps of 6, row 1 starts at 80 and the bar spans 75 to 79.
        const QRectF bar(c + 4,
                         m.padTop + stack->row * (m.tile + m.label + m.rowSpacing) - m.rowSpacing / 2 - 2,
                         m.cell - 8, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPath(roundedPath(bar, 2));
    }
    p.restore();
}

void StripBarView::paintStripDots(QPainter& p) {
    const auto& strips = model_->strips();
    if (strips.count < 2) return;
    const auto& m = model_->metrics();
    const BarPalette palette = BarPalette::forLook(m.look, dark_.value_or(appearance_->dark()),
                                                   appearance_->increaseContrast(), accent_);
    const int n = std::min(strips.count, 6);
    // Dots sit 7 apart and are centred as a group: three dots in a height of 90 start at 34.5,
    // with centres at 38, 45 and 52.
    const double top = (StripBarModel::barSize(m).height - 7.0 * n) / 2;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        const QPointF centre(m.padH / 2, top + 7.0 * i + 3.5);
        p.setBrush(withAlpha(palette.primary, i == strips.shown ? 0.85 : 0.28));
        p.drawEllipse(centre, 2, 2);
    }
    p.restore();
}

// ---- Input ------------------------------------------------------------------------------------------------

StripBarView::Hit StripBarView::hitTest(QPointF at) const {
    // Looks for the dots first and then the tiles, and takes the first area containing the point.
    // An empty Hit means nothing was there.
    const auto& m = model_->metrics();
    const auto& strips = model_->strips();
    if (strips.count >= 2) {
        const int n = std::min(strips.count, 6);
        // The count and the top must be worked out as in paintStripDots, or clicks land on the
        // wrong dot. The area is as wide as the side padding and 7 high, so a click need not meet
        // the small dot exactly.
        const double top = (StripBarModel::barSize(m).height - 7.0 * n) / 2;
        for (int i = 0; i < n; ++i)
            if (QRectF(0, top + 7.0 * i, m.padH, 7).contains(at)) return {Hit::Kind::dot, -1, 0, i};
    }
    const auto& tiles = model_->tiles();
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
        const double x = model_->columnX(i);
        if (!model_->expanded()) {
            if (QRectF(x, m.padTop, m.cell, m.tile + m.label).contains(at))
                return {Hit::Kind::tile, i, 0, -1};
            continue;
        }
        for (int row = 0; row < static_cast<int>(tiles[i].windows.size()); ++row)
            if (QRectF(x, model_->rowY(row), m.cell, m.tile + m.label).contains(at))
                return {Hit::Kind::chip, i, tiles[i].windows[row].id, -1};
    }
    return {};
}

// A press only records what is under the pointer; the action waits for the release, when it is
// clear whether this was a click or a drag.
void StripBarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressAt_ = event->position();
    pressed_ = hitTest(event->position());
    event->accept();
}

void StripBarView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || pressed_.kind != Hit::Kind::chip || !model_->expanded()) return;
    const QPointF at = event->position();
    const QPointF moved = at - *pressAt_;
    // Small movements still count as a click: (2, 3) is about 3.6 away and stays one, (3, 3) is
    // about 4.2 and starts a drag. Once begun, a drag goes on even back at the starting point.
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < 4) return;
    dragging_ = pressed_.window;
    offset_ = moved;
    auto target = model_->dropTarget({at.x(), at.y()}, *dragging_);
    if (target != target_) {
        // The old place is kept when the target is lost, so the marker has somewhere to fade out.
        if (target) shownTarget_ = target;
        // The fade restarts only on gaining or losing a target; going from one slot to the next
        // moves the marker without a new fade.
        if (target.has_value() != targetIn_) {
            targetIn_ = target.has_value();
            targetStart_ = now();
        }
        target_ = target;
    }
    startTimer();
    update();
}

// Ends a drag with a drop, or a press with a click. The press and drag state is cleared before any
// callback runs, so a callback that changes the model finds the view already idle.
void StripBarView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressAt_) return QWidget::mouseReleaseEvent(event);
    const QPointF at = event->position();
    pressAt_.reset();
    const Hit pressed = pressed_;
    pressed_ = {};
    if (dragging_) {
        const WindowID id = *dragging_;
        const auto target = model_->dropTarget({at.x(), at.y()}, id);
        dragging_.reset();
        offset_ = {};
        if (target_) {
            targetIn_ = false;
            targetStart_ = now();
        }
        target_.reset();
        startTimer();
        update();
        // Without a target nothing is reported, and the chip is drawn in its slot again.
        if (target && model_->onDrop) model_->onDrop(id, *target);
        return;
    }
    const Hit released = hitTest(at);
    // A click needs press and release on the same item. Because the release was tested against the
    // present tiles, an equal tile index is also valid in tiles() below, even if the model changed
    // in between.
    if (released.kind != pressed.kind || released.tile != pressed.tile || released.index != pressed.index)
        return;
    switch (pressed.kind) {
    case Hit::Kind::tile:
        if (model_->onSelectColumn) model_->onSelectColumn(model_->tiles()[pressed.tile].column);
        break;
    case Hit::Kind::chip:
        // If another window took over the slot while the button was down, the ids differ and
        // nothing is selected.
        if (released.window == pressed.window && model_->onSelectWindow)
            model_->onSelectWindow(pressed.window);
        break;
    case Hit::Kind::dot:
        if (model_->onShowStrip) model_->onShowStrip(pressed.index);
        break;
    case Hit::Kind::none:
        break;
    }
}

void StripBarView::keyPressEvent(QKeyEvent* event) {
    const auto key = virtualKey(event->key());
    const auto mods = event->modifiers();
    // The event is accepted only if the model used the key. The base class ignores the rest, which
    // passes them on to the parent widget.
    if (key && model_->key({*key, mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::MetaModifier)})) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace varandel::stripbar::ui
