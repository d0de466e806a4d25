// The app as a user runs it, for benchmarks that time it from outside: the varandel binary as its
// own process on a private Xvfb, a home folder of its own with the configuration it starts with,
// a test client for windows, a connection that presses keys through XTest, and a watching client
// that notes, on a thread of its own, when the server reported each window's configures, maps and
// focus changes (the times are when the events came, not when someone got round to them).
#pragma once

#include "Host/Foundation/Geometry.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Desktop/support/AppSync.h"
#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/Spawn.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace appbench {

inline bool brief() {
    const char* v = std::getenv("VARANDEL_BENCH_BRIEF");
    return v && *v && std::string(v) != "0";
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// The first of the process ids above the system's highest: each window of the benchmarks is
// given one as its own app's, and no process can ever have it.
inline int firstUnusedPid() {
    std::ifstream in("/proc/sys/kernel/pid_max");
    long max = 4194304;
    in >> max;
    return static_cast<int>(max + 1);
}

// One thing the watcher saw.
struct Seen {
    enum class Kind { configure, map, unmap, focus };
    double at = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
    Kind kind = Kind::configure;
    host::Rect frame; // configure: the frame reported
};

class Watcher {
  public:
    explicit Watcher(const std::string& display) {
        std::string error;
        x_ = host::XConnection::open(display, &error);
        if (!x_) return;
        xcb_connection_t* c = x_->raw();
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, &mask);
        marker_ = xcb_generate_id(c);
        const std::uint32_t own = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, marker_, x_->root(), -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &own);
        x_->sync();
        thread_ = std::thread([this] { read(); });
    }
    ~Watcher() {
        if (thread_.joinable()) {
            stopping_ = true;
            poke();
            thread_.join();
        }
    }
    bool ok() const { return x_ != nullptr; }
    const host::XConnection& x() const { return *x_; }

    // Returns once the watcher has read every event the server sent it before the call.
    void catchUp() {
        const std::uint64_t wanted = poke();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return pokesSeen_ >= wanted; });
    }

    // Focus changes of these windows are watched too (the app's own windows are left out).
    void watchFocus(const std::vector<xcb_window_t>& windows) {
        const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
        for (xcb_window_t w : windows)
            xcb_change_window_attributes(x_->raw(), w, XCB_CW_EVENT_MASK, &mask);
        {
            std::lock_guard lock(mutex_);
            clients_.insert(windows.begin(), windows.end());
        }
        x_->sync();
    }
    void forget(xcb_window_t window) {
        std::lock_guard lock(mutex_);
        clients_.erase(window);
    }

    // Everything seen at or after `since`.
    std::vector<Seen> since(double since) const {
        std::lock_guard lock(mutex_);
        std::vector<Seen> out;
        for (auto it = std::lower_bound(seen_.begin(), seen_.end(), since,
                                        [](const Seen& s, double t) { return s.at < t; });
             it != seen_.end(); ++it)
            out.push_back(*it);
        return out;
    }
    std::optional<host::Rect> frameOf(xcb_window_t window) const {
        std::lock_guard lock(mutex_);
        auto it = frames_.find(window);
        if (it == frames_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<double> createdAt(xcb_window_t window) const {
        std::lock_guard lock(mutex_);
        auto it = created_.find(window);
        if (it == created_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<double> destroyedAt(xcb_window_t window) const {
        std::lock_guard lock(mutex_);
        auto it = destroyed_.find(window);
        if (it == destroyed_.end()) return std::nullopt;
        return it->second;
    }
    bool isClient(xcb_window_t window) const {
        std::lock_guard lock(mutex_);
        return clients_.count(window) > 0;
    }

    // Waits (at most `limit` seconds from now) until `done` holds over what was seen.
    bool waitFor(const std::function<bool()>& done, double limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(limit), [&] {
            lock.unlock();
            const bool d = done();
            lock.lock();
            return d;
        });
    }

    // The last configure or map of any window (the app's own included) from `since` on, once
    // nothing more came for `quiet` seconds; none when things kept moving for `limit` seconds.
    std::optional<double> quietAfter(double since, double quiet = 0.3, double limit = 10) {
        const double end = host::monotonicSeconds() + limit;
        while (host::monotonicSeconds() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            catchUp();
            double last = since;
            for (const Seen& s : this->since(since))
                if (s.kind == Seen::Kind::configure || s.kind == Seen::Kind::map) last = std::max(last, s.at);
            if (host::monotonicSeconds() - last >= quiet) return last;
        }
        return std::nullopt;
    }

    // Drops what was seen before `before`, so long runs keep little.
    void trim(double before) {
        std::lock_guard lock(mutex_);
        auto it = std::lower_bound(seen_.begin(), seen_.end(), before,
                                   [](const Seen& s, double t) { return s.at < t; });
        seen_.erase(seen_.begin(), it);
    }

  private:
    std::uint64_t poke() {
        std::uint64_t n;
        {
            std::lock_guard lock(mutex_);
            n = ++pokesSent_;
        }
        const std::uint32_t value = static_cast<std::uint32_t>(n);
        xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, marker_, XCB_ATOM_WM_NAME, XCB_ATOM_INTEGER, 32, 1,
                            &value);
        xcb_flush(x_->raw());
        return n;
    }

    void read() {
        while (xcb_generic_event_t* e = xcb_wait_for_event(x_->raw())) {
            const double now = host::monotonicSeconds();
            bool stop = false;
            {
                std::lock_guard lock(mutex_);
                switch (e->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY: {
                    auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    created_[c->window] = now;
                    frames_[c->window] = host::Rect(c->x, c->y, c->width, c->height);
                    break;
                }
                case XCB_DESTROY_NOTIFY: {
                    auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
                    destroyed_[d->window] = now;
                    frames_.erase(d->window);
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    if (c->event != c->window) { // as the root's child, once
                        const host::Rect f(c->x, c->y, c->width, c->height);
                        frames_[c->window] = f;
                        seen_.push_back({now, c->window, Seen::Kind::configure, f});
                    }
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (m->event != m->window) seen_.push_back({now, m->window, Seen::Kind::map, {}});
                    break;
                }
                case XCB_UNMAP_NOTIFY: {
                    auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
                    if (u->event != u->window) seen_.push_back({now, u->window, Seen::Kind::unmap, {}});
                    break;
                }
                case XCB_FOCUS_IN: {
                    auto* f = reinterpret_cast<xcb_focus_in_event_t*>(e);
                    // Focus lent to a key grab and given back is no change.
                    if ((f->mode == XCB_NOTIFY_MODE_NORMAL || f->mode == XCB_NOTIFY_MODE_WHILE_GRABBED) &&
                        f->detail != XCB_NOTIFY_DETAIL_POINTER && f->detail != XCB_NOTIFY_DETAIL_INFERIOR)
                        seen_.push_back({now, f->event, Seen::Kind::focus, {}});
                    break;
                }
                case XCB_PROPERTY_NOTIFY: {
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    if (p->window == marker_) {
                        ++pokesSeen_;
                        stop = stopping_;
                    }
                    break;
                }
                default:
                    break;
                }
            }
            std::free(e);
            changed_.notify_all();
            if (stop) return;
        }
    }

    std::shared_ptr<host::XConnection> x_;
    xcb_window_t marker_ = XCB_WINDOW_NONE;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    std::map<xcb_window_t, host::Rect> frames_;
    std::map<xcb_window_t, double> created_, destroyed_;
    std::set<xcb_window_t> clients_;
    std::uint64_t pokesSent_ = 0, pokesSeen_ = 0;
};

// Keys pressed through XTest on a connection of their own, each step processed before the next.
class Keys {
  public:
    explicit Keys(const std::string& display) {
        std::string error;
        x_ = host::XConnection::open(display, &error);
        if (!x_) return;
        // A key held while the machine is busy must not repeat: a repeat is another press.
        const std::uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(x_->raw(), XCB_KB_AUTO_REPEAT_MODE, &off);
        x_->sync();
    }
    bool ok() const { return x_ != nullptr; }
    xcb_keycode_t code(xcb_keysym_t keysym) {
        if (auto it = codes_.find(keysym); it != codes_.end()) return it->second;
        const xcb_setup_t* setup = xcb_get_setup(x_->raw());
        auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto reply = host::XReply<xcb_get_keyboard_mapping_reply_t>(xcb_get_keyboard_mapping_reply(
            x_->raw(), xcb_get_keyboard_mapping(x_->raw(), setup->min_keycode, count), nullptr));
        xcb_keycode_t found = 0;
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
            const int per = reply->keysyms_per_keycode;
            for (int k = 0; k < count && !found; ++k)
                for (int i = 0; i < per && !found; ++i)
                    if (syms[k * per + i] == keysym) found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
        }
        codes_[keysym] = found;
        return found;
    }
    void down(xcb_keysym_t keysym) { fake(XCB_KEY_PRESS, code(keysym)); }
    void up(xcb_keysym_t keysym) { fake(XCB_KEY_RELEASE, code(keysym)); }
    // The modifiers down, the key tapped, the modifiers up, as fast as the server takes them; the
    // time just before the key went down.
    double chord(const std::vector<xcb_keysym_t>& modifiers, xcb_keysym_t key) {
        for (xcb_keysym_t m : modifiers)
            down(m);
        const double at = host::monotonicSeconds();
        down(key);
        up(key);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            up(*it);
        return at;
    }
    xcb_window_t focus() {
        auto reply = host::XReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(x_->raw(), xcb_get_input_focus(x_->raw()), nullptr));
        return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    }

  private:
    void fake(std::uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(x_->raw(), type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        x_->sync();
    }
    std::shared_ptr<host::XConnection> x_;
    std::map<xcb_keysym_t, xcb_keycode_t> codes_;
};

