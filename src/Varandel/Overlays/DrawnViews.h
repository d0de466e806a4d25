#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelCore/Layout.h"

#include <optional>
#include <string>
#include <vector>

// The measures of the drawn views (focus border, dimming veil, minimap, tab bar), in the views'
// own top-left coordinates: the widgets only paint what these say.
namespace varandel {

// The focus border: its owner makes the view 10 points larger than the outline on every side,
// and the glow lies in that margin.
struct BorderGeometry {
    Rect rim;
    double rimRadius = 0;
    double rimWidth = 0;
    Rect shine;
    double shineRadius = 0;
    double shineWidth = 0;
    bool operator==(const BorderGeometry&) const = default;
};
BorderGeometry borderGeometry(Size bounds, double lineWidth, double radius);
// The shine shows fully at the top edge, fades, and is gone from 60 % of the height down:
// (location from the top, alpha) stops.
struct GradientStop {
    double location = 0;
    double alpha = 0;
};
inline constexpr GradientStop kShineFade[3] = {{0, 1}, {0.3, 0.25}, {0.6, 0}};

// The strip drawn as small blocks, one column per span.
struct MinimapModel {
    std::vector<Span> spans;         // each column's x and width in strip coordinates
    std::vector<int> rows;           // windows stacked in each column, one entry per span
    int focused = 0;                 // the focused column
    int focusedRow = 0;              // active row of the focused column
    double viewportX = 0;            // left edge of the part shown on the display, strip coordinates
    double viewportWidth = 0;        // width of that part
    double lo = 0;                   // smallest strip coordinate drawn
    double hi = 0;                   // largest strip coordinate drawn
    std::vector<std::string> labels; // one caption per column, or none
    bool operator==(const MinimapModel&) const = default;
};

struct MinimapDrawing {
    struct Block {
        Rect rect;
        bool accent = false; // the focused window: accent colour; else the label colour at 0.3
        bool operator==(const Block&) const = default;
    };
    struct Caption {
        Rect rect;
        std::string text;
        bool focused = false; // semibold at 0.95, else medium at 0.6
        bool operator==(const Caption&) const = default;
    };
    std::vector<Block> blocks;
    std::vector<Caption> captions;
    std::optional<Rect> viewport; // stroked 1.5 wide, radius 4
    bool empty() const { return blocks.empty() && captions.empty() && !viewport; }
};
inline constexpr double kMinimapBlockRadius = 2.5;
inline constexpr double kMinimapViewportRadius = 4;
// Nothing without a model, or when lo is not below hi; a column without a rows entry counts as
// one window.
MinimapDrawing minimapDrawing(const std::optional<MinimapModel>& model, Size bounds);

// A row of equal-width tabs.
namespace tabbar {
// Tab i's rectangle; a gap of 1 point on each side.
Rect tabRect(int index, int count, Size bounds);
// The active tab's rounded highlight (radius 7).
Rect highlightRect(int index, int count, Size bounds);
// Where a title of the measured height is drawn, centred on its tab.
Rect titleRect(int index, int count, Size bounds, double titleHeight);
// The tab under an x in view coordinates; none without titles or while the bar has no width.
std::optional<int> indexAt(double x, int count, double width);
// The frame of tab i's accessibility element.
Rect elementFrame(int index, int count, Size bounds);
} // namespace tabbar

} // namespace varandel
