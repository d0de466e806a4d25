#pragma once

#include <QAbstractButton>

#include <optional>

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
    void setHovering(bool hovering);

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
};

} // namespace brevant::ui
