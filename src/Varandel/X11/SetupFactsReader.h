#pragma once

#include "Varandel/SetupChecks.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {
class Desktop;
}

namespace varandel {

// The executable names of the running processes, in process-id order, from a proc file system.
// A script run by an interpreter (python, ruby, perl, a shell, node) is named after its script,
// since that is what the user started. Kernel threads, which have no command line, are left out.
std::vector<std::string> runningExecutables(const std::filesystem::path& proc = "/proc");

// The name the window manager holding the screen publishes (_NET_WM_NAME on its
// _NET_SUPPORTING_WM_CHECK window), when one publishes any.
std::optional<std::string> screenManagerName(const host::Desktop& desktop);

// Everything the setup checks read, from the desktop now.
SetupFacts readSetupFacts(const host::Desktop& desktop);

// The setup checks of the desktop now, for the welcome window and the setup pane; `grantAccess` is
// the fix offered while another window manager holds the screen.
std::vector<SetupCheck> readSetupChecks(const host::Desktop& desktop, const Config& config,
                                        std::function<void()> grantAccess = {});

// Asks the window manager holding the screen to hand it over through the manager-selection
// handover: takes the window-manager selection with a fresh timestamp, which tells the holder to
// leave, and waits (up to `timeout` seconds) until its selection window is gone; then lets the
// selection go so our window-manager role can take the screen. Opens its own connection to the
// display; blocks, so callers run it off the main thread. True when the holder left.
bool requestScreenHandover(const std::string& displayName, double timeout = 5.0);

} // namespace varandel
