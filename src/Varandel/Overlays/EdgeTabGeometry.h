#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/WindowManager.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Sizes, places, distances and texts of the edge tabs, apart from any drawing: the tab logic and
// the tab views both read them from here, so what is measured in tests is what is drawn.
namespace varandel {

using EdgeTabSide = WindowManager::EdgeTab::Side;

// The three looks of a tab: the slim pill, the icon tab when the pointer comes near, the card.
enum class EdgeTabMode { resting, near, open };

std::string_view toString(EdgeTabMode mode);
std::string_view toString(EdgeTabSide side);

namespace EdgeTabGeometry {

inline constexpr double panelHeight = 60;
inline constexpr double restingWidth = 18;
inline constexpr double nearWidth = 34;
// The open card shows at most this much text before it truncates.
inline constexpr double maxTextWidth = 240;
// Left of the text: the icon and its margins (54), right of it a margin (14), and around the
// card the 4-point gap to the edge.
inline constexpr double cardTextInset = 54;
inline constexpr double cardTrailing = 14;
inline constexpr double edgeGap = 4;
// Each label's text is measured with this much room to spare.
inline constexpr double textPadding = 6;

// The pointer counts as near a tab while it is less than this far from the tab's edge and from
// the area's middle, and not more than `areaSlack` outside the area sideways.
inline constexpr double nearDistance = 110;
inline constexpr double areaSlack = 1;
// How long the pointer rests on a tab before the card opens, and how long a tab fades in.
inline constexpr double openDelay = 0.12;
inline constexpr double fadeDuration = 0.18;

// The card's text width: the wider of the two labels' measured text, each with its padding.
double textWidth(double titleTextWidth, double detailTextWidth);
// The visible text width inside the card: whole points, never more than `maxTextWidth`.
double shownTextWidth(double textWidth);
// The panel's width in a mode; `textWidth` counts only for the open card.
double panelWidth(EdgeTabMode mode, double textWidth);
// The panel's frame (top-left coordinates): against the area's edge on its side, vertically
// centred on the area and rounded to whole points there.
Rect panelFrame(EdgeTabSide side, EdgeTabMode mode, const Rect& area, double textWidth);
// Whether the pointer is near a tab on that side of the area.
bool isNear(EdgeTabSide side, const Rect& area, Point pointer);
// The card while the pointer rests on the tab, the icon while it is near, the pill otherwise.
EdgeTabMode modeFor(bool hovering, bool near);

// The three surfaces inside a tab view of the given size, in the view's own coordinates. The
// layout is symmetric top to bottom, so it reads the same with y up or y down.
struct ViewLayout {
    Rect rest;
    Rect icon;
    Rect card;
    bool operator==(const ViewLayout&) const = default;
};
ViewLayout viewLayout(EdgeTabSide side, Size view, double textWidth);

// A square image of side `size` centred in `bounds`, on whole points.
Rect centeredIcon(Size bounds, double size);

// The inside of the open card, y up from the card's bottom edge, as the design draws it.
struct CardLayout {
    Rect icon;
    Rect title;
    Rect detail;
    bool operator==(const CardLayout&) const = default;
};
CardLayout cardLayout(double height, double textWidth);
// The same rectangle measured from the top of a container `height` high (for y-down drawing).
Rect fromTop(const Rect& yUp, double height);

} // namespace EdgeTabGeometry

namespace EdgeTabTexts {

// The tab's title: the window's title, else its app's name.
std::string title(const std::string& windowTitle, const std::string& appName);
// The app's name, then " · " and how many more columns hide there when there are more.
std::string detail(const std::string& appName, int count);
// What assistive technology reads for the tab.
std::string accessibilityLabel(const std::string& title);
// The chevron's symbol for a side.
std::string_view chevronSymbol(EdgeTabSide side);

} // namespace EdgeTabTexts

// The colours of a tab in the desktop's dark or light look, as red, green, blue and alpha in 0…1.
enum class EdgeTabLook { dark, light };

struct EdgeTabColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const EdgeTabColor&) const = default;
};

struct EdgeTabPalette {
    EdgeTabColor surface; // the card behind pill, icon tab and card where no glass is drawn
    EdgeTabColor rim;
    EdgeTabColor chevron;
    EdgeTabColor title;
    EdgeTabColor detail;
    bool operator==(const EdgeTabPalette&) const = default;
};
EdgeTabPalette edgeTabPalette(EdgeTabLook look);

// The four sample images of the snapshot command and what they show.
namespace EdgeTabSamples {

struct Row {
    std::string_view name;
    EdgeTabSide side;
    EdgeTabMode mode;
};
inline constexpr std::array<Row, 4> rows{{
    {"edge-tab-resting", EdgeTabSide::right, EdgeTabMode::resting},
    {"edge-tab-near", EdgeTabSide::right, EdgeTabMode::near},
    {"edge-tab-right", EdgeTabSide::right, EdgeTabMode::open},
    {"edge-tab-left", EdgeTabSide::left, EdgeTabMode::open},
}};
inline constexpr std::string_view title = "Quarterly notes — the draft for everyone to read";
inline constexpr std::string_view detail = "TextEdit · 2 more";
// The backdrop around a tab of width `tabWidth`: 48 points wider and taller than the tab.
Size backdropSize(double tabWidth);
// Where the tab sits in the backdrop (y down): against the backdrop's edge on its side.
Point tabOrigin(EdgeTabSide side);

} // namespace EdgeTabSamples

} // namespace varandel
