/*
 * Tests the desktop as a whole: window lists and cached window reads, apps and launching, displays
 * and their visible frames, virtual desktops, the pointer and workspace notifications. Most tests
 * use a fixture that opens a desktop with its own window server on a private display and gives it
 * a temporary folder of desktop entries. Client windows name made-up process numbers, so one
 * client can stand in for several apps. State that changes in the background is polled until it
 * fits, while notifications are collected on the shared event thread. A few plain tests call pure
 * functions and need no display.
 */
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/EventHub.h"
#include "Host/Desktop/support/DesktopTest.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace desktop_tests {

using desktoptest::DesktopTest;
using desktoptest::Recorder;
using desktoptest::TestClient;
using host::Desktop;
using host::Rect;
using host::WorkspaceEvent;
using host::WorkspaceNotification;

namespace {

// A desktop with our window server on the private display, and a folder of desktop entries.
class DesktopFixture : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // The process number and test name keep test processes that run side by side out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("varandel-desktop-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "applications");
        // The entry's id and its window class differ on purpose, so that a window of class Gedit
        // can be matched to it only through StartupWMClass.
        writeEntry("org.example.Editor",
                   "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=editor %F\n"
                   "StartupWMClass=Gedit\n");
        writeEntry("org.example.Notes", "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
        // Comes after the entries are written. A test that adds entries later closes the desktop
        // and opens it again for the same reason.
        openDesktop();
    }
    void TearDown() override {
        // The desktop closes first: its listener pushes into `workspace`, and its application
        // folder is about to be deleted.
        desktop.reset();
        std::filesystem::remove_all(folder);
        DesktopTest::TearDown();
    }
    void writeEntry(const std::string& id, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // this returns. The id becomes the file name, which is how the tests then find it as a
        // bundle ID.
        std::ofstream(folder / "applications" / (id + ".desktop")) << text;
    }
    // Kept apart from SetUp so that a test can reset the desktop and open it afresh with the same
    // options.
    void openDesktop() {
        Desktop::Options options;
        options.displayName = display();
        // Short, so that a window server that was refused the screen tries again soon after it
        // becomes free.
        options.server.retryInterval = 0.05;
        options.applicationFolders = {(folder / "applications").string()};
        std::string error;
        desktop = Desktop::open(options, &error);
        ASSERT_TRUE(desktop) << error;
        ASSERT_TRUE(desktop->windowServer()->waitUntilGranted(true, 10.0));
    }
    bool viewable(xcb_window_t w) { return host::readWindow(x(), w, host::readAttributes).viewable(); }
    // Workspace notifications, read on the shared event thread, kept until the desktop closes.
    void recordWorkspace() {
        // Only what happens after this call is recorded, so tests call it before the steps whose
        // notifications they expect. The callback runs on the event thread while the test thread
        // waits on the recorder.
        host::RunLoop& loop = host::RunLoopThread::accessibility().runLoop();
        desktop->hub().attach(loop);
        desktop->hub().addWorkspaceListener(loop,
                                            [this](const WorkspaceNotification& n) { workspace.push(n); });
    }
    // Waits for a notification whose event and process both match. One recorded earlier counts
    // too, so tests clear `workspace` before they wait for the same kind again.
    bool sawWorkspace(WorkspaceNotification n) {
        return workspace.waitFor([&](const std::vector<WorkspaceNotification>& list) {
            return std::find(list.begin(), list.end(), n) != list.end();
        });
    }
    // Every X event so far has been turned into notifications.
    void catchUp() {
        // Shared with the hub's loop, which may still set it after a wait that gave up.
        auto caught = std::make_shared<std::atomic<bool>>(false);
        // Tests need this before they check that a notification did not come; otherwise it might
        // merely be late.
        desktop->hub().whenCaughtUp([caught] { *caught = true; });
        ASSERT_TRUE(watcher().waitUntil([caught] { return caught->load(); }));
    }

    // Declared before the desktop and so destroyed after it, since the desktop's listener writes
    // here.
    Recorder<WorkspaceNotification> workspace;
    std::filesystem::path folder;
    std::shared_ptr<Desktop> desktop;
};

using DesktopWindowList = DesktopFixture;

