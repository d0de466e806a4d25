#pragma once

#include "Varandel/SettingsPanes/ConfigBinding.h"
#include "VarandelEngine/Config.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varandel::rules_pane {

struct WidthChoice {
    std::optional<double> value;
    std::string_view label;
};
// A rule's width choices; the thirds are the exact quotients.
inline const std::vector<WidthChoice>& ruleWidths() {
    static const std::vector<WidthChoice> widths{
        {std::nullopt, "Default"}, {1.0 / 3.0, "33%"}, {0.5, "50%"}, {2.0 / 3.0, "66%"}, {1.0, "Full"},
    };
    return widths;
}
// The choice a stored width selects: only one equal to it (no width selects "Default").
std::optional<int> widthChoice(const std::optional<double>& width);

inline constexpr std::array<std::pair<AppRule::Placement, std::string_view>, 3> kPlacements{{
    {AppRule::Placement::besideFocus, "Beside the focused column"},
    {AppRule::Placement::start, "At the start"},
    {AppRule::Placement::end, "At the end"},
}};

// The apps that have an app-wide rule, in rule order.
std::vector<std::string> appsWithRules(const Config& config);

// Each edit changes `config` and says whether it did; the pane assigns a changed configuration
// back once.
// The app's plain tiling rule, before its first title rule or at the end; nothing when the app
// has an app-wide rule.
bool addAppRule(Config& config, const std::string& bundleID);
// A floating rule for the app's windows whose title contains the text (trimmed), after the app's
// last rule or at the end; nothing for an empty text or a rule that exists already.
bool addTitleRule(Config& config, const std::string& title, const std::string& bundleID);
// Every rule with this identity.
bool removeRule(Config& config, const std::string& ruleID);
// A row's edit of the rule at its position. Rows are keyed by position, and the rule there must
// still be the row's (same identity): after a concurrent change (the rule command, an import) an
// edit never lands on another app's rule, it is dropped.
bool replaceRule(Config& config, int index, const std::string& ruleID, const AppRule& edited);

// The strip names every row's Strip menu offers: the window manager's, then the rules', each
// name once whatever its letter case (the first form met kept), sorted with case ignored.
std::vector<std::string> offeredStripNames(const std::vector<std::string>& managerNames,
                                           const std::vector<AppRule>& rules);

// The scratchpad shortcut as it is shown (Ctrl+Alt+P), or "Its shortcut" without one.
std::string scratchpadKeys(const Config& config);
std::string scratchpadFooter(const Config& config);

// A row's two lines. A title row: "Windows with “x” in their title" over the app's name; an app
// row: the app's name over its bundle identifier, or "Not installed on this computer".
std::string ruleTitle(const AppRule& rule, const std::string& appName);
std::string ruleSubtitle(const AppRule& rule, const std::string& appName, bool installed);
inline constexpr std::string_view kAnyStrip = "The one you're on";
inline std::string stripMenuTitle(const AppRule& rule) {
    return rule.strip ? *rule.strip : std::string(kAnyStrip);
}
// Trimmed at both ends (whitespace and line breaks); inner text and case kept.
std::string trimmedText(std::string_view text);

inline constexpr std::string_view kRulesFooter =
    "Rules apply as windows open: how wide they start, where they join the strip, and which strip, by its "
    "name "
    "(name a strip by clicking its name in the Overview). Windows of apps set to float stay above the strip. "
    "Use ＋ on an app for only the windows whose title contains some text, such as a browser's Picture in "
    "Picture; those windows follow that rule instead of the app's.";
inline constexpr std::string_view kAutomatic = "Fixed-size windows such as Calculator, dialogs, sheets and "
                                               "Varandel's own windows always float. Press Ctrl+Alt+T "
                                               "to float or tile any single window.";

// The rule edits over the store: each reads the current configuration and writes back once, only
// when something changed.
class RulesEditor {
  public:
    explicit RulesEditor(ConfigStore& store) : store_(&store) {}
    bool add(const std::string& bundleID) const;
    bool addTitleRule(const std::string& title, const std::string& bundleID) const;
    bool remove(const std::string& ruleID) const;
    bool replace(int index, const std::string& ruleID, const AppRule& edited) const;
    void setScratchpad(std::optional<std::string> bundleID) const;

  private:
    ConfigStore* store_;
};

} // namespace varandel::rules_pane
