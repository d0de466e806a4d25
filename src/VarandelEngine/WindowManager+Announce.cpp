#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace varandel {

namespace {

std::string position(const Strip& strip) {
    return std::to_string(strip.focused + 1) + " of " + std::to_string(strip.count());
}

} // namespace

void WindowManager::announce(Action after, const Strip& strip) {
    const Column* column = strip.focusedColumn();
    if (!column) return;
    std::string text;
    switch (after) {
    case Action::moveLeft:
    case Action::moveRight:
    case Action::moveFirst:
    case Action::moveLast:
        text = "Column " + position(strip);
        break;
    case Action::cycleWidth:
    case Action::fullWidth:
    case Action::wider:
    case Action::narrower:
        if (column->width >= 0.999) {
            text = "Full width";
        } else if (std::isfinite(column->width)) {
            text = "Width " + std::to_string(static_cast<long long>(std::round(column->width * 100))) + "%";
        }
        break;
    case Action::stackLeft:
    case Action::stackRight:
        text = "In a stack of " + std::to_string(column->windows.size());
        break;
    case Action::popOutLeft:
    case Action::popOutRight:
        text = "A column of its own, column " + position(strip);
        break;
    case Action::toggleTabbed:
        text = column->tabbed ? "Tabs" : "A stack";
        break;
    default:
        if (moveIndex(after) && after != Action::moveToStripAbove && after != Action::moveToStripBelow)
            text = "Column " + position(strip);
        break;
    }
    if (!text.empty()) say(text);
}

void WindowManager::announceStrip(const StripKey& key) {
    const std::vector<StripKey> all = levels(key);
    auto at = std::find(all.begin(), all.end(), key);
    if (at == all.end()) return;
    say("Strip " + std::to_string(at - all.begin() + 1) + " of " + std::to_string(all.size()));
}

void WindowManager::announceJumpLabels(const std::vector<JumpLabel>&) {
    // Temporary: jump labels are not spoken yet.
}

} // namespace varandel
