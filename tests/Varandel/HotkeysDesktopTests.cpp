// Global shortcuts on a private X server: key grabs made by the registry's X service, pressed with
// XTest; shortcuts another client holds; the app's shortcuts performing their actions, in this
// process and in the built app run as a user runs it.
#include "Brevant/Hotkeys.h"
#include "Host/Desktop/support/AppSync.h"
#include "Host/Desktop/support/Spawn.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Live.h"
#include "Varandel/X11/Hotkeys.h"
#include "Json/Json.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <unistd.h>

namespace varandel {
namespace hotkeys_desktop_tests {
namespace {

using brevant::KeyCombo;
using brevant::KeyComboSet;
constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;
const KeyCombo ctrlOptH{4, ctrlOpt};
const KeyCombo ctrlOptLeft{123, ctrlOpt};
const KeyCombo ctrlOptRight{124, ctrlOpt};
const KeyCombo cmdShiftJ{38, KeyCombo::command | KeyCombo::shift};
const KeyCombo escape{53, 0};

// Presses a chord with XTest: the modifiers in order, the key down and up, the modifiers up; with
// `settle`, the app catches up with each part before the next comes, as with a hand's.
void pressChord(desktoptest::FakeInput& input, std::initializer_list<xcb_keysym_t> modifiers,
                xcb_keysym_t key, const std::function<bool()>& settle = {}) {
    EXPECT_TRUE(input.chord(modifiers, key, settle));
}

// Keys held by XTest while the machine is busy must not repeat: a repeat is another press of the
// shortcut.
void noAutoRepeat(const host::XConnection& x) {
    const std::uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(x.raw(), XCB_KB_AUTO_REPEAT_MODE, &off);
    x.sync();
}

xcb_window_t inputFocus(const host::XConnection& x) {
    auto reply = host::XReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(x.raw(), xcb_get_input_focus(x.raw()), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

// The registry of the process with the X service of the private server, in this test's thread,
// which runs the main loop while it waits.
class HotkeysDesktopTest : public AppDesktopTest {
  protected:
    void SetUp() override {
        AppDesktopTest::SetUp();
        noAutoRepeat(x());
        input = std::make_unique<desktoptest::FakeInput>(x());
    }

    void TearDown() override {
        auto& hotkeys = brevant::Hotkeys::shared();
        for (const KeyCombo& c : claimed)
            hotkeys.release(c);
        disconnectHotkeys();
        hotkeys.registerBindings({});
        if (live.manager) live.manager->stop();
        live = Live{};
        input.reset();
        AppDesktopTest::TearDown();
    }

    // The registry over a service of its own; presses land in `fired`.
    std::shared_ptr<DesktopHotkeyService> connect() {
        std::string error;
        auto service = DesktopHotkeyService::open(display(), &error);
        EXPECT_TRUE(service) << error;
        if (!service) return nullptr;
        auto& hotkeys = brevant::Hotkeys::shared();
        hotkeys.setService(service);
        hotkeys.handler = [this](const std::string& name) { fired.push_back(name); };
        return service;
    }

    // The names of the live binding registrations (ids go on from earlier tests of the process).
    static std::vector<std::string> names() {
        std::vector<std::string> list;
        for (const auto& [id, name] : brevant::Hotkeys::shared().registeredNames())
            list.push_back(name);
        return list;
    }

    // Once the app has handled every key pressed so far: exactly n presses reached the handler.
    bool firedCount(std::size_t n) { return syncApp() && fired.size() == n; }

    std::unique_ptr<desktoptest::FakeInput> input;
    std::vector<std::string> fired;
    int escapes = 0;
    std::vector<KeyCombo> claimed;
    Live live;
};

TEST_F(HotkeysDesktopTest, HotkeysControlOptionShortcutReachesTheHandlerWhateverTheLocks) {
    auto service = connect();
    ASSERT_TRUE(service);
    auto& hotkeys = brevant::Hotkeys::shared();
    hotkeys.registerBindings({{"focusLeft", {ctrlOptH}}, {"moveDown", {cmdShiftJ}}});
    EXPECT_TRUE(hotkeys.taken().empty());
    EXPECT_EQ(service->grabs().roles().numLock, XCB_MOD_MASK_2) << "NumLock read from the modifier map";
    EXPECT_EQ(service->grabs().heldGrabs(), 8) << "two chords in four lock variants each";

    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_h);
    ASSERT_TRUE(firedCount(1));
    EXPECT_EQ(fired[0], "focusLeft");

    // Control alone is another chord: nothing for it, and the next real press comes after it.
    pressChord(*input, {XKB_KEY_Control_L}, XKB_KEY_h);
    pressChord(*input, {XKB_KEY_Super_L, XKB_KEY_Shift_L}, XKB_KEY_j);
    ASSERT_TRUE(firedCount(2));
    EXPECT_EQ(fired[1], "moveDown");

    // With NumLock and Caps Lock on, the same chords still fire.
    input->keyDown(XKB_KEY_Num_Lock);
    input->keyUp(XKB_KEY_Num_Lock);
    input->keyDown(XKB_KEY_Caps_Lock);
    input->keyUp(XKB_KEY_Caps_Lock);
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_h);
    const bool firedWithLocks = firedCount(3);
    input->keyDown(XKB_KEY_Num_Lock);
    input->keyUp(XKB_KEY_Num_Lock);
    input->keyDown(XKB_KEY_Caps_Lock);
    input->keyUp(XKB_KEY_Caps_Lock);
    ASSERT_TRUE(firedWithLocks);
    EXPECT_EQ(fired[2], "focusLeft");
}

TEST_F(HotkeysDesktopTest, HotkeysCombinationHeldByAnotherClientIsTaken) {
    // Another client holds Control+Alt+Right, as another app's global shortcut would.
    auto other = host::XConnection::open(display());
    ASSERT_TRUE(other);
    xcb_generic_error_t* error =
        xcb_request_check(other->raw(), xcb_grab_key_checked(other->raw(), 0, other->root(),
                                                             XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 114,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);

    auto service = connect();
    ASSERT_TRUE(service);
    auto& hotkeys = brevant::Hotkeys::shared();
    std::vector<KeyComboSet> published;
    auto watch = hotkeys.observeTaken([&](const KeyComboSet& next) { published.push_back(next); });
    hotkeys.registerBindings({{"focusLeft", {ctrlOptLeft}}, {"focusRight", {ctrlOptRight}}});
    EXPECT_EQ(hotkeys.taken(), KeyComboSet{ctrlOptRight});
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back(), KeyComboSet{ctrlOptRight});
    EXPECT_EQ(names(), std::vector<std::string>{"focusLeft"});
    EXPECT_EQ(service->grabs().heldGrabs(), 4) << "nothing of the refused chord is left held";

    // The one that was granted works.
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_Left);
    ASSERT_TRUE(firedCount(1));
    EXPECT_EQ(fired[0], "focusLeft");

