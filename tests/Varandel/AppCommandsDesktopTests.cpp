/*
 * Runs the built varandel as a child process against an app living in this test process, and
 * checks its exit status, its printed text, the files left behind and the window manager's own
 * state. A test opens windows through a client, calls startApp to build the manager and its
 * command server, and then uses run to issue commands. The child is answered from the main loop
 * here, so run pumps that loop rather than blocking until the child ends. The manager held in live
 * is what the tests read once a command has finished.
 */
#include "Brevant/Commands.h"
#include "BrevantCore/Log.h"
#include "CommandLineSupport.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/CommandServer.h"
#include "Varandel/Live.h"
#include "Varandel/Settings.h"
#include "Json/Json.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varandel {
namespace app_commands_desktop_tests {
namespace {

using commandtest::Finished;
using commandtest::slurp;

// The app as it runs, over the private server, with its command server; the built varandel is
// run beside it as a user would from a terminal, while the main loop keeps serving.
class AppCommandsDesktopTest : public AppDesktopTest {
  protected:
    // The base class goes first because folder, which the paths below are built from, has to be
    // there already.
    void SetUp() override {
        AppDesktopTest::SetUp();
        brevant::AppIdentity::setCurrent(varandelIdentity());
        host::LogSink::shared().recent().clear();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied into a string because a later setenv may invalidate the pointer
            // getenv returned. nullopt records that the variable was not set, which TearDown must
            // tell apart from set but empty.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The app runs in this process, so its own environment is redirected. Cache files are then
        // found under folder / "cache" / "Varandel", away from the user's real ones.
        setenv("HOME", (folder / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        std::filesystem::create_directories(folder / "home");
    }

    // Undoes startApp in reverse: the server was started on live, so it stops before live is
    // emptied. The manager is null when a test never got as far as Live::build, hence the check.
    void TearDown() override {
        stopCommandServer();
        if (live.manager) live.manager->stop();
        live = Live{};
        brevant::Commands::resetForTesting();
        Settings::makeShared(std::make_shared<host::InMemoryDefaults>(), brevant::SettingsAccess::readOnly);
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Last, as the counterpart of calling the base class first in SetUp.
        AppDesktopTest::TearDown();
    }

    // Call this after the client has opened its windows: they must already be managed here, and
    // the manager must tile exactly as many as were passed in. A window that floated or was missed
    // would make the final count differ.
    void startApp(const std::vector<xcb_window_t>& windows) {
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return managed(w); }))
            << "the window server took every window on";
        // Settings live in memory and the session file in the test's folder, so a run starts from
        // defaults and leaves nothing for the next one.
        live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(), folder / "session.json");
        live.manager->start();
        ASSERT_TRUE(live.manager->running);
        startCommandServer(live);
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(live.manager->tiledCount(), static_cast<int>(windows.size()));
    }

    // Starts varandel and returns its status and output. A pidfd becomes readable when its process
    // ends, so the exit arrives as one more event on the main loop while that loop goes on
    // answering the child. Waiting for the child in a blocking call would leave its request
    // unanswered. If the process cannot be started, a default Finished comes back.
    Finished run(const std::vector<std::string>& arguments) {
        auto started = commandtest::startVarandel(arguments, folder, folder);
        if (!started) return Finished{};
        const int exited = static_cast<int>(syscall(SYS_pidfd_open, started->pid, 0));
        // Held by the watch as well: the process's end is a guard-railed wait, not a timed one.
        auto done = std::make_shared<bool>(false);
        // The watch is removed before the descriptor is closed, since a closed number can be
        // reused and the loop would then be watching something else.
        auto& loop = host::RunLoop::main();
        const auto watch = loop.watchFd(exited, [done] { *done = true; });
        const bool finished = pumpUntil([done] { return *done; });
        loop.unwatchFd(watch);
        close(exited);
        return commandtest::collect(*started, finished);
    }

    std::vector<WindowID> columnOrder() { return varandel::columnOrder(*live.manager); }

