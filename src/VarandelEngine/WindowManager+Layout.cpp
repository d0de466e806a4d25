/*
 * Turns strips of columns into window frames and deals with windows that do not take the frame
 * they were sent. A relayout parks the windows of hidden levels, scrolls and places the active
 * strips, and hands the resulting targets to the animator. Later checks compare real frames with
 * those targets and send a refused one again. A width an app would not go below is kept in
 * minWidths, which the next relayout respects and a resize by hand clears. Delayed callbacks hold
 * weak references and do nothing once the run they started in is over.
 */
#include "VarandelCore/Parking.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace varandel {

namespace {

// Whole points for log lines, truncated; a value that is not a number is shown as such instead
// of being converted.
std::string wholePoints(double value) {
    if (!std::isfinite(value)) return "?";
    double t = std::trunc(value);
    // The limit keeps the cast below well inside the range of long long; converting a double
    // beyond that range is undefined.
    if (std::fabs(t) > 1e15) return "?";
    return std::to_string(static_cast<long long>(t));
}

std::string sizeText(double w, double h) {
    return wholePoints(w) + "\u00d7" + wholePoints(h);
}

// Keys in the order given, each once.
std::vector<StripKey> distinct(const std::vector<StripKey>& keys) {
    // The set only answers whether a key was met, and the vector keeps the order. relayout depends
    // on that order, because its first active key decides which window is moved first.
    std::vector<StripKey> out;
    std::set<StripKey> met;
    for (const auto& key : keys)
        if (met.insert(key).second) out.push_back(key);
    return out;
}

// A visible frame the layout can divide: finite and with area.
bool usable(const Rect& r) {
    return r.isFinite() && !r.isEmpty();
}

} // namespace

// The gap starts at the configured value and can only shrink. If usableGap gives 20 for one
// display and 12 for another, strips on both use 12; with no displays the configured gap stands.
LayoutConfig WindowManager::layoutConfig() const {
    LayoutConfig layout = config.layout();
    // One gap for every strip: the one the smallest display can hold.
    for (const Display& d : displays)
        layout.gap = std::min(layout.gap, config.usableGap(d.visible.height(), d.visible.width()));
    return layout;
}

Rect WindowManager::viewport(const Display& display, int columns) const {
    double reserved = overlays->reservedHeight(columns, display);
    // A reserve that is negative or not a number counts as none, so it can neither enlarge the
    // area nor spoil its height.
    if (!std::isfinite(reserved) || reserved < 0) reserved = 0;
    Rect area = display.visible;
    // Only the height shrinks and the origin stays: 900 points with 30 reserved leave 870. A
    // reserve larger than the display gives height 0, which relayout has to test for before it
    // places anything.
    area.size.height = std::max(0.0, area.size.height - reserved);
    return area;
}

