/*
 * Works out what the Appearance pane shows from a configuration: which rows are enabled, the
 * values as text and the footers. The functions keep no state and change nothing, so the pane can
 * call them again after each change to the configuration.
 */
#include "Varandel/SettingsPanes/AppearancePaneModel.h"

#include "Brevant/KeyNames.h"
#include "Varandel/SettingsPanes/ValueText.h"

#include <cmath>

namespace varandel::appearance_pane {

// Derives each row from the switches it depends on. With the minimap style and timelineOnModifiers
// off, look is false while alwaysShow and labels are true; with the indicator off but
// timelineOnModifiers on, look and labels are true and alwaysShow is false.
Enabled enabled(const Config& c) {
    Enabled e;
    e.borderColor = c.focusBorder;
    // The border and the dimming both use the radius, so either one keeps this row enabled.
    e.cornerRadius = c.focusBorder || c.dimInactive;
    e.borderWidth = c.focusBorder;
    e.amount = c.dimInactive;
    e.look = c.stripIndicator == StripIndicator::icons || c.timelineOnModifiers;
    e.alwaysShow = c.stripIndicator != StripIndicator::off;
    // False only when neither the indicator nor the modifier keys can bring up a timeline.
    e.labels = !(c.stripIndicator == StripIndicator::off && !c.timelineOnModifiers);
    return e;
}

double shownRadius(const Config& config) {
    // A stored radius is shown as it is, without being clamped to the slider's range; only an
    // unset one becomes 10.
    return config.borderRadius.value_or(kDefaultRadius);
}

double radiusFromSlider(double value) {
    // A slider value of 12.5 is stored as 13, and 12.4 as 12.
    return std::round(value);
}

std::string radiusText(const Config& config) {
    return pointsText(shownRadius(config));
}

std::string borderWidthText(const Config& config) {
    return pointsText(config.borderWidth);
}

std::string amountText(const Config& config) {
    return percentText(config.dimAmount);
}

std::string timelineFooter(const Config& config) {
    // Only stripIndicatorAlways chooses the opening; the sentences on keeping the timeline open
    // follow either one.
    std::string text =
        config.stripIndicatorAlways
            ? "Stays at the bottom of each display. With app icons, windows make room for it. Click a "
              "tile to jump to that column."
            : "Appears while you move around, then fades out. App icons show one tile per column, "
              "with the focused one ringed; click a tile to jump to it.";
    return text + " Tap Ctrl+Alt to keep the timeline open: drag windows left and right, into a stack or out "
                  "of one. "
                  "Esc or a click elsewhere closes it.";
}

std::string overviewKeys(const Config& config) {
    const auto entry = config.bindings.find(std::string(toString(Action::overview)));
    // An action that is missing and one with an empty list both get the wording that fits the
    // start of overviewFooter's sentence. The check also keeps front() off an empty list.
    if (entry == config.bindings.end() || entry->second.empty()) return "The Overview shortcut";
    const auto& combo = entry->second.front();
    return brevant::KeyNames::display(combo);
}

std::string overviewFooter(const Config& config) {
    return overviewKeys(config) +
           " shows the whole strip at once; click a window, or choose one with the arrow keys and Return, to "
           "go "
           "there. Previews of the windows come from the X server, which asks for no permission; where it "
           "has none to give, windows show their app's "
           "icon. Varandel only looks at them while the overview is open, and nothing leaves your computer.";
}

} // namespace varandel::appearance_pane