    Live live;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Each successful move is checked twice, in the manager's record and in the X server's input
// focus, because the first could change without the second. Expected windows come from the column
// order rather than from a, b and c, so the test does not depend on where a new window is placed.
TEST_F(AppCommandsDesktopTest, AppCommandsOnTheDesktopMoveFocusByActionAndById) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B w=400 h=300");
    const xcb_window_t c = app->open("c", "title=C w=400 h=300");
    startApp({a, b, c});
    const auto order = columnOrder();
    ASSERT_EQ(order.size(), 3u);

    Finished r = run({"focusFirst"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(live.manager->focusedID(), order.front()) << "focus went to the first";
    EXPECT_EQ(desktoptest::inputFocus(x()), order.front());
    // Command names match whatever their case.
    r = run({"FOCUSLAST"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(live.manager->focusedID(), order.back()) << "focus went to the last";
    EXPECT_EQ(desktoptest::inputFocus(x()), order.back());

    r = run({"focus-window", std::to_string(order[1])});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(live.manager->focusedID(), order[1]) << "focus went to the window";
    EXPECT_EQ(desktoptest::inputFocus(x()), order[1]);
    // A number that belongs to no window gives status 1 and a sentence on the error stream.
    r = run({"focus-window", "4242"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "No window with that id. `varandel windows` lists them.\n");
}

TEST_F(AppCommandsDesktopTest, AppCommandsOnTheDesktopRulesWidthsStripNamesAndSettingsFiles) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    startApp({a});

    // 0/0 has the form of a quotient but yields no number, so it is refused like any other
    // unreadable width.
    Finished r = run({"width", "0/0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Give a width like 0.5, 1/2 or 50%.\n");

    r = run({"rule", "org.example.Notes", "float"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "org.example.Notes's windows float.\n");
    ASSERT_EQ(live.manager->config.appRules.size(), 1u) << "the running window manager has the rule";
    EXPECT_TRUE(live.manager->config.appRules[0].float_);

    // The relative name ends up in folder. The rule is still set at this point, so removing it
    // next and importing the file shows that the file carried it.
    r = run({"export", "saved.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Saved the settings to " + (folder / "saved.json").string() + "\n");
    r = run({"rule", "org.example.Notes", "remove"});
    EXPECT_EQ(r.out, "org.example.Notes's windows have no rule of their own now.\n");
    EXPECT_TRUE(live.manager->config.appRules.empty());
    r = run({"import", "saved.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(live.manager->config.appRules.size(), 1u) << "the import brought the rule back";

    r = run({"name-strip", "Work"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto key = live.manager->workingKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(live.manager->strips[*key].name, std::optional<std::string>("Work"));

    // A strip by a name no strip has yet is made (a level of its own) and shown; the named one is
    // found again by its name.
    r = run({"strip", "Chat"});
    // The new strip must have a key different from the first one. Otherwise the command would
    // merely have renamed Work.
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(syncApp());
    const auto shown = live.manager->workingKey();
    ASSERT_TRUE(shown);
    EXPECT_EQ(live.manager->strips[*shown].name, std::optional<std::string>("Chat"))
        << "the Chat strip is shown";
    EXPECT_NE(*shown, *key);
    r = run({"strip", "Work"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(live.manager->workingKey(), key) << "back on the Work strip";
    // A name of blanks counts as no name.
    r = run({"strip", "  "});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Give the strip's name: varandel strip Chat\n");
}

TEST_F(AppCommandsDesktopTest, AppCommandsOnTheDesktopDumpListExplainAndSetWidths) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B w=400 h=300");
    startApp({a, b});
    const auto order = columnOrder();
    ASSERT_EQ(order.size(), 2u);

    Finished r = run({"windows"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto rows = json::parse(r.out);
    ASSERT_TRUE(rows && rows->is_array()) << r.out;
    ASSERT_EQ(rows->size(), 2u);
    // Columns are numbered from 1, so the window at index 0 reports column 1. Each window has a
    // column to itself, which makes its row 1.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*rows)[i]["id"], order[i]);
        EXPECT_EQ((*rows)[i]["column"], i + 1);
        EXPECT_EQ((*rows)[i]["row"], 1);
        EXPECT_EQ((*rows)[i]["floating"], false);
    }
    EXPECT_EQ((*rows)[0]["title"], live.manager->windows.at(order[0])->title);
    // Both sides are parsed JSON, so spacing does not matter here.
    auto listed = json::parse(slurp(folder / "cache" / "Varandel" / "windows.json"));
    EXPECT_EQ(listed, rows) << "what was printed is the file left behind";

    r = run({"state"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto state = json::parse(r.out);
    ASSERT_TRUE(state && state->is_object()) << r.out;
    EXPECT_EQ((*state)["running"], true);
    EXPECT_TRUE((*state)["swipe"].is_boolean());
    EXPECT_TRUE((*state)["strips"].is_array());
    EXPECT_TRUE(std::filesystem::exists(folder / "cache" / "Varandel" / "state.json"));

    r = run({"learned"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Nothing learned yet.\n");
    // Forgetting when nothing was learned is a plain answer with status 0, not a failure.
    r = run({"forget", "all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Nothing like that was learned.\n");

    // width acts on the focused window's column. Focusing the second window first is what makes
    // columns[1] the one that changes.
    r = run({"focus-window", std::to_string(order[1])});
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(live.manager->focusedID(), order[1]);
    r = run({"width", "3/4"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto key = live.manager->workingKey();
    ASSERT_TRUE(key);
    ASSERT_EQ(live.manager->strips[*key].columns.size(), 2u);
    // 3/4 is exactly 0.75 in binary, so comparing for equality is sound.
    EXPECT_EQ(live.manager->strips[*key].columns[1].width, 0.75);

    r = run({"why", std::to_string(order[0])});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string heading =
        live.manager->windows.at(order[0])->appName + ", window " + std::to_string(order[0]) + ":\n";
    EXPECT_EQ(r.out.substr(0, heading.size()), heading);
    EXPECT_GT(r.out.size(), heading.size()) << "the reasons follow the heading";
    r = run({"why", "4242"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "No window with that id. `varandel windows` lists them.\n");
}

TEST_F(AppCommandsDesktopTest, AppCommandsOnTheDesktopPrintTheLogAndTheDiagnosticsReport) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    startApp({a});
    // Logged from the test itself, which is the same process as the app, so the line belongs to
    // the log the command prints.
    brevant::Log("test").error("a line to find in the recent log");

    Finished r = run({"log"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" [test] a line to find in the recent log"), std::string::npos) << r.out;
    // The printed text has one newline more than the file.
    EXPECT_EQ(slurp(folder / "cache" / "Varandel" / "varandel.log") + "\n", r.out)
        << "what was printed is the file left behind";

    r = run({"diagnostics"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A result of 0 from rfind with position 0 means the text begins with the heading.
    EXPECT_EQ(r.out.rfind("## Varandel diagnostics\n", 0), 0u) << r.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "cache" / "Varandel" / "diagnostics.md"));
    EXPECT_EQ(r.out.find((folder / "home").string()), std::string::npos) << "the home folder is left out";
}

// A link hands its command to the app and exits with 0 even when the app refuses it. The refusal
// therefore has to be looked for in the log, and in the absence of the file that state would have
// written.
TEST_F(AppCommandsDesktopTest, AppCommandsOnTheDesktopRefuseALinkToACommandLineCommand) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    startApp({a});
    Finished r = run({"varandel://state"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(syncApp());
    bool logged = false;
    // The start time lies far before any record, so none is left out. SetUp cleared the recent
    // log, so a match comes from this test.
    for (const auto& record : host::LogSink::shared().recent().since(-1e300))
        logged |= record.message == "link state: 'state' only works from the command line, not as a link.";
    EXPECT_TRUE(logged) << "the refusal was not logged";
    EXPECT_FALSE(std::filesystem::exists(folder / "cache" / "Varandel" / "state.json"));

    // stop is allowed from links, unlike state. TearDown calls stop on the manager again
    // afterwards.
    r = run({"varandel://stop"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(syncApp());
    EXPECT_FALSE(live.manager->running) << "a link command runs";
}

} // namespace
} // namespace app_commands_desktop_tests
} // namespace varandel
