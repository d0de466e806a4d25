// Window queries for the command line and the Overview: the listing of every tiled and floating
// window, and the width of the focused column set to a given fraction.
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>

namespace varandel {

// Tiled windows come first, read strip by strip, column by column and top to bottom; floating ones
// follow from the window table, as they have no place in a strip.
std::vector<WindowManager::WindowEntry> WindowManager::windowEntries() const {
    auto displayRank = [&](const StripKey& key) {
        auto it = std::find_if(displays.begin(), displays.end(),
                               [&](const Display& d) { return d.uuid == key.display; });
        return static_cast<std::size_t>(it - displays.begin()); // one past the last when not listed
    };
    std::vector<const std::pair<const StripKey, Strip>*> ordered;
    for (const auto& entry : strips)
        ordered.push_back(&entry);
    // The comparison leaves levels out: the sort is stable and the strip table is ordered by level
    // within a Space, so levels stay top first.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto* a, const auto* b) {
        const auto ra = displayRank(a->first), rb = displayRank(b->first);
        if (ra != rb) return ra < rb;
        return a->first.space < b->first.space;
    });

    const std::optional<WindowID> focused = focusedID();
    std::vector<WindowEntry> entries;
    for (const auto* entry : ordered) {
        const StripKey& key = entry->first;
        const Strip& strip = entry->second;
        const auto d = display(key.display);
        const bool visible = isActive(key);
        for (std::size_t c = 0; c < strip.columns.size(); ++c) {
            const auto& ids = strip.columns[c].windows;
            for (std::size_t r = 0; r < ids.size(); ++r) {
                auto it = windows.find(ids[r]);
                // A window without a record is left out but still counts as a row: if the first of
                // three is missing, the others are listed as rows 2 and 3.
                if (it == windows.end()) continue;
                const ManagedWindow& w = *it->second;
                // Columns and rows count from 1 here, while the strip's own indices start at 0.
                // The display name is absent when the strip's display is not connected.
                entries.push_back({w.id, w.pid, w.bundleID, w.appName, w.title, static_cast<int>(c) + 1,
                                   static_cast<int>(r) + 1, d ? std::optional(d->name) : std::nullopt,
                                   visible, focused == w.id, false});
            }
        }
    }
    for (const auto& [id, w] : windows) // the table is ordered by number
        if (w->state == ManagedWindow::State::floating)
            entries.push_back({w->id, w->pid, w->bundleID, w->appName, w->title, std::nullopt, std::nullopt,
                               std::nullopt, true, focused == w->id, true});
    return entries;
}

void WindowManager::setWidth(double fraction) {
    if (!running) return;
    // "0/0" or "1/0" from the command line must never reach a frame.
    if (!std::isfinite(fraction)) return;
    const auto key = currentKey();
    if (!key) return;
    auto found = strips.find(*key);
    if (found == strips.end() || found->second.isEmpty()) return;

    // Kept whole because undo needs the strip as it stood before the width changed.
    const Strip before = found->second;
    Strip strip = before;
    // Indexing relies on the check above that the strip is not empty.
    Column& column = strip.columns[strip.focused];
    // A fraction of 1.5 becomes 1.0, and zero or a negative one becomes the configured minimum.
    column.width = std::clamp(fraction, Config::minimumWidthFraction, 1.0);
    column.savedWidth.reset();
    // Stored before the layout runs, since relayout is handed only the key and not the changed
    // copy.
    strips[*key] = strip;
    rememberForUndo(before, *key);
    if (auto window = strip.focusedWindow()) learnWidth(*window, strip);
    relayout({*key}, true, ScrollPolicy::reveal, true, false);
}

} // namespace varandel