// While a read scope is open, a read of its window is answered from the record taken when the
// scope began, but only if it asks for that single window and for no field beyond those the scope
// read.
TEST_F(DesktopWindowList, AReadScopeAnswersItsWindowFromTheOneReadItMade) {
    auto c = client();
    const xcb_window_t a = c->open("a", "title=Before");
    const xcb_window_t b = c->open("b", "title=Other");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(a) && viewable(b); }));
    {
        host::WindowReadScope once(x(), a, host::readTitle | host::readGeometry);
        c->command("title a After");
        // Sent after the change to a by the same client. Once b shows its new title, a's new title
        // should be on the server as well, so a "Before" read below can only come from the scope.
        c->command("title b Changed");
        // Another window is read afresh: its new title shows once the client's change is in.
        ASSERT_TRUE(watcher().waitUntil([&] { return host::readWindow(x(), b, host::readTitle).title == "Changed"; }));
        EXPECT_EQ(host::readWindow(x(), a, host::readTitle).title, "Before");
        EXPECT_EQ(host::readWindows(x(), {a, b}, host::readTitle).front().title, "After") << "several windows";
        // The class was not part of the scope's read, so the whole answer comes from the server
        // and the title is the new one, not a mix of old and new.
        EXPECT_EQ(host::readWindow(x(), a, host::readTitle | host::readClass).title, "After") << "more fields";
    }
    EXPECT_EQ(host::readWindow(x(), a, host::readTitle).title, "After") << "the scope is over";
}

// A connection given fresh records takes a window's kept record for the fields it holds, in its
// place in a batch read with other windows, and asks the server for the rest and once it is gone.
TEST_F(DesktopWindowList, FreshRecordsAnswerTheFieldsTheyHoldInTheirPlaceInABatch) {
    auto c = client();
    const xcb_window_t a = c->open("a", "title=Server");
    const xcb_window_t b = c->open("b", "title=Other");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(a) && viewable(b); }));
    auto fresh = std::make_shared<host::FreshRecords>();
    // A connection of its own, so that giving it kept records leaves x() reading from the server.
    auto reader = host::XConnection::open(display());
    ASSERT_TRUE(reader);
    reader->setFreshRecords(fresh);
    // Filled in by hand with a title the server does not have, so each answer shows where it came
    // from: "Kept" from the record, "Server" from the window.
    host::WindowRecord kept;
    kept.id = a;
    kept.exists = true;
    kept.title = "Kept";
    fresh->keep(kept, host::readTitle | host::readAttributes, {a}, {});

    // Asked for as b, a, the reverse of how they were opened. The answers must come in the order
    // asked for, although b is read from the server and a from the kept record.
    const auto both = host::readWindows(*reader, {b, a}, host::readTitle);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].id, b);
    EXPECT_EQ(both[0].title, "Other");
    EXPECT_EQ(both[1].id, a);
    EXPECT_EQ(both[1].title, "Kept");
    // The kept record holds title and attributes but no class, so it is passed over entirely and
    // even the title is the server's.
    EXPECT_EQ(host::readWindow(*reader, a, host::readTitle | host::readClass).title, "Server") << "more fields";
    EXPECT_EQ(host::readWindow(x(), a, host::readTitle).title, "Server") << "another connection";
    fresh->forget(a);
    EXPECT_EQ(host::readWindow(*reader, a, host::readTitle).title, "Server");
}

// While our window server holds a new window back, its app is known without asking the server,
// and the desktops asked about it are those read with it; once it is shown, neither holds.
TEST_F(DesktopWindowList, AHeldWindowsAppIsKnownWithoutAskingUntilItIsShown) {
    // Has to be set before the client opens its window, or the window would be shown straight
    // away.
    desktop->windowServer()->holdNewWindows(true);
    auto c = client();
    const xcb_window_t w = c->open("w", "pid=4300 x=10 y=10 w=300 h=200");
    // A held window is not on screen, so the test cannot wait for it to be viewable; it waits
    // until the desktop knows its app instead.
    ASSERT_TRUE(watcher().waitUntil([&] { return desktop->knowsAppWithoutAsking(4300); }));
    EXPECT_FALSE(desktop->knowsAppWithoutAsking(4301));
    EXPECT_EQ(desktop->windowsOf(4300), std::vector<xcb_window_t>{w});
    EXPECT_FALSE(desktop->publishesDesktops(w)) << "our own single desktop";
    // Desktops are published after the window was read. The question about this window keeps its
    // earlier answer, while the one without a window sees the change at once.
    c->command("desktops 3 1");
    EXPECT_FALSE(desktop->publishesDesktops(w)) << "as read with the window";
    EXPECT_TRUE(desktop->publishesDesktops());
    desktop->windowServer()->holdNewWindows(false);
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w); }));
    // Both answers turn round once the window is shown: the app is no longer known without asking,
    // and the desktops are read as they are now.
    EXPECT_FALSE(desktop->knowsAppWithoutAsking(4300));
    EXPECT_TRUE(desktop->publishesDesktops(w));
    c->command("no-desktops");
}

