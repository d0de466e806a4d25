/*
 * Checks a window manager against the rules its state must keep and returns each breach as a line
 * of text that begins with its kind, such as "place:" or "parked:", so an empty list means no
 * breach was found. stateFaults joins the checks that need only the present state, the desktop and
 * the log of frame writes. undoFaults stands apart because it compares three copies of one strip:
 * the recorded one and those from just before and just after the undo.
 */
#include "VarandelEngine/support/EngineInvariants.h"

#include "VarandelEngine/WindowTracker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace varandel::invariants {

namespace {

std::string keyText(const StripKey& key) {
    return key.display + "/" + std::to_string(key.space) + "/" + std::to_string(key.level);
}

// A stream prints 0.5 as "0.5", where std::to_string would give "0.500000", which keeps the
// messages short.
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string rectText(const Rect& r) {
    return "(" + number(r.x()) + ", " + number(r.y()) + ", " + number(r.width()) + ", " + number(r.height()) +
           ")";
}

// Both bounds are allowed widths themselves; NaN and the infinities fail.
bool withinWidthBounds(double width) {
    return std::isfinite(width) && width >= kMinColumnWidth && width <= kMaxColumnWidth;
}

// The strip's own promises: no empty column, one weight per window, rows and columns in range.
void shapeFaults(const Strip& strip, const std::string& where, std::vector<std::string>& out) {
    for (int c = 0; c < strip.count(); ++c) {
        const Column& column = strip.columns[static_cast<std::size_t>(c)];
        const std::string at = where + " column " + std::to_string(c + 1);
        // An empty column is reported once and then skipped, since no active row could be in range
        // and the same cause would be reported twice.
        if (column.windows.empty()) {
            out.push_back("place: " + at + " is empty");
            continue;
        }
        if (column.weights.size() != column.windows.size())
            out.push_back("place: " + at + " has " + std::to_string(column.weights.size()) + " weights for " +
                          std::to_string(column.windows.size()) + " windows");
        if (column.active < 0 || column.active >= static_cast<int>(column.windows.size()))
            out.push_back("place: " + at + " has active row " + std::to_string(column.active) + " of " +
                          std::to_string(column.windows.size()));
    }
    if (strip.isEmpty()) {
        // With no column to point at, the focus index has to rest at 0, so that the first window
        // inserted finds it in range.
        if (strip.focused != 0)
            out.push_back("place: " + where + " is empty but focuses column " +
                          std::to_string(strip.focused + 1));
    } else if (strip.focused < 0 || strip.focused >= strip.count()) {
        out.push_back("place: " + where + " focuses column " + std::to_string(strip.focused + 1) + " of " +
                      std::to_string(strip.count()));
    }
    // The upper limit is at least 1, so an empty strip may still remember column 0. With three
    // columns the values 0 to 2 pass.
    if (strip.previous && (*strip.previous < 0 || *strip.previous >= std::max(strip.count(), 1)))
        out.push_back("place: " + where + " remembers column " + std::to_string(*strip.previous + 1) +
                      " of " + std::to_string(strip.count()) + " as the previous one");
}

void widthFaultsOf(const Strip& strip, const std::string& where, std::vector<std::string>& out) {
    for (int c = 0; c < strip.count(); ++c) {
        const Column& column = strip.columns[static_cast<std::size_t>(c)];
        const std::string at = where + " column " + std::to_string(c + 1);
        if (!withinWidthBounds(column.width))
            out.push_back("width: " + at + " is " + number(column.width) + " wide");
        // The saved width must keep the same bounds as the current one, because the column takes
        // it back when it leaves full width.
        if (column.savedWidth && !withinWidthBounds(*column.savedWidth))
            out.push_back("width: " + at + " keeps " + number(*column.savedWidth) + " for full width");
    }
    // Only a finite scroll is required here; a negative or very large one is not reported.
    if (!std::isfinite(strip.scroll))
        out.push_back("width: " + where + " scrolls to " + number(strip.scroll));
}

// A tabbed column's windows behind its active one.
bool isHiddenTab(const Column& column, WindowID id) {
    if (!column.tabbed) return false;
    return column.activeWindow() != id;
}

} // namespace

