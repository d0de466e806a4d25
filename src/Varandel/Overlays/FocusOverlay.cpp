/*
 * Draws a border and a dimming shade around the focused tiled window, with one pair of panels kept
 * per Space. chooseTarget sets target_ and space_, which the other steps read: follow and place
 * put the border on the window's frame, updateDim and cutDimHole size the shade and its opening,
 * and stack keeps the order window, border, shade from front to back. refresh chooses before it
 * stacks and books later passes. While a window resizes on its own, a 60-per-second timer follows
 * its drawn frame instead of the engine's.
 */
#include "Varandel/Overlays/FocusOverlay.h"

#include "Varandel/Overlays/Overlays.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

// self_ is a token that dies with this object: scheduled work holds it weakly and does nothing
// once it has gone.
FocusOverlay::FocusOverlay(Overlays& host) : host_(host), self_(std::make_shared<FocusOverlay*>(this)) {}

FocusOverlay::~FocusOverlay() {
    for (auto* task : {&recheck_, &restack_, &live_})
        if (*task) (*task)->cancel();
}

Scheduler::Work FocusOverlay::weakly(void (FocusOverlay::*step)()) {
    return [weak = std::weak_ptr<FocusOverlay*>(self_), step] {
        if (auto self = weak.lock()) ((**self).*step)();
    };
}

const FocusOverlay::Pair* FocusOverlay::pairOf(SpaceID space) const {
    auto it = pairs_.find(space);
    return it == pairs_.end() ? nullptr : &it->second;
}

// Makes the panels on first use for the current space_, so space_ must be settled before this is
// called.
FocusOverlay::Pair& FocusOverlay::pair() {
    auto it = pairs_.find(space_);
    if (it != pairs_.end()) return it->second;
    auto m = host_.manager.lock();
    PanelSettings settings = PanelSettings::focusDecoration(m && m->config.decorationsInCaptures);
    Pair made{host_.toolkit().makeBorderPanel(settings), host_.toolkit().makeShadePanel(settings)};
    return pairs_.emplace(space_, std::move(made)).first->second;
}

double FocusOverlay::radius(const WindowManager& m) const {
    return m.config.borderRadius.value_or(kDefaultBorderRadius);
}

bool FocusOverlay::ownWindowInFront(WindowID id) const {
    auto own = host_.environment().ownWindows();
    // With no windows of our own there is nothing to compare, and the on-screen list is not
    // fetched.
    if (own.empty()) return false;
    return stacking::ownWindowInFront(host_.windowList().onScreen(), id, own);
}

std::optional<Rect> FocusOverlay::drawnFrame(WindowID id) const {
    return stacking::drawnFrame(host_.windowList().window(id));
}

std::optional<std::uint32_t> FocusOverlay::justBelow(std::uint32_t number) const {
    return stacking::justBelow(host_.windowList().onScreen(), number);
}

// True when nothing is targeted and the current Space, which has panels, is not shown. Callers
// then skip the steps that would order those panels out.
bool FocusOverlay::leftAlone() const {
    if (target_ || !pairs_.count(space_)) return false;
    auto m = host_.manager.lock();
    return m && !m->isShown(space_);
}

void FocusOverlay::chooseTarget() {
    auto m = host_.manager.lock();
    if (!m) return;
    if (!m->config.focusBorder && !m->config.dimInactive) {
        target_.reset();
    } else {
        auto focused = m->focusedTiledWindow();
        // Focus in our own app, or one of our windows in front of the focused one, counts as no
        // target.
        if (!focused || host_.environment().isAppActive() || ownWindowInFront(*focused)) {
            target_.reset();
        } else {
            target_ = focused;
            auto it = m->windows.find(*focused);
            // A window without a key leaves space_ at its earlier value.
            if (it != m->windows.end() && it->second->key) space_ = it->second->key->space;
        }
    }
    // Another Space shown now has no focused window of ours: its decorations go. A Space not shown
    // keeps them, so coming back finds them as they were.
    for (auto& [space, p] : pairs_) {
        if (space == space_ || !m->isShown(space)) continue;
        p.border->orderOut();
        p.dim->orderOut();
    }
    if (!leftAlone()) updateDim();
}

void FocusOverlay::refresh() {
    auto m = host_.manager.lock();
    if (!m) return;
    bool mismatch = false;
    for (const auto& [space, p] : pairs_)
        if (p.border->inCaptures() != m->config.decorationsInCaptures) mismatch = true;
    if (mismatch) {
        // The capture setting is fixed when a panel is made, so the panels are made again.
        for (auto& [space, p] : pairs_) {
            p.border->orderOut();
            p.dim->orderOut();
        }
        pairs_.clear();
    }
    chooseTarget();
    stack();
    // One pass stays booked however many refreshes come: calls at 0, 0.1 and 0.2 seconds leave a
    // single pass at 0.45.
    if (restack_) restack_->cancel();
    restack_ = host_.scheduler().after(0.25, weakly(&FocusOverlay::stack));
    // Unlike the pass above, a waiting recheck is not pushed back, so steady refreshes cannot
    // postpone it. It looks again at whether one of our windows still covers the target.
    if (!recheck_ && !host_.environment().ownWindows().empty()) {
        recheck_ = host_.scheduler().after(0.35, [weak = std::weak_ptr<FocusOverlay*>(self_)] {
            auto self = weak.lock();
            if (!self) return;
            FocusOverlay& overlay = **self;
            overlay.recheck_.reset();
            overlay.chooseTarget();
            overlay.follow();
            overlay.stack();
        });
    }
}