// Opens one window of each kind and compares process, layer and visibility in both lists, then
// raises one window to check the front-to-back order.
TEST_F(DesktopWindowList, ListsWindowsFrontToBackWithOwnersLayersAndBounds) {
    auto app = client();
    xcb_window_t normal =
        app->open("normal", "pid=4242 title=" + TestClient::encode("Main Window") + " x=10 y=20 w=300 h=200");
    xcb_window_t above = app->open("above", "pid=4242 states=above x=50 y=60 w=100 h=100");
    // Never mapped, the iconic window keeps the place in the stacking order it was created in: made
    // before the dock, it is below it whenever the window server maps the dock, and so below a
    // window raised straight under the dock.
    xcb_window_t iconic = app->open("iconic", "pid=4242 iconic=1");
    xcb_window_t dock = app->open("dock", "pid=4243 type=dock x=0 y=770 w=1280 h=30");
    xcb_window_t popup = app->open("popup", "override=1 pid=4242 x=5 y=5 w=80 h=40");
    xcb_window_t noPid = app->open("nopid", "pid=none");
    // The iconic window is listed only once the window server has kept it, which a mapped window
    // alone does not show.
    ASSERT_TRUE(watcher().waitUntil([&] {
        // The popup is override-redirect, so the window server does not manage it; for this one
        // the test waits until it is viewable.
        return managed(normal) && managed(above) && managed(dock) && viewable(popup) && managed(noPid) &&
               managed(iconic);
    }));

    struct Expect {
        xcb_window_t window;
        std::int32_t pid;
        int layer;
        bool onScreen;
    };
    const std::vector<Expect> expected = {
        {normal, 4242, host::layers::normal, true},      {above, 4242, host::layers::floating, true},
        {dock, 4243, host::layers::dock, true},          {popup, 4242, host::layers::popup, true},
        {noPid, app->pid(), host::layers::normal, true}, // from the X-Resource extension
        {iconic, 4242, host::layers::normal, false}};
    // Both lists are taken once, before the loop, so every window is checked against the same
    // state.
    auto onScreen = desktop->windowList(host::WindowListOption::onScreenOnly);
    auto all = desktop->windowList(host::WindowListOption::all);
    for (const Expect& e : expected) {
        auto find = [&](const std::vector<host::WindowInfo>& list) {
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const host::WindowInfo& i) { return i.number == e.window; });
            return it == list.end() ? std::optional<host::WindowInfo>() : *it;
        };
        auto inAll = find(all);
        ASSERT_TRUE(inAll) << e.window;
        EXPECT_EQ(inAll->ownerPid, e.pid) << e.window;
        EXPECT_EQ(inAll->layer, e.layer) << e.window;
        EXPECT_EQ(inAll->onScreen, e.onScreen) << e.window;
        // A window must be in the on-screen list exactly when it is marked as on screen. The
        // iconic one is therefore in the full list alone.
        EXPECT_EQ(find(onScreen).has_value(), e.onScreen) << e.window;
    }
    auto main = desktop->windowInfo(normal);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->name, "Main Window");
    EXPECT_EQ(main->ownerName, "TestApp");
    EXPECT_EQ(main->bounds, Rect(10, 20, 300, 200));
    // Front to back: the window raised last comes first, but for the dock, which stays in front of
    // every window.
    ASSERT_TRUE(desktop->raise(normal));
    onScreen = desktop->windowList(host::WindowListOption::onScreenOnly);
    // Stops the test before the two indexed reads below if the list is too short.
    ASSERT_GE(onScreen.size(), 2u);
    EXPECT_EQ(onScreen[0].number, dock);
    EXPECT_EQ(onScreen[1].number, normal);
    // An app's own windows are listed front to back too, and the dock is not among them because it
    // belongs to process 4243.
    EXPECT_EQ(desktop->windowsOf(4242).front(), normal);
    EXPECT_FALSE(desktop->windowInfo(0x7ffffff0).has_value());
}

