#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace desktoptest {

struct SpawnOptions {
    std::vector<std::pair<int, int>> dupFds;        // (parent fd, child fd)
    std::map<std::string, std::string> environment; // set or replaced in the child
    bool quiet = false;                             // standard input, output and error on /dev/null
};

// Starts a program by path or name (searched in PATH), never through a shell, with a parent-death
// signal: the program is killed when the test process ends, however it ends, so a crashed test
// leaves no server or client behind. Gives the process id, or -1 with the reason.
pid_t spawnProcess(const std::vector<std::string>& args, const SpawnOptions& options, std::string* error);

// SIGTERM, then SIGKILL when it has not ended after `grace` seconds; reaps it either way.
void stopProcess(pid_t pid, double grace);

// Reaps the process if it ended within `timeout` seconds; true when it did.
bool waitProcess(pid_t pid, double timeout, int* status = nullptr);

} // namespace desktoptest
