#pragma once

#include "Brevant/Commands.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <thread>

namespace brevant {

// The pieces of the control socket that the server, the command-line side and their tests share.
namespace controlsocket {

// Longest socket path in bytes: sun_path holds it with its terminating zero.
inline constexpr std::size_t maxPathBytes = 103;
inline constexpr std::size_t requestLimit = 1u << 20; // 1 MiB
inline constexpr std::size_t replyLimit = 16u << 20;  // 16 MiB
inline constexpr double requestDeadline = 5.0;        // seconds for a whole request to arrive
inline constexpr double replyDeadline = 5.0;          // seconds for a client to take its whole reply

std::optional<sockaddr_un> address(const std::string& path);
void setTimeout(int descriptor, double seconds);
// Writes every byte, repeating interrupted writes; false when the peer is gone or will not take it.
bool writeAll(int descriptor, std::string_view data);
// True when the process at the other end of a connected Unix socket runs as this user.
bool peerIs(int descriptor, uid_t user);

// The lock that makes an app the one instance of its user: an exclusive flock on a file beside the
// socket ("control.lock" beside "control.sock"), taken once and held for the rest of the process's
// life. Only its holder serves the socket, so only it removes a socket file that an app which ended
// without cleaning up left behind.
enum class Instance {
    first,   // this process holds the lock
    another, // another process holds it: that one is the app
    unknown, // the lock file could not be made or locked (the reason is given)
};
std::filesystem::path lockPathFor(const std::filesystem::path& socket);
// Takes the lock at `lockPath`, or answers at once whether it is ours; never waits.
Instance claimInstance(const std::filesystem::path& lockPath, std::string* error = nullptr);
// Lets the lock go (tests, which play several apps in one process).
void releaseInstanceForTesting();

// The server inside the app: one thread that accepts connections, reads each request within its
// deadline, hands the command to the executor and writes the reply when it comes, closing a
// connection whose reply does not come within the command's time-out. Every descriptor is
// non-blocking: a reply goes out as fast as its client takes it, beside every other connection, and
// a client that has not taken all of it within replyDeadline is dropped. Starting takes the
// instance lock first.
class Server {
  public:
    Server(std::filesystem::path path, Commands::Executor executor, uid_t user);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving; false (logged) when the path is too long, holds something that is
    // no socket, another process holds the instance lock, or binding fails.
    bool start();
    // Stops serving and removes the socket file when the path still holds the socket made here.
    void stop();

    const std::filesystem::path& path() const { return path_; }

  private:
    struct Shared;
    void serve();

    std::filesystem::path path_;
    Commands::Executor executor_;
    uid_t user_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace controlsocket
} // namespace brevant