using DesktopApps = DesktopFixture;

// Covers the ways an app gets its identity. Process 5001 is found by its application id although
// its class is Notes-bin. 5002 has no id, but its class Gedit leads to the editor's entry. 5003
// has neither, so the class serves as both id and name. 5005 names an id without an entry: the id
// is kept, and the name comes from the class.
TEST_F(DesktopApps, NamesAppsByApplicationIdDesktopEntryOrClass) {
    auto app = client();
    app->open("notes", "pid=5001 appid=org.example.Notes class=Notes-bin");
    app->open("editor", "pid=5002 class=Gedit instance=gedit");
    app->open("plain", "pid=5003 class=Plain");
    app->open("panel", "pid=5004 class=Panel type=dock");
    app->open("stray", "pid=5005 class=Stray appid=org.example.Missing");
    ASSERT_TRUE(watcher().waitUntil([&] { return desktop->runningApps().size() >= 5; }));
    struct Expect {
        std::int32_t pid;
        std::string bundleID;
        std::string name;
        bool regular;
    };
    for (const Expect& e :
         {Expect{5001, "org.example.Notes", "Notes", true},
          Expect{5002, "org.example.Editor", "Text Editor", true}, Expect{5003, "Plain", "Plain", true},
          Expect{5004, "Panel", "Panel", false}, // only a dock
          Expect{5005, "org.example.Missing", "Stray", true}}) {
        auto a = desktop->app(e.pid);
        ASSERT_TRUE(a) << e.pid;
        EXPECT_EQ(a->bundleID, e.bundleID) << e.pid;
        EXPECT_EQ(a->name, e.name) << e.pid;
        EXPECT_EQ(a->isRegular, e.regular) << e.pid;
        EXPECT_FALSE(a->isHidden) << e.pid;
    }
    EXPECT_FALSE(desktop->app(5999).has_value());
    // The newest window has the focus, so its app is frontmost.
    EXPECT_TRUE(watcher().waitUntil([&] { return desktop->frontmostApp() == 5005; }));
    // Activating has taken effect when it returns, as the next line reads the front app without
    // waiting. For a process without windows it returns false.
    EXPECT_TRUE(desktop->activate(5002));
    EXPECT_EQ(desktop->frontmostApp(), 5002);
    EXPECT_FALSE(desktop->activate(5999));
}

// The windows of a process are followed as they open, change their process and are destroyed, so
// what the desktop knows must not be fixed when a window is first seen.
TEST_F(DesktopApps, FindsAnAppsWindowsAsTheyOpenNameAnotherProcessAndGo) {
    auto app = client();
    const xcb_window_t first = app->open("first", "pid=4250");
    const xcb_window_t second = app->open("second", "pid=4250");
    const xcb_window_t other = app->open("other", "pid=4251");
    ASSERT_TRUE(watcher().waitUntil([&] { return managed(first) && managed(second) && managed(other); }));
    // The order of the windows depends on how they are stacked, which does not matter here, so
    // both sides are sorted before they are compared.
    auto sorted = [](std::vector<xcb_window_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(desktop->windowsOf(4250)), sorted({first, second}));
    EXPECT_EQ(desktop->windowsOf(4251), std::vector<xcb_window_t>{other});
    ASSERT_TRUE(desktop->app(4251));
    EXPECT_EQ(desktop->app(4251)->pid, 4251);

    // A window that names another process after it was taken on is that process's from then on.
    const std::uint32_t renamed = 4252;
    // X lets a client change properties on another client's window, so the test can rename the
    // owner itself, without the client that opened the window taking part.
    xcb_change_property(x().raw(), XCB_PROP_MODE_REPLACE, second, x().atoms()._NET_WM_PID, XCB_ATOM_CARDINAL,
                        32, 1, &renamed);
    // xcb keeps requests in a buffer. The wait below asks the desktop and not this connection, so
    // without the flush the change might never be sent.
    xcb_flush(x().raw());
    ASSERT_TRUE(
        watcher().waitUntil([&] { return desktop->windowsOf(4252) == std::vector<xcb_window_t>{second}; }));
    // The window must leave its old process as well as join the new one; otherwise it would be
    // counted twice.
    EXPECT_EQ(desktop->windowsOf(4250), std::vector<xcb_window_t>{first});
    EXPECT_TRUE(desktop->app(4252));

    // A destroyed window is nobody's.
    xcb_destroy_window(x().raw(), other);
    xcb_flush(x().raw());
    ASSERT_TRUE(watcher().waitUntil([&] { return desktop->windowsOf(4251).empty(); }));
    EXPECT_FALSE(desktop->app(4251));
}

