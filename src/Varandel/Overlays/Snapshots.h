#pragma once

#include "Varandel/Overlays/OverlayPanel.h"
#include "Varandel/Overview/OverviewModel.h"
#include "Varandel/StatusMenuModel.h"
#include "Varandel/StripBar/StripBarModel.h"
#include "VarandelCore/Geometry.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varandel {

class Practice;

// The images of the snapshot command: what each shows is decided here, in plain C++; a renderer
// of the toolkit draws them. Every picture is handed over already encoded as PNG, so writing it
// out needs no toolkit either.
namespace snapshots {

// An encoded PNG; none when the picture could not be rendered or encoded.
using Picture = std::optional<std::string>;

// Every file name the snapshot may write, in writing order (without ".png").
inline constexpr std::array<std::string_view, 17> allStems{"edge-tab-resting",
                                                           "edge-tab-near",
                                                           "edge-tab-right",
                                                           "edge-tab-left",
                                                           "timeline-classic",
                                                           "timeline-classic-expanded",
                                                           "timeline-glass",
                                                           "timeline-glass-expanded",
                                                           "timeline-keys",
                                                           "focus-border",
                                                           "overview",
                                                           "overview-search",
                                                           "welcome",
                                                           "welcome-checklist",
                                                           "coffee-button-dark",
                                                           "coffee-button-light",
                                                           "menu-bar-icons"};

// The stem of a look variant's timeline image: "timeline-" and the look's name, "-expanded" when
// expanded.
std::string timelineStem(TimelineLook look, bool expanded);

// The placeholder window the focus border is drawn around, with the border, in points.
inline constexpr Size focusBorderSize{386, 246};
// The border of the focus-border image: the configured colour and radius (the overlay's own
// radius when none is configured) and a 3-point line whatever width is configured.
BorderStyle focusBorderStyle(const Config& config);

// The first characters of the first card's app name that the "overview-search" image searches for.
std::string searchQuery(const std::string& appName);

// The sheet of status-bar icons: four variants in a row, each at four and at twice the icon's size,
// a light row at the bottom and a dark one on top. Coordinates have their origin at the bottom left.
struct MenuBarIconVariant {
    StatusIconState state = StatusIconState::tiling;
    bool dot = false;
};
inline constexpr std::array<MenuBarIconVariant, 4> menuBarVariants{{
    {StatusIconState::tiling, false},
    {StatusIconState::paused, false},
    {StatusIconState::needsPermission, false},
    {StatusIconState::tiling, true},
}};
struct MenuBarSheet {
    Size size;
    struct Row {
        Rect frame;
        bool dark = false; // the top row: grey 0.16 behind white icons; else grey 0.92 behind black
    };
    std::array<Row, 2> rows;
    struct Placed {
        int variant = 0; // index into `menuBarVariants`
        int row = 0;
        Rect large; // four times the icon's size
        Rect small; // twice the icon's size, centred on the row's middle
    };
    std::vector<Placed> icons; // row 0's four, then row 1's
};
MenuBarSheet menuBarSheet(Size icon);

// The labels of per-display entries: the first eight characters of the display's identifier, or
// the whole identifier for displays whose first eight characters another display shares, so that
// no display's entry takes another's place.
std::map<std::string, std::string> displayLabels(const std::vector<std::string>& displays);

// One panel that the glass report looked into: its kind's prefix ("timeline ", "minimap "), its
// display and the opacity of the glass highlight found in it, if any.
struct GlassReading {
    std::string prefix;
    std::string display;
    std::optional<double> highlight;
};
// The report: one entry per panel with a highlight, under the prefix and its display's label (the
// displays of one kind labelled together).
std::map<std::string, double> glassEntries(const std::vector<GlassReading>& readings);

// Writes one picture as "<stem>.png" in the folder, through a file beside it renamed into place, so
// that an earlier image is replaced whole or not at all. The file written; none when the picture is
// missing or the file could not be written.
std::optional<std::filesystem::path> writePicture(const std::filesystem::path& folder, std::string_view stem,
                                                  const Picture& picture);

} // namespace snapshots

// Draws the snapshot's images with a toolkit. Each call renders one image off-screen and gives it
// encoded; none when it could not.
class SnapshotRenderer {
  public:
    virtual ~SnapshotRenderer() = default;
    // The edge-tab sample images, named, in their order.
    virtual std::vector<std::pair<std::string, snapshots::Picture>> edgeTabs() = 0;
    // The strip bar of the model on its card with a 24-point margin, at scale 2: a look variant
    // (`keyboard` false) on the dark sample backdrop in the dark appearance; the keyboard timeline
    // on plain greys in the desktop's appearance.
    virtual snapshots::Picture stripBar(const stripbar::StripBarModel& model, bool keyboard) = 0;
    // The focus border around a placeholder window, `snapshots::focusBorderSize`.
    virtual snapshots::Picture focusBorder(const BorderStyle& style) = 0;
    // The Overview of a still model at the display's size, at scale 1; `searching` picks the
    // backdrop of the searched image.
    virtual snapshots::Picture overview(overview::OverviewModel& model, Size display, bool searching) = 0;
    // The welcome window's content, 620 wide at its natural height, at scale 1.
    virtual snapshots::Picture welcome() = 0;
    // The practice list of a record, 520 wide plus 24 around, dark, at scale 2.
    virtual snapshots::Picture checklist(Practice& practice) = 0;
    // The donation button plus 28 around, at scale 2.
    virtual snapshots::Picture coffeeButton(bool dark) = 0;
    // The status-bar icon sheet (`snapshots::menuBarSheet`).
    virtual snapshots::Picture menuBarIcons() = 0;
};

} // namespace varandel
