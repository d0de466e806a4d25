#include "Brevant/ControlSocket.h"

#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/Log.h"
#include "Host/Foundation/Folders.h"
#include "Json/Json.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brevant {

namespace controlsocket {

std::optional<sockaddr_un> address(const std::string& path) {
    if (path.empty() || path.size() > maxPathBytes) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

void setTimeout(int descriptor, double seconds) {
    timeval time{};
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(time.tv_sec)) * 1e6);
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time);
}

bool writeAll(int descriptor, std::string_view data) {
    while (!data.empty()) {
        // No SIGPIPE when the peer has gone: the write just fails.
        const ssize_t n = ::send(descriptor, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool peerIs(int descriptor, uid_t user) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return false;
    return credentials.uid == user;
}

namespace {

std::mutex instanceMutex;
int instanceLock = -1;              // the locked descriptor while this process holds the lock
std::filesystem::path instancePath; // the file it locks

} // namespace

std::filesystem::path lockPathFor(const std::filesystem::path& socket) {
    std::filesystem::path lock = socket;
    lock.replace_extension(".lock");
    return lock;
}

Instance claimInstance(const std::filesystem::path& lockPath, std::string* error) {
    std::lock_guard lock(instanceMutex);
    if (instanceLock >= 0 && instancePath == lockPath) return Instance::first;
    host::Folders::ensureFolder(lockPath.parent_path());
    // Close-on-exec: a program the app starts must not carry the lock on after the app has gone.
    const int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        if (error) *error = "couldn't open " + lockPath.string() + ": " + std::strerror(errno);
        return Instance::unknown;
    }
    int locked;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int reason = errno;
        ::close(descriptor);
        if (reason == EWOULDBLOCK) return Instance::another;
        if (error) *error = "couldn't lock " + lockPath.string() + ": " + std::strerror(reason);
        return Instance::unknown;
    }
    if (instanceLock >= 0) ::close(instanceLock);
    instanceLock = descriptor;
    instancePath = lockPath;
    return Instance::first;
}

void releaseInstanceForTesting() {
    std::lock_guard lock(instanceMutex);
    if (instanceLock >= 0) ::close(instanceLock);
    instanceLock = -1;
    instancePath.clear();
}

