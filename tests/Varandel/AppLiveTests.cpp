// The app as a user meets it: varandel-app started as its own process on a private X server, with a
// home of its own, asked through the built command line. What these tests look at is what the
// running app really wires together: the release notes' buttons and version, the diagnostics
// report, the key names of its shortcuts and the way it refuses what it can't do.
#include "AppProcessRig.h"
#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/Spawn.h"
#include "Json/Json.h"

// xcb's keyboard-extension header names a member `explicit`.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace app_live_tests {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// One line from a pipe, waiting at most `seconds` for it; nothing when none came.
std::optional<std::string> readLine(int fd, double seconds) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char c = 0;
        if (::read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

// Stored settings of someone who has used this version before: onboarding done and the notes of
// this version seen, so no window of the app's own opens by itself; animations off, so every frame
// written is the last.
constexpr const char* kSettled =
    R"({"whatsNewSeenVersion": "0.7.4", "config": {"animate": false, "hasCompletedOnboarding": true}})";

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

class AppLive : public apptest::AppProcessRig {
  protected:
    void TearDown() override {
        if (app > 0) desktoptest::stopProcess(app, 5);
        app = -1;
        for (pid_t helper : helpers)
            desktoptest::stopProcess(helper, 2);
        AppProcessRig::TearDown();
    }

    fs::path configFolder() const { return home / ".config" / VARANDEL_BUNDLE_IDENTIFIER; }

    // The app's stored settings before it starts, as a user's earlier runs left them.
    void storeDefaults(const std::string& json) {
        fs::create_directories(configFolder());
        std::ofstream(configFolder() / "defaults.json") << json << "\n";
        fs::permissions(configFolder() / "defaults.json", fs::perms::owner_read | fs::perms::owner_write);
    }
    json::Value storedDefaults() const {
        return json::parse(readAll(configFolder() / "defaults.json")).value_or(json::Value());
    }

    std::map<std::string, std::string> fullEnvironment() const {
        auto all = environment();
        for (const auto& [key, value] : extraEnvironment)
            all[key] = value;
        return all;
    }

    // The app itself (varandel-app), with the rig's environment and whatever a test adds to it.
    void startAppProcess() {
        const int err = ::open((home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        desktoptest::SpawnOptions options;
        options.environment = fullEnvironment();
        options.dupFds = {{err, 1}, {err, 2}};
        std::string error;
        app = desktoptest::spawnProcess({VARANDEL_APP_BINARY}, options, &error);
        ::close(err);
        ASSERT_GT(app, 0) << error;
    }

    // Starts the app over the two windows; once it has caught up, its launch (command server
    // included) is through and the windows are tiled.
    void startAndTile() {
        openWindows();
        startAppProcess();
        ASSERT_TRUE(syncApp()) << readAll(home / "stderr.txt");
        ASSERT_TRUE(tiled()) << readAll(home / "stderr.txt");
    }

    // The app caught up, as a hand would let it between the parts of a chord.
    std::function<bool()> settle() {
        return [this] { return syncApp(); };
    }

    // One run of the built command line, as the user types it, with the app's environment.
    Ran varandel(const std::vector<std::string>& arguments) {
        Ran ran;
        const int out = ::open((home / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open((home / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        desktoptest::SpawnOptions options;
        options.environment = fullEnvironment();
        options.dupFds = {{out, 1}, {err, 2}};
        std::vector<std::string> all{VARANDEL_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::string error;
        const pid_t pid = desktoptest::spawnProcess(all, options, &error);
        ::close(out);
        ::close(err);
        EXPECT_GT(pid, 0) << error;
        if (pid <= 0) return ran;
        int status = 0;
        if (!desktoptest::waitProcess(pid, 20, &status)) {
            ADD_FAILURE() << "varandel " << arguments.front() << " did not finish";
            desktoptest::stopProcess(pid, 1);
            return ran;
        }
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ran.out = readAll(home / "out.txt");
        ran.err = readAll(home / "err.txt");
        return ran;
    }

    // Runs a program to its end (a tool such as setxkbmap); its exit status.
    int tool(const std::vector<std::string>& arguments) {
        desktoptest::SpawnOptions options;
        options.quiet = true;
        std::string error;
        const pid_t pid = desktoptest::spawnProcess(arguments, options, &error);
        EXPECT_GT(pid, 0) << error;
        int status = 0;
        if (pid <= 0 || !desktoptest::waitProcess(pid, 20, &status)) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The window that has the keyboard.
    xcb_window_t inputFocus() {
        xcb_connection_t* c = watcher->x().raw();
        auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t focus = reply ? reply->focus : xcb_window_t{0};
        std::free(reply);
        return focus;
    }

    // The top-level window (a child of the root) titled `title` in WM_NAME; 0 for none.
    xcb_window_t windowTitled(const std::string& title) {
        xcb_connection_t* c = watcher->x().raw();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, watcher->x().root()), nullptr);
        if (!tree) return false;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* name = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            if (!name) continue;
            const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                                   static_cast<std::size_t>(xcb_get_property_value_length(name)));
            if (text == title) found = children[i];
            std::free(name);
        }
        std::free(tree);
        return found;
    }

    // A session bus of the test's own, and on it the stand-in settings portal publishing
    // `settings` (its options), for the app started after this.
    void startPortal(const std::vector<std::string>& settings) {
        std::vector<std::string> portalArguments{VARANDEL_TEST_PORTAL};
        portalArguments.insert(portalArguments.end(), settings.begin(), settings.end());
        int busPipe[2];
        ASSERT_EQ(::pipe2(busPipe, O_CLOEXEC), 0);
        // Nothing is started on demand on it: only the portal below answers there.
        std::ofstream(home / "bus.conf") << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                            "<auth>EXTERNAL</auth><policy context=\"default\"><allow own=\"*\"/>"
                                            "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                            "</policy></busconfig>\n";
        desktoptest::SpawnOptions busOptions;
        busOptions.dupFds = {{busPipe[1], 3}};
        busOptions.quiet = true;
        std::string error;
        const pid_t bus =
            desktoptest::spawnProcess({"dbus-daemon", "--config-file=" + (home / "bus.conf").string(), "--nofork",
                                       "--nopidfile", "--print-address=3"},
                                      busOptions, &error);
        ::close(busPipe[1]);
        ASSERT_GT(bus, 0) << error;
        helpers.push_back(bus);
        const auto address = readLine(busPipe[0], 10);
        ::close(busPipe[0]);
        ASSERT_TRUE(address && !address->empty()) << "the session bus gave no address";
        extraEnvironment["DBUS_SESSION_BUS_ADDRESS"] = *address;

        int portalPipe[2];
        ASSERT_EQ(::pipe2(portalPipe, O_CLOEXEC), 0);
        desktoptest::SpawnOptions portalOptions;
        portalOptions.environment = {{"DBUS_SESSION_BUS_ADDRESS", *address}, {"QT_QPA_PLATFORM", "offscreen"}};
        portalOptions.dupFds = {{portalPipe[1], 1}};
        const pid_t portal = desktoptest::spawnProcess(portalArguments, portalOptions, &error);
        ::close(portalPipe[1]);
        ASSERT_GT(portal, 0) << error;
        helpers.push_back(portal);
        const auto ready = readLine(portalPipe[0], 10);
        ::close(portalPipe[0]);
        ASSERT_EQ(ready, std::optional<std::string>("ready"));
    }

    std::map<std::string, std::string> extraEnvironment;
    std::vector<pid_t> helpers;
};

// ---- Release notes ------------------------------------------------------------------------------

using ReleaseNotesLive = AppLive;

// Someone who last saw 0.5.0 starts this build: the what's-new window opens by itself, the version
// it records as seen is this build's, the newest the notes describe, and "Try It" does what the
// feature's shortcut does in the running window manager.
TEST_F(ReleaseNotesLive, AfterAnUpdateTheNotesOpenAndTryItPerformsTheAction) {
    storeDefaults(R"({"whatsNewSeenVersion": "0.5.0",
                      "config": {"animate": false, "hasCompletedOnboarding": true}})");
    startAndTile();
    const xcb_window_t notes = windowTitled("What's New in Varandel");
    ASSERT_NE(notes, 0u) << "no what's-new window after an update";
    EXPECT_EQ(storedDefaults()["whatsNewSeenVersion"], json::Value("0.7.4"));
    ASSERT_EQ(inputFocus(), notes) << "the notes don't have the keyboard";
    const host::Rect frame0 = desktoptest::geometryOf(watcher->x(), windows[0]);
    const host::Rect frame1 = desktoptest::geometryOf(watcher->x(), windows[1]);
    const json::Value before = json::parse(varandel({"state"}).out).value_or(json::Value());
    ASSERT_EQ(before["displays"].size(), 1u);
    EXPECT_EQ(before["displays"][0]["strip"], json::Value(0));

    // The keyboard starts on Done; Shift+Tab reaches the last feature's button, "Try It" of the
    // strips below, and Space presses it: the strip below, a new one, comes into view, and the two
    // windows of the strip above leave the screen's middle.
    desktoptest::FakeInput input(watcher->x());
    ASSERT_TRUE(input.chord({XKB_KEY_Shift_L}, XKB_KEY_Tab, settle()));
    ASSERT_TRUE(input.chord({}, XKB_KEY_space, settle()));
    EXPECT_NE(desktoptest::geometryOf(watcher->x(), windows[0]), frame0) << "Try It did nothing";
    EXPECT_NE(desktoptest::geometryOf(watcher->x(), windows[1]), frame1) << "Try It did nothing";
    const json::Value after = json::parse(varandel({"state"}).out).value_or(json::Value());
    EXPECT_EQ(after["displays"][0]["strip"], json::Value(1)) << json::write(after).value_or("");
}

// ---- Diagnostics --------------------------------------------------------------------------------

using DiagnosticsLive = AppLive;

// The text between "### <title>\n```json\n" and the closing fence; empty when there is none.
std::string jsonBlock(const std::string& report, const std::string& title) {
    const std::string opening = "### " + title + "\n```json\n";
    const auto start = report.find(opening);
    if (start == std::string::npos) return {};
    const auto from = start + opening.size();
    const auto end = report.find("\n```", from);
    return end == std::string::npos ? std::string() : report.substr(from, end - from);
}

// The desktop publishes reduced motion and high contrast through its settings portal; the report
// the running app writes says so, and its "Strips" block is the window manager's state without a
// single window title, with the swipe and timeline facts on top.
TEST_F(DiagnosticsLive, TheReportHasTheStateWithoutTitlesAndTheDesktopsAccessibilitySettings) {
    startPortal({"--no-animations", "--high-contrast"});
    if (HasFatalFailure()) return;

    storeDefaults(kSettled);
    client = std::make_unique<desktoptest::TestClient>(server.display());
    for (const char* name : {"a", "b"})
        windows.push_back(
            client->open(name, "title=Quarterly%20secrets%20" + std::string(name) + " w=400 h=300"));
    ASSERT_TRUE(windows[0] && windows[1]);
    startAppProcess();
    ASSERT_TRUE(syncApp()) << readAll(home / "stderr.txt");
    ASSERT_TRUE(tiled()) << readAll(home / "stderr.txt");

    const Ran ran = varandel({"diagnostics"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string& report = ran.out;
    EXPECT_NE(report.find("\n- Accessibility settings: Reduce motion, Increase contrast\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("tiling, control of the screen granted"), std::string::npos) << report;

    const std::string strips = jsonBlock(report, "Strips");
    ASSERT_FALSE(strips.empty()) << report;
    EXPECT_EQ(strips.find("Quarterly"), std::string::npos) << strips;
    EXPECT_EQ(strips.find("secrets"), std::string::npos) << strips;
    const auto state = json::parse(strips);
    ASSERT_TRUE(state && state->is_object()) << strips;
    std::vector<std::string> keys;
    for (auto it = state->begin(); it != state->end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"displays", "running", "spacesSupported", "strips", "swipe",
                                              "timeline", "trusted", "untiled"}));
    EXPECT_EQ((*state)["running"], json::Value(true));
    EXPECT_EQ((*state)["trusted"], json::Value(true));
    EXPECT_TRUE((*state)["swipe"].is_boolean());
    EXPECT_TRUE((*state)["timeline"].is_object());
    ASSERT_EQ((*state)["displays"].size(), 1u);
    // Both windows are in the dump, each by app name and number, never by title.
    int windowLines = 0;
    for (const auto& strip : (*state)["strips"])
        for (const auto& column : strip["columns"])
            for (const auto& line : column["windows"]) {
                ++windowLines;
                EXPECT_NE(line.get<std::string>().find(" #"), std::string::npos) << line.get<std::string>();
            }
    EXPECT_EQ(windowLines, 2) << strips;
}

// ---- Animations -----------------------------------------------------------------------------------

using AnimationSwitch = AppLive;

// With animations on in the app's settings and reduced motion asked for by the desktop (through its
// settings portal), a move puts each window straight into place, not through the steps of a
// half-second slide.
TEST_F(AnimationSwitch, TheDesktopsReducedMotionPutsWindowsStraightIntoPlace) {
    startPortal({"--no-animations"});
    if (HasFatalFailure()) return;
    storeDefaults(R"({"whatsNewSeenVersion": "0.7.4",
                      "config": {"animate": true, "animationDuration": 0.5, "hasCompletedOnboarding": true}})");
    startAppProcess();
    ASSERT_TRUE(syncApp()) << appOutput();
    ASSERT_NO_FATAL_FAILURE(openWhileRunning({"a", "b"}));
    // The report reads the desktop's settings afresh and answers once they are in.
    const Ran report = varandel({"diagnostics"});
    ASSERT_EQ(report.status, 0) << report.err;
    ASSERT_NE(report.out.find("\n- Accessibility settings: Reduce motion\n"), std::string::npos) << report.out;
    ASSERT_TRUE(syncApp());

    auto x = host::XConnection::open(server.display());
    ASSERT_TRUE(x);
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t w : windows)
        xcb_change_window_attributes(x->raw(), w, XCB_CW_EVENT_MASK, &structure);
    ASSERT_TRUE(x->sync());
    // The focused window changes places with the other one.
    const xcb_window_t moved = inputFocus();
    ASSERT_TRUE(moved == windows[0] || moved == windows[1]) << moved;
    const host::Rect before = desktoptest::geometryOf(watcher->x(), moved);
    const bool goLeft = leftToRight().back() == moved;
    ASSERT_EQ(varandel({goLeft ? "moveLeft" : "moveRight"}).status, 0);
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(x->sync());
    std::map<xcb_window_t, int> configures;
    while (xcb_generic_event_t* e = xcb_poll_for_event(x->raw())) {
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY)
            ++configures[reinterpret_cast<xcb_configure_notify_event_t*>(e)->window];
        std::free(e);
    }
    EXPECT_NE(desktoptest::geometryOf(watcher->x(), moved), before) << "the move did nothing";
    // A frame goes out as its size, then its position: two configures at most, where the slide
    // takes thirty.
    for (xcb_window_t w : windows)
        EXPECT_LE(configures[w], 2) << "window " << w << " slid into place\n" << appOutput();
}

// ---- Key names ----------------------------------------------------------------------------------

using KeyNamesFromServer = AppLive;

// The shortcuts `varandel actions` lists, by action.
std::map<std::string, std::vector<std::string>> shortcutsOf(const std::string& text) {
    std::map<std::string, std::vector<std::string>> out;
    const auto list = json::parse(text);
    if (!list || !list->is_array()) return out;
    for (const auto& action : *list) {
        auto& shortcuts = out[action["name"].get<std::string>()];
        for (const auto& shortcut : action["shortcuts"])
            shortcuts.push_back(shortcut.get<std::string>());
    }
    return out;
}

struct Named {
    const char* action;
    std::vector<std::string> shortcuts;
};

void expectNames(const std::map<std::string, std::vector<std::string>>& listed,
                 const std::vector<Named>& cases, const char* when) {
    for (const auto& c : cases) {
        auto found = listed.find(c.action);
        ASSERT_NE(found, listed.end()) << c.action;
        EXPECT_EQ(found->second, c.shortcuts) << c.action << " " << when;
    }
}

// With a French layout on the server, every label names the key as that layout types it, and the
// key a label names is the one its grab listens to; a new keymap, and another layout of the keymap
// chosen, rename them.
TEST_F(KeyNamesFromServer, LabelsNameTheKeysTheServersLayoutTypesAndFollowItsChanges) {
    ASSERT_EQ(tool({"setxkbmap", "-display", server.display(), "fr"}), 0);
    storeDefaults(kSettled);
    startAndTile();

    const std::vector<Named> french = {
        {"wider", {"Ctrl+Alt+Z"}},        {"narrower", {"Ctrl+Alt+S"}},
        {"taller", {"Ctrl+Alt+Shift+Z"}}, {"stackLeft", {"Ctrl+Alt+Q"}},
        {"toggleTiling", {"Ctrl+Alt+A"}}, {"undo", {"Ctrl+Alt+W"}},
        {"focus1", {"Ctrl+Alt+&"}},       {"focusLeft", {"Ctrl+Alt+Left", "Ctrl+Alt+H"}},
    };
    expectNames(shortcutsOf(varandel({"actions"}).out), french, "in French");

    // The key that types z here is the one "Ctrl+Alt+Z" widens the focused column with.
    const double before0 = desktoptest::geometryOf(watcher->x(), windows[0]).width();
    const double before1 = desktoptest::geometryOf(watcher->x(), windows[1]).width();
    desktoptest::FakeInput input(watcher->x());
    ASSERT_TRUE(input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_z, settle()));
    EXPECT_TRUE(desktoptest::geometryOf(watcher->x(), windows[0]).width() > before0 ||
                desktoptest::geometryOf(watcher->x(), windows[1]).width() > before1)
        << "Ctrl+Alt and the key that types z widened no column";

    // Another keymap.
    ASSERT_EQ(tool({"setxkbmap", "-display", server.display(), "us"}), 0);
    ASSERT_TRUE(syncApp());
    const std::vector<Named> us = {
        {"wider", {"Ctrl+Alt+W"}},
        {"stackLeft", {"Ctrl+Alt+A"}},
        {"undo", {"Ctrl+Alt+Z"}},
        {"focus1", {"Ctrl+Alt+1"}},
    };
    expectNames(shortcutsOf(varandel({"actions"}).out), us, "in US English");

    // One keymap with two layouts: the first is in use, then the second is chosen.
    ASSERT_EQ(tool({"setxkbmap", "-display", server.display(), "-layout", "us,fr"}), 0);
    ASSERT_TRUE(syncApp());
    expectNames(shortcutsOf(varandel({"actions"}).out), us, "with US English first of two");
    xcb_connection_t* c = watcher->x().raw();
    std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, 1, 0, 0, 0);
    watcher->x().sync();
    ASSERT_TRUE(syncApp());
    expectNames(shortcutsOf(varandel({"actions"}).out),
                {{"wider", {"Ctrl+Alt+Z"}}, {"stackLeft", {"Ctrl+Alt+Q"}}, {"focus1", {"Ctrl+Alt+&"}}},
                "with French chosen");
}

// Without a running app the command line answers by itself, with no X connection at all: keys
// are named as xkbcommon's default layout types them.
TEST_F(KeyNamesFromServer, WithoutTheAppTheCommandLineNamesKeysByTheDefaultLayout) {
    extraEnvironment["XKB_DEFAULT_LAYOUT"] = "de";
    extraEnvironment["DISPLAY"] = ":9999";
    const Ran ran = varandel({"actions"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    expectNames(shortcutsOf(ran.out), {{"undo", {"Ctrl+Alt+Y"}}, {"wider", {"Ctrl+Alt+W"}}}, "by default");
}

// ---- Honest failures ----------------------------------------------------------------------------

using HonestFailures = AppLive;

// Commands the app can't carry out say so, with the reason where the system gave one, and change
// nothing; a link it can't read leaves a line in its log.
TEST_F(HonestFailures, RefusalsSayWhyAndChangeNothing) {
    storeDefaults(kSettled);
    startAndTile();
    const host::Rect frame0 = desktoptest::geometryOf(watcher->x(), windows[0]);
    const host::Rect frame1 = desktoptest::geometryOf(watcher->x(), windows[1]);

    for (const char* width : {"1e308/1e-308", "-1e308/1e-308", "1e309", "inf", "nan", "1/0", "0"}) {
        const Ran ran = varandel({"width", width});
        EXPECT_EQ(ran.status, 1) << width;
        EXPECT_EQ(ran.err, "Give a width like 0.5, 1/2 or 50%.\n") << width;
        ASSERT_TRUE(syncApp());
    }
    EXPECT_EQ(desktoptest::geometryOf(watcher->x(), windows[0]), frame0);
    EXPECT_EQ(desktoptest::geometryOf(watcher->x(), windows[1]), frame1);

    // A file whose every value has the wrong type holds no settings; the user's rule stays.
    ASSERT_EQ(varandel({"rule", "org.example.mail", "float"}).out, "org.example.mail's windows float.\n");
    ASSERT_TRUE(syncApp());
    std::ofstream(home / "wrong.json")
        << R"({"appRules": 7, "gap": "wide", "bindings": [1], "animate": "yes"})";
    Ran ran = varandel({"import", (home / "wrong.json").string()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "This file doesn't have Varandel settings in it.\n");
    ASSERT_TRUE(syncApp());
    const auto exported = json::parse(varandel({"export"}).out);
    ASSERT_TRUE(exported) << "export printed no JSON";
    const json::Value& rules = (*exported)["settings"]["appRules"];
    ASSERT_EQ(rules.size(), 1u) << json::write(rules).value_or("");
    EXPECT_EQ(rules[0]["bundleID"], json::Value("org.example.mail"));
    EXPECT_EQ(rules[0]["float"], json::Value(true));

    // Files that can't be read or written: the system's reason comes along.
    ran = varandel({"import", (home / "missing.json").string()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
              "Couldn't read " + (home / "missing.json").string() + ": No such file or directory.\n");
    ran = varandel({"import", home.string()});
    EXPECT_EQ(ran.err, "Couldn't read " + home.string() + ": Is a directory.\n");
    ran = varandel({"export", (home / "no-folder" / "s.json").string()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "Couldn't write " + (home / "no-folder" / "s.json").string() +
                           ": No such file or directory.\n");

    // A link of ours that can't be read: the app takes it (nobody waits on a link) and logs it.
    ran = varandel({"varandel://width/%zz"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    ASSERT_TRUE(syncApp());
    const Ran log = varandel({"log"});
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_NE(log.out.find("link varandel://width/%zz: it can't be read"), std::string::npos) << log.out;
    EXPECT_EQ(desktoptest::geometryOf(watcher->x(), windows[0]), frame0);
}

} // namespace
} // namespace app_live_tests
