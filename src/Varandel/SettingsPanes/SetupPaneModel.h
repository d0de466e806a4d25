#pragma once

#include "Varandel/SettingsPanes/PaneServices.h"

#include <string>
#include <string_view>

namespace varandel::setup_pane {

// How one check's row draws.
struct RowLook {
    bool done = false;
    std::string_view symbol;            // checkmark.circle.fill or exclamationmark.triangle.fill
    std::string_view accessibilityText; // "Done" or "Needs attention"
    bool showsDetail = false;           // only while the check needs attention
    bool showsFix = false;              // only with both a fix title and a fix
    bool operator==(const RowLook&) const = default;
};
RowLook look(const SetupRow& row);

inline constexpr std::string_view kFooter =
    "These checks only read settings. Varandel never changes your desktop's settings for you.";
inline constexpr std::string_view kAgainLabel = "Changed a setting of your desktop?";
inline constexpr std::string_view kAgainButton = "Check Again";

} // namespace varandel::setup_pane