void FocusOverlay::stack() {
    if (!target_) return;
    Pair& p = pair();
    bool moved = false;
    if (p.border->isVisible()) {
        auto below = justBelow(*target_);
        // Reordered only when something else sits directly below the target, which spares needless
        // window changes.
        if (!below || *below != p.border->windowNumber()) {
            p.border->orderBelow(*target_);
            moved = true;
        }
    }
    // The shade goes under the border, or directly under the window when no border shows.
    std::uint32_t reference = p.border->isVisible() ? p.border->windowNumber() : *target_;
    if (!p.dim->isVisible()) return;
    // Once the border has been reordered, the shade is placed again without checking its old
    // position.
    if (!moved) {
        auto below = justBelow(reference);
        if (below && *below == p.dim->windowNumber()) return;
    }
    p.dim->orderBelow(reference);
}

void FocusOverlay::follow() {
    auto m = host_.manager.lock();
    if (!m) return;
    if (target_ && m->isResizingOnItsOwn(*target_)) {
        // Started once; later calls during the same resize leave the running timer alone.
        if (!live_) startLive();
        return;
    }
    stopLive();
    if (leftAlone()) return;
    std::optional<Rect> frame;
    // A dragged window gets no frame, so place() takes both the border and the shade away until a
    // later call supplies one.
    if (target_ && m->dragging() != target_) frame = m->shownFrame(*target_);
    place(frame);
}

void FocusOverlay::startLive() {
    live_ = host_.scheduler().every(1.0 / 60, weakly(&FocusOverlay::liveTick));
    // The first tick runs now rather than a sixtieth of a second later. The timer is stored first,
    // so a tick that finds the resize over can stop it.
    liveTick();
}

void FocusOverlay::liveTick() {
    auto m = host_.manager.lock();
    if (m && target_ && m->isResizingOnItsOwn(*target_)) {
        place(drawnFrame(*target_));
        return;
    }
    // The timer must stop before follow(), which then places the panels from the engine's frame.
    stopLive();
    follow();
}

void FocusOverlay::stopLive() {
    if (!live_) return;
    live_->cancel();
    live_.reset();
}

void FocusOverlay::place(const std::optional<Rect>& frame) {
    auto m = host_.manager.lock();
    if (!m) return;
    Pair& p = pair();
    const Config& c = m->config;
    // An absent, non-finite or off-screen frame takes the border out.
    bool wanted = c.focusBorder && frame && frame->isFinite() && host_.isOnScreen(*frame);
    if (wanted) {
        p.border->setBorder({c.borderColor, c.borderWidth, radius(*m)});
        // A border 4 wide makes the panel reach 14 points past the window on each side, 28 more in
        // width and height.
        double grow = c.borderWidth + 10;
        p.border->place(frame->insetBy(-grow, -grow));
        if (!p.border->isVisible() && target_) {
            p.border->orderBelow(*target_);
            // A border just ordered in may lie under a shade already showing, so the shade is
            // moved below it.
            if (p.dim->isVisible()) p.dim->orderBelow(p.border->windowNumber());
        }
    } else {
        p.border->orderOut();
    }
    cutDimHole(frame);
}

void FocusOverlay::updateDim() {
    auto m = host_.manager.lock();
    std::optional<Display> display;
    // A display is looked up only if dimming is on, the desktop blends windows and the target is
    // not being dragged; otherwise the shade goes out.
    if (m && m->config.dimInactive && host_.environment().blendsWindows() && target_ &&
        m->dragging() != target_) {
        auto it = m->windows.find(*target_);
        if (it != m->windows.end() && it->second->key) display = m->display(it->second->key->display);
    }
    Pair& p = pair();
    if (!display) {
        p.dim->orderOut();
        return;
    }
    p.dim->setAlpha(m->config.dimAmount);
    // Placed before the hole is cut, because cutDimHole measures from the panel's frame.
    p.dim->place(display->frame);
    cutDimHole(m->isResizingOnItsOwn(*target_) ? drawnFrame(*target_) : m->shownFrame(*target_));
    if (!p.dim->isVisible()) p.dim->orderBelow(p.border->isVisible() ? p.border->windowNumber() : *target_);
}

void FocusOverlay::cutDimHole(const std::optional<Rect>& frame) {
    auto m = host_.manager.lock();
    if (!m) return;
    Pair& p = pair();
    // A hidden shade is still prepared while dimming is on, so updateDim can cut the hole before
    // showing it.
    if (!p.dim->isVisible() && !m->config.dimInactive) return;
    if (!frame) {
        if (p.dim->isVisible()) p.dim->orderOut();
        return;
    }
    Rect origin = p.dim->frame();
    // The hole is relative to the shade panel: on a display starting at x 1440, a window at 1500
    // is cut out at 60.
    p.dim->setShade({frame->offsetBy(-origin.x(), -origin.y()), radius(*m)});
}

void FocusOverlay::clicked() {
    // Shares its timer with refresh(), so a click replaces a waiting pass instead of adding one.
    if (restack_) restack_->cancel();
    restack_ = host_.scheduler().after(0.25, weakly(&FocusOverlay::stack));
}

void FocusOverlay::spaceChanged() {
    refresh();
    // The whole choice is made again after 0.3 seconds, from what the engine and the desktop
    // report by then.
    host_.scheduler().after(0.3, weakly(&FocusOverlay::refresh));
}

// Panels and target are kept, so report() still names the window, without border or dimming.
void FocusOverlay::hide() {
    for (auto& [space, p] : pairs_) {
        p.border->orderOut();
        p.dim->orderOut();
    }
}

std::string FocusOverlay::report() const {
    if (!target_) return "none";
    std::string line = "around #" + std::to_string(*target_);
    if (const Pair* p = pairOf(space_)) {
        if (p->border->isVisible()) line += ", border";
        if (p->dim->isVisible()) line += ", dimming";
    }
    return line;
}

} // namespace varandel
