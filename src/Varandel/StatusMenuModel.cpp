/*
 * Works out what the status item shows from plain values, without any drawing or toolkit calls.
 * The facts are reduced to one icon state, which drives both the tooltip and the list of shapes,
 * while the menu is built straight from the facts and the key bindings. Those functions keep
 * nothing between calls; StatusLook alone remembers the last look and text, and answers each
 * update with which of the two has to be set again.
 */
#include "Varandel/StatusMenuModel.h"

#include "Brevant/KeyNames.h"
#include "Varandel/SettingsPane.h"

namespace varandel {
namespace StatusMenuModel {

// Control of the screen is tested first, so without it the icon asks for permission even if
// `running` is true.
StatusIconState iconState(const StatusFacts& facts) {
    if (!facts.trusted) return StatusIconState::needsPermission;
    return facts.running ? StatusIconState::tiling : StatusIconState::paused;
}

std::string tooltip(StatusIconState state, const std::optional<std::string>& waiting) {
    std::string text;
    switch (state) {
    case StatusIconState::tiling:
        text = "Varandel is tiling";
        break;
    case StatusIconState::paused:
        text = "Varandel is paused";
        break;
    case StatusIconState::needsPermission:
        text = "Varandel needs control of the screen";
        break;
    }
    if (waiting) text += ". Version " + *waiting + " is available";
    return text;
}

std::string shortcut(Action action, const Bindings& bindings) {
    auto found = bindings.find(std::string(toString(action)));
    // An action can be bound to an empty list, which counts as no shortcut; the check also keeps
    // front() valid.
    if (found == bindings.end() || found->second.empty()) return {};
    const auto& combo = found->second.front();
    return "  (" + brevant::KeyNames::display(combo) + ")";
}

namespace {
StatusMenuEntry item(std::string title, StatusMenuAction action, bool enabled = true, std::string key = {}) {
    StatusMenuEntry entry;
    entry.title = std::move(title);
    entry.action = action;
    entry.enabled = enabled;
    entry.keyEquivalent = std::move(key);
    return entry;
}
} // namespace

std::vector<StatusMenuEntry> entries(const StatusFacts& facts, const Bindings& bindings) {
    std::vector<StatusMenuEntry> items;
    auto separator = [&] {
        StatusMenuEntry entry;
        entry.separator = true;
        entry.enabled = false;
        items.push_back(entry);
    };

    std::string status;
    if (!facts.trusted)
        status = "Needs control of the screen";
    else if (facts.running)
        status =
            "Tiling " + std::to_string(facts.tiledCount) + " window" + (facts.tiledCount == 1 ? "" : "s");
    else
        status = "Paused";
    items.push_back(item(status, StatusMenuAction::none, false));
    // This entry stays enabled whatever `canCheck` says, unlike the plain check for updates
    // further down, though both carry the same action.
    if (facts.waiting)
        items.push_back(
            item("Update to Varandel " + *facts.waiting + "…", StatusMenuAction::checkForUpdates));
    separator();
    if (facts.trusted) {
        items.push_back(item(std::string(facts.running ? "Pause Tiling" : "Resume Tiling") +
                                 shortcut(Action::toggleTiling, bindings),
                             StatusMenuAction::toggleTiling));
        // While tiling is paused, this entry and the next are disabled rather than left out.
        items.push_back(item("Retile Windows", StatusMenuAction::retile, facts.running));
        items.push_back(item("Overview" + shortcut(Action::overview, bindings), StatusMenuAction::overview,
                             facts.running));
    } else {
        items.push_back(item("Take Control of the Screen…", StatusMenuAction::grantAccess));
    }
    separator();
    items.push_back(item("Settings…", StatusMenuAction::openSettings, true, ","));
    items.push_back(
        item("Welcome & " + std::string(title(SettingsPane::setup)) + "…", StatusMenuAction::openWelcome));
    items.push_back(item("About Varandel", StatusMenuAction::openAbout));
    items.push_back(item("Check for Updates…", StatusMenuAction::checkForUpdates, facts.canCheck));
    separator();
    items.push_back(item("Quit Varandel", StatusMenuAction::quit, true, "q"));
    return items;
}

std::vector<Shape> iconShapes(StatusIconState state, bool dot) {
    using Kind = Shape::Kind;
    using Ink = Shape::Ink;
    std::vector<Shape> shapes;
    const Ink rails = state == StatusIconState::tiling ? Ink::solid : Ink::dim;
    shapes.push_back({Kind::roundedRect, rails, 1, 12, 18, 2.5, 0.75});
    shapes.push_back({Kind::roundedRect, rails, 1, 1.5, 18, 2, 0.75});
    // `x` is the column's centre line. With x = 10 the caps span 7.8 to 12.2 and the shaft 8.5 to
    // 11.5; upwards the column runs from 3.5 to 12, exactly filling the space between the two
    // rails.
    auto column = [&](double x, Ink ink) {
        shapes.push_back({Kind::rect, ink, x - 2.2, 11, 4.4, 1, 0});
        shapes.push_back({Kind::rect, ink, x - 1.5, 4.5, 3, 6.5, 0});
        shapes.push_back({Kind::rect, ink, x - 2.2, 3.5, 4.4, 1, 0});
    };
    column(4.5, Ink::dim);
    column(15.5, Ink::dim);
    switch (state) {
    case StatusIconState::tiling:
        column(10, Ink::solid);
        break;
    case StatusIconState::paused:
        column(10, Ink::dim);
        break;
    case StatusIconState::needsPermission:
        shapes.push_back({Kind::roundedRect, Ink::solid, 9, 6.6, 2, 4.9, 1});
        shapes.push_back({Kind::oval, Ink::solid, 9, 4, 2, 2, 0});
        break;
    }
    if (dot) {
        // The dot comes last because its hole has to cut through shapes already in the list. Both
        // ovals are centred on (17, 13), so the 7-point hole leaves a clear ring 1.5 points wide
        // around the 4-point dot.
        shapes.push_back({Kind::oval, Ink::clear, 13.5, 9.5, 7, 7, 0});
        shapes.push_back({Kind::oval, Ink::solid, 15, 11, 4, 4, 0});
    }
    return shapes;
}

} // namespace StatusMenuModel

StatusLook::Change StatusLook::update(StatusIconState state, const std::optional<std::string>& waiting) {
    Change change;
    const bool dot = waiting.has_value();
    // `state_` is empty before the first call, so that call always reports the icon as changed.
    if (state_ != state || dot_ != dot) {
        state_ = state;
        dot_ = dot;
        change.icon = true;
    }
    std::string text = StatusMenuModel::tooltip(state, waiting);
    // If the waiting version goes from 1.1 to 1.2, the dot stays and only the tooltip is reported.
    // The new values are already stored on return, so a change the caller ignores is not reported
    // again.
    if (change.icon || text != tooltip_) {
        tooltip_ = std::move(text);
        change.tooltip = true;
    }
    return change;
}

} // namespace varandel
