/*
 * Finds per-user base folders from environment variables, falling back to fixed paths under the
 * home folder, and creates folder chains on request. The three XDG lookups share one helper, which
 * asks for the home folder only when its variable is unusable.
 */
#include "Host/Foundation/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and relative values all fail this test, so each leads to the caller's fallback.
    if (!value || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> xdg(const char* variable, const char* fallbackUnderHome) {
    if (auto path = absoluteVariable(variable)) return path;
    auto h = Folders::home();
    if (!h) return std::nullopt;
    return *h / fallbackUnderHome;
}

bool isFolder(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::optional<std::filesystem::path> Folders::home() {
    if (auto path = absoluteVariable("HOME")) return path;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* result = nullptr;
    // `entry`'s strings live in `buffer`, so the path is copied out before returning.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return std::filesystem::path(result->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> Folders::applicationSupport() {
    return xdg("XDG_DATA_HOME", ".local/share");
}
std::optional<std::filesystem::path> Folders::caches() {
    return xdg("XDG_CACHE_HOME", ".cache");
}
std::optional<std::filesystem::path> Folders::config() {
    return xdg("XDG_CONFIG_HOME", ".config");
}

bool Folders::ensureFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    if (isFolder(folder)) return true;
    std::filesystem::path partial;
    for (const auto& part : folder) {
        // For "/a/b" this grows through "/", "/a" and "/a/b", making each missing level in turn.
        partial /= part;
        if (isFolder(partial)) continue;
        // EEXIST is tolerated because another process may have made the folder since the check. If
        // a non-folder holds the name, a later mkdir or the final check fails.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return isFolder(folder);
}

} // namespace host
