#pragma once

#include "Host/Foundation/Callback.h"
#include "Varandel/Overlays/EdgeTabGeometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace varandel::ui {

QColor toQColor(const EdgeTabColor& color);

// One line of plain text, cut at its tail with an ellipsis where it does not fit. Text is always
// drawn as given, never read as markup.
class EdgeTabText : public QWidget {
  public:
    EdgeTabText(QFont font, QColor color, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The text's own width in its font.
    double measuredWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont font_;
    QColor color_;
    QString text_;
};

// An image scaled to fit a square of fixed side, centred in the view.
class CenteredIcon : public QWidget {
  public:
    CenteredIcon(double size, QWidget* parent = nullptr);
    void setImage(const QImage& image);
    double size() const { return size_; }
    // Where the image goes in the view, on whole points.
    QRectF imageRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double size_;
    QImage image_;
};

// The inside of the open card: the app's icon, the title and below it the detail.
class EdgeCardContent : public QWidget {
  public:
    EdgeCardContent(EdgeTabLook look, QWidget* parent = nullptr);
    void setContent(const QString& title, const QString& detail, const QImage& icon);
    // The wider of the two texts, each measured with 6 points to spare.
    double textWidth() const;
    void layoutNow();

    EdgeTabText* title() const { return title_; }
    EdgeTabText* detail() const { return detail_; }
    CenteredIcon* icon() const { return icon_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    EdgeTabText* title_;
    EdgeTabText* detail_;
    CenteredIcon* icon_;
};

// A plain rounded card standing in for the glass: the look's surface colour, and the content
// filling it.
class StandInCard : public QWidget {
  public:
    StandInCard(QWidget* content, double radius = 14,
                QColor fill = QColor::fromRgbF(0.16f, 0.16f, 0.16f, 0.92f), QWidget* parent = nullptr);
    double radius() const { return radius_; }
    QWidget* content() const { return content_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* content_;
    double radius_;
    QColor fill_;
};

// The dark backdrop the sample images show a tab on.
class StandInBackdrop : public QWidget {
  public:
    explicit StandInBackdrop(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The content view of one edge tab: the resting pill with its chevron, the icon tab and the open
// card, one shown at a time, each on a surface that keeps 4 points from the screen edge.
class EdgeTabView : public QWidget {
  public:
    // Wraps a surface's content in the view that draws the surface (the glass, or a card).
    using Surface = std::function<QWidget*(QWidget* content, double radius)>;

    EdgeTabView(EdgeTabSide side, EdgeTabLook look = EdgeTabLook::dark, Surface surface = {});

    host::Callback<void(bool inside)> onHover;
    host::Callback<void()> onClick;

    EdgeTabSide side() const { return side_; }
    EdgeTabMode mode() const { return mode_; }
    void setMode(EdgeTabMode mode);
    void setContent(const QString& title, const QString& detail, const QImage& icon);
    double textWidth() const { return details_->textWidth(); }
    void layoutNow();

    QWidget* restTab() const { return restTab_; }
    QWidget* iconTab() const { return iconTab_; }
    QWidget* card() const { return card_; }
    CenteredIcon* chevron() const { return chevron_; }
    CenteredIcon* iconView() const { return iconView_; }
    EdgeCardContent* details() const { return details_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    EdgeTabSide side_;
    EdgeTabMode mode_ = EdgeTabMode::resting;
    CenteredIcon* chevron_;
    CenteredIcon* iconView_;
    EdgeCardContent* details_;
    QWidget* restTab_;
    QWidget* iconTab_;
    QWidget* card_;
};

// The chevron of a tab's side, drawn at 10 points in the look's colour.
QImage edgeTabChevron(EdgeTabSide side, EdgeTabLook look);
// The icon the sample images show: a drawn page with lines of text, the same on every machine.
QImage edgeTabSampleIcon();
// The four sample images of the snapshot command, in their order; a row that cannot be drawn is
// left out.
std::vector<std::pair<std::string, QImage>> edgeTabSnapshots();
std::vector<std::pair<std::string, QImage>> edgeTabSnapshots(const QImage& icon);

} // namespace varandel::ui