// Writes a strip on one line, with square brackets for a stack and angle brackets for tabs: a
// column of 1 followed by tabs 2 and 3 reads "[1] <2 3>".
std::string describe(const Strip& strip) {
    if (strip.isEmpty()) return "(empty)";
    std::string out;
    for (const auto& column : strip.columns) {
        if (!out.empty()) out += " ";
        out += column.tabbed ? "<" : "[";
        for (std::size_t i = 0; i < column.windows.size(); ++i)
            out += (i ? " " : "") + std::to_string(column.windows[i]);
        out += column.tabbed ? ">" : "]";
    }
    return out;
}

// Checks the link between strips and windows from both ends. Going from the strips finds windows
// that are untracked, in the wrong state or keyed elsewhere; going from the records finds tiled
// windows that no strip holds.
std::vector<std::string> placeFaults(const WindowManager& m) {
    std::vector<std::string> out;
    std::map<WindowID, std::vector<StripKey>> holders;
    for (const auto& [key, strip] : m.strips) {
        const std::string where = "strip " + keyText(key);
        shapeFaults(strip, where, out);
        // The key is added once per appearance, so a window listed twice in one strip also counts
        // as being in two places.
        for (WindowID id : strip.windows())
            holders[id].push_back(key);
        // While no display is known this check is skipped, since otherwise every strip would be
        // reported.
        if (!m.displays.empty() && !m.display(key.display))
            out.push_back("place: " + where + " is on a display that is gone");
    }
    for (const auto& [id, keys] : holders) {
        const std::string name = "window " + std::to_string(id);
        if (keys.size() > 1) {
            std::string list;
            for (const auto& key : keys)
                list += (list.empty() ? "" : ", ") + keyText(key);
            out.push_back("place: " + name + " is in " + std::to_string(keys.size()) + " places: " + list);
        }
        auto tracked = m.windows.find(id);
        if (tracked == m.windows.end()) {
            out.push_back("place: " + name + " is in strip " + keyText(keys.front()) + " but not tracked");
            continue;
        }
        const ManagedWindow& window = *tracked->second;
        // The key is compared only for a tiled window, so a wrong state gives one message and not
        // two. If several strips hold the window, the first in key order is the one compared.
        if (window.state != ManagedWindow::State::tiled)
            out.push_back("place: " + name + " is " + std::string(toString(window.state)) + " but in strip " +
                          keyText(keys.front()));
        else if (!window.key || *window.key != keys.front())
            out.push_back("place: " + name + " is in strip " + keyText(keys.front()) + " but keyed to " +
                          (window.key ? keyText(*window.key) : std::string("none")));
    }
    for (const auto& [id, window] : m.windows) {
        const std::string name = "window " + std::to_string(id);
        if (!window) {
            out.push_back("place: " + name + " has no record");
            continue;
        }
        if (window->id != id)
            out.push_back("place: " + name + " is filed under the record of " + std::to_string(window->id));
        // Windows found when tiling starts are placed together, once every app answered or after
        // the discovery's time-out: until then a window just seen is tiled but in no strip yet.
        const bool beingFound = m.scheduler->now() - window->seen < WindowTracker::discoveryTimeout;
        // The discovery allowance covers only this check. A window that is already in a strip, or
        // whose display is gone, is judged from the moment it is seen.
        if (window->state == ManagedWindow::State::tiled && !holders.contains(id) && !beingFound)
            out.push_back("place: " + name + " is tiled but in no strip" +
                          (window->key ? " (keyed to " + keyText(*window->key) + ")" : std::string()));
        // This applies in any state, not just tiled, because a window outside the strips keeps its
        // key as the place to return to.
        if (window->key && !m.displays.empty() && !m.display(window->key->display))
            out.push_back("place: " + name + " is keyed to a display that is gone: " + keyText(*window->key));
    }
    return out;
}

