#include "Varandel/UI/Overlays/PanelCarrier.h"

#include "Varandel/UI/Overlays/DrawnViews.h"
#include "Varandel/UI/Overlays/JumpLabelsView.h"

#include <QPropertyAnimation>

#include <cmath>

namespace varandel::ui {

namespace {

// What a carried view draws, for the panel's cut without a compositor: the rounded chips of a
// labels view (the dimming needs blending, so without it only the chips show), else the view's
// shown parts with their rounded corners (the tab's one visible surface).
QRegion drawnRegion(const QWidget* view) {
    QRegion region;
    if (!view) return region;
    if (auto* labels = dynamic_cast<const JumpLabelsView*>(view)) {
        for (const JumpChip& chip : labels->chips())
            region += JumpLabelsView::chipShape(chip);
        return region;
    }
    for (const QObject* child : view->children()) {
        auto* part = qobject_cast<const QWidget*>(child);
        if (!part || part->isHidden()) continue;
        if (auto* glass = dynamic_cast<const GlassSurface*>(part))
            region += glass->shape(part->size()).translated(part->pos() + view->pos());
        else
            region += part->geometry().translated(view->pos());
    }
    return region;
}

} // namespace

PanelSettings panelSettings(const OverlayCarrier::Options& options) {
    PanelSettings settings;
    settings.clickThrough = options.clickThrough;
    settings.level =
        options.level == OverlayCarrier::Level::aboveDock ? PanelLevel::aboveDocks : PanelLevel::floating;
    settings.inCaptures = options.inCaptures;
    settings.allSpaces = options.allSpaces;
    settings.kind = options.kind;
    return settings;
}

PanelCarrier::PanelCarrier(const Options& options)
    : window_(std::make_unique<PanelWindow>(panelSettings(options))) {
    // Decided before the X window exists; the keyboard itself is taken by a grab while shown.
    window_->setTakesKeys(options.takesKeys);
    if (options.takesKeys) keyboard_ = std::make_unique<JumpLabelKeyboard>(window_.get());
}

PanelCarrier::~PanelCarrier() {
    keyboard_.reset();
}

void PanelCarrier::setContent(QWidget* view) {
    window_->setContent(view);
    window_->setShape([view](QSize) { return drawnRegion(view); });
}

void PanelCarrier::place(const Rect& topLeft) {
    if (window_->topLeftFrame() == topLeft) return;
    window_->setTopLeftFrame(topLeft);
    // The view lays its parts out for the new size after the panel has it: the cut follows once
    // it has.
    QMetaObject::invokeMethod(
        window_.get(), [window = window_.get()] { window->refreshShape(); }, Qt::QueuedConnection);
}

void PanelCarrier::setAlpha(double alpha) {
    if (fade_) fade_->stop();
    window_->setWindowOpacity(alpha);
}

void PanelCarrier::animateAlpha(double alpha, double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        setAlpha(alpha);
        return;
    }
    if (!fade_) fade_ = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
    fade_->stop();
    fade_->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    fade_->setStartValue(window_->windowOpacity());
    fade_->setEndValue(alpha);
    fade_->start();
}

void PanelCarrier::orderFront() {
    // The view may have changed what it draws (another surface, other chips) without a resize.
    window_->refreshShape();
    window_->orderFront();
}

void PanelCarrier::orderOut() {
    if (keyboard_) keyboard_->release();
    window_->orderOut();
}

void PanelCarrier::takeKeys(QWidget* view) {
    if (keyboard_) keyboard_->take(view);
}

OverlayCarrierMaker panelCarriers() {
    return [](const OverlayCarrier::Options& options) -> std::unique_ptr<OverlayCarrier> {
        return std::make_unique<PanelCarrier>(options);
    };
}

} // namespace varandel::ui