namespace {

using Clock = std::chrono::steady_clock;

// Replies handed over by the main thread, by connection number, and the pipe that wakes the
// server for them. Outlives the server while a command still holds it.
struct Replies {
    std::mutex mutex;
    std::map<std::uint64_t, Commands::Reply> ready;
    int wake = -1; // -1 once the server has stopped
};

struct Connection {
    enum class Phase {
        reading, // the request is arriving
        waiting, // the request went to the main thread; the reply is due
        writing, // the reply is going out as the client takes it
    };
    int descriptor = -1;
    Phase phase = Phase::reading;
    std::string buffer; // the request while reading, the encoded reply while writing
    std::size_t sent = 0;
    Clock::time_point deadline;
};

Clock::time_point after(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

// Sends what the socket takes now of the rest of the reply; true once all of it went out, or the
// client has gone (either way the connection is done).
bool sendSome(Connection& connection) {
    while (connection.sent < connection.buffer.size()) {
        // No SIGPIPE when the peer has gone: the write just fails.
        const ssize_t n = ::send(connection.descriptor, connection.buffer.data() + connection.sent,
                                 connection.buffer.size() - connection.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            connection.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        return true;
    }
    return true;
}

// Reads what has arrived of a request; true once it is all there (the client's end of file, an
// error, or the size limit).
bool readRequest(Connection& connection) {
    char chunk[65536];
    while (true) {
        const ssize_t n = read(connection.descriptor, chunk, sizeof chunk);
        if (n > 0) {
            connection.buffer.append(chunk, static_cast<std::size_t>(n));
            if (connection.buffer.size() >= requestLimit) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        return true; // end of file, or an error: what arrived is all there is
    }
}

} // namespace

struct Server::Shared : Replies {
    std::atomic<bool> stopping{false};
};

Server::Server(std::filesystem::path path, Commands::Executor executor, uid_t user)
    : path_(std::move(path)), executor_(std::move(executor)), user_(user),
      shared_(std::make_shared<Shared>()) {}

Server::~Server() {
    stop();
}

bool Server::start() {
    const auto& log = Log::lifecycle();
    auto socketAddress = address(path_.string());
    if (!socketAddress) {
        log.error("the command-line socket's path is too long");
        return false;
    }
    host::Folders::ensureFolder(path_.parent_path());
    // Only the one instance serves: a socket at the path belongs to the app holding the lock, when
    // that is another process, and stays.
    std::string lockError;
    switch (claimInstance(lockPathFor(path_), &lockError)) {
    case Instance::first:
        break;
    case Instance::another:
        log.error("couldn't open the command-line socket: another instance of the app serves it");
        return false;
    case Instance::unknown:
        log.error("couldn't open the command-line socket: " + lockError);
        return false;
    }
    // A socket left by an app that ended without cleaning up is replaced; anything else at the
    // path is someone's file and stays.
    struct stat existing {};
    if (lstat(path_.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            log.error("couldn't open the command-line socket: " + path_.string() +
                      " is there and isn't a socket");
            return false;
        }
        unlink(path_.c_str());
    }
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) return false;
    const mode_t previous = umask(0177);
    const int bound =
        bind(descriptor, reinterpret_cast<const sockaddr*>(&*socketAddress), sizeof(sockaddr_un));
    int error = errno;
    umask(previous);
    if (bound == 0 && ::listen(descriptor, 8) != 0)
        error = errno;
    else if (bound == 0)
        error = 0;
    if (error != 0) {
        log.error(std::string("couldn't open the command-line socket: ") + std::strerror(error));
        close(descriptor);
        return false;
    }
    struct stat made {};
    if (lstat(path_.c_str(), &made) == 0) {
        device_ = made.st_dev;
        inode_ = made.st_ino;
    }
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(descriptor);
        unlink(path_.c_str());
        return false;
    }
    listener_ = descriptor;
    shared_->wake = wake_[1];
    thread_ = std::thread([this] { serve(); });
    return true;
}

void Server::stop() {
    if (listener_ < 0) return;
    shared_->stopping = true;
    {
        std::lock_guard lock(shared_->mutex);
        const char byte = 0;
        [[maybe_unused]] auto written = write(wake_[1], &byte, 1);
        shared_->wake = -1;
    }
    if (thread_.joinable()) thread_.join();
    close(listener_);
    listener_ = -1;
    close(wake_[0]);
    close(wake_[1]);
    wake_[0] = wake_[1] = -1;
    // Only the very socket made here: a second app that took the path over keeps its own.
    struct stat now {};
    if (lstat(path_.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && now.st_dev == device_ &&
        now.st_ino == inode_)
        unlink(path_.c_str());
}

void Server::serve() {
    std::map<std::uint64_t, Connection> connections;
    std::uint64_t next = 1;
    auto shared = shared_;

    auto drop = [&](std::uint64_t id) {
        auto it = connections.find(id);
        if (it == connections.end()) return;
        close(it->second.descriptor);
        connections.erase(it);
    };

    // The reply goes out as far as the client takes it now; the rest when it reads on.
    auto finish = [&](std::uint64_t id, const std::optional<Commands::Reply>& reply) {
        auto it = connections.find(id);
        if (it == connections.end()) return;
        if (!reply) {
            drop(id);
            return;
        }
        Connection& connection = it->second;
        connection.phase = Connection::Phase::writing;
        connection.buffer = Commands::encode(*reply);
        connection.sent = 0;
        connection.deadline = after(replyDeadline);
        if (sendSome(connection)) drop(id);
    };

    auto dispatch = [&](std::uint64_t id) {
        Connection& connection = connections[id];
        auto request = Commands::decodeRequest(connection.buffer);
        connection.buffer.clear();
        connection.buffer.shrink_to_fit();
        if (!request) {
            finish(id, Commands::Reply{Commands::Failure{"That wasn't a command."}});
            return;
        }
        if (request->link) {
            // Links are run as links, and nobody waits for what they answer.
            executor_([link = *request->link] { Commands::open({link}); });
            finish(id, Commands::Reply{Commands::Ok{}});
            return;
        }
        const auto command = Commands::command(request->command);
        connection.phase = Connection::Phase::waiting;
        connection.deadline = after(command ? command->timeout : 5.0);
        executor_([shared, id, request = std::move(*request)]() mutable {
            Commands::run(request.command, std::move(request.arguments),
                          Commands::Caller{false, request.folder}, [shared, id](Commands::Reply reply) {
                              std::lock_guard lock(shared->mutex);
                              if (shared->wake < 0) return;
                              shared->ready.emplace(id, std::move(reply));
                              const char byte = 0;
                              [[maybe_unused]] auto written = write(shared->wake, &byte, 1);
                          });
        });
    };

    // One turn: waits for the next thing to do, then does it. Whatever one connection's work throws
    // (out of memory for a reply, say) is logged and the server goes on with the others.
    auto turn = [&]() -> bool {
        std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        std::vector<std::uint64_t> ids;
        auto soonest = Clock::time_point::max();
        for (auto& [id, connection] : connections) {
            soonest = std::min(soonest, connection.deadline);
            if (connection.phase == Connection::Phase::waiting) continue;
            const short events = connection.phase == Connection::Phase::writing ? POLLOUT : POLLIN;
            polled.push_back({connection.descriptor, events, 0});
            ids.push_back(id);
        }
        int wait = -1;
        if (soonest != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now()).count();
            wait = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        if (poll(polled.data(), polled.size(), wait) < 0 && errno != EINTR) return false;
        if (shared->stopping) return false;

        if (polled[0].revents & POLLIN) {
            char drain[256];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        std::map<std::uint64_t, Commands::Reply> ready;
        {
            std::lock_guard lock(shared->mutex);
            ready.swap(shared->ready);
        }
        for (auto& [id, reply] : ready) {
            auto it = connections.find(id);
            if (it != connections.end() && it->second.phase == Connection::Phase::waiting) finish(id, reply);
        }

        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!polled[i + 2].revents) continue;
            auto it = connections.find(ids[i]);
            if (it == connections.end()) continue;
            if (it->second.phase == Connection::Phase::writing) {
                if (sendSome(it->second)) drop(ids[i]);
            } else if (it->second.phase == Connection::Phase::reading && readRequest(it->second)) {
                dispatch(ids[i]);
            }
        }

        if (polled[1].revents & POLLIN) {
            while (true) {
                const int descriptor = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (descriptor < 0) break;
                // Another user's process gets nothing, not even a reply.
                if (!peerIs(descriptor, user_)) {
                    close(descriptor);
                    continue;
                }
                Connection connection;
                connection.descriptor = descriptor;
                connection.deadline = after(requestDeadline);
                // A client writes its request as soon as it connects, so it has usually arrived
                // by now: read it at once rather than after another wait.
                const std::uint64_t id = next++;
                const bool complete = readRequest(connection);
                connections.emplace(id, std::move(connection));
                if (complete) dispatch(id);
            }
        }

        // A request that never finishes is read as far as it came; a reply that never comes ends
        // the connection when the command's time-out is over, and so does a client that has not
        // taken its whole reply in time.
        const auto now = Clock::now();
        std::vector<std::uint64_t> due;
        for (auto& [id, connection] : connections)
            if (connection.deadline <= now) due.push_back(id);
        for (auto id : due) {
            if (connections[id].phase == Connection::Phase::reading)
                dispatch(id);
            else
                drop(id);
        }
        return true;
    };

    while (!shared->stopping) {
        try {
            if (!turn()) break;
        } catch (const std::exception& e) {
            Log::lifecycle().error(std::string("the command-line socket's server: ") + e.what());
        } catch (...) {
            Log::lifecycle().error("the command-line socket's server: something went wrong");
        }
    }
    for (auto& [id, connection] : connections)
        close(connection.descriptor);
}

} // namespace controlsocket

