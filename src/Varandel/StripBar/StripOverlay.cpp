/*
 * Draws a strip's columns on each display as a collapsed icons bar, a minimap or an expanded
 * timeline, and takes them down again on timers. Calls to show, refresh and the peek methods end
 * in showBar or showMinimap, which read the strip from the manager afresh, fill a window kept per
 * display and put the other kind of window away. scheduleHide, fade and hide then remove it,
 * sharing hideWork_ for pending timers and fading_ for fades under way. The timeline runs from off
 * to peek to pinned in timeline_, with timelineKey_ naming its strip, and closeTimeline or hideAll
 * ends it.
 */
#include "Varandel/StripBar/StripOverlay.h"

#include "Varandel/Overlays/Snapshots.h"

#include <algorithm>
#include <cmath>

namespace varandel::stripbar {

// Fills in default appearance preferences so that fade can read reduceMotion without a check. The
// other services are dereferenced unchecked throughout, so the caller must supply them all.
StripOverlay::StripOverlay(Services services) : services_(std::move(services)) {
    if (!services_.appearance) services_.appearance = std::make_shared<AppearancePreferences>();
}

// The constructor is private, which rules out std::make_shared. Ownership by a shared_ptr is
// required, because weak_from_this gives the timers and model callbacks an empty pointer without
// it and they would then do nothing.
std::shared_ptr<StripOverlay> StripOverlay::create(Services services) {
    return std::shared_ptr<StripOverlay>(new StripOverlay(std::move(services)));
}

// Null until showBar has first made a bar for the display. A bar that was hidden stays in the map,
// so a non-null result does not mean it is on screen.
StripBarPanel* StripOverlay::bar(const std::string& display) {
    auto it = bars_.find(display);
    return it == bars_.end() ? nullptr : it->second.get();
}

MinimapWindow* StripOverlay::minimap(const std::string& display) {
    auto it = minimaps_.find(display);
    return it == minimaps_.end() ? nullptr : it->second.get();
}

// ---- Tiles and minimap contents ------------------------------------------------------------------

std::string StripOverlay::label(const std::optional<BarWindowInfo>& window, TimelineLabels labels) const {
    // A window the manager does not know gets an empty label, as does the off setting. An untitled
    // window falls back to its app's name under windowTitle.
    if (!window) return "";
    switch (labels) {
    case TimelineLabels::off:
        return "";
    case TimelineLabels::appName:
        return window->appName;
    case TimelineLabels::windowTitle:
        return window->title.empty() ? window->appName : window->title;
    }
    return "";
}

// Builds one tile per column that has windows, and one chip per window in it. Returns nothing once
// the manager is gone.
std::vector<StripBarModel::Tile> StripOverlay::tiles(const Strip& strip, const Display& display) const {
    auto manager = services_.host->manager();
    if (!manager) return {};
    const auto& config = manager->config();
    const double w = display.visible.width();
    const auto spans = Layout::spans(strip, w, manager->gap(), manager->minWidths());
    // A scroll that is NaN or infinite would spoil the overlap comparisons below, so it counts as
    // 0.
    const double s = std::isfinite(strip.scroll) ? strip.scroll : 0;

    std::vector<StripBarModel::Tile> out;
    for (int index = 0; index < strip.count(); ++index) {
        const auto& column = strip.columns[index];
        // Skipping an empty column keeps front() valid. It also makes tile positions differ from
        // column indices: with the second of three columns empty, the two tiles carry columns 0
        // and 2. Use tile.column, not the tile's place in the list, to address the strip.
        if (column.windows.empty()) continue;
        StripBarModel::Tile tile;
        tile.id = column.windows.front();
        tile.column = index;
        // An out-of-range active row is pulled to the nearest window: with three windows, 7
        // becomes 2 and -1 becomes 0.
        tile.active = std::clamp(column.active, 0, static_cast<int>(column.windows.size()) - 1);
        tile.focused = index == strip.focused;
        if (index < static_cast<int>(spans.size())) {
            const auto& span = spans[index];
            // A column counts as on screen when more than half its width lies in the viewport.
            // With scroll 200 and width 1000 the viewport is 200 to 1200; a span from 900 to 1400
            // overlaps by 300, more than 250, so it counts. Exactly half does not.
            const double overlap = std::max(0.0, std::min(s + w, span.maxX()) - std::max(s, span.x));
            tile.onScreen = overlap > span.width / 2;
        }
        for (auto id : column.windows) {
            StripBarModel::Chip chip;
            chip.id = id;
            auto window = manager->window(id);
            // A window the manager cannot find still gets a chip with its id, but without icon or
            // name, so the chips stay in step with the column's windows.
            if (window) {
                chip.icon = services_.host->icon(window->pid);
                chip.name = window->appName;
                // The title is added only when it says something new: app "Notes" with title
                // "Shopping" gives "Notes, Shopping", while a title equal to the app's name gives
                // just "Notes".
                if (!window->title.empty() && window->title != window->appName)
                    chip.name += ", " + window->title;
            }
            chip.label = label(window, config.timelineLabels);
            tile.windows.push_back(std::move(chip));
        }
        out.push_back(std::move(tile));
    }
    return out;
}

// Unlike tiles, this keeps an entry in rows, and in labels when they are on, for empty columns
// too, so both can be indexed by column. Without a manager the contents stay at their defaults.
MinimapContents StripOverlay::minimapContents(const Strip& strip, const Display& display) const {
    MinimapContents c;
    auto manager = services_.host->manager();
    if (!manager) return c;
    const auto& config = manager->config();
    const double w = display.visible.width();
    c.spans = Layout::spans(strip, w, manager->gap(), manager->minWidths());
    const double total = Layout::totalWidth(c.spans, manager->gap());
    const double s = std::isfinite(strip.scroll) ? strip.scroll : 0;
    for (const auto& column : strip.columns)
        c.rows.push_back(column.tabbed ? 1 : static_cast<int>(column.windows.size()));
    // The minimap indexes its columns with these, so an edited session's out-of-range focus or row
    // is kept inside the strip.
    c.focused = std::clamp(strip.focused, 0, std::max(strip.count() - 1, 0));
    if (const auto* focused = strip.focusedColumn(); focused && !focused->windows.empty())
        c.focusedRow = std::clamp(focused->active, 0, static_cast<int>(focused->windows.size()) - 1);
    c.viewportX = s;
    c.viewportWidth = w;
    // The drawn range covers both the strip and the viewport, even when scrolled past an end. For
    // a strip 2400 wide and a viewport of 1000, scroll -100 gives -100 to 2400, and scroll 1600
    // gives 0 to 2600.
    c.lo = std::min(s, 0.0);
    c.hi = std::max(total, s + w);
    if (config.timelineLabels != TimelineLabels::off) {
        for (const auto& column : strip.columns) {
            if (column.windows.empty()) {
                c.labels.emplace_back();
                continue;
            }
            std::string text = label(manager->window(column.windows.front()), config.timelineLabels);
            // The label names the column's first window and counts the rest, so three windows with
            // "Mail" first read "Mail +2".
            if (column.windows.size() > 1) text += " +" + std::to_string(column.windows.size() - 1);
            c.labels.push_back(std::move(text));
        }
    }
    return c;
}

// The width is 7.5 percent of the drawn range plus 24, at least 150 and at most half the visible
// width. On a display 1440 wide, a range of 4000 gives 324 and a range of 1440 gives 132, raised
// to 150. The half-width cap is applied last, so it wins over the minimum on a very narrow
// display.
Rect StripOverlay::minimapFrame(const MinimapContents& contents, bool labels, const Display& display) {
    const auto& visible = display.visible;
    const double width =
        std::min(std::max((contents.hi - contents.lo) * 0.075 + 24, 150.0), visible.width() * 0.5);
    const double height = labels ? 70 : 56;
    return {std::round(visible.midX() - width / 2), visible.maxY() - height - 28, width, height};
}

// Depends on the settings, column count and display width alone, not on whether a bar is up, so
// hiding or fading a panel does not change the result.
double StripOverlay::reservedHeight(const StripBarManager* manager, int columns, const Display& display) {
    if (!manager) return 0;
    const auto& config = manager->config();
    if (config.stripIndicator != StripIndicator::icons || !config.stripIndicatorAlways) return 0;
    const auto m = StripBarModel::metrics(columns, 1, false, config.timelineLabels != TimelineLabels::off,
                                          config.timelineLook, display.visible.width() - 80);
    return StripBarModel::barSize(m).height + 14;
}

// ---- Refresh and show ----------------------------------------------------------------------------

void StripOverlay::refresh() {
    auto manager = services_.host->manager();
    if (!manager) return;
    // With the indicator set to stay, every active display with a strip gets it shown. Otherwise a
    // refresh only updates an indicator already on screen and not fading, so that a background
    // change does not bring one up.
    const bool always = manager->config().stripIndicatorAlways;
    std::set<std::string> seen;
    for (const auto& key : manager->activeKeys()) {
        const auto& display = key.display;
        seen.insert(display);
        const auto& strips = manager->strips();
        auto it = strips.find(key);
        const bool hasStrip = it != strips.end() && !it->second.isEmpty();
        // The timeline's display is handled apart from the others: its bar must stay expanded and
        // must not be given a hide timer.
        if (timeline_ != TimelineMode::off && timelineKey_ && timelineKey_->display == display) {
            if (hasStrip) {
                // The timeline shows whatever strip the display shows now; its key follows, so that
                // closing it brings back the indicator of that strip and not of one gone from view.
                timelineKey_ = key;
                showBar(key, true, true);
            } else {
                closeTimeline();
            }
            continue;
        }
        if (hasStrip) {
            if (!always && (!isShowing(display) || fading_.count(display))) continue;
            switch (manager->config().stripIndicator) {
            case StripIndicator::icons:
                showBar(key, false, always);
                break;
            case StripIndicator::minimap:
                showMinimap(key);
                break;
            case StripIndicator::off:
                hide(display);
                break;
            }
            // An indicator still up without a timer would stay for good, so it gets one. A pending
            // timer is left alone, since restarting it on each refresh could keep the indicator up
            // indefinitely.
            if (!always && !hideWork_.count(display)) scheduleHide(display, false);
        } else if (always) {
            hide(display);
        }
    }
    // Panels outlive their display's active key, so those whose display was not visited above are
    // hidden here. The set merges displays that have both a bar and a minimap.
    std::set<std::string> known;
    for (const auto& [display, _] : bars_)
        known.insert(display);
    for (const auto& [display, _] : minimaps_)
        known.insert(display);
    for (const auto& display : known)
        if (!seen.count(display)) hide(display);
}

// Ignores a key that is not active. While the timeline is open it moves to this key and no timer
// is set; otherwise the configured indicator comes up and its time to hide starts again, longer
// when hold is set.
void StripOverlay::show(const StripKey& key, bool hold) {
    auto manager = services_.host->manager();
    if (!manager || !manager->isActive(key)) return;
    if (timeline_ != TimelineMode::off) {
        timelineKey_ = key;
        showBar(key, true, true);
        return;
    }
    switch (manager->config().stripIndicator) {
    case StripIndicator::icons:
        showBar(key, false, true);
        scheduleHide(key.display, hold);
        break;
    case StripIndicator::minimap:
        showMinimap(key);
        scheduleHide(key.display, hold);
        break;
    case StripIndicator::off:
        break;
    }
}

// Runs on each showBar, so the callbacks carry the key of the strip now in the bar. They hold the
// overlay weakly: it owns the panel and through it the model, and a strong pointer would close a
// cycle that keeps all of them alive. The manager is looked up at each call, so a callback does
// nothing to one that has gone.
void StripOverlay::wire(StripBarModel& model, const StripKey& key) {
    std::weak_ptr<StripOverlay> weak = weak_from_this();
    auto manager = [weak]() -> std::shared_ptr<StripBarManager> {
        auto self = weak.lock();
        return self ? self->services_.host->manager() : nullptr;
    };
    model.onSelectColumn = [manager, key](int column) {
        if (auto m = manager()) m->focusColumnIn(column, key);
    };
    model.onSelectWindow = [manager, weak, key](WindowID id) {
        if (auto m = manager()) m->focusWindowIn(id, key);
        if (auto self = weak.lock()) self->closeTimeline();
    };
    model.onDrop = [manager, key](WindowID id, DropTarget target) {
        if (auto m = manager()) m->drop(id, target, key);
    };
    model.onMove = [manager, key](WindowID id, int by) {
        if (auto m = manager()) m->moveColumnHolding(id, by, key);
    };
    model.onStrip = [manager](int by) {
        if (auto m = manager()) m->goToStrip(by);
    };
    model.onSendToStrip = [manager](WindowID id, int by) {
        if (auto m = manager()) m->sendToStripBy(id, by);
    };
    model.onShowStrip = [manager, key](int index) {
        if (auto m = manager()) m->goToStripAt(index, key);
    };
}

// With revive set, the bar is created if needed and brought to full alpha in front. Without it,
// only a bar already visible is updated, and its alpha and fading mark are left as they are. An
// empty or missing strip, or an unknown display, changes nothing.
void StripOverlay::showBar(const StripKey& key, bool expanded, bool revive) {
    auto manager = services_.host->manager();
    if (!manager) return;
    const auto& strips = manager->strips();
    auto it = strips.find(key);
    if (it == strips.end() || it->second.isEmpty()) return;
    auto display = manager->display(key.display);
    if (!display) return;
    auto existing = bars_.find(key.display);
    if (!revive && (existing == bars_.end() || !existing->second->window().isVisible())) return;

    // Comes after all the early returns, so the minimap is not taken away unless the bar is going
    // to replace it.
    if (auto* map = minimap(key.display)) map->orderOut();
    if (existing == bars_.end()) {
        // The window and the panel share this one model, so what the panel sets is what the window
        // draws from.
        auto model = std::make_shared<StripBarModel>();
        auto window = services_.windows->makeBar(model);
        existing = bars_
                       .emplace(key.display, std::make_unique<StripBarPanel>(std::move(window), model,
                                                                             services_.appearance))
                       .first;
    }
    auto& panel = *existing->second;
    wire(panel.model(), key);
    const auto& config = manager->config();
    panel.place(tiles(it->second, *display), expanded, config.timelineLabels != TimelineLabels::off,
                config.timelineLook, *display, config.animate);

    const auto levels = manager->levels(key);
    // The shown dot is the key's position among its levels: the third of three gives count 3 and
    // shown 2. It stays 0 if the key is not among them.
    StripBarModel::Strips dots{static_cast<int>(levels.size()), 0};
    for (int i = 0; i < static_cast<int>(levels.size()); ++i)
        if (levels[i] == key) dots.shown = i;
    panel.model().setStrips(dots);

    if (revive) {
        // Ends a fade under way: refresh treats the display as showing again, and the alpha of 1
        // makes fade's completion leave the window in place.
        fading_.erase(key.display);
        panel.window().setAlpha(1);
        if (!panel.window().isVisible()) panel.window().orderFront();
    }
}

MinimapWindow& StripOverlay::minimapWindow(const std::string& display) {
    auto it = minimaps_.find(display);
    if (it == minimaps_.end()) it = minimaps_.emplace(display, services_.windows->makeMinimap()).first;
    return *it->second;
}

// Always brings the minimap up at full alpha, with no counterpart to showBar's revive. Starting
// its hide timer is left to the caller.
void StripOverlay::showMinimap(const StripKey& key) {
    auto manager = services_.host->manager();
    if (!manager) return;
    const auto& strips = manager->strips();
    auto it = strips.find(key);
    if (it == strips.end() || it->second.isEmpty()) return;
    auto display = manager->display(key.display);
    if (!display) return;
    if (auto* panel = bar(key.display)) panel->window().orderOut();
    auto& window = minimapWindow(key.display);
    const auto contents = minimapContents(it->second, *display);
    window.setContents(contents);
    const auto frame =
        minimapFrame(contents, manager->config().timelineLabels != TimelineLabels::off, *display);
    if (window.frame() != frame) window.setFrame(frame, false);
    window.setAlpha(1);
    window.orderFront();
}

// ---- Hiding -----------------------------------------------------------------------------------------

void StripOverlay::scheduleHide(const std::string& display, bool hold) {
    if (auto it = hideWork_.find(display); it != hideWork_.end()) {
        it->second->cancel();
        hideWork_.erase(it);
    }
    fading_.erase(display);
    auto manager = services_.host->manager();
    if (!manager || manager->config().stripIndicatorAlways) return;
    std::weak_ptr<StripOverlay> weak = weak_from_this();
    hideWork_[display] = services_.scheduler->after(hold ? hideAfterHold : hideAfter, [weak, display] {
        auto self = weak.lock();
        if (!self) return;
        // The entry goes before fade runs, because fade may put the hiding off and store a new
        // task under the same display, which a later erase would drop.
        self->hideWork_.erase(display);
        self->fade(display);
    });
}

// Runs when a hide timer fires. It either ends a stale peek, puts the hiding off, or starts fading
// whatever is visible on the display.
void StripOverlay::fade(const std::string& display) {
    auto manager = services_.host->manager();
    if (!manager) return;
    if (timeline_ == TimelineMode::peek && !services_.pointer->chordModifiersHeld()) {
        // The chord was let go without the release reaching us: the peek ends here.
        manager->resetChord();
        closeTimeline();
        return;
    }
    auto* panel = bar(display);
    // Hiding waits while the pointer is over the bar, the timeline is open on this display or a
    // swipe is tracked. Each put-off sets the shorter delay, so the conditions are tested again
    // 1.2 seconds later. The pointer test covers the bar and not the minimap.
    bool putOff = false;
    if (panel && panel->window().isVisible()) {
        auto pointer = services_.pointer->location();
        if (pointer && panel->window().frame().contains(*pointer)) putOff = true;
    }
    if (timeline_ != TimelineMode::off && timelineKey_ && timelineKey_->display == display) putOff = true;
    if (services_.host->swipeTracking()) putOff = true;
    if (putOff) {
        scheduleHide(display, false);
        return;
    }

    std::vector<StripOverlayWindow*> visible;
    if (panel && panel->window().isVisible()) visible.push_back(&panel->window());
    if (auto* map = minimap(display); map && map->isVisible()) visible.push_back(map);
    // Returning before the mark is set matters: with no window to fade, no completion would run to
    // clear it, and refresh would pass over the display.
    if (visible.empty()) return;
    fading_.insert(display);
    std::weak_ptr<StripOverlay> weak = weak_from_this();
    // Gone at once where the app does not animate.
    const double seconds =
        manager->config().animate && !services_.appearance->reduceMotion() ? fadeDuration : 0;
    for (auto* window : visible) {
        // The raw window pointer is used only after the overlay has been locked. The overlay owns
        // the windows and does not erase their map entries, so the pointer is good whenever the
        // lock succeeds.
        window->fadeOut(seconds, [weak, window, display] {
            auto self = weak.lock();
            if (!self) return;
            // A window revived meanwhile is at full alpha again and stays.
            if (window->alpha() < 0.01) {
                window->orderOut();
                self->fading_.erase(display);
            }
        });
    }
}

// Takes both kinds of window down at once, without a fade. The timer goes too, so it cannot later
// act on an indicator shown anew. Timeline state is not touched.
void StripOverlay::hide(const std::string& display) {
    if (auto it = hideWork_.find(display); it != hideWork_.end()) {
        it->second->cancel();
        hideWork_.erase(it);
    }
    fading_.erase(display);
    if (auto* panel = bar(display)) panel->window().orderOut();
    if (auto* map = minimap(display)) map->orderOut();
}

// Visible alone is not enough: a window faded to almost nothing can still be ordered in, so its
// alpha must be above 0.01, the same threshold fade uses to order it out.
bool StripOverlay::isShowing(const std::string& display) const {
    auto b = bars_.find(display);
    if (b != bars_.end() && b->second->window().isVisible() && b->second->window().alpha() > 0.01)
        return true;
    auto m = minimaps_.find(display);
    return m != minimaps_.end() && m->second->isVisible() && m->second->alpha() > 0.01;
}

void StripOverlay::giveUpKeys() {
    for (auto& [_, panel] : bars_)
        if (panel->model().takesKeys()) panel->takeKeys(false);
}

// Clears the screen, timers and timeline in one go but keeps the panels for reuse. Unlike
// closeTimeline, it neither calls overlayClosed on the manager nor brings the indicator back.
void StripOverlay::hideAll() {
    for (auto& [_, map] : minimaps_)
        map->orderOut();
    for (auto& [_, panel] : bars_)
        panel->window().orderOut();
    for (auto& [_, work] : hideWork_)
        work->cancel();
    hideWork_.clear();
    fading_.clear();
    if (timeline_ != TimelineMode::off) {
        timeline_ = TimelineMode::off;
        timelineKey_.reset();
        services_.hotkeys->release(escape);
    }
    giveUpKeys();
}

// ---- Timeline -----------------------------------------------------------------------------------------

void StripOverlay::timelineFollows(const StripKey& key) {
    if (timeline_ == TimelineMode::off || !timelineKey_ || key.display != timelineKey_->display) return;
    auto manager = services_.host->manager();
    if (!manager) return;
    const auto& strips = manager->strips();
    auto it = strips.find(key);
    if (it != strips.end() && !it->second.isEmpty()) {
        timelineKey_ = key;
        showBar(key, true, true);
    } else {
        closeTimeline();
    }
}

// Only a pinned timeline closes on a click elsewhere; a peek lasts until endPeek or another close.
void StripOverlay::clickedElsewhere() {
    if (timeline_ == TimelineMode::pinned) closeTimeline();
}

void StripOverlay::beginTimelinePeek(const StripKey& key) {
    if (services_.host->overviewOpen()) return;
    beginPeek(key);
}

void StripOverlay::beginPeek(const StripKey& key) {
    auto manager = services_.host->manager();
    if (!manager) return;
    const auto& strips = manager->strips();
    auto it = strips.find(key);
    if (it == strips.end() || it->second.isEmpty()) return;
    timelineKey_ = key;
    if (auto* map = minimap(key.display)) map->orderOut();
    // A timer left from an earlier flash of the indicator would otherwise fire during the peek.
    if (auto work = hideWork_.find(key.display); work != hideWork_.end()) {
        work->second->cancel();
        hideWork_.erase(work);
    }
    showBar(key, true, true);
    // Only off becomes peek. A timeline already pinned changes strip but stays pinned, keeping its
    // Escape claim.
    if (timeline_ == TimelineMode::off) timeline_ = TimelineMode::peek;
}

// Letting go of a peek closes it, and pinning it claims Escape and gives the bar the keyboard.
// Once pinned, a further pin closes the timeline, while an end without pin is ignored, so
// releasing the chord does not undo the pinning.
void StripOverlay::endPeek(bool pin) {
    switch (timeline_) {
    case TimelineMode::off:
        return;
    case TimelineMode::peek:
        if (!pin) {
            closeTimeline();
            return;
        }
        {
            std::weak_ptr<StripOverlay> weak = weak_from_this();
            services_.hotkeys->claim(escape, [weak] {
                if (auto self = weak.lock()) self->closeTimeline();
            });
        }
        timeline_ = TimelineMode::pinned;
        if (timelineKey_) {
            if (auto* panel = bar(timelineKey_->display)) {
                panel->model().setSelected(std::nullopt);
                panel->takeKeys(true);
            }
        }
        return;
    case TimelineMode::pinned:
        if (pin) closeTimeline();
        return;
    }
}

// Collapses the timeline back to the configured indicator. The mode is set to off and the key
// copied and cleared before the manager is told, so a call back into this method during
// overlayClosed would return at once.
void StripOverlay::closeTimeline() {
    if (timeline_ == TimelineMode::off) return;
    timeline_ = TimelineMode::off;
    services_.hotkeys->release(escape);
    giveUpKeys();
    auto manager = services_.host->manager();
    const auto key = timelineKey_;
    timelineKey_.reset();
    if (!manager) return;
    manager->overlayClosed();
    if (!key) return;
    const auto indicator = manager->config().stripIndicator;
    // The icons indicator reuses the timeline's own bar, so it is redrawn collapsed and given a
    // timer. In the other cases the expanded bar must be hidden first; the minimap then comes up
    // through show, which checks that the key is still active.
    if (indicator == StripIndicator::icons && manager->isActive(*key)) {
        showBar(*key, false, true);
        scheduleHide(key->display, false);
    } else {
        hide(key->display);
        if (indicator == StripIndicator::minimap) show(*key, false);
    }
}

std::map<std::string, std::string> StripOverlay::debugLines() const {
    const auto labels = snapshots::displayLabels(barDisplays());
    std::map<std::string, std::string> out;
    for (const auto& [display, panel] : bars_)
        out[labels.at(display)] = panel->debugDescription();
    return out;
}

std::vector<std::string> StripOverlay::barDisplays() const {
    std::vector<std::string> displays;
    for (const auto& entry : bars_)
        displays.push_back(entry.first);
    return displays;
}

std::vector<std::string> StripOverlay::minimapDisplays() const {
    std::vector<std::string> displays;
    for (const auto& entry : minimaps_)
        displays.push_back(entry.first);
    return displays;
}

} // namespace varandel::stripbar
