/*
 * Puts the Overview's view in a top-level X11 window that the controller can place, fade, show and
 * hide. Showing the panel sets shown_, raises it into its stacking band and grabs the keyboard; a
 * fade to zero or ordering out gives the grab back. shown_, not Qt's own visibility, is what
 * alpha, isKey and searchFieldTyping go by. A new fade, a set alpha or a hide stops the fade in
 * progress, so two animations do not compete for the window's opacity.
 */
#include "Varandel/UI/Overview/OverviewPanel.h"

#include "Host/Desktop/Stacking.h"
#include "Varandel/UI/Overlays/PanelWindow.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace varandel::ui {

OverviewPanel::OverviewPanel(overview::OverviewModel& model,
                             std::function<bool(overview::OverviewKeyPress)> onKey)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("Overview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new OverviewView(model, this);
    view_->onKey = std::move(onKey);
    layout->addWidget(view_);
    setFocusProxy(view_);
    view_->setBlends(compositorRunning());
    // Holds a guarded pointer, so a compositor change reported after the panel is destroyed does
    // nothing.
    onCompositorChange([self = QPointer<OverviewPanel>(this)](bool running) {
        if (self) self->view_->setBlends(running);
    });
}

OverviewPanel::~OverviewPanel() {
    if (fade_) fade_->stop();
    // winId() would create a native window where there is none, so only a panel that already has
    // one is taken out of the band.
    if (testAttribute(Qt::WA_WState_Created)) host::stacking::stopKeeping(static_cast<xcb_window_t>(winId()));
}

Rect OverviewPanel::frame() const {
    const QRect g = geometry();
    return Rect{static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
                static_cast<double>(g.height())};
}

void OverviewPanel::setFrame(const Rect& frame) {
    // A frame with infinite or NaN parts has no sensible rounding and leaves the geometry as it
    // was. Sizes round to at least one pixel: a width of 0.3 becomes 1, not 0.
    if (!frame.isFinite()) return;
    setGeometry(QRect(static_cast<int>(std::lround(frame.x())), static_cast<int>(std::lround(frame.y())),
                      std::max(1, static_cast<int>(std::lround(frame.width()))),
                      std::max(1, static_cast<int>(std::lround(frame.height())))));
    update();
}

double OverviewPanel::alpha() const {
    // A hidden panel reports 0, whatever opacity its last fade left on the window.
    return shown_ ? windowOpacity() : 0;
}

void OverviewPanel::setAlpha(double alpha) {
    if (fade_) fade_->stop();
    setWindowOpacity(alpha);
}

void OverviewPanel::fade(double to, double seconds, std::function<void()> done) {
    // A fade stopped part way does not emit finished, so its `done` is not called; only the newest
    // fade reports its end.
    if (fade_) fade_->stop();
    // Fading out is closing: the keyboard goes back at once, to the window just chosen.
    if (to <= 0) holdKeyboard(false);
    auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    animation->setStartValue(windowOpacity());
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, this, [done = std::move(done)] {
        if (done) done();
    });
    // The animation deletes itself once stopped and the QPointer then reads null, so later stop
    // calls cannot reach a dead object.
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OverviewPanel::orderFrontTakingKeys() {
    shown_ = true;
    view_->resetScroll();
    view_->setBlends(compositorRunning());
    show();
    raise();
    // Above every indicator panel, which a later raise of one of them never changes.
    if (auto band = stackingBand(OverlayKind::overview)) {
        host::stacking::keepInBand(static_cast<xcb_window_t>(winId()), *band);
        raiseOverlayPanels();
    }
    activateWindow();
    // An override-redirect window gets no focus from a window manager: it takes the keyboard itself.
    holdKeyboard(true);
    view_->setFocus(Qt::ActiveWindowFocusReason);
    // The grab can only hold once the server has mapped the window; asked again after this turn.
    QPointer<OverviewPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->shown_ && self->isVisible()) self->holdKeyboard(true);
    });
}

void OverviewPanel::orderOut() {
    shown_ = false;
    // Stopped before hiding, so the `done` of an unfinished fade does not run for a panel already
    // put away.
    if (fade_) fade_->stop();
    holdKeyboard(false);
    hide();
}

void OverviewPanel::holdKeyboard(bool hold) {
    // The window's own grab, not a widget's: keys still go to the focused field, as in any window.
    QWindow* window = windowHandle();
    if (!window) {
        holdsKeyboard_ = false;
        return;
    }
    if (!hold) {
        if (holdsKeyboard_) window->setKeyboardGrabEnabled(false);
        holdsKeyboard_ = false;
        return;
    }
    // A repeated request that fails does not erase a grab won earlier; forgetting it would leave
    // the keyboard held, since release is only asked for while this flag is set.
    holdsKeyboard_ = window->setKeyboardGrabEnabled(true) || holdsKeyboard_;
}

bool OverviewPanel::isKey() const {
    // The grab counts as well, because a window the window manager ignores may hold the keyboard
    // without becoming active.
    return shown_ && (isActiveWindow() || holdsKeyboard_);
}

bool OverviewPanel::searchFieldTyping() const {
    return shown_ && view_->searchField()->hasFocus();
}

std::unique_ptr<overview::OverviewSurface>
makeOverviewPanel(overview::OverviewModel& model, std::function<bool(overview::OverviewKeyPress)> onKey) {
    return std::make_unique<OverviewPanel>(model, std::move(onKey));
}

std::vector<overview::OverviewScreen> qtScreens() {
    std::vector<overview::OverviewScreen> out;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        out.push_back({Rect{static_cast<double>(g.x()), static_cast<double>(g.y()),
                            static_cast<double>(g.width()), static_cast<double>(g.height())},
                       screen->devicePixelRatio()});
    }
    return out;
}

} // namespace varandel::ui
