#include "Varandel/UI/Overlays/PanelWindow.h"

#include "BrevantCore/Log.h"
#include "Host/Desktop/Stacking.h"
#include "Host/Foundation/LogSink.h"
#include "Varandel/Overlays/DesktopWindowList.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

bool xAvailable() {
    return connection() != nullptr;
}

namespace {

// The screen whose root Qt's connection was opened on: the first, unless the display names one.
int qtScreen() {
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        std::string d = display;
        auto dot = d.rfind('.');
        auto colon = d.rfind(':');
        if (dot != std::string::npos && colon != std::string::npos && dot > colon)
            screen = std::atoi(d.c_str() + dot + 1);
    }
    return screen;
}

std::set<PanelWindow*>& livePanels() {
    static std::set<PanelWindow*> panels;
    return panels;
}

std::vector<std::function<void(bool)>>& compositorCallbacks() {
    static std::vector<std::function<void(bool)>> callbacks;
    return callbacks;
}

void log(const std::string& text) {
    host::LogSink::shared().write(host::LogLevel::info, brevant::Log::subsystem(), "overlays", text);
}

// Follows the compositing manager's selection (_NET_WM_CM_Sn) on Qt's own connection: XFixes
// reports every change of its owner, which arrives among Qt's events on the main thread.
class CompositorWatch final : public QAbstractNativeEventFilter {
  public:
    static CompositorWatch& shared() {
        static CompositorWatch* watch = new CompositorWatch; // lives as long as Qt's connection may
        return *watch;
    }
    bool running() {
        start();
        return running_;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !xfixesBase_) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != xfixesBase_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
        auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != atom_) return false;
        // Read again rather than taken from the event: several changes may be queued.
        if (xcb_connection_t* c = connection()) changed(host::stacking::compositorRunning(c, qtScreen()));
        return false; // Qt follows the same selection for its own ends
    }

  private:
    void start() {
        if (started_) return;
        xcb_connection_t* c = connection();
        if (!c || !qApp) return;
        started_ = true;
        running_ = host::stacking::compositorRunning(c, qtScreen());
        const std::string name = "_NET_WM_CM_S" + std::to_string(qtScreen());
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> interned(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
                                  nullptr),
            &std::free);
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!interned || !xfixes || !xfixes->present) {
            log("cannot watch the compositing manager (no XFixes): overlays keep the form they start in");
            return;
        }
        atom_ = interned->atom;
        xfixesBase_ = xfixes->first_event;
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < qtScreen() && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) return;
        xcb_xfixes_select_selection_input(c, it.data->root, atom_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c);
        qApp->installNativeEventFilter(this);
        log(running_ ? "a compositing manager runs: overlays are translucent"
                     : "no compositing manager runs: overlays are cut to what they draw and opaque");
    }

    void changed(bool running) {
        if (running == running_) return;
        running_ = running;
        log(running ? "a compositing manager started: overlays turn translucent"
                    : "the compositing manager stopped: overlays are cut to what they draw and opaque");
        for (PanelWindow* panel : livePanels())
            panel->setBlends(running);
        for (const auto& callback : compositorCallbacks())
            callback(running);
    }

    bool started_ = false;
    bool running_ = true;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
    std::uint8_t xfixesBase_ = 0;
};

} // namespace

bool compositorRunning() {
    if (!connection()) return true; // offscreen: everything is blended into the image
    return CompositorWatch::shared().running();
}

void onCompositorChange(std::function<void(bool running)> callback) {
    CompositorWatch::shared().running(); // watching from now on
    compositorCallbacks().push_back(std::move(callback));
}

void raiseOverlayPanels() {
    if (xcb_connection_t* c = connection()) host::stacking::raiseKept(c);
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
    blends_ = compositorRunning();
    livePanels().insert(this);
}

PanelWindow::~PanelWindow() {
    livePanels().erase(this);
    if (testAttribute(Qt::WA_WState_Created)) {
        const auto id = static_cast<std::uint32_t>(winId());
        PanelLevels::forget(id);
        host::stacking::stopKeeping(id);
    }
}

bool PanelWindow::drawsOpaque(const QWidget* view) {
    const auto* panel = view ? dynamic_cast<const PanelWindow*>(view->window()) : nullptr;
    return panel && !panel->blends();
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

void PanelWindow::setBlends(bool blends) {
    if (blends == blends_) return;
    blends_ = blends;
    refreshShape();
    // Every view draws again in the form it now has.
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

void PanelWindow::refreshShape() {
    if (blends_ || !shape_) {
        cut_ = QRegion();
        if (!mask().isEmpty()) clearMask();
        applyInputShape();
        return;
    }
    QRegion region = shape_(size());
    // An empty mask would mean no mask at all: the whole box. Nothing to draw is a 1-pixel cut.
    if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
    cut_ = region;
    setMask(region);
    applyInputShape();
}

void PanelWindow::applyInputShape() {
    // Qt cuts only what is shown; the pointer goes by the input shape, which a click-through panel
    // has empty already. Where the panel is cut, clicks beside what it draws reach the window below.
    if (settings_.clickThrough || !testAttribute(Qt::WA_WState_Created)) return;
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto id = static_cast<xcb_window_t>(winId());
    if (cut_.isEmpty()) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_PIXMAP_NONE);
    } else {
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : cut_)
            rects.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                             static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             static_cast<std::uint32_t>(rects.size()), rects.data());
    }
    xcb_flush(c);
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
    if (auto band = stackingBand(settings_.kind)) host::stacking::keepInBand(id, *band);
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
    setBlends(compositorRunning());
    if (!isVisible()) show();
    applyInputShape();
}

void PanelWindow::orderOut() {
    if (isVisible()) hide();
}

void PanelWindow::orderFront() {
    orderIn();
    if (xcb_connection_t* c = connection()) {
        // In front of the windows; then every panel of ours that stands above them back in its
        // band, so a panel of a lower band never covers one of a higher.
        host::stacking::toFront(c, number());
        host::stacking::raiseKept(c);
    }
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