std::vector<std::string> focusFaults(const WindowManager& m, std::optional<WindowID> systemFocus) {
    std::vector<std::string> out;
    if (!m.running || !m.focusedID()) return out;
    // The focus is not judged while the overview is open or the timeline is pinned.
    if (m.overlays->overviewOpen() || m.overlays->timelinePinned()) return out;
    const WindowID id = *m.focusedID();
    const std::string name = "window " + std::to_string(id);
    auto it = m.windows.find(id);
    // An untracked focus is a fault only if the system names a different window. If the manager
    // holds 5 and the system also says 5, or names none, nothing is reported.
    if (it == m.windows.end()) {
        // The system reports where focus goes, but not that it went nowhere: with nothing focused,
        // the last window it named may stay named.
        if (systemFocus && systemFocus != id)
            out.push_back("focus: " + name + " has the focus but is not tracked");
        return out;
    }
    const ManagedWindow& window = *it->second;
    using State = ManagedWindow::State;
    if (window.state == State::minimized || window.state == State::hidden) {
        out.push_back("focus: " + name + " has the focus but is " + std::string(toString(window.state)));
        return out;
    }
    // A window that is neither tiled, minimized nor hidden has no strip that would need to be on
    // screen, so the checks end here.
    if (window.state != State::tiled) return out;
    if (!window.key) {
        out.push_back("focus: " + name + " has the focus but is in no strip");
        return out;
    }
    // After a switch to another Space the focus waits on the shown level of the Space left, to be
    // shown again on the way back; the desktop reports where the focus goes once it goes anywhere.
    const bool waitsOnASpaceLeft = !m.isShown(window.key->space) && window.key->level == m.shownLevel(*window.key);
    // Say the focus is on level 2 of Space 7 and no display shows Space 7 now: that passes as long
    // as 2 is still the shown level there, while a focus on its level 0 would be reported.
    if (!m.isActive(*window.key) && !waitsOnASpaceLeft)
        out.push_back("focus: " + name + " has the focus but its strip " + keyText(*window.key) +
                      " is not on screen");
    return out;
}

std::vector<std::string> widthFaults(const WindowManager& m) {
    std::vector<std::string> out;
    for (const auto& [key, strip] : m.strips)
        widthFaultsOf(strip, "strip " + keyText(key), out);
    // Undo and redo entries are whole strips that may be put back later, so a bad width in one
    // would return to the screen long after the step that caused it.
    for (const auto* stacks : {&m.undoStack, &m.redoStack})
        for (const auto& [key, entries] : *stacks)
            for (std::size_t i = 0; i < entries.size(); ++i)
                widthFaultsOf(entries[i],
                              std::string(stacks == &m.undoStack ? "undo" : "redo") + " entry " +
                                  std::to_string(i + 1) + " of strip " + keyText(key),
                              out);
    return out;
}

// The start index points into the writer's log, so a caller can pass the log's size from before a
// step and check only the writes made since. An index at or past the end checks nothing.
std::vector<std::string> frameFaults(const TestFrameWriter& writer, std::size_t from) {
    std::vector<std::string> out;
    const auto& calls = writer.calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
        const FrameWrite& call = calls[i];
        const Rect& f = call.frame;
        // The sizes are tested as "not at least 1", so that NaN, for which every such comparison
        // is false, counts as a fault. A width or height of exactly 1 passes.
        if (!f.isFinite() || !(f.width() >= 1) || !(f.height() >= 1))
            out.push_back("frame: window " + std::to_string(call.window) + " was sent " + rectText(f));
    }
    return out;
}

std::vector<std::string> parkedFaults(const WindowManager& m, const TestFrameWriter& writer,
                                      TestWindowSystem& desktop) {
    std::vector<std::string> out;
    // While writes are pending, the frames on the desktop may not yet be the ones the manager
    // asked for, so nothing is judged until they are through.
    if (!m.running || writer.pendingCount() > 0) return out;
    const std::optional<WindowID> dragged = m.dragging();
    for (const auto& [key, strip] : m.strips) {
        // Parking matters only on a Space in view, where windows of hidden levels and hidden tabs
        // would otherwise cover the shown strip.
        if (!m.isOnShownSpace(key)) continue;
        auto d = m.display(key.display);
        if (!d) continue;
        const bool shown = m.isActive(key);
        for (const auto& column : strip.columns)
            for (WindowID id : column.windows) {
                // In the shown strip only the tabs behind an active one must be parked; in a
                // hidden strip every window must be, its active tabs included.
                if (shown && !isHiddenTab(column, id)) continue;
                // A dragged or animated window may be crossing the display on its way, so its
                // present frame proves nothing.
                if (id == dragged || m.animator->isMoving(id)) continue;
                std::optional<Rect> at;
                // The frame the desktop reports comes first and the last frame written is only a
                // fallback. A window with neither is passed over.
                if (const TestWindow* w = desktop.window(id)) at = w->frame;
                if (!at)
                    if (auto last = writer.lastCall(id)) at = last->frame;
                if (!at) continue;
                const Rect common = at->intersection(d->visible);
                // One point may remain visible, as parked windows keep that much on the display.
                // On a display starting at x = 0, a 500 point wide window at -499 passes and one
                // at -498 is reported, provided they also overlap by more than a point in height.
                if (common.width() > 1 && common.height() > 1)
                    out.push_back("parked: window " + std::to_string(id) + " of " +
                                  (shown ? "a tab behind another" : "hidden strip " + keyText(key)) +
                                  " is at " + rectText(*at) + ", inside the visible frame " +
                                  rectText(d->visible));
            }
    }
    return out;
}

