#include "Varandel/UI/Overlays/PanelWindow.h"

#include "Host/Desktop/Stacking.h"
#include "Varandel/Overlays/DesktopWindowList.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QtGui/qguiapplication_platform.h>

#include <cmath>

namespace varandel::ui {

namespace {
xcb_connection_t* connection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Rounded to whole pixels; a size never below one.
QRect pixels(const Rect& r) {
    auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    return QRect(px(r.x()), px(r.y()), std::max(1, px(r.width())), std::max(1, px(r.height())));
}
} // namespace

bool compositorRunning() {
    xcb_connection_t* c = connection();
    if (!c) return true; // offscreen: everything is blended into the image
    // The screen whose root the connection was opened on: the first, unless one says otherwise.
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        std::string d = display;
        auto dot = d.rfind('.');
        auto colon = d.rfind(':');
        if (dot != std::string::npos && colon != std::string::npos && dot > colon)
            screen = std::atoi(d.c_str() + dot + 1);
    }
    return host::stacking::compositorRunning(c, screen);
}

PanelWindow::PanelWindow(const PanelSettings& settings) : QWidget(nullptr), settings_(settings) {
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    if (settings.clickThrough) flags |= Qt::WindowTransparentForInput;
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setProperty("varandelOverlay", true);
    setGeometry(pixels(frame_));
}

PanelWindow::~PanelWindow() {
    if (testAttribute(Qt::WA_WState_Created)) PanelLevels::forget(static_cast<std::uint32_t>(winId()));
}

void PanelWindow::setContent(QWidget* content) {
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
}

void PanelWindow::setShape(std::function<QRegion(QSize)> shape) {
    shape_ = std::move(shape);
    refreshShape();
}

void PanelWindow::refreshShape() {
    if (blends_ || !shape_) {
        if (!mask().isEmpty()) clearMask();
        return;
    }
    QRegion region = shape_(size());
    // An empty mask would mean no mask at all: the whole box. Nothing to draw is a 1-pixel cut.
    if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
    setMask(region);
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
    refreshShape();
}

void PanelWindow::setTakesKeys(bool on) {
    takesKeys_ = on;
    // Decided when the X window is made; afterwards the focus is given explicitly by makeKey().
    if (!testAttribute(Qt::WA_WState_Created)) {
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !on);
        setAttribute(Qt::WA_X11DoNotAcceptFocus, !on);
    }
}

bool PanelWindow::makeKey() {
    if (!takesKeys_ || !isVisible()) return false;
    // No window manager hands an override-redirect window the focus: it is taken directly.
    if (xcb_connection_t* c = connection()) {
        xcb_void_cookie_t cookie =
            xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, number(), XCB_CURRENT_TIME);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            return false;
        }
    }
    activateWindow();
    if (content_) content_->setFocus(Qt::OtherFocusReason);
    return true;
}

std::uint32_t PanelWindow::number() {
    auto id = static_cast<std::uint32_t>(winId());
    PanelLevels::set(id, settings_.level);
    return id;
}

void PanelWindow::setTopLeftFrame(const Rect& frame) {
    if (!frame.isFinite()) return;
    if (animation_) animation_->stop();
    frame_ = frame;
    setGeometry(pixels(frame));
}

void PanelWindow::animateTopLeftFrame(const Rect& frame, double duration) {
    if (!frame.isFinite()) return;
    if (!animation_) animation_ = new QPropertyAnimation(this, "geometry", this);
    animation_->stop();
    frame_ = frame;
    animation_->setDuration(
        std::isfinite(duration) && duration > 0 ? static_cast<int>(std::lround(duration * 1000)) : 0);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(geometry());
    animation_->setEndValue(pixels(frame));
    animation_->start();
}

void PanelWindow::orderIn() {
    number();
    bool blends = compositorRunning();
    if (blends != blends_) {
        blends_ = blends;
        refreshShape();
    }
    if (!isVisible()) show();
}

void PanelWindow::orderOut() {
    if (isVisible()) hide();
}

void PanelWindow::orderFront() {
    orderIn();
    if (xcb_connection_t* c = connection()) host::stacking::toFront(c, number());
}

void PanelWindow::orderBelow(std::uint32_t window) {
    // Stacked before it is shown (mapping leaves a window where it stands): a window that is gone
    // leaves the panel hidden rather than shown in front of everything.
    if (xcb_connection_t* c = connection(); c && !host::stacking::below(c, number(), window)) {
        orderOut();
        return;
    }
    orderIn();
}

} // namespace varandel::ui
