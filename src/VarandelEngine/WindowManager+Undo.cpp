#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <string>

namespace varandel {

namespace {

// What a column contributes to deciding whether a change is worth an undo entry. Focus, the
// active row, the saved full-width width, scrolling and the name are left out: moving around a
// strip is not something to undo.
struct Shape {
    std::vector<WindowID> windows;
    double width = 0;
    std::vector<double> weights;
    bool tabbed = false;
    bool operator==(const Shape&) const = default;
};

std::vector<Shape> shape(const Strip& strip) {
    std::vector<Shape> out;
    out.reserve(strip.columns.size());
    for (const auto& c : strip.columns)
        out.push_back({c.windows, c.width, c.weights, c.tabbed});
    return out;
}

constexpr std::size_t kUndoLimit = 30;

} // namespace

void WindowManager::rememberForUndo(const Strip& before, const StripKey& key) {
    auto now = strips.find(key);
    if (now == strips.end()) return;
    if (shape(now->second) == shape(before)) return;
    std::vector<Strip>& undo = undoStack[key];
    undo.push_back(before);
    if (undo.size() > kUndoLimit) undo.erase(undo.begin());
    redoStack[key].clear();
}

void WindowManager::undo() {
    if (!running) return;
    const std::optional<StripKey> key = currentKey();
    if (!key) return;
    auto present = strips.find(*key);
    if (present == strips.end()) return;
    auto stack = undoStack.find(*key);
    if (stack == undoStack.end() || stack->second.empty()) return;
    Strip entry = std::move(stack->second.back());
    stack->second.pop_back();
    redoStack[*key].push_back(present->second);
    put(fitted(entry, present->second), *key, true);
}

void WindowManager::redo() {
    if (!running) return;
    const std::optional<StripKey> key = currentKey();
    if (!key) return;
    auto present = strips.find(*key);
    if (present == strips.end()) return;
    auto stack = redoStack.find(*key);
    if (stack == redoStack.end() || stack->second.empty()) return;
    Strip entry = std::move(stack->second.back());
    stack->second.pop_back();
    // Only strips taken off the undo stack come back here, so it stays within its limit.
    undoStack[*key].push_back(present->second);
    put(fitted(entry, present->second), *key, false);
}

// A layout from the past holds the windows of then; it is fitted to the windows of now, so undo
// never brings back a closed window, never loses one opened since and never moves the focus.
Strip WindowManager::fitted(const Strip& saved, const Strip& present) {
    Strip result = saved;
    for (WindowID id : saved.windows())
        if (!present.contains(id)) result.remove(id);
    for (const auto& column : present.columns)
        for (WindowID id : column.windows)
            if (!result.contains(id)) result.insertWindow(id, column.width, result.count(), false);
    if (auto focused = present.focusedWindow()) result.focusWindow(*focused);
    result.scroll = present.scroll;
    result.name = present.name;
    return result;
}

void WindowManager::put(Strip strip, const StripKey& key, bool undoing) {
    EngineLog::layout()(undoing ? "undo" : "redo");
    strips[key] = std::move(strip);
    activeKey = key;
    relayout({key}, true, ScrollPolicy::reveal, true, false);
    overlays->showStrip(key, false);
    say(undoing ? "Undone" : "Redone");
}

} // namespace varandel
