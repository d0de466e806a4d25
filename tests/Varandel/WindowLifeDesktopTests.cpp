// Windows that come and go faster than the app reads them, on the app as a user runs it: clients
// that die right after mapping, window numbers the X server hands out again, dialogs mapped in one
// go with the window they belong to.
#include "AppProcessRig.h"
#include "VarandelCore/SessionFile.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace window_life_desktop_tests {
namespace {

namespace fs = std::filesystem;
using desktoptest::TestClient;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// One row of `varandel windows`.
struct Listed {
    std::uint32_t id = 0;
    std::string app;
    std::string title;
    bool floating = false;
};

class WindowLife : public apptest::AppProcessRig {
  protected:
    fs::path sessionFile() const { return home / ".local/share/Varandel/session.json"; }

    // Starts the app and waits for its launch to be done.
    void launch() {
        startApp();
        ASSERT_TRUE(syncApp()) << "the app never answered";
    }

    struct Ran {
        int status = -1;
        std::string out;
    };
    // `varandel <arguments>` from a terminal of the user's, beside the running app.
    Ran run(const std::vector<std::string>& arguments) {
        const fs::path out = home / "out.txt";
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return {};
        desktoptest::SpawnOptions options;
        options.environment = environment();
        options.dupFds = {{fd, 1}};
        std::vector<std::string> all{VARANDEL_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::string error;
        const pid_t pid = desktoptest::spawnProcess(all, options, &error);
        ::close(fd);
        if (pid <= 0) return {};
        int status = 0;
        if (!desktoptest::waitProcess(pid, 15, &status)) {
            desktoptest::stopProcess(pid, 1);
            return {};
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out)};
    }

    // The windows the app lists, by id.
    std::map<std::uint32_t, Listed> listed() {
        const Ran r = run({"windows"});
        EXPECT_EQ(r.status, 0);
        std::map<std::uint32_t, Listed> rows;
        auto parsed = json::parse(r.out);
        if (!parsed || !parsed->is_array()) {
            ADD_FAILURE() << "not a list: " << r.out;
            return rows;
        }
        for (const auto& row : *parsed) {
            Listed l;
            l.id = row.value("id", 0u);
            l.app = row.value("app", std::string());
            l.title = row.value("title", std::string());
            l.floating = row.value("floating", false);
            rows[l.id] = l;
        }
        return rows;
    }

    std::set<std::uint32_t> listedIds() {
        std::set<std::uint32_t> ids;
        for (const auto& [id, row] : listed())
            ids.insert(id);
        return ids;
    }

    // _NET_CLIENT_LIST as the X server holds it.
    std::set<std::uint32_t> clientList() {
        const auto words = host::propertyWords(watcher->x(), watcher->x().root(),
                                               watcher->x().atoms()._NET_CLIENT_LIST, XCB_ATOM_WINDOW);
        return {words.begin(), words.end()};
    }

    // Ends the app as logging out does and gives the windows of the session it saved.
    std::set<std::uint32_t> savedOnQuit() {
        kill(app, SIGTERM);
        int status = 0;
        const bool ended = desktoptest::waitProcess(app, 15, &status);
        EXPECT_TRUE(ended) << "the app did not end on SIGTERM";
        if (ended) app = -1;
        std::set<std::uint32_t> ids;
        for (const auto& strip : varandel::SessionFile::load(sessionFile()).strips)
            for (const auto& column : strip.columns)
                for (const auto& w : column.windows)
                    ids.insert(w.id);
        return ids;
    }

    bool exists(xcb_window_t window) {
        auto reply = host::XReply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes_reply(
            watcher->x().raw(), xcb_get_window_attributes(watcher->x().raw(), window), nullptr));
        return reply != nullptr;
    }

    // Tiled on the 1280 × 800 screen: the visible height less the gaps, under the top gap.
    bool isTiled(xcb_window_t window) {
        const host::Rect r = desktoptest::geometryOf(watcher->x(), window);
        return r.height() == 780 && r.y() == 10;
    }
};

