/*
 * Carries out user actions and the gestures of the strip bar, tab bars and edge tabs on the table
 * of strips. perform sends an action to a method of its own or to editStrip. Methods that change a
 * strip store the result in the table before calling relayout, which is given only keys, and ask
 * for focus after it. editStrip, drop and moveColumnHolding also hand the former strip to
 * rememberForUndo; floating, sending to another display and picking a column or tab do not.
 * Answers that arrive by callback find the manager through a weak pointer and test again that they
 * still apply.
 */
#include "VarandelEngine/ChordController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"

#include <cmath>
#include <memory>
#include <string>

namespace varandel {

namespace {

// The strip edit an action stands for, applied to a working copy. `changed` is what the strip's
// own operation reported; `clamp` asks the relayout to keep the scroll offset the edit chose.
struct Edit {
    bool changed = false;
    bool clamp = false;
    // The focus move reached the strip's end and may cross to the display beside it.
    std::optional<WindowManager::Side> crossing;
};

} // namespace

// ---- The entry point --------------------------------------------------------------------------

void WindowManager::perform(Action action) {
    // Whatever happens next, releasing the chord after an action must not pin the strip bar.
    chord().used = true;
    // Handled ahead of the running test, because this is the one action that must also work while
    // tiling is stopped.
    if (action == Action::toggleTiling) {
        toggle();
        return;
    }
    if (!running) return;
    // The listener hears of an action before it is known to have any effect, but not of
    // toggleTiling, nor of an action that arrives while tiling is stopped.
    if (onPerform) onPerform(action);
    // When placeFloating returns true the action is finished. Asking it before the switch keeps
    // such an action from the methods named there as well as from editStrip.
    if (placeFloating(action)) return;

    switch (action) {
    case Action::focusPrevious:
        focusPrevious();
        return;
    case Action::focusNextDisplay:
        focusNextDisplay();
        return;
    case Action::focusStripAbove:
        goToStrip(-1);
        return;
    case Action::focusStripBelow:
        goToStrip(1);
        return;
    case Action::moveToStripAbove:
        moveColumnToStrip(-1);
        return;
    case Action::moveToStripBelow:
        moveColumnToStrip(1);
        return;
    case Action::toggleFloat:
        toggleFloat();
        return;
    case Action::sendToNextDisplay:
        sendToNextDisplay();
        return;
    case Action::toggleTimeline:
        toggleTimeline();
        return;
    case Action::overview:
        toggleOverview();
        return;
    case Action::jumpLabels:
        toggleJumpLabels();
        return;
    case Action::toggleScratchpad:
        toggleScratchpad();
        return;
    case Action::undo:
        undo();
        return;
    case Action::redo:
        redo();
        return;
    // Strip edits need no case here. An action that editStrip does not know either returns from
    // there without effect.
    default:
        editStrip(action);
        return;
    }
}

// ---- Strip edits ------------------------------------------------------------------------------

void WindowManager::editStrip(Action action) {
    const std::optional<StripKey> current = currentKey();
    if (!current) return;
    const StripKey key = *current;
    auto stored = strips.find(key);
    // The strip's key can be known while its display cannot be looked up. Without the display
    // there is no width to centre or clamp against, so nothing is edited.
    const std::optional<Display> shownOn = display(key.display);
    if (stored == strips.end() || !shownOn) return;

    // The edit works on a copy, and old serves twice: it shows whether the result differs, and it
    // is the state that undo is given. Until the copy is stored, any return leaves the table as it
    // was.
    const Strip old = stored->second;
    Strip strip = old;
    const double width = shownOn->visible.width();
    const LayoutConfig layout = layoutConfig();

    Edit edit;
    // Numbered actions count columns from 1 and the strip counts from 0, so an index of 3 asks for
    // column 2. Both kinds are tested before the switch, which therefore has no case for them.
    if (auto n = jumpIndex(action)) {
        edit.changed = strip.focusColumn(*n - 1);
    } else if (auto n = moveIndex(action)) {
        edit.changed = strip.moveColumnTo(*n - 1);
    } else {
        switch (action) {
        case Action::focusLeft:
            // A strip focused on a column past its end still steps to a real column.
            if (strip.focused >= 1) edit.changed = strip.focusColumn(strip.focused - 1);
            // A focus move that changed nothing is taken for the strip's end. With focused at 0
            // the step above is not even tried, changed stays false and the left side is noted for
            // crossing.
            if (!edit.changed) edit.crossing = Side::left;
            break;
        case Action::focusRight:
            edit.changed = strip.focusRight();
            if (!edit.changed) edit.crossing = Side::right;
            break;
        case Action::focusUp:
            edit.changed = strip.focusUp();
            break;
        case Action::focusDown:
            edit.changed = strip.focusDown();
            break;
        case Action::focusFirst:
            edit.changed = strip.focusFirst();
            break;
        case Action::focusLast:
            edit.changed = strip.focusLast();
            break;
        case Action::moveLeft:
            edit.changed = strip.moveColumnBy(-1);
            break;
        case Action::moveRight:
            edit.changed = strip.moveColumnBy(1);
            break;
        case Action::moveUp:
            edit.changed = strip.moveWindowVertically(-1);
            break;
        case Action::moveDown:
            edit.changed = strip.moveWindowVertically(1);
            break;
        case Action::moveFirst:
            edit.changed = strip.moveColumnTo(0);
            break;
        case Action::moveLast:
            edit.changed = strip.moveColumnTo(strip.count() - 1);
            break;
        case Action::cycleWidth:
            edit.changed = strip.cycleWidth(config.presetWidths);
            break;
        case Action::fullWidth:
            edit.changed = strip.toggleFullWidth();
            break;
        case Action::center:
            // The centred scroll offset is the result; revealing again would move it.
            Layout::centerFocused(strip, width, layout, minWidths);
            // No result is read from centerFocused, so the edit is simply declared changed. The
            // comparison with old further down still drops it when the strip comes out the same.
            edit.changed = true;
            edit.clamp = true;
            break;
        case Action::wider:
            edit.changed = strip.adjustWidth(0.1);
            break;
        case Action::narrower:
            edit.changed = strip.adjustWidth(-0.1);
            break;
        case Action::taller:
            edit.changed = strip.adjustHeight(0.1);
            break;
        case Action::shorter:
            edit.changed = strip.adjustHeight(-0.1);
            break;
        case Action::equalizeHeights:
            edit.changed = strip.equalizeHeights();
            break;
        case Action::stackLeft:
            edit.changed = strip.stack(Direction::left);
            break;
        case Action::stackRight:
            edit.changed = strip.stack(Direction::right);
            break;
        case Action::popOutLeft:
            edit.changed = strip.popOut(Direction::left);
            break;
        case Action::popOutRight:
            edit.changed = strip.popOut(Direction::right);
            break;
        case Action::toggleTabbed:
            edit.changed = strip.toggleTabbed();
            break;
        default:
            return; // not a strip edit
        }
    }

    // At the end of the strip, focus moves on to the display beside it when that one has a window.
    if (edit.crossing) {
        // If there is no display on that side, or focusDisplay returns false, control goes on with
        // changed still false. Nothing is stored then, and only the flash at the end can follow.
        if (auto beside = displayBeside(*shownOn, *edit.crossing); beside && focusDisplay(*beside)) return;
    }

    // Clamping comes after the edit and before the comparison. If it takes back all that a
    // narrower action did, strip equals old and the action counts as no edit.
    Layout::clampToMinimumWidths(strip, width, layout.gap, minWidths);

    // Both tests are needed. The comparison catches an edit that came out the same, while changed
    // keeps a difference made by clamping alone from being stored as if the user had asked for it.
    if (edit.changed && strip != old) {
        EngineLog::layout()(std::string(toString(action)));
        strips[key] = strip;
        rememberForUndo(old, key);
        // These three actions pass the focused window's new width to learnWidth. fullWidth is left
        // out, so switching it on or off teaches nothing here.
        if (action == Action::cycleWidth || action == Action::wider || action == Action::narrower) {
            if (auto window = strip.focusedWindow()) learnWidth(*window, strip);
        }
        activeKey = key;
        relayout({key}, true, edit.clamp ? ScrollPolicy::clamp : ScrollPolicy::reveal, true, false);
        // A copy: the focus request may rearrange the table of strips.
        const Strip now = strips[key];
        // Focus and announcement use the strip as it stands after the relayout, not the working
        // copy from before it.
        if (auto window = now.focusedWindow()) focus().request(*window, true);
        announce(action, now);
    }

    // Flashes also when nothing changed, so a strip's end shows.
    if (showsStrip(action)) overlays->showStrip(key, false);
}

// ---- Overlays ---------------------------------------------------------------------------------

void WindowManager::toggleTimeline() {
    if (!running) return;
    // Closing is tested before a current strip is looked for, so an open timeline can be closed
    // even when there is none.
    if (overlays->timelineOpen()) {
        overlays->closeTimeline();
        return;
    }
    auto key = currentKey();
    if (!key) return;
    // A toggle is a single event with no release to wait for, so the peek is begun and ended in
    // one go.
    overlays->beginTimelinePeek(*key);
    overlays->endTimelinePeek(true);
}

// Opens the overview only if some level of the working strip's display has a window, and stops
// looking at the first one found. With levels 0 and 1 empty and a window on level 2, the third
// round opens it. The timeline is closed only at that point, so when all levels are empty it stays
// as it was.
void WindowManager::toggleOverview() {
    if (!running) return;
    if (overlays->overviewOpen()) {
        overlays->closeOverview();
        return;
    }
    auto key = workingKey();
    if (!key) return;
    for (const auto& level : levels(*key)) {
        auto it = strips.find(level);
        if (it == strips.end() || it->second.isEmpty()) continue;
        overlays->closeTimeline();
        overlays->showOverview(*key);
        return;
    }
}

// ---- Floating and tiling again ----------------------------------------------------------------

void WindowManager::toggleFloat() {
    // The focused ID may name a window that is no longer in the table. The lookup then fails and
    // the frontmost app is asked, just as when there is no ID.
    if (focusedID_) {
        if (auto it = windows.find(*focusedID_); it != windows.end()) {
            toggleFloat(it->second);
            return;
        }
    }
    // No tracked window has focus: ask the frontmost app which of its windows it is.
    const std::optional<ProcessID> front = system->frontmostApp();
    if (!front || !system->isConnected(*front)) return;
    // The answer may come after the manager is gone, or in a later run of tiling. The weak pointer
    // covers the first case. The generation copied here covers the second, since isCurrentRun is
    // asked about it before anything is touched.
    std::weak_ptr<WindowManager> weak = weak_from_this();
    const std::uint64_t run = generation;
    system->focusedWindow(*front, [weak, run](std::optional<WindowHandle>, std::optional<WindowID> id) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(run) || !id) return;
        if (auto it = self->windows.find(*id); it != self->windows.end()) self->toggleFloat(it->second);
    });
}

