/*
 * Paints a rounded button with a cup and a label, and opens a web page when it is clicked. Enter
 * and leave events go to setHovering(), which moves progress_ between 0 and 1; every step asks for
 * a repaint, and paintEvent() blends the resting and hovering shadows by that amount. The cup is
 * drawn by one static function that the standalone view and the button share. Clicks go through
 * opener(), a single function for the whole process that tests can replace.
 */
#include "Brevant/UI/CoffeeButton.h"

#include "Brevant/CoffeeCup.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <functional>

namespace brevant::ui {

namespace {

QPainterPath painterPath(const CoffeeCup::Path& path) {
    QPainterPath out;
    // With Qt's default odd-even rule, overlapping subpaths would cut holes in each other; winding
    // fill keeps those that run the same way solid.
    out.setFillRule(Qt::WindingFill);
    for (const auto& e : path) {
        switch (e.kind) {
        case CoffeeCup::Element::Kind::move:
            out.moveTo(e.to.x, e.to.y);
            break;
        case CoffeeCup::Element::Kind::line:
            out.lineTo(e.to.x, e.to.y);
            break;
        case CoffeeCup::Element::Kind::curve:
            out.cubicTo(e.control1.x, e.control1.y, e.control2.x, e.control2.y, e.to.x, e.to.y);
            break;
        case CoffeeCup::Element::Kind::close:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

QColor rgb(const CoffeeButtonLook::Rgb& c) {
    return QColor(c.red, c.green, c.blue);
}

// Returns a reference to the one stored function, so assigning to the result changes what every
// button does on a click.
std::function<void(const QString&)>& opener() {
    static std::function<void(const QString&)> open = [](const QString& url) {
        QDesktopServices::openUrl(QUrl(url));
    };
    return open;
}

} // namespace

CoffeeCupView::CoffeeCupView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void CoffeeCupView::paint(QPainter& painter, const QRectF& frame) {
    // Both paths are converted once, on the first paint, and stay in the drawing's own units; the
    // painter's transform sizes them for each frame.
    static const QPainterPath outline = painterPath(CoffeeCup::outline());
    static const QPainterPath coffee = painterPath(CoffeeCup::coffee());
    const auto fit = CoffeeCup::fit(frame.width(), frame.height());
    // A frame with no room draws nothing; leaving before save() keeps the painter's state stack
    // balanced.
    if (fit.scale <= 0) return;
    // The button goes on painting its label with this painter, so the shift, scale, pen and brush
    // set here must not leak out.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shift comes before the scale so that the offsets count in the frame's units; the other
    // way round they would be scaled too.
    painter.translate(frame.x() + fit.dx, frame.y() + fit.dy);
    painter.scale(fit.scale, fit.scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    painter.setBrush(rgb(CoffeeButtonLook::coffeeColour));
    // Drawn second, over the white outline, or the white would cover it.
    painter.drawPath(coffee);
    painter.restore();
}

void CoffeeCupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect());
}

CoffeeButton::CoffeeButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QString::fromUtf8(CoffeeButtonLook::label));
    setAccessibleName(QString::fromUtf8(CoffeeButtonLook::label));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(QString::fromStdString(CoffeeButtonLook::page()));
    // The opener and the page are both looked up at the click, so a replacement set after the
    // button was built still applies.
    connect(this, &QAbstractButton::clicked, this,
            [] { opener()(QString::fromStdString(CoffeeButtonLook::page())); });
}

void CoffeeButton::setOpenForTesting(std::function<void(const QString&)> open) {
    // An empty function brings back the desktop opener; storing it as it is would make the next
    // click throw std::bad_function_call.
    opener() = open ? std::move(open) : std::function<void(const QString&)>([](const QString& url) {
        QDesktopServices::openUrl(QUrl(url));
    });
}

// An empty value returns the choice to the palette.
void CoffeeButton::setDark(std::optional<bool> dark) {
    dark_ = dark;
    update();
}

bool CoffeeButton::isDark() const {
    if (dark_) return *dark_;
    // Lightness runs from 0 to 255, so a window grey of 50 counts as dark and one of 240 as light.
    return palette().color(QPalette::Window).lightness() < 128;
}

void CoffeeButton::setHovering(bool hovering, bool animated) {
    // A repeated report of the same state must not restart an animation already on its way.
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    const double target = hovering ? 1 : 0;
    if (!animated) {
        // A running animation would otherwise overwrite the value set on the next line.
        if (animation_) animation_->stop();
        progress_ = target;
        update();
        return;
    }
    if (!animation_) {
        // Made on the first animated change and then reused; as a child of the button it is
        // deleted with it.
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(150);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            progress_ = value.toDouble();
            update();
        });
    }
    animation_->stop();
    // Starts from wherever the look is now: leaving at 0.6 runs from 0.6 down to 0, without a jump
    // to 1 first.
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

void CoffeeButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void CoffeeButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

QSize CoffeeButton::sizeHint() const {
    QFont font(QString::fromUtf8(CoffeeButtonLook::fontFamily));
    font.setPixelSize(static_cast<int>(CoffeeButtonLook::fontSize));
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    // The same font and sum as in paintEvent(); change them together, or the body no longer fits
    // the hint. The 24 added below leave at least 12 pixels on each side for the shadow.
    const double width =
        CoffeeButtonLook::sideInset * 2 + CoffeeButtonLook::cupWidth + CoffeeButtonLook::spacing + textWidth;
    // Room under the button for its shadow.
    return QSize(static_cast<int>(std::ceil(width)) + 24, static_cast<int>(CoffeeButtonLook::height) + 20);
}

void CoffeeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto [top, bottom] = CoffeeButtonLook::blues(isDark());
    // Between the resting and the hovering look, as far as the animation has gone.
    const auto rest = CoffeeButtonLook::shadow(false);
    const auto hover = CoffeeButtonLook::shadow(true);
    // Linear blend: at progress 0.5, values of 2 and 6 give 4.
    auto mix = [this](double a, double b) { return a + (b - a) * progress_; };
    const CoffeeButtonLook::Shadow shadow{mix(rest.opacity, hover.opacity), mix(rest.radius, hover.radius),
                                          mix(rest.lift, hover.lift)};

    // The button sits centred across, at the top with room below for the shadow.
    const QFont font = [&] {
        QFont f(QString::fromUtf8(CoffeeButtonLook::fontFamily));
        f.setPixelSize(static_cast<int>(CoffeeButtonLook::fontSize));
        return f;
    }();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    // In a widget narrower than the hint the body shrinks, keeping 2 pixels free on each side.
    const double width =
        std::min<double>(this->width() - 4, CoffeeButtonLook::sideInset * 2 + CoffeeButtonLook::cupWidth +
                                                CoffeeButtonLook::spacing + textWidth);
    // Lift is subtracted because y grows downward: a lift of 1 moves the top edge from 4 to 3.
    const QRectF body((this->width() - width) / 2, 4 - shadow.lift, width, CoffeeButtonLook::height);

    // The shadow: a few widening rounded rectangles in the bottom blue, 5 points down.
    QColor shade = rgb(bottom);
    // The fraction is dropped, so the ring count can step during the animation. A radius below 1
    // gives no rings, and the division by rings is never reached.
    const int rings = static_cast<int>(shadow.radius);
    // Widest first, each with a small share of the opacity. With 8 rings the outermost reaches 4
    // pixels out and each has a sixteenth of the opacity; they add up inward, so the edge fades.
    for (int i = rings; i > 0; --i) {
        shade.setAlphaF(static_cast<float>(shadow.opacity / rings * 0.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(body.translated(0, 5).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5),
                                CoffeeButtonLook::cornerRadius + i * 0.5,
                                CoffeeButtonLook::cornerRadius + i * 0.5);
    }

    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, rgb(top));
    gradient.setColorAt(1, rgb(bottom));
    painter.setBrush(gradient);
    // Painted over the rings, so only the shadow that sticks out around the body still shows.
    painter.drawRoundedRect(body, CoffeeButtonLook::cornerRadius, CoffeeButtonLook::cornerRadius);
    QColor border = Qt::white;
    border.setAlphaF(0.25f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(border, 1));
    // A 1-pixel pen is centred on its path; moving the path in by half a pixel keeps the whole
    // stroke inside the body, and the radius shrinks by the same half to follow the corner.
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), CoffeeButtonLook::cornerRadius - 0.5,
                            CoffeeButtonLook::cornerRadius - 0.5);

    const double contentWidth = CoffeeButtonLook::cupWidth + CoffeeButtonLook::spacing + textWidth;
    // Cup, gap and label are centred as one group, and x then moves along it from left to right.
    double x = body.center().x() - contentWidth / 2;
    const QRectF cup(x, body.center().y() - CoffeeButtonLook::cupHeight / 2, CoffeeButtonLook::cupWidth,
                     CoffeeButtonLook::cupHeight);
    CoffeeCupView::paint(painter, cup);
    x += CoffeeButtonLook::cupWidth + CoffeeButtonLook::spacing;
    painter.setFont(font);
    painter.setPen(Qt::white);
    // drawText clips to its rectangle by default; the 2 extra pixels give the end of the label
    // some slack.
    painter.drawText(QRectF(x, body.top(), textWidth + 2, body.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace brevant::ui
