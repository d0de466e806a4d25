#pragma once

#include "VarandelEngine/Config.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace varandel::appearance_pane {

// Which rows take input; a disabled row keeps showing its stored value.
struct Enabled {
    bool borderColor = false;
    bool cornerRadius = false;
    bool borderWidth = false;
    bool amount = false;
    bool look = false;
    bool alwaysShow = false;
    bool labels = false;
    bool operator==(const Enabled&) const = default;
};
Enabled enabled(const Config& config);

inline constexpr double kMinimumRadius = 4, kMaximumRadius = 32;
inline constexpr double kMinimumBorderWidth = 1, kMaximumBorderWidth = 8;
inline constexpr double kMinimumDim = 0.05, kMaximumDim = 0.6;
// The radius the overlays draw when none is set. There is no system glass here, so it is the
// classic one.
inline constexpr double kDefaultRadius = 10;

// The corner radius the slider shows: the stored one, else the default.
double shownRadius(const Config& config);
// What moving the slider stores: whole points, halves away from zero.
double radiusFromSlider(double value);
std::string radiusText(const Config& config);
std::string borderWidthText(const Config& config);
std::string amountText(const Config& config);

inline constexpr std::array<std::pair<StripIndicator, std::string_view>, 3> kStyles{{
    {StripIndicator::icons, "App icons"},
    {StripIndicator::minimap, "Minimap"},
    {StripIndicator::off, "Off"},
}};
inline constexpr std::array<std::pair<TimelineLook, std::string_view>, 2> kLooks{{
    {TimelineLook::classic, "Classic"},
    {TimelineLook::glass, "Glass"},
}};
inline constexpr std::array<std::pair<TimelineLabels, std::string_view>, 3> kLabels{{
    {TimelineLabels::off, "None"},
    {TimelineLabels::appName, "App names"},
    {TimelineLabels::windowTitle, "Window titles"},
}};

inline constexpr std::string_view kHoldToShow = "Hold Ctrl+Alt to show the timeline";
inline constexpr std::string_view kEdgeTabsFooter =
    "When there are windows out of sight past the left or right edge, a small tab there says so. Point at it "
    "to see the next window, click to go there.";
inline constexpr std::string_view kSharingFooter =
    "The focus border, the dimming and edge tabs are for you: people watching your screen in a call, and "
    "recordings, see your windows without them. The Overview, the timeline and jump labels always show, so "
    "others can follow along. Turn this on to make a video of Varandel.";

// The Timeline section's footer: what the indicator does, then how to keep the timeline open.
std::string timelineFooter(const Config& config);
// The Overview's first shortcut as it is shown (Ctrl+Alt+O), or "The Overview shortcut" without one.
std::string overviewKeys(const Config& config);
std::string overviewFooter(const Config& config);

// Window previews come from the X server's compositing extension, which asks no permission: the
// "Screen Recording access" row shows only while previews are on and access is missing, which
// never happens here.
inline bool showsScreenRecordingRow(const Config& config, bool screenRecording) {
    return config.overviewPreviews && !screenRecording;
}

} // namespace varandel::appearance_pane
