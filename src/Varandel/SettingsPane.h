#pragma once

#include "VarandelEngine/EnumNames.h"

#include <optional>
#include <string_view>

namespace varandel {

// The panes of the settings window, in sidebar order. The case name is what the command line and
// the app's windows ask for; the title is the sidebar's.
enum class SettingsPane { general, layout, appearance, trackpad, shortcuts, rules, displays, setup, about };

inline constexpr EnumNames<SettingsPane, 9> kSettingsPaneNames{{{
    {SettingsPane::general, "general"},
    {SettingsPane::layout, "layout"},
    {SettingsPane::appearance, "appearance"},
    {SettingsPane::trackpad, "trackpad"},
    {SettingsPane::shortcuts, "shortcuts"},
    {SettingsPane::rules, "rules"},
    {SettingsPane::displays, "displays"},
    {SettingsPane::setup, "setup"},
    {SettingsPane::about, "about"},
}}};

inline constexpr EnumNames<SettingsPane, 9> kSettingsPaneTitles{{{
    {SettingsPane::general, "General"},
    {SettingsPane::layout, "Layout"},
    {SettingsPane::appearance, "Appearance"},
    {SettingsPane::trackpad, "Trackpad & Mouse"},
    {SettingsPane::shortcuts, "Shortcuts"},
    {SettingsPane::rules, "Window Rules"},
    {SettingsPane::displays, "Displays"},
    {SettingsPane::setup, "Desktop Setup"},
    {SettingsPane::about, "About"},
}}};

inline std::string_view toString(SettingsPane pane) {
    return kSettingsPaneNames.name(pane);
}
inline std::string_view title(SettingsPane pane) {
    return kSettingsPaneTitles.name(pane);
}
inline std::optional<SettingsPane> settingsPaneFromString(std::string_view name) {
    return kSettingsPaneNames.fromString(name);
}

} // namespace varandel