using WindowLifeUnderChurn = WindowLife;

// Bursts of clients that each map a window and are killed right after, with a few clients that
// stay: afterwards the app lists exactly the windows the X server has, saves exactly those, and
// places a window opened next.
TEST_F(WindowLifeUnderChurn, ClientsKilledRightAfterMappingLeaveNoTraceInTheApp) {
    constexpr int bursts = 8;
    constexpr int dying = 50; // clients killed in each burst: 400 in all
    constexpr int staying = 2;
    launch();
    std::vector<std::unique_ptr<TestClient>> stay;
    std::set<std::uint32_t> living;
    for (int burst = 0; burst < bursts; ++burst) {
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < dying + staying; ++i) {
            clients.push_back(std::make_unique<TestClient>(server.display()));
            ASSERT_TRUE(clients.back()->ok());
        }
        // Every client maps its window at once; each of the dying ones is killed as soon as its
        // own window is on the server.
        std::vector<std::string> lines;
        for (int i = 0; i < dying + staying; ++i) {
            const std::string title = "Churn " + std::to_string(burst) + "." + std::to_string(i);
            lines.push_back("open w class=Churn title=" + TestClient::encode(title) + " w=400 h=300");
            ASSERT_TRUE(clients[i]->send(lines.back()));
        }
        for (int i = 0; i < dying + staying; ++i) {
            const std::string id = clients[i]->answer(lines[i]);
            ASSERT_FALSE(id.empty());
            if (i < dying)
                clients[i]->kill();
            else
                living.insert(static_cast<std::uint32_t>(std::stoul(id)));
        }
        for (int i = dying; i < dying + staying; ++i)
            stay.push_back(std::move(clients[i]));
        clients.clear(); // the killed ones reaped
    }
    ASSERT_TRUE(syncApp());

    EXPECT_EQ(clientList(), living) << "the window server lists only the living windows";
    EXPECT_EQ(listedIds(), living) << "`varandel windows` lists exactly the windows the server has";

    // A window opened afterwards is placed.
    auto next = std::make_unique<TestClient>(server.display());
    const xcb_window_t after = next->open("after", "class=Churn title=After w=400 h=300");
    ASSERT_NE(after, 0u);
    living.insert(after);
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(isTiled(after)) << "the window opened after the churn is tiled";
    EXPECT_EQ(listedIds(), living);
    EXPECT_EQ(clientList(), living);

    EXPECT_EQ(savedOnQuit(), living) << "the saved session holds exactly the living windows";
}

using ReusedWindowIds = WindowLife;

