#pragma once

#include "VarandelEngine/Config.h"

#include <optional>
#include <string>
#include <variant>

namespace varandel {

// Changes an app's rule one word at a time from the command line (float, tile, full, start, end,
// beside, strip=<name>, strip=, remove), saves the configuration through the app's settings and
// answers with a sentence that says what the rule now does.
class AppRuleChange {
  public:
    struct Failure {
        std::string word; // as typed
        std::string description() const;
        bool operator==(const Failure&) const = default;
    };

    // The reply sentence, or the word that is no change; nothing is stored for an unknown word.
    static std::variant<std::string, Failure> apply(const std::string& word, const std::string& bundleID,
                                                    const std::optional<std::string>& title = std::nullopt);
    static std::string describe(const AppRule& rule);
    // "<bundle>'s windows", or "<bundle>'s windows with “<title>” in their title".
    static std::string windowsOf(const AppRule& rule);
    // A width as a whole percentage: what the fraction reads as, so 0.29 is 29 and one third 33.
    // Any finite width has one, however large.
    static std::string percentage(double width);
};

} // namespace varandel
