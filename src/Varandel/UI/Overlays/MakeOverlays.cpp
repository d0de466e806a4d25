#include "Varandel/UI/Overlays/MakeOverlays.h"

#include "Varandel/Overlays/DesktopWindowList.h"
#include "Varandel/Overlays/EdgeChildren.h"
#include "Varandel/Overlays/OverviewChild.h"
#include "Varandel/UI/DesktopAppearance.h"
#include "Varandel/UI/Overlays/AppIconLookup.h"
#include "Varandel/UI/Overlays/DrawnViews.h"
#include "Varandel/UI/Overlays/EdgeTabParts.h"
#include "Varandel/UI/Overlays/PanelCarrier.h"
#include "Varandel/UI/Overlays/PanelWindow.h"
#include "Varandel/UI/Overlays/SnapshotImages.h"
#include "Varandel/UI/Overview/OverviewHookup.h"
#include "Varandel/UI/StripBar/StripBarPanels.h"
#include "Varandel/X11/Displays.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace varandel::ui {

namespace {

class QtBorderPanel final : public QtPanel<BorderPanel> {
  public:
    explicit QtBorderPanel(const PanelSettings& settings) : QtPanel(settings), view_(new BorderView) {
        window().setContent(view_);
        window().setShape([this](QSize size) { return BorderView::shape(size, view_->style()); });
    }
    BorderStyle border() const override { return view_->style(); }
    void setBorder(const BorderStyle& style) override {
        if (style == view_->style()) return;
        view_->setStyle(style);
        window().refreshShape();
    }

  private:
    BorderView* view_;
};

class QtShadePanel final : public QtPanel<ShadePanel> {
  public:
    explicit QtShadePanel(const PanelSettings& settings) : QtPanel(settings), view_(new ShadeView) {
        window().setContent(view_);
    }
    ShadeShape shade() const override { return view_->shape(); }
    void setShade(const ShadeShape& shape) override { view_->setShape(shape); }
    // The dimming's strength is the veil's own alpha, the window itself stays fully opaque: a
    // compositing manager that ignores a window's opacity still dims, and never blacks out.
    double alpha() const override { return view_->strength(); }
    void setAlpha(double alpha) override { view_->setStrength(alpha); }

  private:
    ShadeView* view_;
};

class QtDropPanel final : public QtPanel<DropPanel> {
  public:
    QtDropPanel(const PanelSettings& settings, const RGBA& accent)
        : QtPanel(settings), view_(new DropView(accent)) {
        window().setContent(view_);
        window().setShape([](QSize size) { return DropView::shape(size); });
    }
    void setRimColor(const RGBA& color) override {
        view_->setAccent({color.r, color.g, color.b, 1});
        view_->setRimColor(color);
    }

  private:
    DropView* view_;
};

class QtToolkit final : public OverlayToolkit {
  public:
    std::unique_ptr<BorderPanel> makeBorderPanel(const PanelSettings& settings) override {
        return std::make_unique<QtBorderPanel>(settings);
    }
    std::unique_ptr<ShadePanel> makeShadePanel(const PanelSettings& settings) override {
        return std::make_unique<QtShadePanel>(settings);
    }
    std::unique_ptr<DropPanel> makeDropPanel(const PanelSettings& settings) override {
        return std::make_unique<QtDropPanel>(settings, RGBA{0.0, 0.478, 1.0, 1.0});
    }
};

class QtEnvironment final : public OverlayEnvironment {
  public:
    bool isAppActive() const override { return QGuiApplication::applicationState() == Qt::ApplicationActive; }
    std::set<std::uint32_t> ownWindows() const override {
        std::set<std::uint32_t> own;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->property("varandelOverlay").toBool()) continue;
            if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) continue;
            if (w->windowFlags() & Qt::FramelessWindowHint) continue; // no title bar
            own.insert(static_cast<std::uint32_t>(w->winId()));
        }
        return own;
    }
    // The desktop publishes no reduced-motion or contrast preference that reaches us here; the
    // engine's own reduced-motion setting still applies.
    bool reduceMotion() const override { return false; }
    bool increaseContrast() const override { return false; }
    RGBA accentColor() const override {
        QColor c = QGuiApplication::palette().color(QPalette::Highlight);
        return {c.redF(), c.greenF(), c.blueF(), 1};
    }
    bool blendsWindows() const override { return compositorRunning(); }
};

} // namespace

