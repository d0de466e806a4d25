// Jump labels: a letter on every window in view, and focus for the window whose letter is typed.
// The overlay draws the labels and takes the key; the engine decides who gets which letter, where
// the letter goes and what a jump does.
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>

namespace varandel {

namespace {

// A label only goes on a display that shows at least this much of the window's width.
constexpr double labelDisplayWidth = 40;
// Labels stay this far inside a window's edges where the window is big enough.
constexpr double labelInset = 30;
// Windows whose left edges lie within this distance read as one column of windows, top to bottom.
constexpr double sameColumnTolerance = 1;

struct Target {
    WindowID id = 0;
    Rect frame;
    Point point;
    int display = 0;
    int group = 0;
};

} // namespace

const std::vector<std::string>& WindowManager::jumpKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (char c : std::string_view("asdfghjklqwertyuiopzxcvbnm"))
            out.emplace_back(1, c);
        return out;
    }();
    return keys;
}

void WindowManager::toggleJumpLabels() {
    if (!running) return;
    if (overlays->jumpLabelsOpen()) {
        overlays->closeJumpLabels();
        return;
    }
    const auto labels = jumpLabels();
    if (labels.empty()) return;
    overlays->closeTimeline();
    overlays->closeOverview();
    overlays->showJumpLabels(labels);
    announceJumpLabels(labels);
}

std::vector<JumpLabel> WindowManager::jumpLabels() const {
    if (!running) return {};

    std::vector<Display> ordered = displays;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Display& a, const Display& b) { return a.frame.minX() < b.frame.minX(); });

    const std::vector<WindowFrame> onScreen = system->onScreenFrames();
    const std::optional<WindowID> dragged = dragging();
    std::vector<Target> targets;
    for (std::size_t g = 0; g < onScreen.size(); ++g) {
        const WindowFrame& entry = onScreen[g];
        const WindowID id = entry.id;
        if (std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.id == id; }))
            continue;
        auto it = windows.find(id);
        if (it == windows.end()) continue;
        const ManagedWindow& window = *it->second;

        Rect frame = entry.frame;
        if (window.state == ManagedWindow::State::tiled) {
            if (!window.key) continue;
            const StripKey& key = *window.key;
            if (!isOnShownSpace(key) || key.level != shownLevel(key)) continue;
            auto strip = strips.find(key);
            if (strip == strips.end()) continue;
            auto at = strip->second.locate(id);
            if (!at) continue;
            const Column& column = strip->second.columns[at->column];
            if (column.tabbed && column.activeWindow() != id) continue;
            if (dragged == id) {
                if (auto current = animator->current(id)) frame = *current;
            } else if (auto applied = writer->appliedFrame(id)) {
                frame = *applied;
            } else if (auto current = animator->current(id)) {
                frame = *current;
            }
        } else if (window.state != ManagedWindow::State::floating) {
            continue;
        }

        std::optional<std::pair<int, Rect>> shown;
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            const Rect part = ordered[i].frame.intersection(frame);
            if (part.width() >= labelDisplayWidth) {
                shown = std::pair{static_cast<int>(i), part};
                break;
            }
        }
        if (!shown) continue;
        // Every window in front covers this one, labelled or not, managed or not.
        std::vector<Rect> covering;
        covering.reserve(g);
        for (std::size_t f = 0; f < g; ++f)
            covering.push_back(onScreen[f].frame);
        const auto point = visiblePoint(shown->second, covering);
        if (!point) continue;
        targets.push_back({id, frame, *point, shown->first, 0});
    }

    // Letters run display by display, then by columns of windows left to right, then top to bottom.
    // Left edges within a point of each other count as one column; grouping the sorted edges first
    // keeps that tolerance from making the order depend on how the sort happens to compare.
    std::vector<Target*> byX;
    for (auto& t : targets)
        byX.push_back(&t);
    std::stable_sort(byX.begin(), byX.end(), [](const Target* a, const Target* b) {
        if (a->display != b->display) return a->display < b->display;
        return a->frame.minX() < b->frame.minX();
    });
    for (std::size_t i = 1; i < byX.size(); ++i) {
        const Target& before = *byX[i - 1];
        Target& t = *byX[i];
        if (t.display != before.display)
            t.group = 0;
        else
            t.group = before.group + (t.frame.minX() - before.frame.minX() > sameColumnTolerance ? 1 : 0);
    }
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        if (a.display != b.display) return a.display < b.display;
        if (a.group != b.group) return a.group < b.group;
        return a.frame.minY() < b.frame.minY();
    });

    const auto& keys = jumpKeys();
    std::vector<JumpLabel> labels;
    for (std::size_t i = 0; i < targets.size() && i < keys.size(); ++i)
        labels.push_back({keys[i], targets[i].id, targets[i].frame, targets[i].point});
    return labels;
}

void WindowManager::jump(WindowID to) {
    if (!running) return;
    auto it = windows.find(to);
    if (it == windows.end()) return; // closed since its label was drawn
    const ManagedWindow& window = *it->second;
    if (window.state == ManagedWindow::State::tiled && window.key)
        focusWindowIn(to, *window.key);
    else
        focus().request(to, false);
}

std::optional<Point> WindowManager::visiblePoint(const Rect& of, const std::vector<Rect>& under) {
    const Point centre = of.center();
    const double dx = std::min(of.width() / 2, labelInset);
    const double dy = std::min(of.height() / 2, labelInset);
    const Rect inner = of.insetBy(dx, dy);

    struct Candidate {
        Point point;
        double distance;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(82);
    auto add = [&](Point p) { candidates.push_back({p, std::hypot(p.x - centre.x, p.y - centre.y)}); };
    add(centre);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            add({inner.minX() + i * inner.width() / 8, inner.minY() + j * inner.height() / 8});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });

    for (const Candidate& c : candidates)
        if (std::none_of(under.begin(), under.end(), [&](const Rect& r) { return r.contains(c.point); }))
            return c.point;
    return std::nullopt;
}

} // namespace varandel
