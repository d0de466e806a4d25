#pragma once

#include "Host/Foundation/Callback.h"
#include "Varandel/Overview/OverviewController.h"
#include "Varandel/Overview/OverviewModel.h"
#include "Varandel/Overview/OverviewViewLogic.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace varandel::ui {

// A picture of the Overview as Qt draws it: the ARGB pixels of a thumbnail or icon.
QImage toQImage(const PreviewImage& image);
// A QImage as the Overview keeps pictures; none for a null image.
overview::OverviewImage fromQImage(const QImage& image, double scale);

// The live search field: typing searches, and the editing keys become the model's commands
// (arrows move, Shift with Up or Down sends, Return chooses, Escape clears then closes). Other
// keys edit the text as usual.
class OverviewSearchField : public QLineEdit {
    Q_OBJECT
  public:
    explicit OverviewSearchField(QWidget* parent);
    void setModel(overview::OverviewModel* model) { model_ = model; }
    // Follows the model: its query (without counting as typing) and its focus requests.
    void sync();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    overview::OverviewModel* model_ = nullptr;
    int focused_ = -1;
};

// The name field of a row being named: Return finishes, Escape cancels.
class OverviewNameField : public QLineEdit {
    Q_OBJECT
  public:
    explicit OverviewNameField(QWidget* parent);
    host::Callback<void()> onSubmit;
    host::Callback<void()> onCancel;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The small capsule button of the hint line.
class PreviewsButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PreviewsButton(QWidget* parent);
    QSize sizeHint() const override;
    bool hovering() const { return hovering_; }
    // Draws the capsule and its title; `hover` picks the brighter colours.
    static void paintLabel(QPainter& painter, const QRect& rect, const QString& title, bool hover);

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    bool hovering_ = false;
};

// The whole Overview as the panel shows it: the dimmed backdrop, the canvas of rows and cards
// (scrolled sideways when wider than the panel), the search line and the hint line. It draws the
// model and hands every act back to it; a still model is drawn without live controls.
class OverviewView : public QWidget {
    Q_OBJECT
  public:
    explicit OverviewView(overview::OverviewModel& model, QWidget* parent = nullptr);
    ~OverviewView() override;

    // Called first with every key the fields did not use; true when it was used.
    host::Callback<bool(overview::OverviewKeyPress)> onKey;

    // Redraws from the model; the model calls it on every write.
    void sync();
    // Back to the starting scroll position (the shown strip's screen area in view).
    void resetScroll();
    // Whether a compositing manager blends the panel: without one the backdrop is drawn opaque.
    void setBlends(bool blends) {
        if (blends == blends_) return;
        blends_ = blends;
        update();
    }

    // ---- For tests and the state dump ----
    OverviewSearchField* searchField() const { return field_; }
    OverviewNameField* nameField() const { return nameField_; }
    PreviewsButton* previewsButton() const { return button_; }
    const overview::view::Interaction& interaction() const { return interaction_; }
    // Where the canvas's origin lies in the view, and the canvas's horizontal scroll.
    QPointF canvasOrigin() const;
    double scrollX() const { return scrollX_; }
    QPointF toView(Point canvas) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    struct Boxes {
        bool scrolls = false;
        double top = 0;       // of the strip area
        QRectF stripArea;     // the padded canvas's frame (the whole width when scrolling)
        QRectF searchCapsule; // the capsule around the magnifier and the field
        QRectF fieldSlot;     // the 260-point slot of the field
        QRectF countText;     // empty without a query
        QRectF hintText;      // empty with a query
        QRectF button;        // empty without a button
    };
    Boxes boxes() const;
    void place();
    void paintCanvas(QPainter& painter);
    void paintCard(QPainter& painter, const overview::OverviewModel::Card& card, QPointF at);
    const overview::OverviewModel::Card* cardAt(QPointF viewPoint) const;
    std::optional<int> labelAt(QPointF viewPoint) const;
    QRectF labelRect(const overview::OverviewModel::Row& row) const;
    Point toCanvas(QPointF view) const;
    void scrollToSelection();
    void setScroll(double x);
    double maxScroll() const;
    QImage cachedImage(const overview::OverviewImage& image);
    // Points the cards' dimming (after a query change) or emphasis (after a selection change) at
    // the model's state.
    void aimTransitions(bool dim, bool emphasis, bool animated);
    double now() const;

    overview::OverviewModel& model_;
    overview::view::Interaction interaction_;
    OverviewSearchField* field_ = nullptr;
    OverviewNameField* nameField_ = nullptr;
    PreviewsButton* button_ = nullptr;
    QVariantAnimation* scrollAnimation_ = nullptr;
    double scrollX_ = 0;
    int scrollRequests_ = 0;
    bool anchored_ = false;
    std::optional<WindowID> pressed_;
    QPointF pressPoint_;
    bool pressOnBackground_ = false;
    std::map<const PreviewImage*, QImage> images_;
    overview::view::CardTransitions transitions_;
    QElapsedTimer clock_;
    QTimer* frames_ = nullptr;
    bool blends_ = true;
};

// Renders a model into an image the size of a panel, as a still picture (no live controls).
QImage renderOverview(overview::OverviewModel& model, QSize panel);

} // namespace varandel::ui