namespace {

std::mutex serverMutex;
std::unique_ptr<controlsocket::Server> server;

} // namespace

std::optional<std::filesystem::path> Commands::socketPath() {
    if (auto path = socketOverride()) return path;
    auto support = host::Folders::applicationSupport();
    if (!support) return std::nullopt;
    return *support / AppIdentity::current().name / "control.sock";
}

controlsocket::Instance Commands::claimInstance(std::string* error) {
    auto path = socketPath();
    if (!path) {
        if (error) *error = "there's no home folder";
        return controlsocket::Instance::unknown;
    }
    return controlsocket::claimInstance(controlsocket::lockPathFor(*path), error);
}

bool Commands::listen(Executor executor) {
    std::lock_guard lock(serverMutex);
    if (server) return true;
    auto path = socketPath();
    if (!path) {
        Log::lifecycle().error("couldn't open the command-line socket: there's no home folder");
        return false;
    }
    auto made = std::make_unique<controlsocket::Server>(*path, std::move(executor), getuid());
    if (!made->start()) return false;
    server = std::move(made);
    return true;
}

void Commands::stopListening() {
    std::unique_ptr<controlsocket::Server> stopping;
    {
        std::lock_guard lock(serverMutex);
        stopping = std::move(server);
    }
    if (stopping) stopping->stop();
}

