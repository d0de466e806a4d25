#pragma once

#include "VarandelEngine/Action.h"

#include <optional>
#include <string>
#include <vector>

namespace varandel {

// The status item's three looks: tiling, paused, or waiting for control of the screen.
enum class StatusIconState { tiling, paused, needsPermission };

// What the status item and its menu show, read from the app when it opens or redraws.
struct StatusFacts {
    bool trusted = false; // in control of the screen
    bool running = false; // tiling
    int tiledCount = 0;
    std::optional<std::string> waiting; // the version of an update that waits
    bool canCheck = false;              // the updater can check now
};

enum class StatusMenuAction {
    none,
    toggleTiling,
    retile,
    overview,
    openSettings,
    openWelcome,
    openAbout,
    checkForUpdates,
    quit,
    grantAccess
};

struct StatusMenuEntry {
    bool separator = false;
    std::string title;
    bool enabled = true;
    StatusMenuAction action = StatusMenuAction::none;
    std::string keyEquivalent; // "," or "q"; empty for none
    bool operator==(const StatusMenuEntry&) const = default;
};

// The status item without a toolkit: the menu rebuilt each time it opens, the icon's state, the
// tooltip, and the shapes the icon is drawn from.
namespace StatusMenuModel {

StatusIconState iconState(const StatusFacts& facts);
// "Varandel is tiling", "… is paused", "… needs control of the screen", then ". Version V is
// available" while an update waits.
std::string tooltip(StatusIconState state, const std::optional<std::string>& waiting);
std::vector<StatusMenuEntry> entries(const StatusFacts& facts, const Bindings& bindings);
// Two spaces and the first shortcut in parentheses; empty for an action without one.
std::string shortcut(Action action, const Bindings& bindings);

// One shape of the 20 × 16 icon, in points with the origin at the bottom left (y grows upwards).
struct Shape {
    enum class Kind { rect, roundedRect, oval };
    enum class Ink { solid, dim, clear }; // black, black at 0.4, or a hole through what is there
    Kind kind = Kind::rect;
    Ink ink = Ink::solid;
    double x = 0, y = 0, width = 0, height = 0, radius = 0;
    bool operator==(const Shape&) const = default;
};
inline constexpr double iconWidth = 20;
inline constexpr double iconHeight = 16;
inline constexpr double dimOpacity = 0.4;
std::vector<Shape> iconShapes(StatusIconState state, bool dot);

} // namespace StatusMenuModel

// What the status item last drew. The icon is redrawn only when its state or the dot changes; the
// tooltip is set whenever its text changes, so a newer waiting version reaches the tooltip even
// while the dot stays.
class StatusLook {
  public:
    struct Change {
        bool icon = false;
        bool tooltip = false;
    };
    Change update(StatusIconState state, const std::optional<std::string>& waiting);

    std::optional<StatusIconState> state() const { return state_; }
    bool dot() const { return dot_; }
    const std::string& tooltip() const { return tooltip_; }

  private:
    std::optional<StatusIconState> state_;
    bool dot_ = false;
    std::string tooltip_;
};

} // namespace varandel
