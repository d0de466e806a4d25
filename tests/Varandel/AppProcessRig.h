// The app as a user runs it: the varandel binary as its own process on a private X server of the
// test's own, with a home folder of its own that the test can look into.
#pragma once

#include "Host/Desktop/XConnection.h"
#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/Spawn.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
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
        watcher = std::make_unique<desktoptest::XWatcher>(server.display());
    }

    void TearDown() override {
        if (app > 0) desktoptest::stopProcess(app, 5);
        client.reset();
        watcher.reset();
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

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
    std::unique_ptr<desktoptest::TestClient> client;
    std::vector<xcb_window_t> windows;
    std::filesystem::path home;
    pid_t app = -1;
};

} // namespace apptest
