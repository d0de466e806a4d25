/*
 * Changes one app rule from a typed word and answers with a sentence about the result. apply
 * copies the rule list from the shared settings, edits the rule whose id matches the app and
 * optional title, and stores the whole list back. The sentence comes from describe, which uses
 * windowsOf and percentage for its parts. An unknown word returns a Failure before anything is
 * stored.
 */
#include "Varandel/AppRuleChange.h"

#include "Host/Foundation/Text.h"
#include "Varandel/Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace varandel {

namespace {

using host::lowered;
using host::trimmed;

// Takes a fresh copy of the configuration and replaces only its rules, so the other settings keep
// their present values.
void store(std::vector<AppRule> rules) {
    Settings& settings = Settings::shared();
    Config config = settings.config();
    config.appRules = std::move(rules);
    settings.setConfig(std::move(config));
}

void eraseId(std::vector<AppRule>& rules, const std::string& id) {
    std::erase_if(rules, [&](const AppRule& r) { return r.id() == id; });
}

} // namespace

std::string AppRuleChange::Failure::description() const {
    return "Unknown rule '" + word +
           "'. Use one of: float|tile|full|start|end|beside|strip=<name>|strip=|remove.";
}

// Changes build on the existing rule: "full" followed by "start" keeps the width of 1.0 and adds
// the placement. The word is matched without regard to case, while a Failure repeats it as typed.
std::variant<std::string, AppRuleChange::Failure>
AppRuleChange::apply(const std::string& word, const std::string& bundleID,
                     const std::optional<std::string>& title) {
    std::vector<AppRule> rules = Settings::shared().config().appRules;
    const AppRule plain(bundleID, title);
    const std::string id = plain.id();
    auto existing = std::find_if(rules.begin(), rules.end(), [&](const AppRule& r) { return r.id() == id; });
    AppRule rule = existing != rules.end() ? *existing : plain;

    const std::string change = lowered(word);
    if (change == "float") {
        rule.float_ = true;
    } else if (change == "tile") {
        rule.float_ = false;
    } else if (change == "full") {
        rule.float_ = false;
        rule.width = 1.0;
    } else if (change == "start") {
        rule.placement = AppRule::Placement::start;
    } else if (change == "end") {
        rule.placement = AppRule::Placement::end;
    } else if (change == "beside") {
        rule.placement = AppRule::Placement::besideFocus;
    } else if (change.starts_with("strip=")) {
        // Cut from the word as typed, not the lowered copy, so "STRIP=Mail" names the strip
        // "Mail". An empty or blank name clears the strip.
        std::string name = trimmed(word.substr(6));
        rule.strip = name.empty() ? std::nullopt : std::optional(std::move(name));
    } else if (change == "remove") {
        // Removing a rule that doesn't exist leaves the list as it was and gives the same answer.
        eraseId(rules, id);
        store(std::move(rules));
        return windowsOf(plain) + " have no rule of their own now.";
    } else {
        return Failure{word};
    }

    existing = std::find_if(rules.begin(), rules.end(), [&](const AppRule& r) { return r.id() == id; });
    if (existing != rules.end()) {
        *existing = rule;
    } else if (rule.titleContains) {
        // A new rule with a title goes right after the last rule of the same app, or at the end if
        // there is none. The base() of a reverse iterator points one past the element found: with
        // rules for A, B, A, C, the match is index 2 and the insertion is at 3.
        auto last = std::find_if(rules.rbegin(), rules.rend(),
                                 [&](const AppRule& r) { return r.bundleID == bundleID; });
        rules.insert(last == rules.rend() ? rules.end() : last.base(), rule);
    } else {
        rules.push_back(rule);
    }
    // A plain rule says nothing, so it isn't kept; one with a title still says "tile these".
    if (rule == plain && !rule.titleContains) eraseId(rules, id);
    store(std::move(rules));
    return describe(rule);
}

std::string AppRuleChange::windowsOf(const AppRule& rule) {
    if (rule.titleContains)
        return rule.bundleID + "'s windows with \u201C" + *rule.titleContains + "\u201D in their title";
    return rule.bundleID + "'s windows";
}

// 0.29 * 100 falls just under 29 but within the tolerance, so it reads "29"; 0.666 gives 66.6,
// which is too far from 67 and is cut to "66".
std::string AppRuleChange::percentage(double width) {
    double percent = width * 100;
    // Fractions such as 0.29 land a hair below their percentage in binary; what they read as counts,
    // then anything else is rounded toward zero.
    double nearest = std::round(percent);
    double whole = std::fabs(percent - nearest) <= 1e-9 * std::max(1.0, std::fabs(percent))
                       ? nearest
                       : std::trunc(percent);
    if (whole == 0) whole = 0; // no "-0"
    // Room for the longest finite double, 309 digits, with its sign and terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", whole);
    return text;
}

std::string AppRuleChange::describe(const AppRule& rule) {
    if (rule == AppRule(rule.bundleID)) return rule.bundleID + " has no rule now.";
    // Floating is told alone, even when the rule still carries a width, placement or strip from
    // earlier changes.
    if (rule.float_) return windowsOf(rule) + " float.";
    std::vector<std::string> parts;
    if (rule.width) {
        if (*rule.width >= 1)
            parts.push_back("open full width");
        else
            parts.push_back("open " + percentage(*rule.width) + "% wide");
    }
    if (rule.placement == AppRule::Placement::start) parts.push_back("open at the start of the strip");
    if (rule.placement == AppRule::Placement::end) parts.push_back("open at the end of the strip");
    if (rule.strip) parts.push_back("open on the strip named " + *rule.strip);
    if (parts.empty()) return windowsOf(rule) + " tile.";
    std::string sentence = windowsOf(rule) + " ";
    // Each part is a full verb phrase, so joining gives "open 50% wide and open at the start of
    // the strip".
    for (std::size_t i = 0; i < parts.size(); ++i)
        sentence += (i ? " and " : "") + parts[i];
    return sentence + ".";
}

} // namespace varandel