void useDrawnEdgeChildren(Overlays& overlays, std::shared_ptr<Scheduler> scheduler) {
    EdgeTabServices services;
    services.carriers = panelCarriers();
    services.icons = [](ProcessID pid) { return appIcon(pid); };
    services.surface = [](QWidget* content, double radius) -> QWidget* {
        return new GlassCard(content, radius);
    };
    // The tabs sit on the dark glass: light chevron and texts, whatever the desktop's look.
    services.look = [] { return EdgeTabLook::dark; };
    services.scheduler = std::move(scheduler);
    services.mouse = [] { return Coords::mouse(); };
    // The controller outlives its children, which are made on first use: the pointer and the key
    // claims it holds then are the ones the tabs and labels use.
    useEdgeChildren(
        overlays,
        [services, &overlays](EdgeTabsHost& host) {
            EdgeTabServices made = services;
            made.pointer = overlays.edgePointer;
            made.reduceMotion = [&overlays] {
                auto m = overlays.manager.lock();
                return overlays.environment().reduceMotion() || (m && !m->animates());
            };
            return makeEdgeTabs(host, made);
        },
        [services, &overlays](JumpLabelsHost& host) {
            EdgeTabServices made = services;
            made.claims = overlays.keyClaims;
            return makeJumpLabels(host, made);
        });
}

std::shared_ptr<OverlayToolkit> makeOverlayToolkit() {
    installOverlayAccessibility();
    return std::make_shared<QtToolkit>();
}

std::shared_ptr<OverlayEnvironment> makeOverlayEnvironment() {
    return std::make_shared<QtEnvironment>();
}

std::shared_ptr<Overlays> makeOverlays(std::shared_ptr<host::Desktop> desktop,
                                       std::shared_ptr<InputSource> input,
                                       std::shared_ptr<Scheduler> scheduler,
                                       std::shared_ptr<HotkeyClaims> hotkeys) {
    if (desktop) useDesktopIcons(desktop);
    auto overview = appOverviewFactory(desktop);
    auto overlays =
        Overlays::create({makeOverlayToolkit(), std::make_shared<DesktopWindowList>(std::move(desktop)),
                          makeOverlayEnvironment(), scheduler, std::move(input)});
    overlays->keyClaims = std::make_shared<KeyClaimStack>(std::move(hotkeys));
    overlays->factories.overview = std::move(overview);
    // The Overview claims Escape on the same stack as every other overlay that takes the keyboard,
    // so its release never takes Escape from one still shown.
    std::weak_ptr<KeyClaimStack> stack = overlays->keyClaims;
    connectOverviewClaims(*overlays,
                          claimsThrough(
                              [stack](const brevant::KeyCombo& combo, std::function<void()> action) {
                                  if (auto s = stack.lock()) s->claim(combo, "overview", std::move(action));
                              },
                              [stack](const brevant::KeyCombo& combo) {
                                  if (auto s = stack.lock()) s->release(combo, "overview");
                              }));
    stripbar::ui::useDrawnStripBar(*overlays, scheduler);
    // The snapshot command's images are drawn off-screen by Qt, in the desktop's look where an
    // image forces none.
    overlays->snapshotRenderer = std::make_shared<QtSnapshotRenderer>(sharedDesktopAppearance());
    useDrawnEdgeChildren(*overlays, std::move(scheduler));
    // The app becoming or stopping being the active one: the focus border steps aside for the
    // app's own windows and comes back after.
    if (qApp)
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                         [weak = std::weak_ptr<Overlays>(overlays)](Qt::ApplicationState) {
                             if (auto o = weak.lock()) o->refresh();
                         });
    // A compositing manager coming or going: the panels have switched form; the dimming, which
    // needs one, comes or goes with it.
    onCompositorChange([weak = std::weak_ptr<Overlays>(overlays)](bool) {
        if (auto o = weak.lock()) o->refresh();
    });
    return overlays;
}

} // namespace varandel::ui