// A tiled window floats at once. A floating one is tiled only when fresh facts about it have
// arrived, so this can return before anything has changed. A window in any other state is left
// alone.
void WindowManager::toggleFloat(const std::shared_ptr<ManagedWindow>& window) {
    using State = ManagedWindow::State;
    const WindowID id = window->id;

    if (window->state == State::tiled) {
        EngineLog::layout()(window->logName() + " floats");
        // The key of the strip it left is needed twice below: to float the window on the same
        // display, and to lay out the columns that remain. If it was in no strip, the first
        // display is used and no relayout follows.
        const std::optional<StripKey> from = removeFromStrip(*window);
        window->state = State::floating;
        window->manualFloat = true; // a choice by hand, which later classification respects
        animator->invalidate(id);

        std::optional<Display> on;
        if (from) on = display(from->display);
        if (!on && !displays.empty()) on = displays.front();
        if (on) {
            const Rect& visible = on->visible;
            // The frame takes 60% of the visible width and 70% of its height, centred and rounded
            // to whole units. A visible area of 1000 by 800 at the origin gives 600 by 560 at x
            // 200, y 120.
            const double w = std::round(visible.width() * 0.6);
            const double h = std::round(visible.height() * 0.7);
            const Rect frame{std::round(visible.midX() - w * 0.5), std::round(visible.midY() - h * 0.5), w,
                             h};
            // If the display's measures give a frame that is not finite, none is sent. The window
            // still counts as floating and keeps the place it has.
            if (frame.isFinite()) send(id, frame, true);
        }
        if (from) relayout({*from}, true, ScrollPolicy::clamp, true, false);
        focus().request(id, false);
        say("Floating");
        return;
    }

    if (window->state != State::floating) return;

    // Neither the manager nor the window is kept alive by the wait for facts, and the callback
    // gives up if either is gone.
    std::weak_ptr<WindowManager> weak = weak_from_this();
    std::weak_ptr<ManagedWindow> weakWindow = window;
    tracker().readFacts(window, 3, [weak, weakWindow](const WindowFacts& facts) {
        auto self = weak.lock();
        auto record = weakWindow.lock();
        if (!self || !record || !self->running) return;
        // Two quick toggles can both be waiting for facts. The first callback tiles the window,
        // and this test makes the second one stop.
        if (record->state != State::floating) return;
        // The strip is worked out anew, so the window may return to a different one from the one
        // it left. Without a key it stays floating, as no field of the record has been changed
        // yet.
        const std::optional<StripKey> key = self->tracker().key(*record, facts);
        if (!key) return;
        const WindowID id = record->id;
        EngineLog::layout()(record->logName() + " tiles again");
        record->key = *key;
        record->state = State::tiled;
        record->manualFloat = false;
        // A key that has no strip yet starts from this empty one, which enters the table only once
        // the window has been inserted.
        Strip strip;
        if (auto it = self->strips.find(*key); it != self->strips.end()) strip = it->second;
        if (!strip.contains(id)) {
            strip.insertWindow(id, self->openingWidth(*record), std::nullopt, true);
            self->strips[*key] = std::move(strip);
            self->activeKey = *key;
        }
        self->relayout({*key}, true, ScrollPolicy::reveal, true, false);
        self->focus().request(id, false);
        // Looked up again because the relayout and the focus request may have changed the table.
        // Columns are spoken from 1: focused 1 in a strip of three is "column 2 of 3".
        if (auto it = self->strips.find(*key); it != self->strips.end())
            self->say("In the strip, column " + std::to_string(it->second.focused + 1) + " of " +
                      std::to_string(it->second.count()));
    });
}

