/*
 * Turns the engine's list of edge tabs into panels, one per display and side, and drives each
 * through resting, near and open. EdgeTabs::refresh decides which panels show and with what
 * content, and starts or stops the pointer watch. Pointer moves reach the panels through
 * checkNearness, while hovering and clicks come from each panel's own surface. Inside a panel,
 * applyMode picks the mode and place() derives the frame from mode, area and text width. Timers
 * and callbacks hold their owners weakly, so late calls do nothing.
 */
#include "Varandel/Overlays/EdgeTabs.h"

#include "Varandel/X11/Displays.h"

#include <cmath>
#include <set>

namespace varandel {

namespace {

// Whole points with the fraction dropped, as the dump shows frames; a frame that is not a number
// reads as 0 rather than turning into an undefined integer.
std::string whole(double v) {
    // The limit keeps the cast below within the range of long long.
    if (!std::isfinite(v) || std::abs(v) > 1e15) return "0";
    return std::to_string(static_cast<long long>(std::trunc(v)));
}

} // namespace

// ---- One tab ---------------------------------------------------------------------------------

std::shared_ptr<EdgeTabPanel> EdgeTabPanel::create(Side side, bool inCaptures,
                                                   const EdgeTabEnvironment& env) {
    std::shared_ptr<EdgeTabPanel> panel(new EdgeTabPanel(side, inCaptures, env));
    // The handlers are attached here and not in the constructor because a weak pointer needs the
    // shared owner to exist. The panel owns the surface, so a strong pointer in its handlers would
    // keep both alive.
    if (panel->surface_) {
        std::weak_ptr<EdgeTabPanel> weak = panel;
        panel->surface_->setHandlers(
            [weak](bool inside) {
                if (auto self = weak.lock()) self->hovered(inside);
            },
            [weak] {
                // The action is read on every click: refreshes replace it.
                if (auto self = weak.lock())
                    if (self->onClick) self->onClick();
            });
    }
    return panel;
}

EdgeTabPanel::EdgeTabPanel(Side side, bool inCaptures, const EdgeTabEnvironment& env)
    : side_(side), inCaptures_(inCaptures), scheduler_(env.scheduler), reduceMotion_(env.reduceMotion) {
    // Without a maker the panel still keeps its content, mode and frame, and each use of the
    // surface is guarded.
    if (env.makeSurface) surface_ = env.makeSurface(side, inCaptures);
}

void EdgeTabPanel::show(const Content& content, const Rect& area) {
    if (content_ != content) {
        content_ = content;
        // The surface gets the new text before place() asks it for the width, otherwise the card
        // would be sized for the old text.
        if (surface_) surface_->setContent(content.title, content.detail, content.pid);
        // The open card's width follows its text.
        if (mode_ == Mode::open) place();
    }
    if (area_ != area) {
        area_ = area;
        place();
    }
    if (!visible_) {
        visible_ = true;
        // Needed even when the area is unchanged: hide() put the mode back to resting but left the
        // old frame, which may still be the open card's.
        place();
        if (surface_) {
            // Fully transparent before it is ordered in, so the tab does not flash before the
            // fade.
            surface_->setAlpha(0);
            surface_->orderFront();
        }
        fade(1);
    }
}

void EdgeTabPanel::place() {
    // With no surface the text counts as 0, which makes an open card 72 wide.
    const double text = surface_ ? surface_->textWidth() : 0;
    const Rect frame = EdgeTabGeometry::panelFrame(side_, mode_, area_, text);
    if (frame_ == frame) return;
    frame_ = frame;
    if (surface_) surface_->setFrame(frame);
}

void EdgeTabPanel::fade(double alpha) {
    if (!surface_) return;
    if (reduceMotion_ && reduceMotion_())
        surface_->setAlpha(alpha);
    else
        surface_->fade(alpha, EdgeTabGeometry::fadeDuration);
}

void EdgeTabPanel::hovered(bool inside) {
    // Entering and leaving both drop a waiting opening, so a pointer that leaves within 0.12
    // seconds never gets the card from that timer.
    if (pendingOpen_) {
        pendingOpen_->cancel();
        pendingOpen_.reset();
    }
    hovering_ = inside;
    if (inside) {
        // Passing over a tab on the way elsewhere does not open it; resting on it does.
        if (!scheduler_) return;
        std::weak_ptr<EdgeTabPanel> weak = weak_from_this();
        pendingOpen_ = scheduler_->after(EdgeTabGeometry::openDelay, [weak] {
            auto self = weak.lock();
            if (!self) return;
            // Released before the mode changes, so opening() is already false when the card shows.
            self->pendingOpen_.reset();
            if (self->visible_) self->applyMode();
        });
        return;
    }
    // Leaving falls back to the icon tab while the pointer is still near, else to the pill.
    if (visible_) applyMode();
}

void EdgeTabPanel::setNear(bool near) {
    if (near == near_) return;
    near_ = near;
    applyMode();
}

void EdgeTabPanel::applyMode() {
    if (!visible_) return;
    const Mode mode = EdgeTabGeometry::modeFor(hovering_, near_);
    if (mode == mode_) return;
    // Stored before place(), which reads it to work out the width.
    mode_ = mode;
    if (surface_) surface_->setMode(mode);
    place();
}

void EdgeTabPanel::hide() {
    if (pendingOpen_) {
        pendingOpen_->cancel();
        pendingOpen_.reset();
    }
    if (!visible_) return;
    visible_ = false;
    // setNear ignores an unchanged value, so a flag left true here would keep the next showing a
    // pill even with the pointer close by.
    near_ = false;
    hovering_ = false;
    mode_ = Mode::resting;
    if (surface_) {
        surface_->setMode(Mode::resting);
        surface_->orderOut();
    }
}

std::optional<std::string> EdgeTabPanel::debugDescription(double flipHeight) const {
    // A hidden panel keeps its content and frame, so visibility has to be tested as well.
    if (!visible_ || !content_ || !frame_) return std::nullopt;
    const Rect f = Coords::flipped(*frame_, flipHeight);
    return content_->title + " (" + content_->detail + "), " + std::string(toString(mode_)) + " at " +
           whole(f.x()) + "," + whole(f.y()) + " " + whole(f.width()) + "×" + whole(f.height());
}

// ---- Every tab -------------------------------------------------------------------------------

std::shared_ptr<EdgeTabs> EdgeTabs::create(EdgeTabsHost& host, EdgeTabEnvironment env) {
    return std::shared_ptr<EdgeTabs>(new EdgeTabs(host, std::move(env)));
}

EdgeTabs::EdgeTabs(EdgeTabsHost& host, EdgeTabEnvironment env) : host_(host), env_(std::move(env)) {}

EdgeTabs::~EdgeTabs() {
    if (watching_ && env_.pointer) env_.pointer->unwatch();
}

void EdgeTabs::refresh() {
    const auto manager = host_.manager();
    if (!manager || manager->stripIsMoving() || host_.overviewOpen()) {
        hide();
        return;
    }
    // Whether captures see a panel is fixed when it is made, so a changed setting remakes them.
    const bool inCaptures = manager->config.decorationsInCaptures;
    for (const auto& [slot, panel] : panels_)
        if (panel->inCaptures() != inCaptures) {
            for (const auto& [s, p] : panels_)
                p->hide();
            panels_.clear();
            // Clearing the map ends the validity of the loop's iterator, so the loop must stop
            // here.
            break;
        }

    std::set<Slot> wanted;
    const std::weak_ptr<WindowManager> weakManager = manager;
    for (const WindowManager::EdgeTab& tab : manager->edgeTabs()) {
        auto record = manager->windows.find(tab.window);
        // A tab whose window the engine no longer lists is not marked wanted, and a panel left in
        // its slot is hidden below.
        if (record == manager->windows.end()) continue;
        const ManagedWindow& window = *record->second;
        const Slot slot{tab.key.display, tab.side};
        wanted.insert(slot);
        auto& panel = panels_[slot];
        if (!panel) panel = EdgeTabPanel::create(tab.side, inCaptures, env_);
        // Replaced on each refresh because a reused panel may now stand for another window. It
        // captures the ids and a weak engine, so a click after the engine is gone does nothing.
        panel->onClick = [weakManager, id = tab.window, key = tab.key] {
            if (auto m = weakManager.lock()) m->focusWindowIn(id, key);
        };
        panel->show({EdgeTabTexts::title(window.title, window.appName),
                     EdgeTabTexts::detail(window.appName, tab.count), window.pid},
                    tab.area);
    }
    for (const auto& [slot, panel] : panels_)
        if (!wanted.contains(slot)) panel->hide();
    // Comes after the panels are shown, because the first nearness check looks only at visible
    // ones.
    watchPointer(!wanted.empty());
}

void EdgeTabs::hide() {
    for (const auto& [slot, panel] : panels_)
        panel->hide();
    watchPointer(false);
}

void EdgeTabs::spaceChanged() {
    // show() fades in only a hidden tab, so hiding first makes the new Space's tabs appear afresh
    // and restarts the pointer watch.
    hide();
    refresh();
}

std::vector<std::string> EdgeTabs::report() const {
    std::vector<std::string> lines;
    const double flip = flipHeight();
    for (const auto& [slot, panel] : panels_)
        if (auto description = panel->debugDescription(flip))
            lines.push_back(slot.display.substr(0, 8) + " " + std::string(toString(slot.side)) + ": " +
                            *description);
    return lines;
}

void EdgeTabs::watchPointer(bool on) {
    if (!on) {
        if (watching_ && env_.pointer) env_.pointer->unwatch();
        watching_ = false;
        return;
    }
    // Later refreshes keep the running watch and do not register the callback again.
    if (watching_) return;
    watching_ = true;
    if (env_.pointer) {
        std::weak_ptr<EdgeTabs> weak = weak_from_this();
        env_.pointer->watch([weak] {
            if (auto self = weak.lock()) self->checkNearness();
        });
    }
    // A pointer at rest sends no moves, so a tab appearing beside it is checked at once.
    checkNearness();
}

void EdgeTabs::checkNearness() {
    if (!env_.pointer) return;
    const Point at = env_.pointer->position();
    for (const auto& [slot, panel] : panels_)
        if (panel->visible()) panel->setNear(EdgeTabGeometry::isNear(slot.side, panel->area(), at));
}

double EdgeTabs::flipHeight() const {
    const auto manager = host_.manager();
    return manager ? Coords::flipHeight(manager->displays) : 0;
}

} // namespace varandel