    // Once the other client lets go, registering again gets it. It lets go by ungrabbing, answered
    // before it hangs up: a connection that only closes is let go of whenever the server gets to it.
    xcb_ungrab_key(other->raw(), 114, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    ASSERT_TRUE(other->sync());
    other.reset();
    hotkeys.registerBindings(hotkeys.bindings());
    EXPECT_TRUE(hotkeys.taken().empty());
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_Right);
    ASSERT_TRUE(firedCount(2));
    EXPECT_EQ(fired[1], "focusRight");
}

TEST_F(HotkeysDesktopTest, HotkeysClaimOfEscapeRunsWhileHeldAndSuspensionLetsEveryKeyGo) {
    auto service = connect();
    ASSERT_TRUE(service);
    auto& hotkeys = brevant::Hotkeys::shared();
    hotkeys.registerBindings({{"focusLeft", {ctrlOptH}}});
    hotkeys.claim(escape, [this] { ++escapes; });
    claimed.push_back(escape);
    EXPECT_EQ(service->grabs().heldGrabs(), 8);
    input->keyDown(XKB_KEY_Escape);
    input->keyUp(XKB_KEY_Escape);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(fired.empty());

    // While a shortcut is recorded no key is held, so another client can grab them all.
    hotkeys.suspend();
    EXPECT_EQ(service->grabs().heldGrabs(), 0);
    auto other = host::XConnection::open(display());
    ASSERT_TRUE(other);
    for (auto [key, mods] : {std::pair<int, int>{9, 0}, {43, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1}}) {
        xcb_generic_error_t* e =
            xcb_request_check(other->raw(), xcb_grab_key_checked(other->raw(), 0, other->root(), mods, key,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(e, nullptr) << "key " << key << " was still held";
        std::free(e);
    }
    other.reset();
    hotkeys.resume();
    EXPECT_EQ(service->grabs().heldGrabs(), 8);
    hotkeys.release(escape);
    EXPECT_EQ(service->grabs().heldGrabs(), 4) << "releasing the claim lets Escape go";
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_h);
    ASSERT_TRUE(firedCount(1));
}

TEST_F(HotkeysDesktopTest, HotkeysFollowSuperWhenTheModifierMapMovesIt) {
    auto service = connect();
    ASSERT_TRUE(service);
    auto& hotkeys = brevant::Hotkeys::shared();
    hotkeys.registerBindings({{"moveDown", {cmdShiftJ}}});
    ASSERT_EQ(service->grabs().roles().super, XCB_MOD_MASK_4);

    // Move the Super keys from Mod4 to Mod3, as a user's keymap may have them.
    xcb_connection_t* c = x().raw();
    auto read = host::XReply<xcb_get_modifier_mapping_reply_t>(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    ASSERT_TRUE(read);
    const int per = read->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(read.get());
    const std::vector<xcb_keycode_t> original(codes, codes + 8 * per);
    std::vector<xcb_keycode_t> moved = original;
    // Every key of the Mod4 row (the Super keys among them) onto the empty Mod3 row.
    for (int i = 0; i < per; ++i) {
        ASSERT_EQ(moved[static_cast<std::size_t>(5 * per + i)], 0) << "Mod3 is empty in the server's keymap";
        std::swap(moved[static_cast<std::size_t>(5 * per + i)], moved[static_cast<std::size_t>(6 * per + i)]);
    }
    auto set = [&](const std::vector<xcb_keycode_t>& map) {
        auto r = host::XReply<xcb_set_modifier_mapping_reply_t>(xcb_set_modifier_mapping_reply(
            c, xcb_set_modifier_mapping(c, static_cast<std::uint8_t>(per), map.data()), nullptr));
        return r && r->status == XCB_MAPPING_STATUS_SUCCESS;
    };
    ASSERT_TRUE(set(moved));
    const bool followed = syncApp() && service->grabs().roles().super == XCB_MOD_MASK_3;
    pressChord(*input, {XKB_KEY_Super_L, XKB_KEY_Shift_L}, XKB_KEY_j);
    const bool firedOnMod3 = firedCount(1);
    ASSERT_TRUE(set(original));
    ASSERT_TRUE(followed) << "the grabs never read the new modifier map";
    EXPECT_TRUE(firedOnMod3);
    EXPECT_GE(service->grabs().remaps(), 1);
    EXPECT_EQ(service->grabs().unheldHandles(), 0);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(service->grabs().roles().super, XCB_MOD_MASK_4);
}

TEST_F(HotkeysDesktopTest, HotkeysFollowTheKeyWhenTheKeyboardMappingMovesIt) {
    auto service = connect();
    ASSERT_TRUE(service);
    auto& hotkeys = brevant::Hotkeys::shared();
    hotkeys.registerBindings({{"focusLeft", {ctrlOptH}}});
    ASSERT_EQ(service->grabs().heldGrabs(), 4);

    // A keymap whose H sits on another key code than evdev's 43: the grab follows the key that
    // types it.
    xcb_connection_t* c = x().raw();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto map = host::XReply<xcb_get_keyboard_mapping_reply_t>(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    ASSERT_TRUE(map);
    const int per = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    auto row = [&](int code) {
        const auto* at = syms + (code - setup->min_keycode) * per;
        return std::vector<xcb_keysym_t>(at, at + per);
    };
    int spare = 0;
    for (int code = setup->max_keycode; code >= setup->min_keycode && !spare; --code) {
        const auto r = row(code);
        if (std::all_of(r.begin(), r.end(), [](xcb_keysym_t k) { return k == 0; })) spare = code;
    }
    ASSERT_NE(spare, 0) << "no key code without symbols";
    const auto hRow = row(43), spareRow = row(spare);
    auto put = [&](int code, const std::vector<xcb_keysym_t>& keysyms) {
        xcb_generic_error_t* e = xcb_request_check(
            c, xcb_change_keyboard_mapping_checked(c, 1, static_cast<xcb_keycode_t>(code),
                                                   static_cast<std::uint8_t>(per), keysyms.data()));
        const bool ok = e == nullptr;
        std::free(e);
        return ok;
    };
    // Every mapping change the server made before a sync request is handled once it is answered.
    const int remaps = service->grabs().remaps();
    ASSERT_TRUE(put(spare, hRow));
    ASSERT_TRUE(put(43, spareRow));
    const bool followed = syncApp() && service->grabs().remaps() > remaps;
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_h); // types on the spare key now
    const bool firedThere = firedCount(1);
    ASSERT_TRUE(put(43, hRow));
    ASSERT_TRUE(put(spare, spareRow));
    ASSERT_TRUE(followed) << "the grabs never read the new keyboard mapping";
    EXPECT_TRUE(firedThere) << "the shortcut did not follow its key to key code " << spare;
    EXPECT_EQ(fired, std::vector<std::string>{"focusLeft"});
    ASSERT_TRUE(syncApp());
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_h);
    EXPECT_TRUE(firedCount(2)) << "and back on key code 43";
}

TEST_F(HotkeysDesktopTest, HotkeysAppShortcutsHeldByAnotherProgramAreTakenAndLogged) {
    auto other = host::XConnection::open(display());
    ASSERT_TRUE(other);
    xcb_generic_error_t* error =
        xcb_request_check(other->raw(), xcb_grab_key_checked(other->raw(), 0, other->root(),
                                                             XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 114,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(), folder / "session.json");
    host::LogSink::shared().recent().clear();
    ASSERT_TRUE(connectHotkeys(desktop, live.manager));
    EXPECT_EQ(brevant::Hotkeys::shared().taken(), KeyComboSet{ctrlOptRight});
    const auto names = HotkeysDesktopTest::names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "focusRight"), 1)
        << "its other shortcut (Ctrl+Alt+L) works";
    bool logged = false;
    for (const auto& record : host::LogSink::shared().recent().since(-1e300))
        logged =
            logged || record.message ==
                          "These shortcuts are held by another program and do nothing here: Ctrl+Alt+Right.";
    EXPECT_TRUE(logged);
}

// The app's own shortcuts, connected as the app connects them, performing actions on tiling in this
// process.
TEST_F(HotkeysDesktopTest, HotkeysAppShortcutsFocusAndMoveColumns) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B w=400 h=300");
    const xcb_window_t cw = app->open("c", "title=C w=400 h=300");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(a) && managed(b) && managed(cw)) << "the window server took every window on";
    auto defaults = std::make_shared<host::InMemoryDefaults>();
    defaults->setValue(kConfigKey, json::Value({{"animate", false}}));
    live = Live::build(desktop, defaults, folder / "session.json");
    live.manager->start();
    ASSERT_TRUE(live.manager->running);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(live.manager->tiledCount(), 3);
    ASSERT_TRUE(connectHotkeys(desktop, live.manager));
    auto& hotkeys = brevant::Hotkeys::shared();
    EXPECT_TRUE(hotkeys.taken().empty());
    EXPECT_FALSE(hotkeys.registeredNames().empty());