// ---- Displays ---------------------------------------------------------------------------------

void WindowManager::sendToNextDisplay() {
    // Disabled displays are left out of the round before the next one is chosen. With fewer than
    // two left there is nowhere to send a window.
    std::vector<Display> enabled;
    for (const auto& d : displays)
        if (!isDisabled(d)) enabled.push_back(d);
    if (enabled.size() < 2) return;

    const std::optional<StripKey> current = currentKey();
    if (!current) return;
    const StripKey source = *current;
    auto stored = strips.find(source);
    if (stored == strips.end()) return;
    const std::optional<WindowID> focused = stored->second.focusedWindow();
    if (!focused) return;
    auto tracked = windows.find(*focused);
    if (tracked == windows.end()) return;
    ManagedWindow& window = *tracked->second;

    // Starts at an index that no display has. If the strip's own display is not among the enabled
    // ones, it keeps that value and nothing is sent.
    std::size_t at = enabled.size();
    for (std::size_t i = 0; i < enabled.size(); ++i)
        if (enabled[i].uuid == source.display) at = i;
    if (at == enabled.size()) return;
    // Wraps around: with three displays, index 2 gives 3 % 3, so the last one sends to the first.
    const Display& target = enabled[(at + 1) % enabled.size()];

    EngineLog::layout()(window.logName() + " sent to " + target.name);
    // The width must be read before the removal below, because column points into the strip that
    // is about to change. The window takes its old column's width along, even out of a stack.
    const Column* column = stored->second.focusedColumn();
    const double width = column ? column->width : config.usableDefaultWidth();
    stored->second.remove(window.id);

    const StripKey destination = keyOn(target);
    window.key = destination;
    animator->invalidate(window.id);
    Strip strip;
    if (auto it = strips.find(destination); it != strips.end()) strip = it->second;
    if (!strip.contains(window.id)) {
        strip.insertWindow(window.id, width, std::nullopt, true);
        strips[destination] = std::move(strip);
        activeKey = destination;
    }
    // Both strips go into one relayout, as one has lost a window and the other has gained it.
    relayout({source, destination}, true, ScrollPolicy::reveal, true, false);
    focus().request(window.id, true);
}

