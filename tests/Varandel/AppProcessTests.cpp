// The app as a user runs it, as its own process on a private X server of the test's own, so the
// server can be taken away under it or its session folder made unwritable.
#include "AppProcessRig.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/UserDefaults.h"
#include "VarandelCore/SessionFile.h"
#include "Json/Json.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace app_process_tests {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// One run of the varandel binary with a home of its own and its standard error kept in a file.
class AppProcess : public apptest::AppProcessRig {
  protected:
    fs::path sessionFolder() const { return home / ".local/share/Varandel"; }
    fs::path sessionFile() const { return sessionFolder() / "session.json"; }
    fs::path errorLog() const { return home / "stderr.txt"; }

    // Ends the app and gives its exit status; -1 when it did not end within ten seconds.
    int waitForExit() {
        int status = 0;
        if (!desktoptest::waitProcess(app, 10, &status)) return -1;
        app = -1;
        return status;
    }
};

// Watches the session folder for files put in place (the store replaces the file by renaming).
class FolderWatch {
  public:
    explicit FolderWatch(const fs::path& folder) {
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Looks at `done` now and after each change in the folder; false when it does not hold within
    // `guard` seconds, a guard against a save that never comes.
    bool waitFor(const std::function<bool()>& done, double guard = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(guard);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()) + 1);
            char buffer[4096];
            while (::read(fd_, buffer, sizeof buffer) > 0) {
            }
        }
        return true;
    }

  private:
    int fd_ = -1;
};

// The windows of the first strip of a session file, left to right; empty while there is none.
std::vector<xcb_window_t> savedColumns(const fs::path& file) {
    std::vector<xcb_window_t> ids;
    const varandel::SavedSession session = varandel::SessionFile::load(file);
    if (session.strips.empty()) return ids;
    for (const auto& column : session.strips[0].columns)
        for (const auto& window : column.windows)
            ids.push_back(window.id);
    return ids;
}

using ServerLoss = AppProcess;

// The server goes away under a running app: it says so, ends with a failing status, and the session
// file is exactly what it was, not a session read from a desktop that is no longer there.
TEST_F(ServerLoss, KillingTheServerEndsTheAppWithAnErrorAndLeavesTheSessionFileAsItWas) {
    openWindows();
    FolderWatch saves(sessionFolder());
    desktoptest::keysDoNotRepeat(watcher->x());
    desktoptest::FakeInput input(watcher->x());
    startApp();
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(tiled()) << appOutput();
    // The columns change places, the app's last change: focus first (Ctrl+Alt+Super+Left),
    // then move right (Ctrl+Alt+Shift+Right).
    auto sync = [this] { return syncApp(); };
    ASSERT_TRUE(input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L}, XKB_KEY_Left, sync));
    ASSERT_TRUE(syncApp());
    const std::vector<xcb_window_t> order = leftToRight();
    ASSERT_TRUE(input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Shift_L}, XKB_KEY_Right, sync));
    ASSERT_TRUE(syncApp());
    const std::vector<xcb_window_t> moved{order[1], order[0]};
    ASSERT_EQ(leftToRight(), moved) << appOutput();
    // The app saves a second after its last change: the save that shows it is the last one.
    ASSERT_TRUE(saves.waitFor([&] { return savedColumns(sessionFile()) == moved; }))
        << "the app never saved its session\n"
        << readAll(sessionFile());
    const std::string before = readAll(sessionFile());

    server.stop();
    const int status = waitForExit();
    ASSERT_NE(status, -1) << "the app did not end when its X server went away";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string log = readAll(errorLog());
    EXPECT_NE(log.find("Lost the connection to the X display"), std::string::npos) << log;
    EXPECT_EQ(log.find("session saved"), std::string::npos) << log;
    EXPECT_EQ(readAll(sessionFile()), before);
}

using SessionSaveHonest = AppProcess;