    const auto order = columnOrder(*live.manager);
    ASSERT_EQ(order.size(), 3u);
    // Last, then first: the second always changes the strip's focus, so it always asks for it.
    live.manager->perform(Action::focusLast);
    live.manager->perform(Action::focusFirst);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(inputFocus(x()), order[0]);

    // Ctrl+Alt+Right: focus right.
    auto settle = [this] { return syncApp(); };
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_Right, settle);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(inputFocus(x()), order[1]) << "focus did not move right";
    EXPECT_EQ(live.manager->focusedID(), order[1]);

    // Ctrl+Alt+Shift+Right: the focused column moves right, and its window with it.
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Shift_L}, XKB_KEY_Right, settle);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(columnOrder(*live.manager), (std::vector<WindowID>{order[0], order[2], order[1]}));
    EXPECT_GT(frameOf(order[1]).x(), frameOf(order[2]).x()) << "the window did not move with its column";
    EXPECT_EQ(inputFocus(x()), order[1]);
}

// The built app run as a user runs it, on a private server of its own, driven by its default
// shortcuts through XTest.
class HotkeysEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.start(&error)) << error;
        // Short, so the control socket's path inside it stays within what a socket address holds.
        char pattern[] = "/tmp/varandel-hk-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        home = pattern;
        // Animations off, so each action's frames are its last; the welcome window, which a first
        // start opens and gives the focus, done with.
        const auto config = home / ".config" / VARANDEL_BUNDLE_IDENTIFIER;
        std::filesystem::create_directories(config);
        std::ofstream(config / "defaults.json")
            << R"({"config": {"animate": false, "hasCompletedOnboarding": true}})"
            << "\n";
        std::filesystem::permissions(config / "defaults.json", std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_write);
        watcher = std::make_unique<desktoptest::XWatcher>(server.display());
        noAutoRepeat(watcher->x());
        input = std::make_unique<desktoptest::FakeInput>(watcher->x());
        sync = std::make_unique<desktoptest::AppSync>(server.display());
    }

    void TearDown() override {
        if (app > 0) desktoptest::stopProcess(app, 5);
        client.reset();
        sync.reset();
        input.reset();
        watcher.reset();
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    void startApp() {
        const int err = ::open((home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        desktoptest::SpawnOptions options;
        options.environment = {{"DISPLAY", server.display()},
                               {"HOME", home.string()},
                               {"XDG_CONFIG_HOME", (home / ".config").string()},
                               {"XDG_DATA_HOME", (home / ".local/share").string()},
                               {"XDG_CACHE_HOME", (home / ".cache").string()}};
        options.dupFds = {{err, 1}, {err, 2}};
        std::string error;
        app = desktoptest::spawnProcess({VARANDEL_BINARY}, options, &error);
        ::close(err);
        ASSERT_GT(app, 0) << error;
    }

    std::string appOutput() {
        std::ifstream in(home / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    host::Rect frame(xcb_window_t w) { return desktoptest::geometryOf(watcher->x(), w); }

    // The windows as the strip orders them, read from the screen: left to right. Each frame is read
    // once, before sorting: the app may move them meanwhile, and a comparison that changes its
    // answer during a sort breaks the sort.
    std::vector<xcb_window_t> leftToRight() {
        std::vector<std::pair<double, xcb_window_t>> byX;
        for (xcb_window_t w : windows)
            byX.emplace_back(frame(w).x(), w);
        std::sort(byX.begin(), byX.end());
        std::vector<xcb_window_t> order;
        for (const auto& [x, w] : byX)
            order.push_back(w);
        return order;
    }

    // Every window tiled: as tall as the visible frame less the gaps, under the top gap.
    bool tiled() {
        return std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) {
            const host::Rect r = frame(w);
            return r.height() == 780 && r.y() == 10;
        });
    }

    desktoptest::XvfbServer server;
    std::unique_ptr<desktoptest::XWatcher> watcher;
    std::unique_ptr<desktoptest::FakeInput> input;
    std::unique_ptr<desktoptest::AppSync> sync;
    std::unique_ptr<desktoptest::TestClient> client;
    std::vector<xcb_window_t> windows;
    std::filesystem::path home;
    pid_t app = -1;
};

TEST_F(HotkeysEndToEndTest, HotkeysFocusRightAndMoveRightShortcutsDriveTheRunningApp) {
    client = std::make_unique<desktoptest::TestClient>(server.display());
    for (const char* name : {"a", "b", "c"})
        windows.push_back(client->open(name, std::string("title=") + name + " w=400 h=300"));
    startApp();
    // Each step is looked at once the app has answered a sync request sent right after it; each
    // chord is played as a hand plays it, the app caught up with each part before the next.
    ASSERT_TRUE(sync->sync()) << appOutput();
    ASSERT_TRUE(tiled()) << appOutput();
    auto settle = [this] { return sync->sync(); };

    // Focus last, then focus first (Ctrl+Alt+Super+Right and Left): whichever column the
    // strip focused at launch, the first of them changes it and so gives the focus; the second
    // comes back to the first column.
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L}, XKB_KEY_Right, settle);
    ASSERT_TRUE(sync->sync()) << appOutput();
    ASSERT_EQ(inputFocus(watcher->x()), leftToRight()[2]) << "focus-last did not focus the last column\n"
                                                          << appOutput();
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L}, XKB_KEY_Left, settle);
    ASSERT_TRUE(sync->sync()) << appOutput();
    const auto order = leftToRight();
    ASSERT_EQ(inputFocus(watcher->x()), order[0]) << "focus-first did not focus the first column\n"
                                                  << appOutput();

    // Focus right (Ctrl+Alt+Right): the second column.
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L}, XKB_KEY_Right, settle);
    ASSERT_TRUE(sync->sync()) << appOutput();
    EXPECT_EQ(leftToRight(), order);
    ASSERT_EQ(inputFocus(watcher->x()), order[1]) << "focus-right did not move the focus\n" << appOutput();

    // Move right (Ctrl+Alt+Shift+Right): the second column changes places with the third and
    // keeps the focus, which tells it from move-left.
    pressChord(*input, {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Shift_L}, XKB_KEY_Right, settle);
    ASSERT_TRUE(sync->sync()) << appOutput();
    EXPECT_EQ(leftToRight(), (std::vector<xcb_window_t>{order[0], order[2], order[1]}))
        << "move-right did not move the column\n"
        << appOutput();
    EXPECT_EQ(inputFocus(watcher->x()), order[1]);
    EXPECT_TRUE(tiled());
}

} // namespace
} // namespace hotkeys_desktop_tests
} // namespace varandel