// ---- Operations of the strip bar, tab bars and edge tabs --------------------------------------

void WindowManager::drop(WindowID id, const DropTarget& target, const StripKey& key) {
    if (!running) return;
    auto stored = strips.find(key);
    if (stored == strips.end()) return;
    const Strip old = stored->second;
    Strip strip = old;
    // The strip itself judges whether the move is possible. A refusal returns before the table,
    // the undo history or the layout is touched.
    if (!strip.move(id, target)) return;
    EngineLog::layout()("window #" + std::to_string(id) + " moved in the timeline");
    strips[key] = std::move(strip);
    rememberForUndo(old, key);
    activeKey = key;
    relayout({key}, true, ScrollPolicy::reveal, true, false);
    focus().request(id, false);
}

// moveColumnBy works on the focused column, so the window is focused in the copy just for the
// move. Neither activeKey nor the system's focus is changed, and the clamp policy keeps the
// relayout from scrolling to the focused column.
void WindowManager::moveColumnHolding(WindowID id, int by, const StripKey& key) {
    if (!running) return;
    auto stored = strips.find(key);
    if (stored == strips.end() || !stored->second.contains(id)) return;
    const Strip old = stored->second;
    Strip strip = old;
    const std::optional<WindowID> focusedBefore = strip.focusedWindow();
    strip.focusWindow(id);
    if (!strip.moveColumnBy(by)) return;
    // Moving a column from the strip bar leaves focus where it was.
    if (focusedBefore) strip.focusWindow(*focusedBefore);
    strips[key] = std::move(strip);
    rememberForUndo(old, key);
    relayout({key}, true, ScrollPolicy::clamp, true, false);
}

