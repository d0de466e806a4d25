/*
 * Gives the strip bar's content its on-screen panels and plugs them into an Overlays controller. A
 * template base owns one panel window and supplies placement, opacity and a fade with a completion
 * callback; each concrete window adds one view, passes it to the panel and sets the outline the
 * panel is cut to. A factory makes these windows with a common accent. useDrawnStripBar is the
 * entry point: it bundles the factory with the scheduler, pointer, text measuring and icon sources
 * and hands them over.
 */
#include "Varandel/UI/StripBar/StripBarPanels.h"

#include "Varandel/Overlays/Glass.h"
#include "Varandel/Overlays/StripBarChildren.h"
#include "Varandel/UI/DesktopAppearance.h"
#include "Varandel/UI/Overlays/DrawnViews.h"
#include "Varandel/UI/Overlays/PanelWindow.h"
#include "Varandel/UI/Shapes.h"
#include "Varandel/UI/StripBar/QtPointerState.h"
#include "Varandel/UI/StripBar/StripBarView.h"
#include "Varandel/UI/StripBar/StripLevelsView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QPropertyAnimation>

namespace varandel::stripbar::ui {

namespace {

using ::varandel::ui::roundedPath;

QColor toQColor(const RGBA& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// One overlay window over a panel: moves, alpha and the fade.
template <typename Base> class PanelBacked : public Base {
  public:
    explicit PanelBacked(const PanelSettings& settings)
        : window_(std::make_unique<varandel::ui::PanelWindow>(settings)) {}
    // A callback still waiting when the window goes away is dropped without being called.
    ~PanelBacked() override {
        if (fade_) fade_->stop();
    }

    Rect frame() const override { return window_->topLeftFrame(); }
    void setFrame(const Rect& frame, bool animated) override {
        if (animated && window_->isVisible())
            window_->animateTopLeftFrame(frame, 0.22);
        else
            window_->setTopLeftFrame(frame);
    }
    bool isVisible() const override { return window_->isVisible(); }
    double alpha() const override { return window_->windowOpacity(); }
    void setAlpha(double alpha) override {
        // Setting the alpha ends a running fade where it is; its caller then sees the new alpha.
        finishFade(false);
        window_->setWindowOpacity(alpha);
        // Runs after the opacity is written. With a fade from 1 halfway down, setAlpha(1) stops
        // it, restores 1 and then calls the waiting callback, which gets no argument saying the
        // fade was cut short.
        finishPending();
    }
    void orderFront() override { window_->orderFront(); }
    void orderOut() override { window_->orderOut(); }
    // Fades from the present opacity to 0 and then calls done. A fade already under way is stopped
    // and its callback run first, so a new fade does not swallow an earlier one's completion. For
    // example 0.25 seconds becomes 250 ms, and a negative time becomes 0. Only the opacity changes
    // here; the panel is not ordered out.
    void fadeOut(double seconds, std::function<void()> done) override {
        finishFade(false);
        finishPending();
        pending_ = std::move(done);
        // Made on the first fade and reused, so finished is connected once and a completed fade
        // calls back a single time. The panel is its parent and deletes it.
        if (!fade_) {
            fade_ = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
            QObject::connect(fade_, &QPropertyAnimation::finished, window_.get(),
                             [this] { finishPending(); });
        }
        fade_->setDuration(std::max(0, int(seconds * 1000)));
        fade_->setStartValue(window_->windowOpacity());
        fade_->setEndValue(0.0);
        fade_->start();
    }

    varandel::ui::PanelWindow& window() const { return *window_; }

  private:
    // stop() does not emit finished, so the callers run finishPending themselves when the waiting
    // callback is due.
    void finishFade(bool) {
        if (fade_ && fade_->state() == QAbstractAnimation::Running) fade_->stop();
    }
    // The callback is moved out and the member cleared before the call, because the callback may
    // start another fade or set the alpha; it would otherwise run twice or wipe out the newly
    // stored one.
    void finishPending() {
        if (!pending_) return;
        auto done = std::move(pending_);
        pending_ = nullptr;
        done();
    }

    std::unique_ptr<varandel::ui::PanelWindow> window_;
    QPropertyAnimation* fade_ = nullptr;
    std::function<void()> pending_;
};

class QtBarWindow final : public PanelBacked<StripBarWindow> {
  public:
    QtBarWindow(std::shared_ptr<StripBarModel> model, std::shared_ptr<const AppearancePreferences> appearance,
                QColor accent)
        : PanelBacked(PanelSettings::stripBar()),
          view_(new StripBarView(std::move(model), std::move(appearance))) {
        view_->setAccent(accent);
        // The surface here is the dark frosted stand-in: the bar draws light on it.
        view_->setDark(true);
        window().setContent(view_);
        // The outline is worked out on request from the current radius_, so after changing radius_
        // the panel needs refreshShape() to be cut anew.
        window().setShape([this](QSize size) {
            return varandel::ui::roundedRegion(QRectF(0, 0, size.width(), size.height()), radius_);
        });
    }

    // Sets the look and radius and installs the surface painting. The radius is stored before
    // refreshShape(), because the shape callback reads it. The painter gets its own radius from
    // the view, which passes the model's metrics, so rim and cut coincide when both hold the same
    // value.
    void dress(TimelineLook look, double radius) override {
        look_ = look;
        radius_ = radius;
        surface_ = look == TimelineLook::glass ? "frosted glass" : "frosted classic";
        view_->setSurfacePainter([view = view_](QPainter& p, const QRectF& bounds, double r, TimelineLook) {
            // The glass stands in for a blurred backdrop: the frosted base and its rim.
            QPainterPath shape = roundedPath(bounds, r);
            if (varandel::ui::PanelWindow::drawsOpaque(view)) {
                // Without a compositor every pixel of the cut is opaque, the edges too.
                QColor base = toQColor(Glass::base);
                base.setAlphaF(1);
                p.save();
                p.setClipRegion(varandel::ui::roundedRegion(bounds, r));
                p.fillRect(bounds, base);
                p.restore();
            } else {
                p.fillPath(shape, toQColor(Glass::base));
            }
            p.setPen(QPen(toQColor(Glass::rimColor), 1));
            p.setBrush(Qt::NoBrush);
            // A pen 1 wide is centred on its path, so the path is inset by 0.5 to keep the whole
            // rim within the bounds. The radius shrinks by the same amount to stay parallel: 22
            // becomes 21.5.
            p.drawPath(roundedPath(bounds.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5));
        });
        window().refreshShape();
    }
    void setCornerRadius(double radius) override {
        radius_ = radius;
        view_->update();
        window().refreshShape();
    }
    std::string surfaceName() const override { return surface_; }
    void setTakesKeys(bool on) override { window().setTakesKeys(on); }
    bool isKeyWindow() const override { return window().isVisible() && window().isActiveWindow(); }
    // Key presses go to the focused widget of the active window, so two steps follow once the
    // panel accepts: activating it and focusing the view. If the panel refuses, neither is done.
    void makeKey() override {
        if (!window().makeKey()) return;
        window().activateWindow();
        view_->setFocus(Qt::OtherFocusReason);
    }

    StripBarView& view() { return *view_; }

  private:
    StripBarView* view_;
    std::optional<TimelineLook> look_;
    double radius_ = 22;
    std::string surface_;
};

// A view on the frosted glass with its rim, filling the panel, which is cut to the glass's
// rounded outline without a compositor.
void onGlass(varandel::ui::PanelWindow& window, QWidget* view, double radius) {
    auto* glass = new varandel::ui::GlassCard(view, radius);
    window.setContent(glass);
    window.setShape([glass](QSize size) { return glass->shape(size); });
}

class QtMinimapWindow final : public PanelBacked<MinimapWindow> {
  public:
    explicit QtMinimapWindow(QColor accent)
        : PanelBacked(PanelSettings::minimap()), view_(new varandel::ui::MinimapView) {
        view_->setAccent({accent.redF(), accent.greenF(), accent.blueF(), 1});
        onGlass(window(), view_, 14);
    }
    void setContents(const MinimapContents& c) override {
        MinimapModel model;
        model.spans = c.spans;
        model.rows = c.rows;
        model.focused = c.focused;
        model.focusedRow = c.focusedRow;
        model.viewportX = c.viewportX;
        model.viewportWidth = c.viewportWidth;
        model.lo = c.lo;
        model.hi = c.hi;
        model.labels = c.labels;
        view_->setModel(model);
    }

  private:
    varandel::ui::MinimapView* view_;
};

class QtTabBarWindow final : public PanelBacked<TabBarWindow> {
  public:
    explicit QtTabBarWindow(QColor accent)
        : PanelBacked(PanelSettings::tabBars()), view_(new varandel::ui::TabBarView) {
        view_->setAccent({accent.redF(), accent.greenF(), accent.blueF(), 1});
        onGlass(window(), view_, 11);
    }
    // Titles are passed on only when they differ, and before the active index, which counts in the
    // new list.
    void setTabs(const std::vector<std::string>& titles, int active) override {
        if (titles != view_->titles()) view_->setTitles(titles);
        view_->setActive(active);
    }
    void setOnSelect(std::function<void(int)> onSelect) override { view_->onSelect = std::move(onSelect); }

  private:
    varandel::ui::TabBarView* view_;
};

class QtLevelsWindow final : public PanelBacked<LevelsWindow> {
  public:
    QtLevelsWindow(std::shared_ptr<const AppearancePreferences> appearance, QColor accent)
        : PanelBacked(PanelSettings::levels()), view_(new StripLevelsView(std::move(appearance))) {
        view_->setAccent(accent);
        // Light on the dark glass, whatever the desktop's look.
        view_->setDark(true);
        onGlass(window(), view_, 18);
    }
    void setContents(const std::vector<LevelsRow>& rows, const std::optional<std::string>& note) override {
        view_->setContents(rows, note);
    }

  private:
    StripLevelsView* view_;
};

} // namespace

QtStripBarWindows::QtStripBarWindows(std::shared_ptr<const AppearancePreferences> appearance, QColor accent)
    : appearance_(std::move(appearance)), accent_(accent) {}

std::unique_ptr<StripBarWindow> QtStripBarWindows::makeBar(std::shared_ptr<StripBarModel> model) {
    return std::make_unique<QtBarWindow>(std::move(model), appearance_, accent_);
}
std::unique_ptr<MinimapWindow> QtStripBarWindows::makeMinimap() {
    return std::make_unique<QtMinimapWindow>(accent_);
}
std::unique_ptr<TabBarWindow> QtStripBarWindows::makeTabBar() {
    return std::make_unique<QtTabBarWindow>(accent_);
}
std::unique_ptr<LevelsWindow> QtStripBarWindows::makeLevels() {
    return std::make_unique<QtLevelsWindow>(appearance_, accent_);
}

void useDrawnStripBar(Overlays& overlays, std::shared_ptr<Scheduler> scheduler) {
    auto appearance = varandel::ui::sharedDesktopAppearance();
    // Read once: a later change of the palette's highlight colour does not reach the windows
    // through this value.
    QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
    auto icons = std::make_shared<StripBarIcons>(AppIcons::shared());
    StripBarParts parts;
    parts.windows = std::make_shared<QtStripBarWindows>(appearance, accent);
    parts.scheduler = std::move(scheduler);
    parts.pointer = std::make_shared<QtPointerState>();
    parts.appearance = appearance;
    parts.measure = std::make_shared<QtTextMeasure>();
    // The lambda holds its own reference to the icons, which keeps them alive after this function
    // returns, for as long as the lambda exists.
    parts.icons = [icons](ProcessID pid) { return icons->icon(pid); };
    useStripBarChildren(overlays, std::move(parts));
}

} // namespace varandel::stripbar::ui
