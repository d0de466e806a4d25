#include "Host/Foundation/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                         std::error_code* error) {
    // The first failure is the reason; what is cleaned up after it does not replace it.
    auto fail = [error](int code) {
        if (error) *error = std::error_code(code, std::generic_category());
        return false;
    };
    if (file.filename().empty()) return fail(EISDIR);
    // Built by appending only: inserting at the front of a temporary string ("." + name) makes
    // GCC's optimiser see a copy it cannot bound and warn about it.
    std::string name = ".";
    name += file.filename().string();
    name += ".XXXXXX";
    std::string temp = (file.parent_path() / name).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    int failure = 0;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temp.c_str(), file.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        return fail(failure);
    }
    // Make the rename itself durable; a failure here does not undo the replacement.
    int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (error) error->clear();
    return true;
}

std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t limit,
                                    std::error_code* error) {
    auto fail = [error](int code) -> std::optional<std::string> {
        if (error) *error = std::error_code(code, std::generic_category());
        return std::nullopt;
    };
    // Non-blocking, so that a pipe put in the file's place cannot hang the open.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(errno);
    struct stat st;
    int refused = 0;
    if (::fstat(fd, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refused = EINVAL; // a pipe, socket or device holds no file's content
    else if (static_cast<std::size_t>(st.st_size) > limit)
        refused = EFBIG;
    if (refused != 0) {
        ::close(fd);
        return fail(refused);
    }
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return fail(code);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > limit) { // grew while we read
            ::close(fd);
            return fail(EFBIG);
        }
    }
    ::close(fd);
    if (error) error->clear();
    return out;
}

} // namespace host
