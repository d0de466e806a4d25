/*
 * Pure functions that turn a tab's side, mode and measured text into rectangles, strings and
 * colours, keeping nothing between calls. The text width passes through one clamp, shownTextWidth,
 * which panelWidth, viewLayout and cardLayout all use, so panel, card and labels agree on one
 * width. isNear and modeFor choose the mode, and panelFrame turns that mode into a place on the
 * area's edge.
 */
#include "Varandel/Overlays/EdgeTabGeometry.h"

#include <algorithm>
#include <cmath>

namespace varandel {

std::string_view toString(EdgeTabMode mode) {
    switch (mode) {
    case EdgeTabMode::resting:
        return "resting";
    case EdgeTabMode::near:
        return "near";
    case EdgeTabMode::open:
        return "open";
    }
    // Reached only by a value outside the enum, which then reads as the resting pill.
    return "resting";
}

std::string_view toString(EdgeTabSide side) {
    return side == EdgeTabSide::left ? "left" : "right";
}

namespace EdgeTabGeometry {

double textWidth(double titleTextWidth, double detailTextWidth) {
    return std::max(titleTextWidth + textPadding, detailTextWidth + textPadding);
}

double shownTextWidth(double textWidth) {
    // A width that is not a number (a font that failed to measure) shows the smallest card.
    if (!std::isfinite(textWidth)) return std::isinf(textWidth) && textWidth > 0 ? maxTextWidth : 0;
    // Rounding up after the clamp keeps the last letter from being cut: 100.2 becomes 101. The
    // limit is itself whole, so the result stays at or below 240.
    return std::ceil(std::clamp(textWidth, 0.0, maxTextWidth));
}

double panelWidth(EdgeTabMode mode, double textWidth) {
    switch (mode) {
    case EdgeTabMode::resting:
        return restingWidth;
    case EdgeTabMode::near:
        return nearWidth;
    case EdgeTabMode::open:
        // With 100 points of text: 100 + 54 + 14 + 4 = 172. At the 240 limit the panel is 312
        // wide.
        return shownTextWidth(textWidth) + cardTextInset + cardTrailing + edgeGap;
    }
    return restingWidth;
}

Rect panelFrame(EdgeTabSide side, EdgeTabMode mode, const Rect& area, double textWidth) {
    const double width = panelWidth(mode, textWidth);
    // On the right the far edge stays fixed and a wider mode grows inwards: with maxX 1440 the
    // near tab starts at 1406.
    const double x = side == EdgeTabSide::right ? area.maxX() - width : area.minX();
    const double y = std::round(area.midY() - panelHeight / 2);
    return {x, y, width, panelHeight};
}

bool isNear(EdgeTabSide side, const Rect& area, Point pointer) {
    // Past the area's sides by more than the slack, as on a neighbouring display, the pointer does
    // not count however close the edge is.
    if (pointer.x < area.minX() - areaSlack || pointer.x > area.maxX() + areaSlack) return false;
    const double edge = side == EdgeTabSide::right ? area.maxX() : area.minX();
    // A box rather than a circle: 100 across and 100 down counts, while exactly 110 either way
    // does not.
    return std::abs(pointer.x - edge) < nearDistance && std::abs(pointer.y - area.midY()) < nearDistance;
}

EdgeTabMode modeFor(bool hovering, bool near) {
    if (hovering) return EdgeTabMode::open;
    return near ? EdgeTabMode::near : EdgeTabMode::resting;
}

ViewLayout viewLayout(EdgeTabSide side, Size view, double textWidth) {
    const double w = view.width, h = view.height;
    // The gap lies on the screen-edge side. In a view 172 wide with a 168 card, the card starts at
    // 4 on the left and at 0 on the right.
    const double inner = w - edgeGap;
    const bool left = side == EdgeTabSide::left;
    const double card = shownTextWidth(textWidth) + cardTextInset + cardTrailing;
    return {
        {left ? edgeGap : inner - 14, 15, 14, h - 30},
        {left ? edgeGap : inner - 26, 6, 26, h - 12},
        {left ? edgeGap : inner - card, 0, card, h},
    };
}

Rect centeredIcon(Size bounds, double size) {
    return {std::round((bounds.width - size) / 2), std::round((bounds.height - size) / 2), size, size};
}

CardLayout cardLayout(double height, double textWidth) {
    const double w = shownTextWidth(textWidth);
    // For height 60 the title spans 30 to 47 and the detail 14 to 29; y runs up, so the title is
    // the upper line.
    return {
        {12, std::round((height - 32) / 2), 32, 32},
        {cardTextInset, std::round(height / 2), w, 17},
        {cardTextInset, std::round(height / 2 - 16), w, 15},
    };
}

Rect fromTop(const Rect& yUp, double height) {
    // A title at y 30, 17 high, in a 60-point card lands at 60 - 30 - 17 = 13 from the top.
    return {yUp.x(), height - yUp.y() - yUp.height(), yUp.width(), yUp.height()};
}

} // namespace EdgeTabGeometry

namespace EdgeTabTexts {

std::string title(const std::string& windowTitle, const std::string& appName) {
    return windowTitle.empty() ? appName : windowTitle;
}

std::string detail(const std::string& appName, int count) {
    // The count includes the column named in the title, so 3 reads as 2 more.
    if (count < 2) return appName;
    return appName + " · " + std::to_string(count - 1) + " more";
}

std::string accessibilityLabel(const std::string& title) {
    return "Go to " + title;
}

std::string_view chevronSymbol(EdgeTabSide side) {
    return side == EdgeTabSide::left ? "chevron.left" : "chevron.right";
}

} // namespace EdgeTabTexts

// Both lists are positional, in the field order surface, rim, chevron, title, detail; reordering
// the struct means reordering them too.
EdgeTabPalette edgeTabPalette(EdgeTabLook look) {
    if (look == EdgeTabLook::dark)
        return {
            {0.16, 0.16, 0.16, 0.92}, // white 0.16
            {1, 1, 1, 0.14},          {1, 1, 1, 0.75}, {1, 1, 1, 1}, {1, 1, 1, 0.6},
        };
    return {
        {0.96, 0.96, 0.96, 0.92}, {0, 0, 0, 0.12}, {0, 0, 0, 0.5}, {0, 0, 0, 0.85}, {0, 0, 0, 0.5},
    };
}

namespace EdgeTabSamples {

Size backdropSize(double tabWidth) {
    return {tabWidth + 48, EdgeTabGeometry::panelHeight + 48};
}

Point tabOrigin(EdgeTabSide side) {
    // A right tab starts 48 in, so it ends exactly at the backdrop's far edge; 24 down leaves
    // equal space above and below.
    return side == EdgeTabSide::right ? Point{48, 24} : Point{0, 24};
}

} // namespace EdgeTabSamples

} // namespace varandel