namespace keysym {
constexpr xcb_keysym_t left = 0xff51, right = 0xff53, control = 0xffe3, alt = 0xffe9, shift = 0xffe1,
                       super = 0xffeb;
}

// The running app with its server, home folder and clients.
class Scene {
  public:
    // `config`: the JSON object of the app's configuration.
    explicit Scene(const std::string& config) {
        std::signal(SIGPIPE, SIG_IGN);
        std::string error;
        if (!server_.start(&error, 1920, 1080)) {
            error_ = "no private X server: " + error;
            return;
        }
        static int runs = 0;
        home_ = std::filesystem::temp_directory_path() /
                ("varandel-fig-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_ / ".local/share/Varandel");
        const auto defaults = home_ / ".config" / VARANDEL_BUNDLE_IDENTIFIER / "defaults.json";
        std::filesystem::create_directories(defaults.parent_path());
        std::ofstream(defaults) << "{\"config\": " << config << "}\n";
        std::filesystem::permissions(defaults, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
        watcher_ = std::make_unique<Watcher>(server_.display());
        keys_ = std::make_unique<Keys>(server_.display());
        sync_ = std::make_unique<desktoptest::AppSync>(server_.display());
        if (!watcher_->ok() || !keys_->ok()) {
            error_ = "cannot connect to the private X server";
            return;
        }
        desktoptest::SpawnOptions options;
        options.environment = environment();
        // VARANDEL_BENCH_APP_LOG names a file for the app's own output, for finding out why a
        // figure is what it is.
        const char* log = std::getenv("VARANDEL_BENCH_APP_LOG");
        int logFd = log && *log ? ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
        if (logFd >= 0)
            options.dupFds = {{logFd, 1}, {logFd, 2}};
        else
            options.quiet = true;
        app_ = desktoptest::spawnProcess({VARANDEL_BINARY}, options, &error);
        if (logFd >= 0) ::close(logFd);
        if (app_ <= 0) {
            error_ = "cannot start the app: " + error;
            return;
        }
        if (!sync_->sync()) {
            error_ = "the app never answered";
            return;
        }
        client_ = std::make_unique<desktoptest::TestClient>(server_.display());
        nextPid_ = firstUnusedPid();
    }
    ~Scene() {
        if (app_ > 0) desktoptest::stopProcess(app_, 5);
        client_.reset();
        sync_.reset();
        keys_.reset();
        watcher_.reset();
        server_.stop();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    Watcher& watcher() { return *watcher_; }
    Keys& keys() { return *keys_; }
    desktoptest::TestClient& client() { return *client_; }
    pid_t app() const { return app_; }
    bool sync() { return sync_->sync(); }
    const std::vector<xcb_window_t>& windows() const { return windows_; }

    std::map<std::string, std::string> environment() const {
        return {{"DISPLAY", server_.display()},
                {"HOME", home_.string()},
                {"XDG_CONFIG_HOME", (home_ / ".config").string()},
                {"XDG_DATA_HOME", (home_ / ".local/share").string()},
                {"XDG_CACHE_HOME", (home_ / ".cache").string()}};
    }

    // Opens `count` windows in one go, each its own app's; their ids, in the order opened.
    std::vector<xcb_window_t> open(int count) {
        std::ostringstream line;
        line << "burst b" << nextName_++ << "_ " << count << " w=500 h=400 pidbase=" << nextPid_;
        nextPid_ += count;
        std::istringstream answer(client_->command(line.str()));
        std::vector<xcb_window_t> opened;
        for (unsigned long id; answer >> id;)
            opened.push_back(static_cast<xcb_window_t>(id));
        watcher_->watchFocus(opened);
        windows_.insert(windows_.end(), opened.begin(), opened.end());
        return opened;
    }
    void close(xcb_window_t window) {
        xcb_destroy_window(watcher_->x().raw(), window);
        watcher_->x().sync();
        watcher_->forget(window);
        std::erase(windows_, window);
    }
    // Opens or closes windows until `count` are open, then lets everything settle.
    bool grow(int count) {
        while (static_cast<int>(windows_.size()) > count)
            close(windows_.back());
        if (static_cast<int>(windows_.size()) < count) open(count - static_cast<int>(windows_.size()));
        return sync() && watcher_->quietAfter(host::monotonicSeconds()).has_value();
    }

    // Runs the command line against the app: its exit status, or -1 when it could not run.
    int command(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{VARANDEL_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        desktoptest::SpawnOptions options;
        options.environment = environment();
        options.quiet = true;
        std::string error;
        const pid_t pid = desktoptest::spawnProcess(argv, options, &error);
        if (pid <= 0) return -1;
        int status = 0;
        if (!desktoptest::waitProcess(pid, 30, &status)) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The app's processor time so far, user and system, in seconds.
    double cpuSeconds() const { return cpuSecondsOf("/proc/" + std::to_string(app_) + "/stat"); }
    // The same for each of the app's threads by name, for finding out who used it.
    std::map<std::string, double> cpuSecondsByThread() const {
        std::map<std::string, double> threads;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(app_) + "/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            const double used = cpuSecondsOf(task.path() / "stat");
            if (used > 0) threads[name] += used;
        }
        return threads;
    }
    static double cpuSecondsOf(const std::filesystem::path& statFile) {
        std::ifstream in(statFile);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const auto close = text.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14) user = std::stod(field);
            if (i == 15) {
                system = std::stod(field);
                break;
            }
        }
        return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

  private:
    desktoptest::XvfbServer server_;
    std::filesystem::path home_;
    std::unique_ptr<Watcher> watcher_;
    std::unique_ptr<Keys> keys_;
    std::unique_ptr<desktoptest::AppSync> sync_;
    std::unique_ptr<desktoptest::TestClient> client_;
    std::vector<xcb_window_t> windows_;
    pid_t app_ = -1;
    int nextPid_ = 0;
    int nextName_ = 0;
    std::string error_;
};

} // namespace appbench
