#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace host {

inline constexpr mode_t privateFileMode = 0600;
inline constexpr std::size_t defaultReadLimit = 64u << 20;

// Replaces the file's whole content so that a reader sees either the old file or the new one,
// never a part: the bytes go to a new file beside it, reach the disk, and then take its place.
// The new file has `mode`; the folder must exist. False when any step fails, and then the old
// file is untouched and no stray file is left behind; `error`, when given, then holds why.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         mode_t mode = privateFileMode, std::error_code* error = nullptr);

// The content of a regular file no larger than `limit` bytes; nothing for anything else (missing,
// a folder, a pipe or device, too large, unreadable), with why in `error` when given. Never blocks
// on a pipe.
std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t limit = defaultReadLimit,
                                    std::error_code* error = nullptr);

} // namespace host
