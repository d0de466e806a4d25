#pragma once

#include "VarandelEngine/Config.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varandel {

// One row of the desktop's setup checks: whether things are fine and, where the user has to act
// and can be helped, a button.
struct SetupCheck {
    std::string id; // "ax", "others", "compositor", "swipe"
    bool ok = false;
    std::string title;
    std::string detail;
    std::optional<std::string> fixTitle;
    std::function<void()> fix;

    // Rows compare by what they show; the fix action has no identity.
    bool operator==(const SetupCheck& other) const {
        return id == other.id && ok == other.ok && title == other.title && detail == other.detail &&
               fixTitle == other.fixTitle && static_cast<bool>(fix) == static_cast<bool>(other.fix);
    }
};

// What the checks read of the desktop, gathered by the app (and by tests from fakes).
struct SetupFacts {
    bool controlsScreen = false;              // our window-manager role holds the screen
    std::optional<std::string> screenManager; // the name the window manager holding the screen publishes
    std::vector<std::string> processes;       // executable file names of running processes, in process order
    bool compositing = false;                 // a compositing manager holds the screen's selection
};

// The checks that matter to a window manager on X11: control of the screen, other window managers
// and tiling tools, a gesture tool taking the same swipes, and the compositing manager. The checks
// the original platform has for its own features (a stage-style window switcher, the system's edge
// tiling, Spaces per display) have no counterpart here and are left out.
namespace SetupChecks {

// Known window managers and tiling tools by executable name, with the name the row shows.
struct KnownTool {
    std::string_view executable;
    std::string_view name;
};
const std::vector<KnownTool>& windowManagers();
const std::vector<KnownTool>& gestureTools();

// `grantAccess` is the fix of the "ax" row (asking the running window manager to hand the screen
// over); the row has the button only when it is given.
std::vector<SetupCheck> checks(const Config& config, const SetupFacts& facts,
                               std::function<void()> grantAccess = {});

// The failing rows, leaving out "ax" (the welcome window's first step covers it).
int warnings(const std::vector<SetupCheck>& checks);

} // namespace SetupChecks
} // namespace varandel