// The X server hands the numbers of a client that disconnected to the next client that connects.
// Round after round a client maps a window and is killed at once, before the app is done reading
// it, then another client opens a window, which gets the dead one's number sooner or later: that
// window is a new window, tiled as one, under its own app and title, and nothing of the dead one
// stays listed.
TEST_F(ReusedWindowIds, ANewWindowWithADeadWindowsNumberIsTiledUnderItsOwnAppAndTitle) {
    launch();
    auto keep = std::make_unique<TestClient>(server.display());
    const xcb_window_t kept = keep->open("kept", "class=Keeper title=Kept w=400 h=300");
    ASSERT_NE(kept, 0u);
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(isTiled(kept));

    std::set<xcb_window_t> dead;
    int reused = 0; // rounds whose new window has a dead window's number
    for (int round = 0; round < 20 && reused < 3; ++round) {
        const std::string n = std::to_string(round);
        auto gone = std::make_unique<TestClient>(server.display());
        const xcb_window_t d = gone->open("w", "class=Gone" + n + " title=Gone" + n + " w=400 h=300");
        ASSERT_NE(d, 0u);
        gone->kill();
        dead.insert(d);
        // Gone from the server, whose client slot (and its numbers) the next client gets.
        ASSERT_TRUE(watcher->waitUntil([&] { return !exists(d); }));
        gone.reset();

        auto next = std::make_unique<TestClient>(server.display());
        const std::string title = "Round " + n;
        const xcb_window_t w =
            next->open("w", "class=Round" + n + " title=" + TestClient::encode(title) + " w=400 h=300");
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(syncApp());
        if (dead.count(w)) ++reused;
        const auto rows = listed();
        ASSERT_TRUE(rows.count(w)) << "round " << round << ": the window is listed";
        EXPECT_EQ(rows.at(w).title, title) << "round " << round;
        EXPECT_EQ(rows.at(w).app, "Round" + n) << "round " << round;
        EXPECT_FALSE(rows.at(w).floating) << "round " << round;
        EXPECT_TRUE(isTiled(w)) << "round " << round << ": the window is tiled";
        EXPECT_EQ(listedIds(), (std::set<std::uint32_t>{kept, w})) << "round " << round;
        next->kill();
        ASSERT_TRUE(watcher->waitUntil([&] { return !exists(w); }));
        dead.insert(w);
    }
    ASSERT_EQ(reused, 3) << "window numbers did not come round again in 20 rounds";
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(listedIds(), (std::set<std::uint32_t>{kept})) << "no entry outlives its window";
    EXPECT_EQ(clientList(), (std::set<std::uint32_t>{kept}));
}

using TransientsInBursts = WindowLife;

// A dialog mapped in the same go as the window it belongs to, before or after it: once the window
// is placed, the dialog stands centred over it.
TEST_F(TransientsInBursts, ADialogMappedWithItsParentIsCentredOverThePlacedParent) {
    struct Case {
        const char* name;
        std::vector<std::string> order; // the map requests, in one go
    };
    const std::vector<Case> cases{
        {"parent, then dialog", {"parent", "dialog"}},
        {"dialog, then parent", {"dialog", "parent"}},
        {"parent, dialog, then the dialog's own dialog", {"parent", "dialog", "inner"}},
        {"the dialog's own dialog first", {"inner", "dialog", "parent"}},
    };
    launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = std::make_unique<TestClient>(server.display());
        const xcb_window_t parent =
            app->open("parent", "class=Editor title=Parent x=0 y=0 w=500 h=400 map=0");
        const xcb_window_t dialog =
            app->open("dialog", "class=Editor title=Dialog transient=parent x=0 y=0 w=200 h=100 map=0");
        const xcb_window_t inner =
            app->open("inner", "class=Editor title=Inner transient=dialog x=0 y=0 w=100 h=60 map=0");
        std::string line = "map-all";
        for (const auto& name : c.order)
            line += " " + name;
        app->command(line);
        ASSERT_TRUE(syncApp());

        ASSERT_TRUE(isTiled(parent)) << "the parent is placed";
        const host::Rect p = desktoptest::geometryOf(watcher->x(), parent);
        const host::Rect d = desktoptest::geometryOf(watcher->x(), dialog);
        // Centred: its centre on the parent's, to the point (the parent's centre may fall on a
        // half point, the dialog's origin is whole).
        EXPECT_NEAR(d.x() + 100, p.x() + p.width() / 2, 0.5);
        EXPECT_NEAR(d.y() + 50, p.y() + p.height() / 2, 0.5);
        EXPECT_EQ(d.width(), 200);
        if (std::find(c.order.begin(), c.order.end(), "inner") != c.order.end()) {
            const host::Rect i = desktoptest::geometryOf(watcher->x(), inner);
            EXPECT_NEAR(i.x() + 50, d.x() + 100, 0.5);
            EXPECT_NEAR(i.y() + 30, d.y() + 50, 0.5);
        }
        app.reset();
        ASSERT_TRUE(syncApp());
    }
}

} // namespace
} // namespace window_life_desktop_tests