// Hiding an app minimises its shown windows and must remember which ones it minimised, so that
// showing the app again does not open a window the user had minimised before.
TEST_F(DesktopApps, HidingIconifiesTheAppsWindowsAndShowingBringsThemBack) {
    auto app = client();
    xcb_window_t a1 = app->open("a1", "pid=6001");
    xcb_window_t a2 = app->open("a2", "pid=6001");
    xcb_window_t other = app->open("other", "pid=6002");
    xcb_window_t alreadyIconic = app->open("iconic", "pid=6001 iconic=1");
    ASSERT_TRUE(watcher().waitUntil(
        [&] { return managed(a1) && managed(a2) && managed(other) && managed(alreadyIconic); }));
    // Recording starts before the app is hidden, so both notifications checked at the end are
    // caught.
    recordWorkspace();
    ASSERT_TRUE(desktop->setHidden(6001, true));
    EXPECT_FALSE(viewable(a1));
    EXPECT_FALSE(viewable(a2));
    // A window of another app has to be left alone.
    EXPECT_TRUE(viewable(other));
    EXPECT_TRUE(desktop->app(6001)->isHidden);
    ASSERT_TRUE(desktop->setHidden(6001, false));
    EXPECT_TRUE(viewable(a1));
    EXPECT_TRUE(viewable(a2));
    // A window that was iconic before hiding stays so.
    EXPECT_FALSE(viewable(alreadyIconic));
    EXPECT_FALSE(desktop->app(6001)->isHidden);
    EXPECT_FALSE(desktop->setHidden(6001, false)); // not hidden any more
    EXPECT_TRUE(sawWorkspace({WorkspaceEvent::appHidden, 6001}));
    EXPECT_TRUE(sawWorkspace({WorkspaceEvent::appShown, 6001}));
}

// Starts an entry whose command has a quoted path, a semicolon and a field code. A shell would end
// the command at the semicolon; here the file "plain;echo" must appear under its full name.
TEST_F(DesktopApps, LaunchRunsTheEntrysProgramWithoutAShell) {
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directories(out);
    // Field codes drop out, quotes keep spaces, and shell syntax stays literal text.
    writeEntry("org.example.Toucher", "[Desktop Entry]\nType=Application\nName=Toucher\nExec=touch \"" +
                                          (out / "with space").string() + "\" " +
                                          (out / "plain;echo").string() + " %U\n");
    writeEntry("org.example.Broken",
               "[Desktop Entry]\nType=Application\nName=Broken\nExec=touch \"unterminated\n");
    // The desktop opened in SetUp predates these two entries, so it is opened again.
    desktop.reset();
    openDesktop();
    EXPECT_TRUE(desktop->launch("org.example.Toucher"));
    // The launched program runs on its own, so its files appear some time after launch() returns.
    EXPECT_TRUE(watcher().waitUntil([&] {
        return std::filesystem::exists(out / "with space") && std::filesystem::exists(out / "plain;echo");
    }));
    EXPECT_FALSE(std::filesystem::exists(out / "%U"));
    // A command line that cannot be parsed and an id without an entry are both reported as false,
    // with nothing started.
    EXPECT_FALSE(desktop->launch("org.example.Broken"));
    EXPECT_FALSE(desktop->launch("org.example.NotInstalled"));
}

