#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace varandel {

// How to start another program. The program and its arguments are passed as they are, never
// through a shell, so no text in them can change what runs.
struct SpawnRequest {
    std::vector<std::string> arguments;               // [0]: the program; searched in PATH when it has no "/"
    std::map<std::string, std::string> environment;   // set or replaced in the child
    std::vector<std::string> unset;                   // removed from the child's environment
    std::optional<std::filesystem::path> output;      // standard output and error appended here
    bool quiet = false;                               // standard output and error to /dev/null
    bool newSession = false;                          // detach from our session and process group
    std::vector<std::pair<int, int>> passFds;         // (our descriptor, the child's number for it)
};

// Starts the program with posix_spawn. The child gets the default disposition of every signal and
// an empty signal mask, whatever this process blocks or ignores. None, with the reason, when it
// could not be started.
std::optional<pid_t> spawnProcess(const SpawnRequest& request, std::string* error = nullptr);

// Reaps the child when it ends within `timeout` seconds; true when it did.
bool waitForExit(pid_t pid, double timeout, int* status = nullptr);

// SIGTERM, then SIGKILL when it has not ended after `grace` seconds; reaped either way.
void terminateProcess(pid_t pid, double grace);

} // namespace varandel