void WindowManager::focusColumnIn(int index, const StripKey& which) {
    if (!running) return;
    // The overlays re-wire their callers when the layout below refreshes them: the key is read
    // from a copy of our own, never from whatever the caller's reference names by then.
    const StripKey key = which;
    auto stored = strips.find(key);
    // Valid indexes run from 0 to count - 1, so an empty strip refuses every index.
    if (stored == strips.end() || index < 0 || index >= stored->second.count()) return;
    stored->second.focusColumn(index);
    activeKey = key;
    relayout({key}, true, ScrollPolicy::reveal, true, false);
    // The strip is looked up again, since the layout may have changed the table after stored was
    // found.
    if (auto now = strips.find(key); now != strips.end())
        if (auto window = now->second.focusedWindow()) focus().request(*window, false);
    overlays->showStrip(key, false);
}

void WindowManager::selectTab(const StripKey& key, int column, int index) {
    if (!running) return;
    auto stored = strips.find(key);
    if (stored == strips.end()) return;
    Strip& strip = stored->second;
    // Column and tab are both checked before they are used as indexes, so a click on a bar drawn
    // for an earlier arrangement is ignored when its place no longer exists.
    if (column < 0 || column >= strip.count()) return;
    const Column& tabs = strip.columns[column];
    if (index < 0 || index >= static_cast<int>(tabs.windows.size())) return;
    // The ID is copied out here because strip and tabs refer into the table, which the relayout
    // may rearrange. Neither is used after that call.
    const WindowID id = tabs.windows[index];
    strip.focusWindow(id);
    activeKey = key;
    relayout({key}, true, ScrollPolicy::reveal, true, false);
    focus().request(id, false);
}

} // namespace varandel
