// The snapshot and state commands as a user runs them: the app as its own process on a private X
// server with two windows tiled, and `varandel snapshot` and `varandel state` beside it.
#include "../AppProcessRig.h"
#include "Host/Foundation/Files.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace snapshots_end_to_end_tests {
namespace {

namespace fs = std::filesystem;

class SnapshotsEndToEnd : public apptest::AppProcessRig {
  protected:
    desktoptest::SpawnOptions options(int out) const {
        desktoptest::SpawnOptions o;
        o.environment = environment();
        o.dupFds = {{out, 1}, {out == err_ ? out : err_, 2}};
        return o;
    }

    void startApp() {
        openWindows();
        err_ = ::open((home / "app.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err_, 0);
        std::string error;
        app = desktoptest::spawnProcess({VARANDEL_BINARY}, options(err_), &error);
        ::close(err_);
        err_ = -1;
        ASSERT_GT(app, 0) << error;
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(tiled()) << "the app did not tile the windows";
    }

    struct Result {
        int status = -1;
        std::string out, err;
    };
    Result run(const std::vector<std::string>& arguments) {
        Result result;
        const int out = ::open((home / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        err_ = ::open((home / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<std::string> args{VARANDEL_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::string error;
        const pid_t command = desktoptest::spawnProcess(args, options(out), &error);
        ::close(out);
        ::close(err_);
        err_ = -1;
        EXPECT_GT(command, 0) << error;
        if (command <= 0) return result;
        int status = 0;
        // The command's own time-out is ten seconds for a snapshot.
        EXPECT_TRUE(desktoptest::waitProcess(command, 30, &status)) << "varandel did not finish";
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        result.out = host::readFile(home / "out.txt").value_or("");
        result.err = host::readFile(home / "err.txt").value_or("");
        return result;
    }

    // The state the `state` command prints, once the app has caught up.
    json::Value state() {
        EXPECT_TRUE(syncApp());
        const Result result = run({"state"});
        EXPECT_EQ(result.status, 0) << result.err;
        auto dump = json::parse(result.out);
        EXPECT_TRUE(dump && dump->is_object()) << result.out;
        return dump ? *dump : json::Value::object();
    }

    int err_ = -1;
};

TEST_F(SnapshotsEndToEnd, TheSnapshotCommandPrintsTheImagesItWroteAndTheStateHasEveryOverlayKey) {
    startApp();
    const Result snapshot = run({"snapshot"});
    ASSERT_EQ(snapshot.status, 0) << snapshot.err << host::readFile(home / "app.txt").value_or("");
    const fs::path folder = home / ".cache" / "Varandel" / "snapshots";
    std::vector<std::string> expected;
    for (const char* stem :
         {"edge-tab-resting", "edge-tab-near", "edge-tab-right", "edge-tab-left", "timeline-classic",
          "timeline-classic-expanded", "timeline-glass", "timeline-glass-expanded", "timeline-keys",
          "focus-border", "overview", "overview-search", "welcome", "welcome-checklist", "coffee-button-dark",
          "coffee-button-light", "menu-bar-icons"})
        expected.push_back((folder / (std::string(stem) + ".png")).string());
    std::vector<std::string> printed;
    std::istringstream lines(snapshot.out);
    for (std::string line; std::getline(lines, line);)
        printed.push_back(line);
    EXPECT_EQ(printed, expected);
    for (const auto& path : printed) {
        const auto bytes = host::readFile(path);
        ASSERT_TRUE(bytes) << path;
        EXPECT_EQ(bytes->substr(1, 3), "PNG") << path;
    }

    // Nothing shown yet: each overlay says so in its own words.
    json::Value quiet = state();
    EXPECT_TRUE(quiet["swipe"].is_boolean());
    EXPECT_EQ(quiet["glass"], json::Value::object()) << "no system glass material on X11";
    EXPECT_EQ(quiet["edgeTabs"], json::Value::array()) << "edge tabs are off";
    EXPECT_EQ(quiet["jumpLabels"], "closed");
    EXPECT_EQ(quiet["focusOverlay"], "none") << "neither border nor dimming is on";
    EXPECT_EQ(quiet["overview"], "closed");
    EXPECT_EQ(quiet["running"], true);

    // Jump labels open: the home row's first letters on the windows, left to right, each with the
    // window's number.
    const std::vector<xcb_window_t> order = leftToRight();
    ASSERT_EQ(run({"jumpLabels"}).status, 0);
    EXPECT_EQ(state()["jumpLabels"], "A:" + std::to_string(order[0]) + " S:" + std::to_string(order[1]));
    ASSERT_EQ(run({"jumpLabels"}).status, 0);
    EXPECT_EQ(state()["jumpLabels"], "closed");

    // The timeline pinned: one bar, under the first eight characters of the display's identifier, in
    // the classic look on its frosted surface, expanded for two one-window columns: 52-point chips,
    // 2 × 52 + 6 + 2 × 8 wide and 52 + 2 × 8 high, visible and taking the keys.
    ASSERT_EQ(run({"toggleTimeline"}).status, 0);
    json::Value pinned = state();
    const std::string display = pinned["displays"][0]["uuid"].get<std::string>();
    ASSERT_EQ(pinned["timeline"].size(), 1u) << pinned["timeline"].dump();
    const json::Value* bar = json::member(pinned["timeline"], display.substr(0, 8));
    ASSERT_TRUE(bar && bar->is_string()) << pinned["timeline"].dump();
    EXPECT_EQ(bar->get<std::string>(), "classic frosted classic 126×68 visible expanded taking keys");

    // The Overview over the one strip of two windows, on the whole display, taking the keys, its
    // search field given the typing as it opens.
    ASSERT_EQ(run({"overview"}).status, 0);
    EXPECT_EQ(state()["overview"], "open 1 strips, 2 windows, 0,0 1280×800, taking keys, search field typing");
}

} // namespace
} // namespace snapshots_end_to_end_tests
