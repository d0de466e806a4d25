#pragma once

#include "Varandel/SettingsPanes/ConfigBinding.h"
#include "VarandelEngine/Config.h"
#include "VarandelEngine/WindowManager.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varandel::layout_pane {

struct WidthChoice {
    double value;
    std::string_view label;
};

// The widths a column can open at and cycle through; the thirds are the exact quotients, the
// same numbers as the default preset widths.
inline const std::vector<WidthChoice>& widthChoices() {
    static const std::vector<WidthChoice> choices{
        {0.25, "25%"}, {1.0 / 3.0, "33%"}, {0.5, "50%"}, {2.0 / 3.0, "66%"}, {0.75, "75%"}, {1.0, "100%"},
    };
    return choices;
}

inline constexpr double kMaximumGap = 40;
inline constexpr double kPresetTolerance = 0.001;

// The choice selected for a stored default width: only one equal to it exactly.
std::optional<int> defaultWidthChoice(double defaultWidth);

// A preset toggle is on when some preset width lies within 0.001 of its value.
bool presetIsOn(const std::vector<double>& presets, double value);
// The preset widths after turning one on or off: every width within 0.001 of it dropped, the
// value appended when on, sorted ascending. None when that would leave no width (the last one
// cannot be turned off), and then nothing is written.
std::optional<std::vector<double>> presetsAfterToggle(const std::vector<double>& presets, double value,
                                                      bool on);

// A preset toggle's two-way binding to the stored preset widths.
class PresetBinding {
  public:
    PresetBinding(ConfigStore& store, double value) : store_(&store), value_(value) {}
    bool get() const;
    void set(bool on) const;

  private:
    ConfigStore* store_;
    double value_;
};
PresetBinding presetBinding(ConfigStore& store, double value);

// The learned facts ordered by their app's display name (letter case ignored), then by kind,
// otherwise as given.
std::vector<LearnedItem> byAppName(std::vector<LearnedItem> items,
                                   const std::function<std::string(const std::string&)>& displayName);

// The second line of a learned row: the detail, and ", learned " with the date when known.
std::string learnedDetail(const LearnedItem& item);
std::string forgetAccessibilityLabel(const LearnedItem& item, const std::string& appName);

inline constexpr std::string_view kCycleLabel = "Cycle width (Ctrl+Alt+R) steps through";
inline constexpr std::string_view kWidthsFooter =
    "Widths are a share of the screen. Full width (Ctrl+Alt+F) and "
    "wider/narrower (Ctrl+Alt+W and Ctrl+Alt+S) work on top of these.";
inline constexpr std::string_view kLearnedWidthsFooter =
    "Make a column wider or narrower, cycle its width or drag its edge, and that app's next windows open as "
    "wide. A width in Window Rules comes first.";
inline constexpr std::string_view kOwnSizeFooter =
    "Some windows are made to sit apart, like a Slack huddle: their app keeps them above other windows, or "
    "shrinks them back to a size of its own when they're given a column's. Floating, they stay in front "
    "while "
    "you work, and that app's next windows of about that size float from the start. Kept in the strip, they "
    "sit at the top of their column. Ctrl+Alt+T tiles or floats one at a time.";
inline constexpr std::string_view kLearnedFooter =
    "Varandel learns these from what you do and what your apps do. Forget one to start that app over. To see "
    "what decided a window's place, run varandel why in a terminal.";

} // namespace varandel::layout_pane