std::vector<std::string> undoFaults(const Strip& recorded, const Strip& before, const Strip& after) {
    std::vector<std::string> out;
    const std::vector<WindowID> was = before.windows();
    const std::set<WindowID> present(was.begin(), was.end());
    const std::vector<WindowID> now = after.windows();
    // The sets alone would miss a window that appears twice, as 1 2 and 1 2 2 give the same set,
    // so the lengths are compared as well.
    if (std::set<WindowID>(now.begin(), now.end()) != present || now.size() != was.size())
        out.push_back("undo: the windows changed from " + describe(before) + " to " + describe(after));
    // An undo changes the layout but must leave the focus on the same window. In the message 0
    // stands for no window.
    if (after.focusedWindow() != before.focusedWindow())
        out.push_back("undo: the focus moved from window " +
                      std::to_string(before.focusedWindow().value_or(0)) + " to window " +
                      std::to_string(after.focusedWindow().value_or(0)));

    // What was recorded, without the windows that left since: its columns come first, as recorded.
    std::vector<Column> expected;
    // Takes in every recorded window, also those that have left since, so the second pass adds
    // only real newcomers. With [1 2] [3] recorded and [4] [1] [2] before the undo, 3 has gone and
    // 4 is new, so [1 2] [4] is expected.
    std::set<WindowID> inRecord;
    for (const auto& column : recorded.columns) {
        // The copy carries over the recorded width and tabbed flag. Its weights and active row may
        // no longer fit the reduced window list, but neither is compared below.
        Column kept = column;
        kept.windows.clear();
        for (WindowID id : column.windows) {
            inRecord.insert(id);
            if (present.contains(id)) kept.windows.push_back(id);
        }
        if (!kept.windows.empty()) expected.push_back(std::move(kept));
    }
    // The windows that came since follow, each a column of its own, in the order they stand now.
    for (WindowID id : was)
        if (!inRecord.contains(id)) {
            // The id was taken from this same strip, so it is certain to be located. A newcomer
            // keeps the width of the column it stands in now, even if it shares that column.
            auto at = before.locate(id);
            expected.emplace_back(std::vector<WindowID>{id},
                                  before.columns[static_cast<std::size_t>(at->column)].width);
        }
    bool same = expected.size() == after.columns.size();
    for (std::size_t c = 0; same && c < expected.size(); ++c) {
        const Column& e = expected[c];
        const Column& a = after.columns[c];
        // Widths are compared exactly, since an undo puts back the stored number and does not work
        // it out again.
        same = e.windows == a.windows && e.tabbed == a.tabbed && e.width == a.width;
    }
    if (!same) {
        Strip shaped;
        shaped.columns = expected;
        out.push_back("undo: recorded " + describe(recorded) + ", had " + describe(before) + ", expected " +
                      describe(shaped) + " but got " + describe(after));
    }
    return out;
}

// May be called whether or not tiling runs: the focus and parking checks return nothing while it
// is stopped, and the place, width and frame checks apply all the same.
std::vector<std::string> stateFaults(const WindowManager& m, const TestFrameWriter& writer,
                                     TestWindowSystem& desktop, std::size_t framesFrom) {
    std::vector<std::string> out = placeFaults(m);
    for (auto more : {focusFaults(m, desktop.focusedWindowNow()), widthFaults(m),
                      frameFaults(writer, framesFrom), parkedFaults(m, writer, desktop)})
        out.insert(out.end(), more.begin(), more.end());
    return out;
}

} // namespace varandel::invariants
