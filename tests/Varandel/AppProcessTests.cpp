// The app as a user runs it, as its own process on a private X server of the test's own, so the
// server can be taken away under it or its session folder made unwritable.
#include "AppProcessRig.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/UserDefaults.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

    void startApp() {
        const int err = ::open(errorLog().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        desktoptest::SpawnOptions options;
        options.environment = environment();
        options.dupFds = {{err, 1}, {err, 2}};
        std::string error;
        app = desktoptest::spawnProcess({VARANDEL_BINARY}, options, &error);
        ::close(err);
        ASSERT_GT(app, 0) << error;
    }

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
    // Waits at most `seconds` for a change; true when one came.
    bool changedWithin(double seconds) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
        char buffer[4096];
        while (::read(fd_, buffer, sizeof buffer) > 0) {
        }
        return true;
    }

  private:
    int fd_ = -1;
};

using ServerLoss = AppProcess;

// The server goes away under a running app: it says so, ends with a failing status, and the session
// file is exactly what it was, not a session read from a desktop that is no longer there.
TEST_F(ServerLoss, KillingTheServerEndsTheAppWithAnErrorAndLeavesTheSessionFileAsItWas) {
    openWindows();
    FolderWatch saves(sessionFolder());
    startApp();
    ASSERT_TRUE(watcher->waitUntil([&] { return tiled(); }, 15)) << "the app never tiled the windows";
    // The app saves a second after its last change; once it is quiet the file is what it keeps.
    ASSERT_TRUE(saves.changedWithin(10)) << "the app never saved its session";
    for (int i = 0; i < 20 && saves.changedWithin(2.5); ++i) {
    }
    const std::string before = readAll(sessionFile());
    ASSERT_NE(before.find("\"windows\":[{"), std::string::npos) << before;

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
    ASSERT_TRUE(watcher->waitUntil([&] { return tiled(); }, 15)) << "the app never tiled the windows";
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
    ASSERT_TRUE(watcher->waitUntil([&] { return tiled(); }, 15)) << "the app never tiled the windows";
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
    ASSERT_TRUE(watcher->waitUntil([&] { return tiled(); }, 15)) << "the app never tiled the windows";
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
    EXPECT_TRUE(watcher->waitUntil([&] { return hasWindowTitled(watcher->x(), "Varandel Settings"); }, 10))
        << "no settings window";
}

} // namespace
