/*
 * Gives the settings panes their order, icons and lookups from text, and keeps the pane being
 * shown. A sidebar selection goes through setPane like a direct assignment, so both store the pane
 * and notify the observers.
 */
#include "Varandel/SettingsPanes/PaneList.h"

#include "Host/Foundation/Text.h"

namespace varandel {

const std::array<SettingsPane, 9>& allSettingsPanes() {
    static constexpr std::array<SettingsPane, 9> panes = kSettingsPaneNames.allCases();
    return panes;
}

std::string_view paneIcon(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::general:
        return "gearshape";
    case SettingsPane::layout:
        return "rectangle.split.3x1";
    case SettingsPane::appearance:
        return "paintbrush";
    case SettingsPane::trackpad:
        return "hand.draw";
    case SettingsPane::shortcuts:
        return "keyboard";
    case SettingsPane::rules:
        return "macwindow.on.rectangle";
    case SettingsPane::displays:
        return "display.2";
    case SettingsPane::setup:
        return "checklist";
    case SettingsPane::about:
        return "info.circle";
    }
    // Reached only by a value outside the named cases. A new pane needs its own case above, or it
    // shows no icon.
    return "";
}

std::optional<SettingsPane> settingsPaneFromTitle(std::string_view text) {
    for (SettingsPane pane : allSettingsPanes())
        if (title(pane) == text) return pane;
    return std::nullopt;
}

SettingsPane settingsPaneForCommand(std::optional<std::string_view> argument) {
    if (!argument) return SettingsPane::general;
    // Lowering comes before the lookup, so LAYOUT is looked up as layout; an unknown name falls
    // back to General.
    return settingsPaneFromString(host::lowered(std::string(*argument))).value_or(SettingsPane::general);
}

SettingsRouter& SettingsRouter::shared() {
    static SettingsRouter router;
    return router;
}

void SettingsRouter::setPane(SettingsPane pane) {
    // Stored before the observers run, so one that calls pane() already sees the new value.
    pane_ = pane;
    observers_.notify(pane_);
}

void SettingsRouter::select(std::optional<SettingsPane> pane) {
    if (pane) setPane(*pane);
}

} // namespace varandel