std::string Commands::encode(const Request& request) {
    json::Value object = json::Value::object();
    object["command"] = request.command;
    object["arguments"] = request.arguments;
    if (request.folder) object["folder"] = *request.folder;
    if (request.link) object["link"] = *request.link;
    return json::write(object, {.escapeSlash = false}).value_or("");
}

std::optional<Commands::Request> Commands::decodeRequest(std::string_view text) {
    auto value = json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    Request request;
    auto* command = json::member(*value, "command");
    auto* arguments = json::member(*value, "arguments");
    if (!command || !command->is_string() || !arguments || !arguments->is_array()) return std::nullopt;
    request.command = command->get<std::string>();
    for (const auto& argument : *arguments) {
        if (!argument.is_string()) return std::nullopt;
        request.arguments.push_back(argument.get<std::string>());
    }
    if (auto* folder = json::member(*value, "folder")) {
        if (!folder->is_string()) return std::nullopt;
        request.folder = folder->get<std::string>();
    }
    if (auto* link = json::member(*value, "link")) {
        if (!link->is_string()) return std::nullopt;
        request.link = link->get<std::string>();
    }
    return request;
}

std::string Commands::encode(const Reply& reply) {
    json::Value object = json::Value::object();
    if (auto* ok = std::get_if<Ok>(&reply))
        object["ok"] = ok->text;
    else if (auto* file = std::get_if<File>(&reply))
        object["file"] = file->url.string();
    else
        object["failure"] = std::get<Failure>(reply).message;
    // Bad UTF-8 in a handler's text is replaced, never a reason to send nothing.
    return json::write(object, {.escapeSlash = false}).value_or("");
}

std::optional<Commands::Reply> Commands::decodeReply(std::string_view text) {
    auto value = json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    auto text_of = [&](const char* key) -> std::optional<std::optional<std::string>> {
        auto* member = json::member(*value, key);
        if (!member) return std::optional<std::string>{};
        if (!member->is_string()) return std::nullopt; // present but unreadable
        return std::optional<std::string>{member->get<std::string>()};
    };
    auto ok = text_of("ok");
    if (!ok) return std::nullopt;
    if (*ok) return Reply{Ok{**ok}};
    auto file = text_of("file");
    if (!file) return std::nullopt;
    if (*file) return Reply{File{std::filesystem::path(**file)}};
    auto failure = text_of("failure");
    if (!failure || !*failure) return std::nullopt;
    return Reply{Failure{**failure}};
}

} // namespace brevant