void WindowManager::relayout(const std::vector<StripKey>& keys, bool animated, ScrollPolicy policy,
                             bool refreshOverlays, bool follow, std::optional<WindowID> excluding,
                             std::optional<double> duration) {
    // Without an explicit exclusion the window being dragged is left out of both passes below, so
    // that a relayout in the middle of a drag does not pull it away.
    const std::optional<WindowID> excluded = excluding ? excluding : dragging();
    if (!running) return;
    const LayoutConfig layout = layoutConfig();
    const std::vector<StripKey> unique = distinct(keys);

    auto othersOf = [this](const Display& display) {
        std::vector<Rect> others;
        for (const auto& d : displays)
            if (d.uuid != display.uuid) others.push_back(d.frame);
        return others;
    };

    // Hidden levels of a shown Space go off screen at once: they never animate and keep their scroll.
    std::map<WindowID, Rect> parked;
    for (const auto& key : unique) {
        // This pass takes strips that are on a shown Space but not active, and the second pass
        // takes the active ones, so a key is handled by at most one of them.
        if (!isOnShownSpace(key) || isActive(key)) continue;
        auto it = strips.find(key);
        auto d = display(key.display);
        // A display in the middle of reconfiguring, without area yet, has no edge to park at.
        if (it == strips.end() || !d || !usable(d->frame)) continue;
        for (const auto& column : it->second.columns)
            for (WindowID id : column.windows) {
                if (id == excluded) continue;
                if (auto frame = parkedFrame(id, *d)) parked[id] = *frame;
            }
    }
    if (!parked.empty()) animator->move(parked, false, 0);

    std::map<WindowID, Rect> targets;
    for (const auto& key : unique) {
        if (!isActive(key)) continue;
        auto it = strips.find(key);
        auto d = display(key.display);
        if (it == strips.end() || !d) continue;
        // A display without a usable visible area has nothing to divide; its strip waits.
        if (!usable(d->visible)) continue;
        Strip& strip = it->second;
        const double width = d->visible.width();
        // Minimum widths are applied before the scroll policy runs, so that the scroll is worked
        // out from the widths the columns will really get.
        Layout::clampToMinimumWidths(strip, width, layout.gap, minWidths);
        switch (policy) {
        case ScrollPolicy::reveal:
            Layout::ensureVisible(strip, width, layout, minWidths);
            break;
        case ScrollPolicy::clamp:
            Layout::clampScroll(strip, width, layout, minWidths);
            break;
        case ScrollPolicy::revealWithoutCentering: {
            // The centre mode is changed on a copy, because the placements below still need the
            // configured layout.
            LayoutConfig never = layout;
            never.centerMode = CenterMode::never;
            Layout::ensureVisible(strip, width, never, minWidths);
            break;
        }
        case ScrollPolicy::keep:
            break;
        }
        const std::vector<Rect> others = othersOf(*d);
        const Rect area = viewport(*d, strip.count());
        // The area is tested again because the reserved height may have used up all of a usable
        // display. The strip's widths and scroll are already updated by then; only its placements
        // are skipped.
        if (!usable(area)) continue;
        for (const auto& p : Layout::placements(strip, area, layout, minWidths, ownHeights)) {
            if (p.id == excluded) continue;
            // A hidden tab still gets a target, off to the right side, instead of being left out
            // and staying where it was.
            targets[p.id] = p.hiddenTab ? Parking::park(p.frame, Parking::Side::right, d->frame, others)
                                        : Parking::resolve(p.frame, d->frame, others);
        }
    }

    // Following needs both flags. With follow set but animated false the targets take the ordinary
    // move below, yet the session save at the end is still skipped.
    if (follow && animated) {
        animator->follow(targets);
    } else {
        // The focused window of the first shown strip goes out first: a new window that took the
        // focus is placed before the windows it pushes aside are moved.
        std::optional<WindowID> first;
        for (const auto& key : unique) {
            if (!isActive(key)) continue;
            if (auto it = strips.find(key); it != strips.end()) first = it->second.focusedWindow();
            // The loop ends at the first active key even when it has no strip; then no window is
            // given precedence.
            break;
        }
        const bool animate = animated && animates();
        animator->move(targets, animate, duration.value_or(config.usableAnimationDuration()), first);
    }
    if (refreshOverlays)
        overlays->refresh();
    else
        overlays->followFrames();
    if (!follow) session().scheduleSave();
}

// For a window being dragged the animator's frame is used without asking the writer. For the
// others the frame last applied comes first, and the animator's is the fallback when the writer
// has none.
std::optional<Rect> WindowManager::shownFrame(WindowID id) const {
    if (dragging() == id) return animator->current(id);
    if (auto applied = writer->appliedFrame(id)) return applied;
    return animator->current(id);
}

// Writes straight to the window and leaves the animator's target alone, so checkSize can repeat a
// target without starting a new move. An id that is no longer known is ignored.
void WindowManager::send(WindowID id, Rect frame, bool includeSize) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    writer->write(id, it->second->pid, it->second->handle, frame, includeSize);
}