TEST(DesktopEntryExec, SplitsArgumentsAndDropsFieldCodes) {
    struct Case {
        std::string exec;
        std::optional<std::vector<std::string>> args;
    };
    // A field code on its own is dropped, while %% stands for one percent sign. A line that leaves
    // no program to run, blank or just "%F", gives nullopt, as does an open quote. The cases with
    // a NUL pass their length, 11 and 9 characters, because a string made from a plain literal
    // would end at the NUL and the case would test something else.
    const std::vector<Case> cases = {
        {"gedit %U", std::vector<std::string>{"gedit"}},
        {"\"/opt/My App/run\" --flag %f", std::vector<std::string>{"/opt/My App/run", "--flag"}},
        {"app --percent=100%%", std::vector<std::string>{"app", "--percent=100%"}},
        {"app \"quoted \\\"inner\\\"\"", std::vector<std::string>{"app", "quoted \"inner\""}},
        {"rm -rf $(x);true", std::vector<std::string>{"rm", "-rf", "$(x);true"}},
        {"app \"unterminated", std::nullopt},
        {"   ", std::nullopt},
        {"%F", std::nullopt},
        // A NUL would cut an argument short on its way to posix_spawn.
        {std::string("app --x\0--y", 11), std::nullopt},
        {std::string("app \"a\0b\"", 9), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::execArguments(c.exec), c.args) << c.exec;
}

using DesktopDisplays = DesktopFixture;

// With no dock the whole screen is visible. The dock then reserves space at the top, and later at
// the bottom too.
TEST_F(DesktopDisplays, OneScreenWithADockStrutLeavesTheRestVisible) {
    auto displays = desktop->displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 1280, 800));
    EXPECT_EQ(displays[0].visible, Rect(0, 0, 1280, 800));
    EXPECT_EQ(displays[0].identifier, "screen"); // the output's name: Xvfb has no EDID
    auto app = client();
    // The strut lists left, right, top and bottom. Reserving 28 at the top moves the visible area
    // down to y 28 and leaves 800 - 28 = 772.
    app->open("dock", "type=dock x=0 y=0 w=1280 h=28 strut=0,0,28,0");
    EXPECT_TRUE(
        watcher().waitUntil([&] { return desktop->displays()[0].visible == Rect(0, 28, 1280, 772); }));
    // Now 40 is reserved at the bottom as well: 800 - 28 - 40 = 732. The dock window itself does
    // not move; the strut alone decides.
    app->command("strut dock 0 0 28 40");
    EXPECT_TRUE(
        watcher().waitUntil([&] { return desktop->displays()[0].visible == Rect(0, 28, 1280, 732); }));
}

TEST_F(DesktopDisplays, TwoMonitorsEachWithTheirOwnVisibleFrame) {
    // The right monitor is given first and the left one marked as primary, so the order checked
    // below cannot simply be the order of setup.
    ASSERT_TRUE(desktoptest::setMonitors(
        x(), {{"RIGHT", Rect(640, 0, 640, 800)}, {"LEFT", Rect(0, 0, 640, 800), true}}));
    auto app = client();
    // A dock along the bottom of the left monitor only (partial strut spanning x 0..639).
    app->open("dock", "type=dock x=0 y=760 w=640 h=40 strut=0,0,0,40,0,0,0,0,0,0,0,639");
    // Waits for both changes, the second monitor and the dock's strut: 800 - 40 = 760 on the
    // primary display.
    ASSERT_TRUE(watcher().waitUntil(
        [&] { return desktop->displays().size() == 2 && desktop->displays()[0].visible.height() == 760; }));
    auto displays = desktop->displays();
    // The primary display comes first.
    EXPECT_EQ(displays[0].identifier, "LEFT");
    EXPECT_TRUE(displays[0].primary);
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 640, 800));
    EXPECT_EQ(displays[0].visible, Rect(0, 0, 640, 760));
    EXPECT_EQ(displays[1].identifier, "RIGHT");
    EXPECT_EQ(displays[1].frame, Rect(640, 0, 640, 800));
    // The strut covers x 0 to 639 and this monitor begins at 640, so it keeps its full height.
    EXPECT_EQ(displays[1].visible, Rect(640, 0, 640, 800));
    EXPECT_NE(displays[0].number, displays[1].number);
    // The same monitors give the same identifiers again.
    EXPECT_EQ(desktop->displays(), displays);
}

