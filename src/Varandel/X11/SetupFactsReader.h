#pragma once

#include "Varandel/SetupChecks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace host {
class Desktop;
}

namespace varandel {

// The programs the setup checks look at: this user's processes on one display. Another user's
// window manager, or one of ours on another display, does not move the windows of this one, so
// neither counts. Processes are named by their executable; a script run by an interpreter (python,
// ruby, perl, a shell, node) by its script, since that is what the user started. Kernel threads and
// processes without a display are left out.
//
// Reading is cheap when nothing changed: each call lists the proc folder and reads the files of a
// process (its owner, display and command line) only when it is new to the list, and once more on
// the next call, in case it was caught between fork and exec. A process that ends while it is read
// is simply not there. Main thread only.
class RunningPrograms {
  public:
    RunningPrograms(std::string display, uid_t user, std::filesystem::path proc = "/proc");

    // The names, in process-id order.
    std::vector<std::string> names();
    // How many process files were read since this was made, for tests and benchmarks.
    std::size_t filesRead() const { return filesRead_; }

  private:
    struct Known {
        std::uint64_t inode = 0; // a process that reuses the id has another folder
        std::optional<std::string> name;
        bool settled = false;
    };
    std::optional<std::string> read(const std::string& pid);

    std::string display_;
    uid_t user_;
    std::filesystem::path proc_;
    std::map<long, Known> known_;
    std::size_t filesRead_ = 0;
};

// The name the window manager holding the screen publishes (_NET_WM_NAME on its
// _NET_SUPPORTING_WM_CHECK window), when one publishes any.
std::optional<std::string> screenManagerName(const host::Desktop& desktop);

// The names of the programs the checks look at (RunningPrograms::names of the app's reader).
using ProgramList = std::function<std::vector<std::string>()>;

// Everything the setup checks read, from the desktop now, with the programs from `programs`.
SetupFacts readSetupFacts(const host::Desktop& desktop, const ProgramList& programs);

// The setup checks of the desktop now, for the welcome window and the setup pane; `grantAccess` is
// the fix offered while another window manager holds the screen.
std::vector<SetupCheck> readSetupChecks(const host::Desktop& desktop, const ProgramList& programs,
                                        const Config& config, std::function<void()> grantAccess = {});

// Asks the window manager holding the screen to hand it over through the manager-selection
// handover: takes the window-manager selection with a fresh timestamp, which tells the holder to
// leave, and waits (up to `timeout` seconds) until its selection window is gone; then lets the
// selection go so our window-manager role can take the screen. Opens its own connection to the
// display; blocks, so callers run it off the main thread. True when the holder left.
bool requestScreenHandover(const std::string& displayName, double timeout = 5.0);

} // namespace varandel
