// The app as a user runs it: the varandel binary as its own process on a private X server of the
// test's own, with a home folder of its own that the test can look into.
#pragma once

#include "Host/Desktop/XConnection.h"
#include "Host/Desktop/support/AppSync.h"
#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/Spawn.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace apptest {

class AppProcessRig : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's own clients lose their server too; writing to one that has gone must not end
        // the test.
        std::signal(SIGPIPE, SIG_IGN);
        std::string error;
        ASSERT_TRUE(server.start(&error)) << error;
        // Short, as the control socket's path inside it has a length limit.
        static int runs = 0;
        home = std::filesystem::temp_directory_path() /
               ("varandel-app-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / ".local/share/Varandel");
        // The configuration the app starts with, in its user defaults, private as the app keeps them.
        const auto defaults = home / ".config" / VARANDEL_BUNDLE_IDENTIFIER / "defaults.json";
        std::filesystem::create_directories(defaults.parent_path());
        std::ofstream(defaults) << defaultsFile(appConfig());
        std::filesystem::permissions(defaults, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
        watcher = std::make_unique<desktoptest::XWatcher>(server.display());
        appSync = std::make_unique<desktoptest::AppSync>(server.display());
    }

    void TearDown() override {
        if (app > 0) desktoptest::stopProcess(app, 5);
        client.reset();
        appSync.reset();
        watcher.reset();
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // The user defaults holding `config`, with every release's notes seen: the "What's new" window
    // an update opens would otherwise stand over the tiled windows, as the welcome window would.
    static std::string defaultsFile(const std::string& config) {
        return "{\"whatsNewSeenVersion\": \"999\", \"config\": " + config + "}\n";
    }

    // The configuration the app starts with: the welcome window, which a first start opens and
    // gives the focus, is done with, so the tiled windows keep theirs.
    virtual std::string appConfig() const { return R"({"hasCompletedOnboarding": true})"; }

    // What the app and the command line run with: the private server and the home folder.
    std::map<std::string, std::string> environment() const {
        return {{"DISPLAY", server.display()},
                {"HOME", home.string()},
                {"XDG_CONFIG_HOME", (home / ".config").string()},
                {"XDG_DATA_HOME", (home / ".local/share").string()},
                {"XDG_CACHE_HOME", (home / ".cache").string()}};
    }

    // Two windows, "a" and "b", 400 by 300, from one client.
    void openWindows() {
        client = std::make_unique<desktoptest::TestClient>(server.display());
        for (const char* name : {"a", "b"})
            windows.push_back(client->open(name, std::string("title=") + name + " w=400 h=300"));
        ASSERT_TRUE(windows[0] && windows[1]);
    }

    // Windows named `names`, 400 by 300, opened one by one while the app runs, the app caught up
    // with each: each new one takes the focus.
    void openWhileRunning(std::initializer_list<const char*> names) {
        client = std::make_unique<desktoptest::TestClient>(server.display());
        for (const char* name : names) {
            windows.push_back(client->open(name, std::string("title=") + name + " w=400 h=300"));
            ASSERT_TRUE(syncApp());
        }
    }

    // Runs the varandel binary as the app, with the rig's environment and its standard output and
    // error in `log`, a file in the home folder.
    void startApp(const std::string& log = "stderr.txt") {
        const int err = ::open((home / log).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        desktoptest::SpawnOptions options;
        options.environment = environment();
        options.dupFds = {{err, 1}, {err, 2}};
        std::string error;
        app = desktoptest::spawnProcess({VARANDEL_BINARY}, options, &error);
        ::close(err);
        ASSERT_GT(app, 0) << error;
    }

    // What the app wrote to `log` so far.
    std::string appOutput(const std::string& log = "stderr.txt") const {
        std::ifstream in(home / log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Waits for the app to have done everything the server had sent it so far (see AppSync); the
    // first call after the start waits for its launch, too.
    bool syncApp() { return appSync->sync(); }

    // The windows as the strip orders them, read from the screen: left to right.
    std::vector<xcb_window_t> leftToRight() {
        std::vector<std::pair<double, xcb_window_t>> byX;
        for (xcb_window_t w : windows)
            byX.emplace_back(desktoptest::geometryOf(watcher->x(), w).x(), w);
        std::sort(byX.begin(), byX.end());
        std::vector<xcb_window_t> order;
        for (const auto& [x, w] : byX)
            order.push_back(w);
        return order;
    }

    // Every window tiled: as tall as the visible frame less the gaps, under the top gap.
    bool tiled() {
        for (xcb_window_t w : windows) {
            const host::Rect r = desktoptest::geometryOf(watcher->x(), w);
            if (r.height() != 780 || r.y() != 10) return false;
        }
        return true;
    }

    desktoptest::XvfbServer server;
    std::unique_ptr<desktoptest::XWatcher> watcher;
    std::unique_ptr<desktoptest::AppSync> appSync;
    std::unique_ptr<desktoptest::TestClient> client;
    std::vector<xcb_window_t> windows;
    std::filesystem::path home;
    pid_t app = -1;
};

} // namespace apptest