// Checks visibleFrame on its own with two 1000-wide monitors side by side on a 2000x1000 screen.
// Struts are measured from the edges of the whole screen, so each must be cut to the part that
// overlaps the monitor in question.
TEST(DesktopVisibleFrame, StrutsCountOnlyWhereTheyOverlap) {
    const double w = 2000, h = 1000;
    host::Strut topFull;
    topFull.top = 30;
    // The end of a strut's span is inclusive, so covering the full width means ending at w - 1.
    topFull.topEndX = w - 1;
    host::Strut leftOfSecond; // a panel on the left edge of the whole screen
    leftOfSecond.left = 50;
    leftOfSecond.leftEndY = h - 1;
    host::Strut huge;
    huge.bottom = 5000;
    huge.bottomEndX = w - 1;
    struct Case {
        Rect frame;
        std::vector<host::Strut> struts;
        Rect visible;
    };
    // The left panel reaches x 50. The second monitor starts at 1000 and loses nothing to it, just
    // 30 to the top strut; the first monitor goes from 1000 to 950 wide. The last strut, 5000 high
    // on a 1000 high screen, stops at height 0.
    const std::vector<Case> cases = {
        {Rect(0, 0, 1000, 1000), {topFull}, Rect(0, 30, 1000, 970)},
        {Rect(1000, 0, 1000, 1000), {topFull, leftOfSecond}, Rect(1000, 30, 1000, 970)},
        {Rect(0, 0, 1000, 1000), {leftOfSecond}, Rect(50, 0, 950, 1000)},
        {Rect(0, 0, 1000, 1000), {huge}, Rect(0, 0, 1000, 0)}, // never negative
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::visibleFrame(c.frame, c.struts, w, h), c.visible);
}

// The same bytes must always give the same identifier, and different ones a different one, so a
// monitor can be recognised again. The length of 36 and the dash at index 8 fit the text form of a
// UUID.
TEST(DesktopIdentifiers, DigestIsStableAndDistinct) {
    std::string edidA(128, '\x01'), edidB(128, '\x02');
    EXPECT_EQ(host::digestIdentifier(edidA), host::digestIdentifier(edidA));
    EXPECT_NE(host::digestIdentifier(edidA), host::digestIdentifier(edidB));
    EXPECT_EQ(host::digestIdentifier(edidA).size(), 36u);
    EXPECT_EQ(host::digestIdentifier(edidA)[8], '-');
}

using DesktopSpaces = DesktopFixture;

// A window naming a desktop is not enough: until the count and the current desktop are published,
// the desktop reports none. "desktops 4 2" publishes four with number 2 current, while the window
// stays on 1.
TEST_F(DesktopSpaces, DesktopsCountOnlyWhereTheyArePublished) {
    auto app = client();
    xcb_window_t w = app->open("w", "desktop=1");
    EXPECT_FALSE(desktop->publishesDesktops());
    app->command("desktops 4 2");
    EXPECT_TRUE(desktop->publishesDesktops());
    EXPECT_EQ(desktop->currentDesktop(), 2u);
    EXPECT_EQ(desktop->desktopOf(w), 1u);
    app->command("no-desktops");
    EXPECT_FALSE(desktop->publishesDesktops());
}

TEST_F(DesktopFixture, NotTrustedWhileAnotherWindowManagerHoldsTheScreen) {
    // Gives up the screen first, since X lets one client at a time act as window manager and the
    // other client could not take over otherwise.
    desktop.reset();
    auto other = client();
    ASSERT_EQ(other->command("become-wm"), "");
    Desktop::Options options;
    options.displayName = display();
    options.server.retryInterval = 0.05;
    options.applicationFolders = {};
    // Opening succeeds even though the window server cannot have the screen yet; it goes on trying
    // in the background.
    desktop = Desktop::open(options, nullptr);
    ASSERT_TRUE(desktop);
    // Two attempts show that it has been refused and has tried again. Checking trust any earlier
    // could pass merely because nothing had been tried.
    ASSERT_TRUE(watcher().waitUntil([&] { return desktop->windowServer()->attempts() >= 2; }));
    EXPECT_FALSE(desktop->isTrusted());
    other->quit(); // the other window manager goes with its connection
    EXPECT_TRUE(desktop->windowServer()->waitUntilGranted(true, 10.0));
    EXPECT_TRUE(desktop->isTrusted());
}

