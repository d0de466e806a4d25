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
// Windows whose left edges lie within this distance of each other are ordered top to bottom.
constexpr double sameColumnTolerance = 1;

struct Target {
    WindowID id = 0;
    Rect frame;
    Point point;
    int display = 0;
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
        targets.push_back({id, frame, *point, shown->first});
    }

    // Letters run display by display, then left to right, then top to bottom, where left edges
    // within a point of each other count as level. That rule compares two windows at a time and is
    // not transitive (x, x + 0.9 and x + 1.8: the first and the last are a column apart, each of
    // them level with the middle one), which a library sort must not be given. Windows are taken
    // one at a time instead: the frontmost of those the rule puts after no window still waiting;
    // so every order the rule decides is kept, and windows it leaves unordered stay front to back.
    // Only where its answers go round in a circle is one of them set aside, the frontmost window
    // going first.
    const auto before = [](const Target& a, const Target& b) {
        if (a.display != b.display) return a.display < b.display;
        if (std::fabs(a.frame.minX() - b.frame.minX()) > sameColumnTolerance)
            return a.frame.minX() < b.frame.minX();
        return a.frame.minY() < b.frame.minY();
    };
    const std::size_t count = targets.size();
    std::vector<int> waitingFor(count, 0); // how many windows still waiting go before each one
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < count; ++j)
            if (i != j && before(targets[j], targets[i])) ++waitingFor[i];
    std::vector<bool> taken(count, false);
    std::vector<Target> labelOrder;
    labelOrder.reserve(count);
    while (labelOrder.size() < count) {
        std::optional<std::size_t> next;
        for (std::size_t i = 0; i < count && !next; ++i)
            if (!taken[i] && waitingFor[i] == 0) next = i;
        for (std::size_t i = 0; i < count && !next; ++i)
            if (!taken[i]) next = i;
        taken[*next] = true;
        labelOrder.push_back(targets[*next]);
        for (std::size_t i = 0; i < count; ++i)
            if (!taken[i] && before(targets[*next], targets[i])) --waitingFor[i];
    }

    const auto& keys = jumpKeys();
    std::vector<JumpLabel> labels;
    for (std::size_t i = 0; i < labelOrder.size() && i < keys.size(); ++i)
        labels.push_back({keys[i], labelOrder[i].id, labelOrder[i].frame, labelOrder[i].point});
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
