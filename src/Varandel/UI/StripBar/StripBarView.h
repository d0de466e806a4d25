#pragma once

#include "Varandel/StripBar/Spring.h"
#include "Varandel/StripBar/StripBarModel.h"
#include "Varandel/StripBar/StripBarPorts.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace varandel::stripbar::ui {

// Draws one display's strip bar from its model in one widget: the collapsed bar (a tile per
// column) or the expanded timeline (a chip per window), the focus marker gliding from tile to tile
// on a damped spring, the keyboard ring, the drop marker while a chip is dragged and the strip dots.
// Clicks, drags and keys go to the model's callbacks; the view never edits a strip itself.
class StripBarView : public QWidget {
    Q_OBJECT

  public:
    // The surface behind the tiles (the glass or frosted panel) belongs to the overlay layer; it
    // draws through this when plugged in, and nothing is drawn behind the tiles otherwise.
    using SurfacePainter =
        std::function<void(QPainter&, const QRectF& bounds, double radius, TimelineLook look)>;

    StripBarView(std::shared_ptr<StripBarModel> model,
                 std::shared_ptr<const AppearancePreferences> appearance, QWidget* parent = nullptr);
    ~StripBarView() override;

    void setSurfacePainter(SurfacePainter painter);
    void setAccent(QColor accent);
    // Dark or light whatever the desktop says (for renders); the classic look is dark regardless.
    void setDark(bool dark);

    // The bar as it rests, drawn into an image of the bar's size (transparent outside what it draws).
    QImage renderImage(double devicePixelRatio = 1);
    static QImage render(std::shared_ptr<StripBarModel> model,
                         std::shared_ptr<const AppearancePreferences> appearance, bool dark);

    QSize sizeHint() const override;
    // An animation is running.
    bool animating() const { return timer_.isActive(); }
    // Where the focus marker is drawn now, if anywhere (view coordinates).
    std::optional<QRectF> markerRect() const;
    // Gives the drag state for the view's own hit testing and drawing.
    std::optional<WindowID> dragging() const { return dragging_; }
    std::optional<DropTarget> dropTarget() const { return target_; }

    // Hit testing in view coordinates.
    struct Hit {
        enum class Kind { none, tile, chip, dot } kind = Kind::none;
        int tile = -1;
        WindowID window = 0;
        int index = -1; // strip dot
    };
    Hit hitTest(QPointF at) const;

    // What assistive technology is told: one element per collapsed tile or expanded chip (its spoken
    // name, "On screen" or "Off screen", selected when focused, pressed as the click), then the strip
    // dots as one element ("Strip 2 of 3") when there are several levels.
    struct AccessibleElement {
        QString name;
        QString value;
        bool selected = false;
        bool button = true;
        QRectF rect;
        std::function<void()> press;
    };
    std::vector<AccessibleElement> accessibleElements() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Leaving {
        StripBarModel::Tile tile;
        double x = 0;
        double start = 0;
    };

    void modelChanged();
    void paint(QPainter& p, bool settled);
    void paintTile(QPainter& p, int index, const StripBarModel::Tile& tile, double x, bool settled);
    void paintDropMarker(QPainter& p, const DropTarget& target, double opacity);
    void paintStripDots(QPainter& p);
    std::optional<QRectF> markerTarget() const;
    QRectF tileBox(double slotX) const;
    QRectF chipBox(double slotX, int row) const;
    double now() const;
    bool reduceMotion() const;
    void tick();
    void startTimer();

    std::shared_ptr<StripBarModel> model_;
    std::shared_ptr<const AppearancePreferences> appearance_;
    SurfacePainter surface_;
    QColor accent_{64, 143, 255};
    std::optional<bool> dark_; // set for renders; otherwise the desktop's appearance decides

    QElapsedTimer clock_;
    QTimer timer_;

    // Focus marker motion.
    std::optional<QRectF> markerFrom_, markerTo_;
    double markerStart_ = -1;
    Spring markerSpring_ = tilesSpring;
    bool lastExpanded_ = false;

    // Tiles fading in and out.
    std::map<WindowID, double> appearing_;
    std::vector<Leaving> leaving_;
    std::vector<StripBarModel::Tile> lastTiles_;

    // Drag state.
    std::optional<QPointF> pressAt_;
    Hit pressed_;
    std::optional<WindowID> dragging_;
    QPointF offset_;
    std::optional<DropTarget> target_;
    std::optional<DropTarget> shownTarget_; // the last target, kept while the marker fades out
    double targetStart_ = -1;
    bool targetIn_ = false;
};

} // namespace varandel::stripbar::ui
