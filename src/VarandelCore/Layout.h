#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelCore/Strip.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace varandel {

// Points by window number: the smallest widths windows accept, or the heights they keep on their own.
using PointsByWindow = std::unordered_map<WindowID, double>;

// Everything the layout needs besides the strip and the viewport.
struct LayoutConfig {
    // Points between columns, before the first and after the last, and above and below the windows.
    double gap = 0;
    CenterMode centerMode = CenterMode::onOverflow;
    // Height kept free above a tabbed column's windows for its tab bar.
    double tabBarHeight = 0;
    bool operator==(const LayoutConfig&) const = default;
};

// A column's extent in strip coordinates, gaps not included.
struct Span {
    double x = 0;
    double width = 0;
    double maxX() const { return x + width; }
    double midX() const { return x + width * 0.5; }
    bool operator==(const Span&) const = default;
};

// Where one window goes on screen.
struct Placement {
    WindowID id = 0;
    Rect frame;
    int column = 0;
    // In a tabbed column and not its active window.
    bool hiddenTab = false;
    bool operator==(const Placement&) const = default;
};

// The geometry of a strip. Strip coordinates start at the strip's left edge, with the first column
// at x = gap; a viewport x is a strip x minus the strip's scroll. Nothing is kept between calls.
// Non-finite scroll offsets, minimum widths and height caps are ignored rather than spread into frames.
struct Layout {
    Layout() = delete;

    static constexpr double minimumColumnWidth = 120;
    // No display is a million points wide. Fractions are not range-checked (width presets are used
    // as they are), and without this bound a few absurd ones would add up past the largest double.
    static constexpr double maximumColumnWidth = 1'000'000;

    // Width in points of a column with this fraction of a viewport: rounded, never below the minimum
    // and never above the maximum.
    static double columnWidth(double fraction, double viewportWidth, double gap);
    // The fraction that gives this width (before rounding and the minimum).
    static double fractionForWidth(double width, double viewportWidth, double gap);

    static std::vector<Span> spans(const Strip& strip, double viewportWidth, double gap,
                                   const PointsByWindow& minWidths);
    static double totalWidth(const std::vector<Span>& spans, double gap);

    // Raises column fractions so each column fits its widest window minimum (at most 1.0).
    static bool clampToMinimumWidths(Strip& strip, double viewportWidth, double gap,
                                     const PointsByWindow& minWidths);

    // Scroll policies: these change only the strip's scroll.
    static void ensureVisible(Strip& strip, double viewportWidth, const LayoutConfig& config,
                              const PointsByWindow& minWidths);
    static void clampScroll(Strip& strip, double viewportWidth, const LayoutConfig& config,
                            const PointsByWindow& minWidths);
    static void centerFocused(Strip& strip, double viewportWidth, const LayoutConfig& config,
                              const PointsByWindow& minWidths);

    // One placement per window, column by column, top to bottom. `heights` caps the height of a
    // window alone in its column.
    static std::vector<Placement> placements(const Strip& strip, const Rect& viewport,
                                             const LayoutConfig& config, const PointsByWindow& minWidths,
                                             const PointsByWindow& heights);

    static std::optional<int> columnAtViewportX(double x, const Strip& strip, double viewportWidth,
                                                const LayoutConfig& config, const PointsByWindow& minWidths);

    // Where a dragged window would land if dropped at a screen point; none when nothing would change.
    static std::optional<DropTarget> dropTarget(Point point, WindowID dragging, const Strip& strip,
                                                const Rect& viewport, const LayoutConfig& config,
                                                const PointsByWindow& minWidths, bool stacking);

    // The scroll a swipe projected to `projected` should come to rest at.
    static double snapScroll(const Strip& strip, double projected, double viewportWidth,
                             const LayoutConfig& config, const PointsByWindow& minWidths);
    // The column a scrolled strip has come to rest on.
    static std::optional<int> settledColumn(const Strip& strip, double viewportWidth,
                                            const LayoutConfig& config, const PointsByWindow& minWidths);
};

} // namespace varandel
