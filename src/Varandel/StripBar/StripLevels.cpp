/*
 * Shows a display's strips as a short-lived list with one panel per display, reused from one show
 * to the next. A show builds the rows from the window manager, sizes and fills the panel,
 * remembers what it drew and starts a timer that fades the panel out. A refresh compares fresh
 * rows with the remembered ones and redraws only on a difference, leaving the timer alone. The
 * maps for panels, remembered contents and pending hides share the display's identifier as their
 * key.
 */
#include "Varandel/StripBar/StripLevels.h"

#include <algorithm>
#include <cmath>

namespace varandel::stripbar {

// The hide timer relies on weak_from_this, which yields a usable pointer only when a shared_ptr
// owns the object, so instances are made here.
std::shared_ptr<StripLevels> StripLevels::create(std::shared_ptr<StripBarHost> host,
                                                 std::shared_ptr<StripBarWindows> windows,
                                                 std::shared_ptr<Scheduler> scheduler,
                                                 std::shared_ptr<const TextMeasure> measure) {
    return std::shared_ptr<StripLevels>(
        new StripLevels(std::move(host), std::move(windows), std::move(scheduler), std::move(measure)));
}

LevelsWindow* StripLevels::panel(const std::string& display) {
    auto it = panels_.find(display);
    return it == panels_.end() ? nullptr : it->second.get();
}

// Gives one row per level in the manager's order. Each column counts once, through its active
// window, and is skipped if it has none or the manager does not know it. A level with no stored
// strip still gets a row, without name or icons.
std::vector<LevelsRow> StripLevels::rows(const StripBarManager& manager, const StripBarHost& host,
                                         const StripKey& key) {
    std::vector<LevelsRow> out;
    const auto& strips = manager.strips();
    for (const auto& level : manager.levels(key)) {
        LevelsRow row;
        row.shown = level == key;
        std::vector<ProcessID> pids;
        if (auto it = strips.find(level); it != strips.end()) {
            row.name = it->second.name;
            for (const auto& column : it->second.columns) {
                auto id = column.activeWindow();
                if (!id) continue;
                if (auto window = manager.window(*id)) pids.push_back(window->pid);
            }
        }
        const int count = static_cast<int>(pids.size());
        // An app without an icon keeps its place: the view draws a plain window symbol there, so
        // a strip of such apps never reads "Empty".
        for (int i = 0; i < std::min(count, maxIcons); ++i)
            row.icons.push_back(host.icon(pids[i]));
        // With 11 windows and a maximum of 8, eight icons are listed and this is 3.
        row.more = count > maxIcons ? count - maxIcons : 0;
        out.push_back(std::move(row));
    }
    return out;
}

std::string StripLevels::label(const LevelsRow& row, int index) {
    return row.name ? *row.name : "Strip " + std::to_string(index + 1);
}

Size StripLevels::size(const std::vector<LevelsRow>& rows, const std::optional<std::string>& note,
                       const TextMeasure& measure) {
    double w = 140;
    int slots = 0;
    for (const auto& row : rows)
        slots = std::max(slots, static_cast<int>(row.icons.size()) + (row.more > 0 ? 1 : 0));
    // Each slot takes 34 points, less the 6 after the last, plus 44 around them. Three slots give
    // 102 - 6 + 44 = 140, exactly the minimum, so the sum matters only from four, which give 174.
    if (slots >= 4) w = slots * 34 - 6 + 44;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const double text = measure.width(label(rows[i], i), TextMeasure::Font::caption);
        // A label counts for at most 220 points, hence 264 with the same 44 around it; a note's
        // width below has no such cap.
        w = std::max(w, text > 220 ? 264.0 : text + 44);
    }
    if (note) w = std::max(w, measure.width(*note, TextMeasure::Font::note) + 20 + 16);
    const double h = static_cast<double>(rows.size()) * rowHeight + 20 + (note ? 26 : 0);
    return {std::round(w), h};
}

Rect StripLevels::frameFor(Size size, const Display& display) {
    const auto& visible = display.visible;
    return {std::round(visible.midX() - size.width / 2), visible.minY() + 12, size.width, size.height};
}

void StripLevels::show(const StripKey& key, const std::optional<std::string>& note) {
    auto manager = host_->manager();
    if (!manager) return;
    auto display = manager->display(key.display);
    if (!display) return;
    const auto levelRows = rows(*manager, *host_, key);
    auto it = panels_.find(key.display);
    if (it == panels_.end()) it = panels_.emplace(key.display, windows_->makeLevels()).first;
    auto& window = *it->second;
    fill(window, *display, levelRows, note);
    // Kept for refresh, which needs the key to rebuild the rows, the note to draw them again and
    // the rows to spot a change.
    shown_[key.display] = {key, note, levelRows};
    // Undoes a fade that may be running; its completion then finds the alpha raised and leaves the
    // panel up.
    window.setAlpha(1);
    window.orderFront();
    scheduleHide(key.display, note ? hideAfterNote : hideAfter);
}

void StripLevels::fill(LevelsWindow& window, const Display& display, const std::vector<LevelsRow>& rows,
                       const std::optional<std::string>& note) {
    window.setContents(rows, note);
    const auto frame = frameFor(size(rows, note, *measure_), display);
    if (window.frame() != frame) window.setFrame(frame, false);
}

void StripLevels::refresh() {
    auto manager = host_->manager();
    if (!manager) return;
    for (auto& [uuid, shown] : shown_) {
        auto* window = panel(uuid);
        // A panel that has already faded out keeps its entry, which the next show overwrites, so
        // it is passed over here.
        if (!window || !window->isVisible()) continue;
        auto display = manager->display(uuid);
        if (!display) continue;
        auto now = rows(*manager, *host_, shown.key);
        if (now == shown.rows) continue;
        shown.rows = std::move(now);
        fill(*window, *display, shown.rows, shown.note);
    }
}

void StripLevels::scheduleHide(const std::string& display, double after) {
    // Showing again restarts the wait; otherwise the earlier timer would hide the panel too soon.
    if (auto it = hideWork_.find(display); it != hideWork_.end()) it->second->cancel();
    // A weak pointer keeps pending work from holding this object alive after its owner has let it
    // go.
    std::weak_ptr<StripLevels> weak = weak_from_this();
    hideWork_[display] = scheduler_->after(after, [weak, display] {
        auto self = weak.lock();
        if (!self) return;
        auto* window = self->panel(display);
        if (!window) return;
        self->hideWork_.erase(display);
        // Gone at once where the app does not animate.
        auto manager = self->host_->manager();
        // With no manager left to read the setting from, the normal fade is used.
        const double seconds = manager && !manager->config().animate ? 0 : fadeDuration;
        // The raw window pointer is good only while this object owns the panel, so the completion
        // checks the weak pointer before touching it.
        window->fadeOut(seconds, [weak, window] {
            if (!weak.lock()) return;
            // A show during the fade set the alpha back and keeps the panel.
            if (window->alpha() < 0.01) window->orderOut();
        });
    });
}

// Pending hides are cancelled first so that none fires later on a panel shown again. The windows
// are kept for reuse, while clearing the remembered contents leaves refresh nothing to do until
// the next show.
void StripLevels::hideAll() {
    for (auto& [_, work] : hideWork_)
        work->cancel();
    hideWork_.clear();
    shown_.clear();
    for (auto& [_, window] : panels_)
        window->orderOut();
}

} // namespace varandel::stripbar
