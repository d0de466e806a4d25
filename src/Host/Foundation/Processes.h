#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>

namespace host {

// Whether a process with this id runs now; one we may not signal (another user's) runs too.
inline bool processExists(std::int32_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace host
