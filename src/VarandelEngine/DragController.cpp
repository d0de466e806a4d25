/*
 * Follows the left mouse button while it is held and turns what windows do meanwhile into edits of
 * the strips. A press starts a content poll, which scrolls the strip when a floating window or
 * dragged content rests at a screen edge. A reported move of a tiled window starts a drag with its
 * own poll: each tick asks for the window's real frame, and the reply either resizes the column or
 * rearranges the strip as a live preview. On release the drag is copied, cleared, then committed
 * with one last frame. Replies arrive later, so they look up windows, strips and displays again.
 */
#include "VarandelEngine/DragController.h"

#include "VarandelCore/Layout.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/ScrollController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace varandel {

namespace {

// A bit mask tested against pressedButtons() with &, not a button index.
constexpr int leftButton = 1;

// Whole points for log lines, truncated.
std::string whole(double value) {
    // Casting a double that long long cannot hold is undefined, so infinities, NaN and huge values
    // print as "?" before the cast is reached.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return "?";
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

// The bound is inclusive, and a NaN on either side compares false, so it counts as not near.
bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// ---- Presses and window reports ---------------------------------------------------------------

void DragController::pressed() {
    // The button state is read again here, so a press of another button starts nothing. A poll
    // that is still running keeps its state instead of being started twice.
    if (!(manager.input->pressedButtons() & leftButton) || contentPolling) return;
    scrolledForContent.reset();
    carrying.reset();
    resizedFloating = false;
    // The repeating task holds the manager weakly: it must not keep it alive, and a tick after its
    // end does nothing.
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    contentPolling = manager.scheduler->every(pollInterval, [weak] {
        if (auto self = weak.lock()) self->drag().pollContent();
    });
}

// Tells two cases apart: a floating window is only marked as carried, for pollContent() to scroll
// under it, while a tiled one may start a real drag.
void DragController::windowMoved(ManagedWindow& window, bool resized) {
    const bool held = manager.input->pressedButtons() & leftButton;
    if (window.state == ManagedWindow::State::floating) {
        if (!contentPolling || !held) return;
        if (resized) {
            // Resizing by the left or top edge also shifts the origin, so after a resize report
            // later moves in the same press no longer mark the window as carried. The flag lasts
            // until pressed() clears it.
            resizedFloating = true;
        } else if (!resizedFloating && !carrying) {
            carrying = window.id;
            EngineLog::drag()([&] { return "carrying " + window.logName() + ", floating"; });
        }
        return;
    }
    if (window.state != ManagedWindow::State::tiled) return;
    const ScrollController& scroll = manager.scroll();
    // A drag starts only when nothing else accounts for the move. The strip scrolling under
    // carried content also moves tiled windows, and without these tests such a report would be
    // taken for the user dragging that window.
    if (drag || scroll.key || scroll.stepping || !held || scrolledForContent || carrying ||
        manager.input->isDraggingContent())
        return;
    // The animator's current frame comes first because a window in mid-slide is not yet at its
    // target; the target serves when there is no current one.
    std::optional<Rect> frame = manager.animator->current(window.id);
    if (!frame) frame = manager.animator->target(window.id);
    if (!frame || !frame->isFinite()) return;
    // A window that moved while the button was pressed somewhere else moved for another reason.
    const Point click = manager.lastClickPoint;
    // The negative inset grows the frame by grabReach on each side, so a press slightly outside
    // the window still counts as grabbing it.
    if (!frame->insetBy(-grabReach, -grabReach).contains(click)) return;
    // The edge band is 5 points wide at the left, right and bottom and 3 at the top. A frame at
    // 100,100 of 800 by 600 has its inner part from 105 to 895 across and from 103 to 695 down; a
    // press outside that is a resize.
    const Rect inner{frame->x() + 5, frame->y() + 3, frame->width() - 10, frame->height() - 8};
    const bool onEdge = !inner.contains(click);
    // Left corners count as the left edge too, since only x is compared here.
    const bool fromLeft = onEdge && click.x < frame->minX() + 5;
    begin(window, onEdge, fromLeft);
}

// Drops both polls and their state without committing or snapping anything. A caller that still
// needs the drag must copy it first, as poll() does on release.
void DragController::cancel() {
    if (polling) polling->cancel();
    if (contentPolling) contentPolling->cancel();
    polling.reset();
    contentPolling.reset();
    drag.reset();
    carrying.reset();
    contentScrolled.reset();
    scrolledForContent.reset();
}

// ---- A window drag ----------------------------------------------------------------------------

void DragController::begin(ManagedWindow& window, bool onEdge, bool fromLeft) {
    if (!window.key) return;
    const std::optional<Rect> target = manager.animator->target(window.id);
    auto it = manager.strips.find(*window.key);
    if (!target || it == manager.strips.end()) return;
    const auto location = it->second.locate(window.id);
    if (!location) return;
    EngineLog::drag()([&] {
        return onEdge ? "resizing " + window.logName() + " by an edge" : "dragging " + window.logName();
    });
    Drag d;
    d.id = window.id;
    d.key = *window.key;
    // The starting point is the frame the layout wants, not the one on screen, so later
    // differences are measured from the layout's own numbers.
    d.origin = *target;
    // The starting weights are kept so that each resize reading scales from them; scaling the live
    // weights would compound with every tick.
    d.weights = it->second.columns[location->column].weights;
    // A whole copy of the strip before the drag. It restores the strip when the pointer leaves the
    // display, gives back the column's width after a move, and is what undo receives.
    d.base = it->second;
    d.resizing = onEdge;
    d.fromLeft = fromLeft;
    drag = std::move(d);
    if (polling) polling->cancel();
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    polling = manager.scheduler->every(pollInterval, [weak] {
        if (auto self = weak.lock()) self->drag().poll();
    });
}

void DragController::poll() {
    // A window that closed in mid-drag ends the drag with nothing committed.
    if (!drag || !manager.windows.count(drag->id)) {
        cancel();
        return;
    }
    const std::shared_ptr<ManagedWindow> window = manager.windows.at(drag->id);
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    if (manager.input->pressedButtons() & leftButton) {
        scrollAtEdge();
        // Only one frame request is in flight at a time, so a slow reply does not pile up
        // requests; moved() clears the flag. Edge scrolling comes before this test and goes on
        // while a reply is pending.
        if (drag->reading) return;
        drag->reading = true;
        const WindowID id = drag->id;
        manager.system->frame(window->handle, window->pid, [weak, id](std::optional<Rect> frame) {
            if (auto self = weak.lock()) self->drag().moved(id, frame);
        });
        return;
    }
    // Released: the drop commits with the frame read now, whatever starts meanwhile.
    const Drag released = *drag;
    // The copy above has to come first, because this empties drag. The reply then works on that
    // copy, even if another drag has begun by the time it arrives.
    cancel();
    manager.overlays->showDropIndicator(std::nullopt, std::nullopt);
    manager.system->frame(window->handle, window->pid, [weak, released](std::optional<Rect> frame) {
        if (auto self = weak.lock()) self->drag().end(released, frame);
    });
}

// Gives the scroll direction and how deep the pointer is in the zone. With an edgeZone of 40, a
// pointer 30 points inside the left edge has depth (40 - 30) / 40 = 0.25. Depth passes 1 where the
// frame extends beyond the visible area, so callers cap it.
std::optional<DragController::Edge> DragController::edge(const Display& display, Point at) const {
    if (!display.frame.contains(at)) return std::nullopt;
    const Rect& visible = display.visible;
    if (at.x < visible.minX() + edgeZone && !hasNeighbor(display, true, at))
        return Edge{-1, (visible.minX() + edgeZone - at.x) / edgeZone};
    if (at.x > visible.maxX() - edgeZone && !hasNeighbor(display, false, at))
        return Edge{1, (at.x - (visible.maxX() - edgeZone)) / edgeZone};
    return std::nullopt;
}

// Probes 2 points past the frame at the pointer's own height. An edge shared with another display
// along only part of its length therefore still scrolls along the rest, and the shared part lets
// the window cross over.
bool DragController::hasNeighbor(const Display& display, bool beyondLeft, Point at) const {
    const Point beyond{beyondLeft ? display.frame.minX() - 2 : display.frame.maxX() + 2, at.y};
    for (const auto& other : manager.displays)
        if (other.uuid != display.uuid && other.frame.contains(beyond)) return true;
    return false;
}

void DragController::scrollAtEdge() {
    if (!drag) return;
    const auto display = manager.display(drag->key.display);
    // A mere press near the edge must not scroll, so moved() has to have seen real travel first.
    // Clearing the time makes the next entry into the zone arm afresh.
    if (!drag->moving || drag->resizing || !display) {
        drag->edgeScrolled.reset();
        return;
    }
    const auto zone = edge(*display, manager.input->pointer());
    if (!zone) {
        drag->edgeScrolled.reset();
        return;
    }
    const double now = manager.scheduler->now();
    const std::optional<double> previous = drag->edgeScrolled;
    drag->edgeScrolled = now;
    if (!previous) return; // the first tick in the zone only arms it
    auto it = manager.strips.find(drag->key);
    if (it == manager.strips.end()) return;
    Strip& strip = it->second;
    const double old = strip.scroll;
    // The cap keeps a delayed tick from turning into one large jump.
    const double dt = std::min(longestTick, now - *previous);
    // Distance is time times speed, so it does not depend on the tick rate. Speed rises evenly
    // with depth: at depth 0.5 it is slowEdgeSpeed plus half of extraEdgeSpeed.
    strip.scroll += dt * (slowEdgeSpeed + extraEdgeSpeed * std::min(1.0, zone->depth)) * zone->direction;
    Layout::clampScroll(strip, display->visible.width(), manager.layoutConfig(), manager.minWidths);
    if (strip.scroll == old) return;
    manager.relayout({drag->key}, true, WindowManager::ScrollPolicy::keep, false, true);
    // The held range is in screen coordinates, and the columns have just moved under it.
    drag->hold.reset();
}

void DragController::moved(WindowID id, std::optional<Rect> frame) {
    // A read from an earlier drag says nothing about this one.
    if (!drag || drag->id != id) return;
    // Cleared before the checks below, so a failed reading costs one tick and the next poll asks
    // again.
    drag->reading = false;
    if (!manager.running || !frame || !frame->isFinite()) return;
    auto it = manager.strips.find(drag->key);
    const auto display = manager.display(drag->key.display);
    if (it == manager.strips.end() || !display) return;
    // The animator and the writer are told the real frame before the relayouts below run.
    manager.animator->assume(id, *frame);
    manager.writer->noteApplied(id, *frame);
    // The first reading is the baseline, because the app's real size may differ from the size the
    // layout asked for.
    if (!drag->startSize) drag->startSize = frame->size;
    if (!drag->startOrigin) drag->startOrigin = frame->origin;
    // A size within travel of the baseline means a move. Once resizing is set it stays set, so
    // dragging an edge back to its starting place is still a resize.
    if (!drag->resizing && near(frame->width(), drag->startSize->width, travel) &&
        near(frame->height(), drag->startSize->height, travel)) {
        if (!near(frame->x(), drag->startOrigin->x, travel) ||
            !near(frame->y(), drag->startOrigin->y, travel))
            drag->moving = true;
        openGap(*display);
        return;
    }
    drag->resizing = true;
    Strip& strip = it->second;
    applyResize(*drag, strip, *frame, *display);
    // Runs after applyResize() because it measures the column at its new width. The relayout then
    // keeps this scroll, as clamping could shift the right edge again.
    if (drag->fromLeft) keepRightEdge(*drag, strip, *display);
    manager.relayout({drag->key}, true,
                     drag->fromLeft ? WindowManager::ScrollPolicy::keep : WindowManager::ScrollPolicy::clamp,
                     false, true, id);
}

void DragController::applyResize(const Drag& d, Strip& strip, Rect frame, const Display& display) {
    const auto location = strip.locate(d.id);
    if (!location) return;
    Column& column = strip.columns[location->column];
    if (std::fabs(frame.width() - d.origin.width()) > 2) {
        const double gap = manager.layoutConfig().gap;
        // A fraction counts one gap along with the window. With 1010 visible points and a gap of
        // 10, a 490 point window gives (490 + 10) / 1000 = 0.5. Without any room the fraction is 1
        // before clamping.
        const double room = display.visible.width() - gap;
        const double fraction = room > 0 ? (frame.width() + gap) / room : 1.0;
        column.width = std::clamp(fraction, kMinColumnWidth, kMaxColumnWidth);
        column.savedWidth.reset();
        // The width was chosen by hand, so older refusals no longer stand.
        for (WindowID id : column.windows)
            manager.minWidths.erase(id);
    }
    // Height matters only when windows share an untabbed column. The weight count must still match
    // the one at the start, because the current row indexes the starting weights.
    if (std::fabs(frame.height() - d.origin.height()) > 2 && d.origin.height() > 0 &&
        column.windows.size() >= 2 && !column.tabbed && d.weights.size() == column.windows.size()) {
        std::vector<double> weights = d.weights;
        // With weights 1 and 1, pulling the first window from 400 to 600 points gives 1.5 and 1.
        weights[static_cast<std::size_t>(location->row)] *= frame.height() / d.origin.height();
        column.weights = std::move(weights);
    }
}

// A resize from the left edge keeps the column's right edge where the window's was.
void DragController::keepRightEdge(const Drag& d, Strip& strip, const Display& display) const {
    const auto location = strip.locate(d.id);
    if (!location) return;
    const auto spans =
        Layout::spans(strip, display.visible.width(), manager.layoutConfig().gap, manager.minWidths);
    if (location->column >= static_cast<int>(spans.size())) return;
    // Solves visible left + column right - scroll = old right edge for the scroll. With the
    // display at 0, a column ending at 1300 in the strip and a window that ended at 900, the
    // scroll becomes 400.
    strip.scroll =
        display.visible.minX() + spans[static_cast<std::size_t>(location->column)].maxX() - d.origin.maxX();
}

std::vector<DragController::Range> DragController::screenRanges(const Strip& strip,
                                                                const Rect& viewport) const {
    std::vector<Range> ranges;
    // Strip positions become screen positions here: with the viewport at 0 and a scroll of 400, a
    // column at 500 of width 600 covers 100 to 700. The ranges stay in column order, so a column
    // index also indexes them.
    const double left = viewport.minX() - strip.scroll;
    for (const auto& span :
         Layout::spans(strip, viewport.width(), manager.layoutConfig().gap, manager.minWidths))
        ranges.push_back(Range{left + span.x, left + span.x + span.width});
    return ranges;
}

// Previews the drop by editing the live strip itself, so on release the arrangement is already in
// place and end() has no column to choose on the same display.
void DragController::openGap(const Display& display) {
    if (!drag) return;
    auto it = manager.strips.find(drag->key);
    if (it == manager.strips.end()) return;
    const Point p = manager.input->pointer();
    const WindowID id = drag->id;

    // Over another display the window would leave this strip: show the strip as it was.
    if (auto under = manager.displayAt(p); under && under->uuid != display.uuid) {
        drag->hold.reset();
        // The comparison avoids a relayout on each tick spent over the other display. The copy
        // brings back the scroll as well.
        if (!(it->second == drag->base)) {
            it->second = drag->base;
            manager.relayout({drag->key}, true, WindowManager::ScrollPolicy::keep, false, false);
        }
        manager.overlays->showDropIndicator(std::nullopt, std::nullopt);
        return;
    }

    // While the pointer stays in the held range the target is not worked out again; only the
    // indicator below is refreshed.
    if (!drag->hold || !drag->hold->contains(p.x)) {
        drag->hold.reset();
        Strip& strip = it->second;
        const Rect area = manager.viewport(display, strip.count());
        // Must be taken before strip.move(), which changes where the columns stand.
        const std::vector<Range> before = screenRanges(strip, area);
        // edgeScrolled is set while the pointer is in an edge zone, so stacking is off there.
        const bool stacking = !drag->edgeScrolled;
        const auto target =
            Layout::dropTarget(p, id, strip, area, manager.layoutConfig(), manager.minWidths, stacking);
        if (target && strip.move(id, *target)) {
            if (std::holds_alternative<DropNewColumn>(*target)) {
                // The window's own column keeps its shape wherever it goes.
                const auto was = drag->base.locate(id);
                const auto now = strip.locate(id);
                if (was && now) {
                    const Column& old = drag->base.columns[static_cast<std::size_t>(was->column)];
                    Column& moved = strip.columns[static_cast<std::size_t>(now->column)];
                    // The width comes from the copy because a preview may have stacked the window
                    // a moment ago, and its own column is then gone from the live strip.
                    moved.width = old.width;
                    moved.savedWidth = old.savedWidth;
                }
            }
            manager.relayout({drag->key}, true, WindowManager::ScrollPolicy::keep, false, false);
            if (const auto* stack = std::get_if<DropStack>(&*target)) {
                const Strip& edited = manager.strips.at(drag->key);
                const auto now = edited.locate(id);
                const std::vector<Range> after =
                    screenRanges(edited, manager.viewport(display, edited.count()));
                const auto index = static_cast<std::size_t>(stack->column);
                // Take columns A at 0 to 500 and B at 500 to 1000, gaps aside. Dropping A on B at
                // x 700 removes A's column, so the stack now stands at 0 to 500 and the pointer is
                // off it. Holding 500 to 1000 keeps the stack until the pointer leaves that range.
                if (now && index < before.size()) {
                    const auto column = static_cast<std::size_t>(now->column);
                    // The column moved under the pointer: hold the target until the pointer leaves
                    // where it stood, or the arrangement would flip back and forth.
                    if (column >= after.size() || !(after[column] == before[index]))
                        drag->hold = before[index];
                }
            }
        }
    }

    const Strip& strip = manager.strips.at(drag->key);
    // Taken from the layout of the edited strip, so the indicator shows where the window would
    // land. It stays empty when no placement has this id.
    std::optional<Rect> landing;
    for (const auto& placement :
         Layout::placements(strip, manager.viewport(display, strip.count()), manager.layoutConfig(),
                            manager.minWidths, manager.ownHeights))
        if (placement.id == id) landing = placement.frame;
    manager.overlays->showDropIndicator(landing, id);
    manager.overlays->followFrames();
}

void DragController::end(const Drag& d, std::optional<Rect> frame) {
    if (!manager.running || !frame || !frame->isFinite()) return;
    auto record = manager.windows.find(d.id);
    if (record == manager.windows.end()) return;
    ManagedWindow& window = *record->second;
    // Time passed since the release, so the window may have been floated or sent to another strip;
    // the drop then no longer applies.
    if (window.state != ManagedWindow::State::tiled || window.key != d.key) return;
    auto it = manager.strips.find(d.key);
    const auto display = manager.display(d.key.display);
    if (it == manager.strips.end() || !display) return;
    manager.animator->assume(d.id, *frame);
    manager.writer->noteApplied(d.id, *frame);

    const Size reference = d.startSize ? *d.startSize : d.origin.size;
    // A release before the first reading leaves no measured size. The size is then compared with
    // the layout's target, with a wider tolerance of 12 points because an app may not match it
    // exactly.
    const double tolerance = d.startSize ? travel : 12;
    const bool resized = d.resizing || !near(frame->width(), reference.width, tolerance) ||
                         !near(frame->height(), reference.height, tolerance);
    const bool moved = !near(frame->minX(), d.origin.minX(), dropTravel) ||
                       !near(frame->minY(), d.origin.minY(), dropTravel);

    std::vector<StripKey> keys{d.key};
    // Edited as a copy and written back near the end, after any change to another display's strip.
    Strip strip = it->second;
    std::optional<Column> baseColumn;
    if (auto was = d.base.locate(d.id)) baseColumn = d.base.columns[static_cast<std::size_t>(was->column)];

    if (resized) {
        EngineLog::drag()([&] {
            return window.logName() + " resized by hand to " + whole(frame->width()) + "\u00d7" +
                   whole(frame->height());
        });
        // From nine tenths of the visible width, 1296 of 1440 points, the size goes to adoptSize()
        // along with the column as it was before the drag.
        if (frame->width() >= 0.9 * display->visible.width()) {
            manager.adoptSize(*frame, d.id, strip, *display, baseColumn);
        } else {
            applyResize(d, strip, *frame, *display);
            if (d.fromLeft) keepRightEdge(d, strip, *display);
            const auto now = strip.locate(d.id);
            // The width is learned only when it really changed, so a resize of height alone
            // teaches nothing.
            if (now && baseColumn &&
                std::fabs(strip.columns[static_cast<std::size_t>(now->column)].width - baseColumn->width) >
                    0.001)
                manager.learnWidth(d.id, strip);
        }
    } else if (moved) {
        const Point p = manager.input->pointer();
        const auto other = manager.displayAt(p);
        // A drop on the same display or on a disabled one leaves the window in the column the
        // preview gave it.
        if (other && other->uuid != d.key.display && !manager.isDisabled(*other) && strip.contains(d.id)) {
            EngineLog::drag()([&] { return window.logName() + " dropped on " + other->name; });
            const auto location = strip.locate(d.id);
            // Read before the removal, which may take the column away with its last window.
            const double width = strip.columns[static_cast<std::size_t>(location->column)].width;
            strip.remove(d.id);
            const StripKey target = manager.keyOn(*other);
            // A display without a strip yet starts from an empty one.
            Strip joined;
            if (auto t = manager.strips.find(target); t != manager.strips.end()) joined = t->second;
            // The pointer is made relative to the other display's visible area; without a column
            // there, the window goes in at index 0.
            const int index =
                Layout::columnAtViewportX(p.x - other->visible.minX(), joined, other->visible.width(),
                                          manager.layoutConfig(), manager.minWidths)
                    .value_or(0);
            joined.insertWindow(d.id, width, index, true);
            manager.strips[target] = std::move(joined);
            // The window's key changes together with the two strips, so its record names the strip
            // that holds it.
            window.key = target;
            manager.activeKey = target;
            keys.push_back(target);
        } else {
            EngineLog::drag()([&] {
                const auto location = strip.locate(d.id);
                return window.logName() + " dropped in column " +
                       std::to_string(location ? location->column + 1 : 1);
            });
        }
    }

    strip.focusWindow(d.id);
    manager.strips[d.key] = strip;
    // Undo gets the strip from before the drag, not one of the previews made on the way.
    manager.rememberForUndo(d.base, d.key);
    manager.relayout(keys, true, WindowManager::ScrollPolicy::revealWithoutCentering, true, false);
    manager.overlays->refresh();
    // The delay lets the slide finish first: with the default duration of 0.22 it is 0.72 seconds.
    manager.checkSizes(keys, manager.config.usableAnimationDuration() + 0.5, 2);
    if (moved) manager.overlays->showStrip(d.key, false);
}

// ---- Content and carried windows at the screen edge -------------------------------------------

void DragController::pollContent() {
    // The release is noticed here, by polling, so the snap comes up to one interval after it.
    if (!manager.running || !(manager.input->pressedButtons() & leftButton)) {
        endContentDrag();
        return;
    }
    // Forgets only the time of the last tick. The poll goes on, and coming back to the edge arms
    // it again.
    const auto disarm = [this] { contentScrolled.reset(); };
    if (drag) return disarm();
    const Point p = manager.input->pointer();
    const auto display = manager.displayAt(p);
    if (!display) return disarm();
    const auto zone = edge(*display, p);
    if (!zone) return disarm();
    const StripKey key = manager.keyOn(*display);
    auto it = manager.strips.find(key);
    if (!manager.isActive(key) || it == manager.strips.end() || it->second.isEmpty()) return disarm();
    // Tested on each tick, because the content drag or the carried window may be recognised only
    // after the press.
    if (!carrying && !manager.input->isDraggingContent()) return disarm();

    const double now = manager.scheduler->now();
    // The first tick at the edge only records the time, as there is no interval to scroll by yet.
    if (contentScrolled) {
        Strip& strip = it->second;
        const double old = strip.scroll;
        const double dt = std::min(longestTick, now - *contentScrolled);
        strip.scroll += dt * (slowEdgeSpeed + extraEdgeSpeed * std::min(1.0, zone->depth)) * zone->direction;
        Layout::clampScroll(strip, display->visible.width(), manager.layoutConfig(), manager.minWidths);
        if (strip.scroll != old) {
            manager.relayout({key}, true, WindowManager::ScrollPolicy::keep, false, true);
            // Runs at the first scroll of a press only, which keeps the log to one line.
            if (!scrolledForContent) {
                EngineLog::drag()([&] {
                    return std::string(carrying ? "a floating window" : "content") +
                           " at the edge: scrolling";
                });
                // The release must not scroll back to the window the press landed on.
                manager.focus().revealAfterClick.reset();
            }
            // Names the strip to snap on release, and stops windowMoved() from taking the scrolled
            // windows for dragged ones.
            scrolledForContent = key;
        }
    }
    contentScrolled = now;
}

void DragController::endContentDrag() {
    if (contentPolling) contentPolling->cancel();
    contentPolling.reset();
    contentScrolled.reset();
    carrying.reset();
    // If nothing scrolled, the strip is left exactly where it was.
    if (!scrolledForContent) return;
    auto it = manager.strips.find(*scrolledForContent);
    const auto display = manager.display(scrolledForContent->display);
    if (it == manager.strips.end() || !display) return;
    Strip& strip = it->second;
    // Free scrolling can stop anywhere, so the strip is moved to the resting position the layout
    // picks from there.
    strip.scroll = Layout::snapScroll(strip, strip.scroll, display->visible.width(), manager.layoutConfig(),
                                      manager.minWidths);
    manager.relayout({*scrolledForContent}, true, WindowManager::ScrollPolicy::clamp, true, false);
}

} // namespace varandel