// Takes the size a window was given by hand into its column's width. Only the strip and minWidths
// change here; no window is moved, so the neighbours keep their places until the next relayout.
void WindowManager::adoptSize(Rect frame, WindowID id, Strip& strip, const Display& display,
                              const std::optional<Column>& before) {
    auto location = strip.locate(id);
    if (!location) return;
    if (!frame.isFinite()) return;
    Column& column = strip.columns[location->column];
    const double w = frame.width();
    const double vw = display.visible.width();
    const double gap = layoutConfig().gap;
    if (std::isfinite(vw) && w >= 0.9 * vw) {
        // Dragged to (nearly) the whole width: a full-width toggle, judged on the column as it was.
        const Column& judged = before ? *before : column;
        // With a saved width of 0.6 the column returns to 0.6. With none saved and a width of 0.6,
        // that 0.6 is saved and the column becomes 1.0. A column already full with nothing saved
        // falls back to the default width.
        if (judged.savedWidth) {
            column.width = *judged.savedWidth;
            column.savedWidth.reset();
        } else if (judged.width < 0.99) {
            column.savedWidth = judged.width;
            column.width = 1.0;
        } else {
            column.width = config.usableDefaultWidth();
            column.savedWidth.reset();
        }
    } else {
        const double room = vw - gap;
        // The gap is added to both sides of the division, so that equal columns with their gaps
        // add up. On a display 1000 wide with a gap of 10, a window of 485 gives 495 / 990 = 0.5.
        // Without any room the column counts as full width.
        double fraction = room > 0 ? (w + gap) / room : 1.0;
        column.width = std::clamp(fraction, 0.1, 1.0);
        column.savedWidth.reset();
    }
    // The width was chosen by hand, so older refusals no longer apply.
    for (WindowID member : column.windows)
        minWidths.erase(member);
}

void WindowManager::checkSizes(const std::vector<StripKey>& keys, double after, int attempts) {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    const std::uint64_t run = generation;
    const std::vector<StripKey> unique = distinct(keys);
    // Only the keys are captured and the strips are looked up when the timer fires, so a strip
    // that has gone is skipped and windows that joined meanwhile are checked too.
    scheduler->after(after, [weak, run, unique, attempts] {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(run)) return;
        for (const auto& key : unique) {
            auto it = self->strips.find(key);
            if (it == self->strips.end()) continue;
            for (WindowID id : it->second.windows())
                self->checkSize(id, attempts);
        }
    });
}

// Compares a tiled window's real frame with its target and sends the target again if it was
// refused. With attempts at 2 it sends once, looks again a second later with 1, and may send a
// last time; 1 or less means a single try.
void WindowManager::checkSize(WindowID id, int attempts) {
    auto it = windows.find(id);
    if (it == windows.end() || it->second->state != ManagedWindow::State::tiled) return;
    // While a drag or a move is under way the real frame is expected to differ from the target, so
    // it proves nothing.
    if (drag().drag || animator->isMoving(id)) return;
    const std::optional<Rect> target = animator->target(id);
    if (!target) return;
    std::shared_ptr<ManagedWindow> record = it->second;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    std::weak_ptr<ManagedWindow> weakRecord = record;
    const std::uint64_t run = generation;
    const Rect wanted = *target;
    system->frame(record->handle, record->pid,
                  [weak, weakRecord, run, id, attempts, wanted](std::optional<Rect> frame) {
                      auto self = weak.lock();
                      auto window = weakRecord.lock();
                      if (!self || !window || !frame || !self->isCurrentRun(run)) return;
                      auto now = self->windows.find(id);
                      // The frame arrives later through a callback, so everything tested before
                      // the request is tested again. Comparing the record as well as the id
                      // catches an id that now belongs to a different record.
                      if (now == self->windows.end() || now->second != window) return;
                      if (window->state != ManagedWindow::State::tiled) return;
                      if (self->drag().drag || self->animator->isMoving(id)) return;
                      // A target changed since the request makes this measurement stale, and
                      // sending the old frame would undo the newer layout.
                      if (self->animator->target(id) != wanted) return;
                      // Height counts in both directions, width only when too narrow. For a target
                      // of 600 × 800, 590 × 800 and 600 × 806 are refusals, but 650 × 800 is not:
                      // a window that stays too wide is the business of noteResize.
                      const bool refused = std::fabs(frame->height() - wanted.height()) > 4 ||
                                           frame->width() < wanted.width() - 4;
                      if (!refused) return;
                      EngineLog::layout()([&] {
                          return window->logName() + " is " + sizeText(frame->width(), frame->height()) +
                                 ", not " + sizeText(wanted.width(), wanted.height()) + ": resizing it again";
                      });
                      self->send(id, wanted, true);
                      if (attempts >= 2) {
                          self->scheduler->after(1.0, [weak, run, id, attempts] {
                              auto again = weak.lock();
                              if (!again || !again->isCurrentRun(run)) return;
                              again->checkSize(id, attempts - 1);
                          });
                      }
                  });
}

