/*
 * Edits the app rules of a configuration and words them for the pane. The editing functions change
 * a Config in place and return whether they changed it; RulesEditor runs them through editConfig,
 * which stores the edited copy only on true. The rules lie in one flat list, and both kinds of
 * insertion pick their place so that an app's general rule comes before the title rules added for
 * it.
 */
#include "Varandel/SettingsPanes/RulesPaneModel.h"

#include "Brevant/KeyNames.h"
#include "Varandel/SettingsPanes/ValueText.h"

#include <algorithm>
#include <set>

namespace varandel::rules_pane {

std::optional<int> widthChoice(const std::optional<double>& width) {
    const auto& widths = ruleWidths();
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (widths[i].value == width) return static_cast<int>(i);
    return std::nullopt;
}

std::vector<std::string> appsWithRules(const Config& config) {
    std::vector<std::string> apps;
    for (const auto& rule : config.appRules)
        if (!rule.titleContains) apps.push_back(rule.bundleID);
    return apps;
}

bool addAppRule(Config& config, const std::string& bundleID) {
    if (config.rule(bundleID)) return false;
    auto& rules = config.appRules;
    // The general rule goes in front of the app's first title rule. If the app has no rules, the
    // search gives end() and the insert appends.
    auto at =
        std::find_if(rules.begin(), rules.end(), [&](const AppRule& r) { return r.bundleID == bundleID; });
    rules.insert(at, AppRule(bundleID));
    return true;
}

bool addTitleRule(Config& config, const std::string& title, const std::string& bundleID) {
    AppRule made(bundleID, title, true);
    // If the constructor leaves titleContains unset, the rule would cover the whole app instead of
    // some of its windows, so it is refused.
    if (!made.titleContains) return false;
    auto& rules = config.appRules;
    // Duplicates are judged by id because removeRule and replaceRule find rules by it.
    const std::string id = made.id();
    if (std::any_of(rules.begin(), rules.end(), [&](const AppRule& r) { return r.id() == id; })) return false;
    auto last =
        std::find_if(rules.rbegin(), rules.rend(), [&](const AppRule& r) { return r.bundleID == bundleID; });
    // The base() of a reverse iterator is one past the element found, so the rule lands just after
    // the app's last one: [X, A, Y] becomes [X, A, new, Y]. With no rule for the app,
    // rend().base() is begin() and it goes to the front.
    rules.insert(last.base(), std::move(made));
    return true;
}

bool removeRule(Config& config, const std::string& ruleID) {
    auto& rules = config.appRules;
    const auto before = rules.size();
    std::erase_if(rules, [&](const AppRule& r) { return r.id() == ruleID; });
    return rules.size() != before;
}

bool replaceRule(Config& config, int index, const std::string& ruleID, const AppRule& edited) {
    auto& rules = config.appRules;
    if (index < 0 || index >= static_cast<int>(rules.size())) return false;
    auto& current = rules[static_cast<std::size_t>(index)];
    // The list may have changed since the index was taken, so the rule there must still carry the
    // expected id. The edited rule must carry it too, so a replacement can't turn one rule into
    // another.
    if (current.id() != ruleID || edited.id() != ruleID) return false;
    if (current == edited) return false;
    current = edited;
    return true;
}

std::vector<std::string> offeredStripNames(const std::vector<std::string>& managerNames,
                                           const std::vector<AppRule>& rules) {
    std::vector<std::string> all = managerNames;
    for (const auto& rule : rules)
        if (rule.strip) all.push_back(*rule.strip);
    std::vector<std::string> kept;
    std::set<std::u32string> met;
    // The first spelling met is kept, and the manager's names come first: Work from the manager
    // and work from a rule leave just Work.
    for (auto& name : all)
        if (met.insert(foldedName(name)).second) kept.push_back(std::move(name));
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::string& a, const std::string& b) { return nameLess(a, b); });
    return kept;
}

std::string scratchpadKeys(const Config& config) {
    const auto entry = config.bindings.find(std::string(toString(Action::toggleScratchpad)));
    // Both an absent action and one with no combinations get this wording, which still reads as
    // the start of the footer's sentence.
    if (entry == config.bindings.end() || entry->second.empty()) return "Its shortcut";
    const auto& combo = entry->second.front();
    return brevant::KeyNames::display(combo);
}

std::string scratchpadFooter(const Config& config) {
    return scratchpadKeys(config) +
           " calls this app up in front, on the display you're on, and sends it away again. It opens the app "
           "if it "
           "isn't running. Its windows float and never take a column: good for a terminal or notes.";
}

std::string ruleTitle(const AppRule& rule, const std::string& appName) {
    if (rule.titleContains) return "Windows with “" + *rule.titleContains + "” in their title";
    return appName;
}

std::string ruleSubtitle(const AppRule& rule, const std::string& appName, bool installed) {
    if (rule.titleContains) return appName;
    return installed ? rule.bundleID : "Not installed on this computer";
}

std::string trimmedText(std::string_view text) {
    // Only these six ASCII characters are trimmed, whatever the locale. No byte of a multi-byte
    // UTF-8 character equals one of them, so such characters are never cut.
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool RulesEditor::add(const std::string& bundleID) const {
    return editConfig(*store_, [&](Config& c) { return addAppRule(c, bundleID); });
}

bool RulesEditor::addTitleRule(const std::string& title, const std::string& bundleID) const {
    // The namespace is needed: inside the class the plain name would find this member function
    // instead.
    return editConfig(*store_, [&](Config& c) { return rules_pane::addTitleRule(c, title, bundleID); });
}

bool RulesEditor::remove(const std::string& ruleID) const {
    return editConfig(*store_, [&](Config& c) { return removeRule(c, ruleID); });
}

bool RulesEditor::replace(int index, const std::string& ruleID, const AppRule& edited) const {
    return editConfig(*store_, [&](Config& c) { return replaceRule(c, index, ruleID, edited); });
}

void RulesEditor::setScratchpad(std::optional<std::string> bundleID) const {
    // This goes through modify, so there is no change report; passing none clears the stored app.
    store_->modify([&](Config& c) { c.scratchpadApp = std::move(bundleID); });
}

} // namespace varandel::rules_pane
