/*
 * Computes the rectangles for the focus border, the minimap and the tab bar from the view's size
 * and the caller's values, keeping no state. The minimap places blocks, captions and viewport with
 * one scale from strip coordinates to points. In the tab bar, highlight and title derive from the
 * gapped tab rectangle, while hit testing and element frames use the full slots.
 */
#include "Varandel/Overlays/DrawnViews.h"

#include <algorithm>
#include <cmath>

namespace varandel {

BorderGeometry borderGeometry(Size bounds, double lineWidth, double radius) {
    BorderGeometry g;
    Rect all{0, 0, bounds.width, bounds.height};
    // With lineWidth 4 and radius 10 the inset is 12, so a stroke centred on the rim covers 10 to
    // 14 points from the view's edge, and rimRadius is 12.
    double inset = lineWidth / 2 + 10;
    g.rim = all.insetBy(inset, inset);
    g.rimRadius = radius + lineWidth / 2;
    g.rimWidth = lineWidth;
    g.shine = g.rim.insetBy(lineWidth / 4, lineWidth / 4);
    double shineRadius = g.rimRadius - lineWidth / 4;
    g.shineRadius = shineRadius > 0 ? shineRadius : 0;
    g.shineWidth = std::max(lineWidth * 0.4, 1.0);
    return g;
}

MinimapDrawing minimapDrawing(const std::optional<MinimapModel>& model, Size bounds) {
    MinimapDrawing out;
    // Written as a negated comparison so that a NaN bound is rejected too.
    if (!model || !(model->lo < model->hi)) return out;
    const MinimapModel& m = *model;
    Rect area = Rect{0, 0, bounds.width, bounds.height}.insetBy(12, 10);
    // The captions take the bottom 14 points of the area.
    if (!m.labels.empty()) area.size.height -= 14;
    double scale = area.width() / (m.hi - m.lo);
    if (!std::isfinite(scale)) return out;
    for (size_t i = 0; i < m.spans.size(); ++i) {
        const Span& span = m.spans[i];
        int n = i < m.rows.size() ? m.rows[i] : 1;
        int count = n < 2 ? 1 : n;
        // Three rows in 64 points leave 60 after two gaps of 2, so blocks are 20 high and start at
        // 0, 22 and 44.
        double height = (area.height() - (count - 1) * 2.0) / count;
        double x = area.minX() + (span.x - m.lo) * scale;
        double width = std::max(span.width * scale, 2.0);
        bool focused = static_cast<int>(i) == m.focused;
        for (int j = 0; j < count; ++j) {
            Rect r{x, area.minY() + j * (height + 2), width, height};
            // A single-block column ignores focusedRow, so its block is accented whenever the
            // column is focused.
            out.blocks.push_back({r, focused && (n < 2 || j == m.focusedRow)});
        }
        if (i < m.labels.size())
            out.captions.push_back({{x, bounds.height - 6 - 12, width, 12}, m.labels[i], focused});
    }
    out.viewport = Rect{area.minX() + (m.viewportX - m.lo) * scale, area.minY() - 4, m.viewportWidth * scale,
                        area.height() + 8};
    return out;
}

namespace tabbar {

Rect tabRect(int index, int count, Size bounds) {
    double t = bounds.width / count;
    return {index * t + 1, 0, t - 2, bounds.height};
}

Rect highlightRect(int index, int count, Size bounds) {
    return tabRect(index, count, bounds).insetBy(2, 2);
}

Rect titleRect(int index, int count, Size bounds, double titleHeight) {
    Rect tab = tabRect(index, count, bounds);
    return {tab.minX() + 8, tab.midY() - titleHeight / 2, tab.width() - 16, titleHeight};
}

std::optional<int> indexAt(double x, int count, double width) {
    if (count <= 0 || !(width > 0) || !std::isfinite(width) || !std::isfinite(x)) return std::nullopt;
    double index = std::floor(x / (width / count));
    if (!std::isfinite(index)) return std::nullopt;
    // Clamped before the cast, since converting an out-of-range double to int is undefined. With
    // three tabs in 300 points, x 150 gives 1, -5 gives 0 and 400 gives 2.
    index = std::clamp(index, 0.0, static_cast<double>(count - 1));
    return static_cast<int>(index);
}

Rect elementFrame(int index, int count, Size bounds) {
    double w = bounds.width / count;
    return {index * w, 0, w, bounds.height};
}

} // namespace tabbar

} // namespace varandel