// A file stands where the session folder belongs, so no save can succeed (whoever runs the test):
// stopping says the session could not be saved, never that it was.
TEST_F(SessionSaveHonest, AStopWhoseSaveFailsDoesNotSayTheSessionWasSaved) {
    openWindows();
    fs::remove_all(sessionFolder());
    ASSERT_TRUE(host::writeFileAtomically(sessionFolder(), "not a folder"));
    startApp();
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(tiled()) << appOutput();
    kill(app, SIGTERM);
    const int status = waitForExit();
    ASSERT_NE(status, -1) << "the app did not end on SIGTERM";
    const std::string log = readAll(errorLog());
    EXPECT_EQ(log.find("session saved"), std::string::npos) << log;
    EXPECT_NE(log.find("the session could not be saved"), std::string::npos) << log;
    EXPECT_NE(log.find("could not be written"), std::string::npos) << log;
    EXPECT_EQ(readAll(sessionFolder()), "not a folder");
}

} // namespace
} // namespace app_process_tests

namespace app_process_tests {
namespace {

// The last-run record the app keeps in its user defaults, as the app under test left it.
std::optional<json::Value> lastRunRecord(const fs::path& home) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    auto defaults = host::UserDefaults::suite(VARANDEL_BUNDLE_IDENTIFIER);
    auto bytes = defaults ? defaults->data("lastRun") : std::nullopt;
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (!bytes) return std::nullopt;
    return json::parse(*bytes);
}

class LaunchSequenceProcess : public AppProcess, public ::testing::WithParamInterface<int> {};

// Every way a session ends (Ctrl-C, a kill, the session's hang-up at logout) goes through the
// normal quit: the windows' session is saved and the run is recorded as ended cleanly, so the
// next start has no crash to tell of.
TEST_P(LaunchSequenceProcess, AStopSignalSavesTheSessionAndEndsTheRunCleanly) {
    openWindows();
    startApp();
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(tiled()) << appOutput();
    kill(app, GetParam());
    const int status = waitForExit();
    ASSERT_NE(status, -1) << "the app did not end on signal " << GetParam();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string log = readAll(errorLog());
    EXPECT_NE(log.find("session saved"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(sessionFile()));
    auto record = lastRunRecord(home);
    ASSERT_TRUE(record) << "no run record";
    EXPECT_EQ((*record)["clean"], json::Value(true)) << json::write(*record).value_or("");
}

INSTANTIATE_TEST_SUITE_P(Signals, LaunchSequenceProcess, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                             case SIGTERM:
                                 return std::string("Term");
                             case SIGINT:
                                 return std::string("Interrupt");
                             default:
                                 return std::string("HangUp");
                             }
                         });

} // namespace
} // namespace app_process_tests

namespace app_process_tests {
namespace {

// Whether a top-level window (a child of the root) is titled `title` in WM_NAME.
bool hasWindowTitled(const host::XConnection& x, const std::string& title) {
    xcb_connection_t* c = x.raw();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr);
    if (!tree) return false;
    bool found = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (!name) continue;
        const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                               static_cast<std::size_t>(xcb_get_property_value_length(name)));
        found = text == title;
        std::free(name);
    }
    std::free(tree);
    return found;
}

using SettingsPanesCommand = AppProcess;

// `varandel settings rules` against the running app opens its settings window and answers without
// an error, also when asked again while the window is open.
TEST_F(SettingsPanesCommand, TheSettingsCommandOpensTheSettingsWindow) {
    openWindows();
    startApp();
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(tiled()) << appOutput();
    EXPECT_FALSE(hasWindowTitled(watcher->x(), "Varandel Settings"));

    for (int i = 0; i < 2; ++i) {
        const int out =
            ::open((home / "settings-out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        desktoptest::SpawnOptions options;
        options.environment = environment();
        options.dupFds = {{out, 1}, {out, 2}};
        std::string error;
        const pid_t command =
            desktoptest::spawnProcess({VARANDEL_BINARY, "settings", "rules"}, options, &error);
        ::close(out);
        ASSERT_GT(command, 0) << error;
        int status = 0;
        ASSERT_TRUE(desktoptest::waitProcess(command, 10, &status)) << "varandel settings did not finish";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readAll(home / "settings-out.txt");
    }
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(hasWindowTitled(watcher->x(), "Varandel Settings")) << "no settings window";
}

} // namespace
} // namespace app_process_tests