void WindowManager::noteResize(WindowID id, Size asked, Size kept, std::optional<Size> before) {
    if (!running) return;
    if (!std::isfinite(kept.width) || !std::isfinite(asked.width)) return;
    // Up to 12 points of excess are tolerated: asked for 400, a window that keeps 412 is ignored
    // and one that keeps 413 goes on.
    if (!(kept.width > asked.width + 12)) return;
    auto it = windows.find(id);
    if (it == windows.end() || it->second->state != ManagedWindow::State::tiled) return;
    auto recorded = minWidths.find(id);
    // A recorded minimum can only grow here, and by more than a point: after 500, a width of 501
    // is ignored. Otherwise the relayout below could bring the same refusal back and start yet
    // another one.
    const double floor = recorded != minWidths.end() ? recorded->second + 1 : 1;
    if (!(kept.width > floor)) return;
    // An app that grew to this width from a narrower one did not refuse anything.
    if (before && !(kept.width <= before->width + 2)) return;
    minWidths[id] = kept.width;
    const ManagedWindow& window = *it->second;
    EngineLog::layout()(
        [&] { return window.logName() + " won't go narrower than " + wholePoints(kept.width) + " pt"; });
    if (window.key) relayout({*window.key}, true, ScrollPolicy::clamp, true, false);
}

// Marks the focused window as changing size by itself for half a second. Each report extends the
// mark and sets its own timer.
void WindowManager::noteResizingOnItsOwn(WindowID id) {
    if (focusedID_ != id) return;
    // Read before the mark is written, since afterwards the answer would be yes every time and the
    // overlays would not be told that a mark has begun.
    const bool wasMarked = isResizingOnItsOwn(id);
    resizingOnItsOwn[id] = scheduler->now() + 0.5;
    if (!wasMarked) overlays->followFrames();
    std::weak_ptr<WindowManager> weak = weak_from_this();
    const std::uint64_t run = generation;
    // The check runs slightly after the mark ends, so the mark has run out by then. With reports
    // at 0 and 0.3 the mark lasts until 0.8: the check at 0.55 leaves it and the one at 0.85
    // removes it.
    scheduler->after(0.55, [weak, run, id] {
        auto self = weak.lock();
        if (self && self->isCurrentRun(run)) self->expireResizeMark(id);
    });
}

void WindowManager::expireResizeMark(WindowID id) {
    auto it = resizingOnItsOwn.find(id);
    // A mark extended by a later report is left to that report's own check.
    if (it == resizingOnItsOwn.end() || scheduler->now() < it->second) return;
    resizingOnItsOwn.erase(it);
    overlays->refresh();
}

// A mark past its time counts as none even before expireResizeMark has erased it.
bool WindowManager::isResizingOnItsOwn(WindowID id) const {
    auto it = resizingOnItsOwn.find(id);
    return it != resizingOnItsOwn.end() && scheduler->now() < it->second;
}

void WindowManager::releaseAll() {
    std::vector<WindowRelease> released;
    for (const auto& [id, window] : windows) {
        if (window->state != ManagedWindow::State::tiled) continue;
        std::optional<Rect> area;
        if (window->key)
            if (auto d = display(window->key->display)) area = d->visible;
        // A window whose own display is gone is given the first display's area. With no display at
        // all it is left out of the release.
        if (!area && !displays.empty()) area = displays.front().visible;
        if (!area) continue;
        released.push_back(WindowRelease{window->handle, window->pid, *area});
    }
    system->releaseAll(released, 1.5);
}

} // namespace varandel
