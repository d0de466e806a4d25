#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace brevant::ui {

// The drawn coffee cup alone, filling whatever frame it gets with its proportions kept.
class CoffeeCupView : public QWidget {
    Q_OBJECT
  public:
    explicit CoffeeCupView(QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRectF& frame);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The kit's donation button: a rounded, blue, gradient-filled link with a drawn coffee cup and
// "Buy me a coffee", opening the maker's page in the browser. It lifts by a point and its shadow
// deepens while the pointer is over it.
class CoffeeButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit CoffeeButton(QWidget* parent = nullptr);

    // The look: dark or light, following the palette unless set.
    void setDark(std::optional<bool> dark);
    bool isDark() const;
    bool hovering() const { return hovering_; }
    // The lift and the shadow follow over 0.15 s, easing out; at once when not animated.
    void setHovering(bool hovering, bool animated = true);
    // How far the look has gone towards hovering, 0 to 1.
    double hoverProgress() const { return progress_; }

    QSize sizeHint() const override;
    // Opening the page; the browser unless a test sets another.
    static void setOpenForTesting(std::function<void(const QString&)> open);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    std::optional<bool> dark_;
    bool hovering_ = false;
    double progress_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace brevant::ui
