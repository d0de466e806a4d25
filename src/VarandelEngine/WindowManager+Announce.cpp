/*
 * Puts the outcome of strip edits, changes of strip and jump labels into words and hands each
 * finished text to say. Small helpers build the shared phrases. announce describes the strip it is
 * given, so it must be called with the state after the edit, while the other two look up strips
 * and windows at the time of the call and allow for missing ones.
 */
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace varandel {

namespace {

// Columns are stored from 0 and spoken from 1: focused 1 in a strip of four gives "column 2 of 4".
std::string position(const Strip& strip) {
    return "column " + std::to_string(strip.focused + 1) + " of " + std::to_string(strip.count());
}

std::string capitalized(std::string text) {
    // toupper accepts only unsigned char values and EOF, and a byte of a non-ASCII letter can be
    // negative as a plain char, hence the inner cast.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string upperCased(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A width fraction as listeners hear it. A width that is not a number has nothing to say.
std::optional<std::string> widthText(double fraction) {
    if (!std::isfinite(fraction)) return std::nullopt;
    // The limit lies just under 1, so a full width that arithmetic left slightly short is still
    // called full. A fraction of 0.667 becomes "Width 67%".
    if (fraction >= 0.999) return "Full width";
    return "Width " + std::to_string(static_cast<long long>(std::round(fraction * 100))) + "%";
}

// Users hear an app by its name, or by its identifier when it has none.
std::string appNameOf(const ManagedWindow& window) {
    return window.appName.empty() ? window.bundleID : window.appName;
}

} // namespace

void WindowManager::announce(Action after, const Strip& strip) {
    const Column* column = strip.focusedColumn();
    if (!column) return;
    std::optional<std::string> text;
    switch (after) {
    case Action::moveLeft:
    case Action::moveRight:
    case Action::moveFirst:
    case Action::moveLast:
        text = capitalized(position(strip));
        break;
    case Action::cycleWidth:
    case Action::fullWidth:
    case Action::wider:
    case Action::narrower:
        text = widthText(column->width);
        break;
    case Action::stackLeft:
    case Action::stackRight:
        text = "In a stack of " + std::to_string(column->windows.size());
        break;
    case Action::popOutLeft:
    case Action::popOutRight:
        text = "A column of its own, " + position(strip);
        break;
    case Action::toggleTabbed:
        text = column->tabbed ? "Tabs" : "A stack";
        break;
    default:
        // Numbered moves have no case of their own and are recognised here. For other actions text
        // stays empty and nothing is said.
        if (moveIndex(after)) text = capitalized(position(strip));
        break;
    }
    if (text) say(*text);
}

void WindowManager::announceStrip(const StripKey& key) {
    std::string text = "Strip " + std::to_string(key.level + 1) + " of " + std::to_string(levels(key).size());
    // find does not add an entry, so announcing a strip that is not stored leaves the table alone.
    // On the first of three levels it gives "Strip 1 of 3, empty".
    auto it = strips.find(key);
    if (it != strips.end() && it->second.name) text += ", " + *it->second.name;
    if (it == strips.end() || it->second.isEmpty()) text += ", empty";
    say(text);
}

void WindowManager::announceJumpLabels(const std::vector<JumpLabel>& labels) {
    // Labels whose window is gone are skipped; the others keep their letters.
    struct Known {
        const JumpLabel* label;
        const ManagedWindow* window;
        std::string app;
    };
    std::vector<Known> known;
    for (const auto& label : labels)
        if (auto it = windows.find(label.window); it != windows.end())
            known.push_back({&label, it->second.get(), appNameOf(*it->second)});
    std::string text = "Jump labels";
    for (const auto& [label, window, app] : known) {
        // The count includes the window itself, so 2 means one other. Skipped labels do not count.
        const auto sameApp =
            std::count_if(known.begin(), known.end(), [&](const Known& other) { return other.app == app; });
        text += ". " + upperCased(label->key) + ", " + app;
        // Two windows of one app are told apart by their titles.
        if (sameApp >= 2 && !window->title.empty()) text += ": " + window->title;
    }
    say(text);
}

} // namespace varandel
