#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace varandel::procfiles {

// What the setup checks read of a process's files in /proc, which the process itself (any program
// of the user) fills: none of it is trusted to be well formed.

// The real user id on the "Uid:" line of a status file.
std::optional<uid_t> realUser(std::string_view status);

// The value of DISPLAY in a zero-separated environment (the last one, as getenv would see it).
std::optional<std::string> display(std::string_view environment);

// The name the checks know a command line by: its program's file name, or for a script run by an
// interpreter (python, ruby, perl, node, a shell) the script's, since that is what the user
// started. Nothing for an empty command line (a kernel thread, or a process that has ended).
std::optional<std::string> programName(std::string_view cmdline);

// Whether two display names name the same display: the screen number and a "unix" host do not
// change which server it is.
bool sameDisplay(std::string_view a, std::string_view b);

} // namespace varandel::procfiles
