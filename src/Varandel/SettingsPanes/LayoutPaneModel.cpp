/*
 * Matches stored widths to the offered choices, toggles preset widths, and orders and words the
 * learned facts. PresetBinding reads through presetIsOn and writes through presetsAfterToggle;
 * when that gives none, the edit reports no change and the stored list stays as it was.
 */
#include "Varandel/SettingsPanes/LayoutPaneModel.h"

#include "Host/Foundation/DateText.h"
#include "Varandel/SettingsPanes/ValueText.h"

#include <algorithm>
#include <cmath>

namespace varandel::layout_pane {

std::optional<int> defaultWidthChoice(double defaultWidth) {
    // The comparison has no tolerance: a stored 0.33 selects nothing, while 1.0 / 3.0 selects
    // index 1.
    const auto& choices = widthChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == defaultWidth) return static_cast<int>(i);
    return std::nullopt;
}

bool presetIsOn(const std::vector<double>& presets, double value) {
    return std::any_of(presets.begin(), presets.end(),
                       [&](double width) { return std::abs(width - value) < kPresetTolerance; });
}

std::optional<std::vector<double>> presetsAfterToggle(const std::vector<double>& presets, double value,
                                                      bool on) {
    std::vector<double> kept;
    for (double width : presets)
        // A NaN width differs from every value by no measurable amount; it is kept, as nothing
        // can turn it off from here.
        if (!(std::abs(width - value) < kPresetTolerance)) kept.push_back(width);
    // Near matches are already gone here, so turning a width on also replaces a close one by the
    // exact value: 0.5 turned on in [0.5004, 0.75] gives [0.5, 0.75].
    if (on) kept.push_back(value);
    if (kept.empty()) return std::nullopt;
    std::stable_sort(kept.begin(), kept.end(), [](double a, double b) { return a < b; });
    return kept;
}

bool PresetBinding::get() const {
    return presetIsOn(store_->config().presetWidths, value_);
}

void PresetBinding::set(bool on) const {
    editConfig(*store_, [&](Config& config) {
        auto presets = presetsAfterToggle(config.presetWidths, value_, on);
        if (!presets) return false;
        config.presetWidths = std::move(*presets);
        return true;
    });
}

PresetBinding presetBinding(ConfigStore& store, double value) {
    return PresetBinding(store, value);
}

std::vector<LearnedItem> byAppName(std::vector<LearnedItem> items,
                                   const std::function<std::string(const std::string&)>& displayName) {
    struct Named {
        std::u32string name;
        LearnedItem item;
    };
    std::vector<Named> named;
    named.reserve(items.size());
    // The braces evaluate left to right, so the name is read from item.app before the item is
    // moved away. Without a displayName function the app's own identifier is folded instead.
    for (auto& item : items)
        named.push_back({foldedName(displayName ? displayName(item.app) : item.app), std::move(item)});
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        if (a.name != b.name) return a.name < b.name;
        return static_cast<int>(a.item.kind) < static_cast<int>(b.item.kind);
    });
    std::vector<LearnedItem> out;
    out.reserve(named.size());
    for (auto& entry : named)
        out.push_back(std::move(entry.item));
    return out;
}

std::string learnedDetail(const LearnedItem& item) {
    if (!item.since) return item.detail;
    const std::string date = host::abbreviatedDate(*item.since);
    // An empty date text falls back to the bare detail, so the line never ends in "learned" with
    // nothing after it.
    if (date.empty()) return item.detail;
    return item.detail + ", learned " + date;
}

std::string forgetAccessibilityLabel(const LearnedItem& item, const std::string& appName) {
    return "Forget for " + appName + ": " + item.detail;
}

} // namespace varandel::layout_pane