using DesktopPointer = DesktopFixture;

// Moves the pointer and reads it and the buttons back at once, with no waiting in between.
TEST_F(DesktopPointer, WarpsAndReadsButtons) {
    desktop->warpPointer({123, 456});
    EXPECT_EQ(desktop->pointerLocation(), (host::Point{123, 456}));
    desktoptest::FakeInput input(x());
    input.press(1);
    EXPECT_EQ(desktop->pressedButtons(), 1);
    input.press(3);
    // The result is a bit mask in which X button 1 is bit 0 and X button 3 is bit 1: 1 + 2 = 3.
    // Using X's own numbering for the bits would give 1 + 4 = 5.
    EXPECT_EQ(desktop->pressedButtons(), 3);
    input.release(1);
    input.release(3);
    EXPECT_EQ(desktop->pressedButtons(), 0);
    desktop->warpPointer({std::nan(""), 5}); // refused, nothing moves
    // The y of 5 was valid, yet it was not used either: a position is taken whole or not at all.
    EXPECT_EQ(desktop->pointerLocation(), (host::Point{123, 456}));
}

using DesktopWorkspace = DesktopFixture;

// Goes through the workspace events one after another, clearing the record wherever an earlier
// notification could satisfy a later check.
TEST_F(DesktopWorkspace, AnnouncesAppsSpacesAndDisplays) {
    recordWorkspace();
    auto contains = [&](WorkspaceNotification n) { return sawWorkspace(n); };
    auto app = client();
    // Needs a number that no process has, because an app counts as ended when its last window
    // closes only if its process is gone too.
    const std::int32_t gone = desktoptest::noProcess(7001);
    app->open("first", "pid=" + std::to_string(gone));
    EXPECT_TRUE(contains({WorkspaceEvent::appLaunched, gone}));
    EXPECT_TRUE(contains({WorkspaceEvent::appActivated, gone}));
    app->open("second", "pid=7002");
    EXPECT_TRUE(contains({WorkspaceEvent::appActivated, 7002}));
    app->command("destroy first");
    EXPECT_TRUE(contains({WorkspaceEvent::appTerminated, gone})); // no such process is left
    app->command("desktops 3 0");
    // The first command publishes three desktops with 0 current; this one makes 1 current, which
    // is the change of space being announced. The event concerns no app, so its process is 0.
    app->command("desktops 3 1");
    EXPECT_TRUE(contains({WorkspaceEvent::spaceChanged, 0}));
    workspace.clear();
    ASSERT_TRUE(
        desktoptest::setMonitors(x(), {{"A", Rect(0, 0, 640, 800), true}, {"B", Rect(640, 0, 640, 800)}}));
    EXPECT_TRUE(contains({WorkspaceEvent::displaysChanged, 0}));
    workspace.clear();
    // The monitors stay the same here. It is the visible area that shrinks by the dock's 20 at the
    // top, and that is announced as a display change too.
    app->open("dock", "type=dock strut=0,0,20,0 pid=7003");
    EXPECT_TRUE(contains({WorkspaceEvent::displaysChanged, 0}));
    // The app's own process is still running: closing its last window does not end it.
    workspace.clear();
    // Without a pid option the window belongs to the client's real process, which keeps running
    // after the window is destroyed.
    xcb_window_t own = app->open("own", "");
    (void)own;
    // Makes sure the app was noticed at all; otherwise the missing termination below would prove
    // nothing.
    ASSERT_TRUE(contains({WorkspaceEvent::appLaunched, app->pid()}));
    app->command("destroy own");
    catchUp();
    auto list = workspace.items();
    EXPECT_EQ(std::count(list.begin(), list.end(),
                         WorkspaceNotification{WorkspaceEvent::appTerminated, app->pid()}),
              0);
}

} // namespace
} // namespace desktop_tests
