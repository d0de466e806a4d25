/*
 * Exercises how a window manager's layout survives restarts and display changes: reading the
 * session file at start, building snapshots, saving them after a delay, giving saved strips back
 * to matching windows, and remembering display setups. A test describes displays, apps and windows
 * to a simulated desktop, starts the manager, then looks at its strips, at the session's unseen,
 * seen and setups, or at the file. Two clocks are involved: FixedWallClock sets the date from
 * which ages are counted, while platform.advance moves the timers behind delayed saves. Tests of
 * delayed saves flush the store before they look at the file.
 */
#include "VarandelEngine/SessionController.h"

#include "Host/Foundation/Files.h"
#include "VarandelCore/SessionFile.h"
#include "VarandelEngine/InputTestSupport.h"
#include "VarandelEngine/SessionStore.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace varandel {
namespace session_controller_tests {
namespace {

using inputtest::FixedWallClock;
using inputtest::TempFolder;
using wmtest::Engine;

const Display kMain = TestPlatform::mainDisplay();
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const Display kRight = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");
// In seconds, the unit of the saved dates, so kNow - 31 * kDay lies 31 days before kNow.
constexpr double kDay = 24 * 3600;
constexpr double kNow = 780'000'000; // a wall-clock moment in 2025

// Without weights, the windows share their column equally. A caller that passes weights must give
// one for each window, since the length is not checked here.
SavedColumn savedColumn(double width, std::vector<SavedWindow> windows, bool tabbed = false,
                        std::vector<double> weights = {}) {
    // This has to come before windows is moved from in the next statement, while its size can
    // still be read: two windows give the weights {1, 1}.
    if (weights.empty()) weights.assign(windows.size(), 1.0);
    return SavedColumn{width, tabbed, std::move(weights), std::move(windows)};
}

// Leaving seen out and passing std::nullopt differ: the first gives a strip dated kNow, the second
// an undated one.
SavedStrip savedStrip(std::string display, std::vector<SavedColumn> columns,
                      std::optional<std::string> name = {}, std::optional<int> level = {},
                      std::optional<double> seen = kNow) {
    SavedStrip s;
    s.display = std::move(display);
    s.level = level;
    s.name = std::move(name);
    s.columns = std::move(columns);
    s.seen = seen;
    return s;
}

// With the default, several saved windows share id 1, so a test that uses them tells its windows
// apart by title.
SavedWindow editorWindow(std::string title, WindowID id = 1) {
    return SavedWindow{id, "com.example.editor", title};
}

// The window of the desktop with this title.
WindowID titled(Engine& e, ProcessID pid, const std::string& title) {
    // The first match wins, so titles should be unique within the app. ADD_FAILURE marks the test
    // as failed but lets it go on, which is why a value is still returned: 0 stands for no window.
    for (WindowID id : e.system().windowsOf(pid))
        if (e.system().window(id)->title == title) return id;
    ADD_FAILURE() << "no window titled " << title;
    return 0;
}

// A strip without a name gives "-", so the result keeps one entry per strip and a comparison also
// covers count and order.
std::vector<std::string> namesOf(const std::vector<SavedStrip>& strips) {
    std::vector<std::string> names;
    for (const auto& s : strips)
        names.push_back(s.name.value_or("-"));
    return names;
}

// A started manager saving its session in a private folder, with an editor of two windows on the
// main display.
struct SavingEditor {
    // Declared before the engine because members are built in this order and the engine's
    // initialiser asks the folder for its path. Destruction runs the other way, so the engine is
    // gone before its folder.
    TempFolder folder;
    Engine e{Config{}, folder.sessionFile()};
    // After this the first save has already been handed to the store, so a test that must begin
    // without a file flushes the store and removes it.
    SavingEditor() {
        e.platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
        e.system().setDisplays({kMain});
        e.startAndSettle();
    }
};

// ---- Reading at start -------------------------------------------------------------------------

TEST(SessionController, StartKeepsStripsYoungerThan30DaysAndSetupsYoungerThan90) {
    // Age limits apply to dated entries: a strip of 31 days is dropped and one of 29 stays, a
    // setup of 91 days is dropped and one of 89 stays. Entries without a date stay, and so does
    // the strip dated a day ahead, whose age is negative. The fixed clock keeps these ages exact.
    FixedWallClock clock(kNow);
    TempFolder folder;
    Engine e(Config{}, folder.sessionFile());
    const auto column = savedColumn(0.5, {editorWindow("x")});
    SavedSession file;
    file.strips = {savedStrip("a", {column}, "31 days", {}, kNow - 31 * kDay),
                   savedStrip("b", {column}, "29 days", {}, kNow - 29 * kDay),
                   savedStrip("c", {column}, "undated", {}, std::nullopt),
                   savedStrip("d", {column}, "from the future", {}, kNow + kDay)};
    file.setups = {SavedSetup{{"a"}, {}, kNow - 91 * kDay}, SavedSetup{{"b"}, {}, kNow - 89 * kDay},
                   SavedSetup{{"c"}, {}, std::nullopt}};
    e.store->saveNow(file);

    e.startAndSettle();
    const SessionController& session = e.wm->session();
    // No window claimed the surviving strips, so they are still waiting in unseen, in the order of
    // the file.
    EXPECT_EQ(namesOf(session.unseen), (std::vector<std::string>{"29 days", "undated", "from the future"}));
    ASSERT_EQ(session.setups.size(), 2u);
    EXPECT_EQ(session.setups[0].displays, std::vector<std::string>{"b"});
    EXPECT_EQ(session.setups[1].displays, std::vector<std::string>{"c"});
}

// The platform clock is moved by hand around the one-second delay: 0.9 s after the start nothing
// may be on disk, at 1.1 s the layout must be.
TEST(SessionController, WithoutAFileTheFirstLayoutIsSavedOneSecondLater) {
    TempFolder folder;
    Engine e(Config{}, folder.sessionFile());
    // The right display is given first, yet the setup is expected as left, right: a remembered
    // setup does not follow the order in which the displays were reported.
    e.system().setDisplays({kRight, kLeft});
    e.system().addApp(10, "com.example.editor", "Editor");
    e.system().addWindow(10, "one", {100, 100, 500, 400});
    e.system().addWindow(10, "two", {1600, 100, 500, 400});
    e.wm->start();
    e.platform.advance(0.9);
    // Flushing first makes the missing file mean that no save was due. Without it, a write might
    // just not have run yet.
    e.store->flush();
    EXPECT_FALSE(std::filesystem::exists(folder.sessionFile()));
    e.platform.advance(0.2);
    e.store->flush();
    const SavedSession saved = SessionFile::load(folder.sessionFile());
    ASSERT_EQ(saved.strips.size(), 2u);
    ASSERT_EQ(saved.setups.size(), 1u);
    EXPECT_EQ(saved.setups[0].displays, (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(saved.setups[0].strips.size(), 2u);
    for (const auto& strip : saved.strips) {
        ASSERT_EQ(strip.columns.size(), 1u);
        EXPECT_EQ(strip.columns[0].windows[0].bundleID, "com.example.editor");
        EXPECT_FALSE(strip.level);
    }
}

// ---- Snapshots --------------------------------------------------------------------------------

TEST(SessionController, ASnapshotListsLiveStripsFirstAndTheCurrentSetupFirst) {
    // A snapshot joins live strips with those in unseen, and the current setup with those in
    // setups. Live data comes first and replaces an entry for the same place, so of four strips
    // three remain, and of three setups two.
    FixedWallClock clock(kNow);
    Engine e;
    e.system().setDisplays({kMain});
    e.system().addApp(10, "com.example.editor", "Editor");
    const WindowID one = e.system().addWindow(10, "one", {100, 100, 500, 400}).id;
    e.startAndSettle();
    const StripKey main0{"main", 0, 0}, main1{"main", 0, 1};
    // Window 4242 does not exist on the desktop, so the snapshot can give its number but knows no
    // app or title, and both come out as empty strings.
    e.wm->strips[main1] = Strip({Column({4242}, 0.7)});
    e.wm->strips[main1].name = "Later";

    SessionController& session = e.wm->session();
    const auto column = savedColumn(0.5, {editorWindow("x")});
    // A saved strip without a level counts as level 0, so the first one has the key of a live
    // strip and is left out. The second belongs to an absent display and is carried along, so its
    // layout is not lost while that display is away.
    session.unseen = {savedStrip("main", {column}, "same key as a live strip"),
                      savedStrip("gone", {column}, "of a display not here")};
    // The first entry has the displays of the current setup but is a day old; the snapshot puts a
    // fresh one dated kNow in its place.
    session.setups = {SavedSetup{{"main"}, {}, kNow - kDay}, SavedSetup{{"gone"}, {}, kNow - kDay}};

    const SavedSession snapshot = session.snapshot();
    ASSERT_EQ(snapshot.strips.size(), 3u);
    EXPECT_EQ(snapshot.strips[0].columns[0].windows[0], (SavedWindow{one, "com.example.editor", "one"}));
    EXPECT_FALSE(snapshot.strips[0].level) << "level 0 is never written";
    EXPECT_EQ(snapshot.strips[1].level, 1);
    EXPECT_EQ(snapshot.strips[1].name, "Later");
    EXPECT_EQ(snapshot.strips[1].columns[0].windows[0], (SavedWindow{4242, "", ""})) << "unknown windows";
    EXPECT_EQ(snapshot.strips[0].seen, kNow);
    EXPECT_EQ(snapshot.strips[2].name, "of a display not here");
    ASSERT_EQ(snapshot.setups.size(), 2u);
    EXPECT_EQ(snapshot.setups[0].displays, std::vector<std::string>{"main"});
    EXPECT_EQ(snapshot.setups[0].strips.size(), 2u);
    EXPECT_EQ(snapshot.setups[0].seen, kNow);
    EXPECT_EQ(snapshot.setups[1].displays, std::vector<std::string>{"gone"});
    (void)main0;
}

// Each relayout starts the one-second wait again. The last of the ten retiles comes at 0.81 s and
// the loop ends at 0.90 s. A further 0.9 s makes 0.99 s since the last retile, still too early,
// and 0.02 s more makes 1.01 s. A wait counted from the first retile would have written the file
// before the first check.
TEST(SessionController, ABurstOfRelayoutsIsWrittenOnceOneSecondAfterTheLast) {
    SavingEditor editor;
    Engine& e = editor.e;
    const TempFolder& folder = editor.folder;
    e.store->flush();
    // The start has already written a file. It is removed so that its return shows a new write.
    ASSERT_TRUE(std::filesystem::remove(folder.sessionFile()));
    for (int i = 0; i < 10; ++i) {
        e.wm->retile();
        e.platform.advance(0.09);
    }
    e.platform.advance(0.9);
    e.store->flush();
    EXPECT_FALSE(std::filesystem::exists(folder.sessionFile()));
    e.platform.advance(0.02);
    e.store->flush();
    EXPECT_TRUE(std::filesystem::exists(folder.sessionFile()));
}

// Naming the strip leaves a save waiting. stop has to write the newest state itself before it
// returns, which is why the file is read right after it without a flush, and the waiting save must
// then not run.
TEST(SessionController, StopWritesAtOnceAndTheWaitingSaveNeverRuns) {
    SavingEditor editor;
    Engine& e = editor.e;
    const TempFolder& folder = editor.folder;
    const StripKey key{"main", 0, 0};
    e.wm->name(key, "Just named");
    e.wm->stop();
    EXPECT_EQ(SessionFile::load(folder.sessionFile()).strips.at(0).name, "Just named");
    EXPECT_TRUE(e.wm->session().unseen.empty());
    EXPECT_TRUE(e.wm->session().seen.empty());
    // With the file gone, a save that still ran during the next 3 s would give itself away by
    // creating it again.
    ASSERT_TRUE(std::filesystem::remove(folder.sessionFile()));
    e.platform.advance(3);
    e.store->flush();
    EXPECT_FALSE(std::filesystem::exists(folder.sessionFile()));
}

// The manager is destroyed without stop, so the new name is not written on the way out. The store
// outlives it here, and a save that comes due without a manager must leave the file byte for byte
// as it was.
TEST(SessionController, ASaveDueAfterTheManagerIsGoneLeavesTheFileAlone) {
    SavingEditor editor;
    Engine& e = editor.e;
    const TempFolder& folder = editor.folder;
    e.store->flush();
    const auto before = host::readFile(folder.sessionFile());
    ASSERT_TRUE(before);
    e.wm->name({"main", 0, 0}, "Never saved");
    e.wm.reset();
    e.platform.advance(3);
    e.store->flush();
    EXPECT_EQ(host::readFile(folder.sessionFile()), before);
}

// ---- Restoring new strips ---------------------------------------------------------------------

TEST(SessionController, ANewStripTakesTheShapeAndNameOfTheSavedStripItsWindowsMatch) {
    // Matching goes by windows, not by key. Two of the saved strips are for main, and the one
    // claimed is the one whose titles are on the desktop, although it comes last in the file. Once
    // main, level 0 has its layout, the other saved strip for that key has no place left and is
    // dropped.
    FixedWallClock clock(kNow);
    TempFolder folder;
    Engine e(Config{}, folder.sessionFile());
    e.system().setDisplays({kMain});
    e.system().addApp(10, "com.example.editor", "Editor");
    // Created in the reverse of the saved order, so the order checked below comes from the saved
    // strip and not from the order of creation.
    for (const char* title : {"d", "c", "b", "a"})
        e.system().addWindow(10, title, {100, 100, 500, 400});
    SavedSession file;
    file.strips = {
        savedStrip("main", {savedColumn(0.5, {editorWindow("nothing here")})}, "same key, unmatched"),
        savedStrip("elsewhere", {savedColumn(0.5, {editorWindow("nor here")})}, "another display"),
        savedStrip("main",
                   {savedColumn(0.4, {editorWindow("a"), editorWindow("b")}, true),
                    savedColumn(0.6, {editorWindow("c"), editorWindow("d")}, false, {2, 1})},
                   "Work"),
    };
    e.store->saveNow(file);
    e.startAndSettle();

    const Strip& strip = e.strip({"main", 0, 0});
    ASSERT_EQ(strip.count(), 2);
    EXPECT_EQ(strip.columns[0].windows, (std::vector<WindowID>{titled(e, 10, "a"), titled(e, 10, "b")}));
    EXPECT_TRUE(strip.columns[0].tabbed);
    EXPECT_DOUBLE_EQ(strip.columns[0].width, 0.4);
    EXPECT_EQ(strip.columns[1].windows, (std::vector<WindowID>{titled(e, 10, "c"), titled(e, 10, "d")}));
    EXPECT_EQ(strip.columns[1].weights, (std::vector<double>{2, 1}));
    EXPECT_DOUBLE_EQ(strip.columns[1].width, 0.6);
    EXPECT_EQ(strip.name, "Work");
    // The claimed strip and the unmatched one in the key now taken are gone; the other stays.
    EXPECT_EQ(namesOf(e.wm->session().unseen), std::vector<std::string>{"another display"});
    // A key in seen is not offered saved strips again; the next test depends on this.
    EXPECT_TRUE(e.wm->session().seen.count({"main", 0, 0}));
    e.store->flush();
    // The save writes the live strip first and then what is left in unseen, so an unclaimed strip
    // is carried on to later runs.
    EXPECT_EQ(namesOf(SessionFile::load(folder.sessionFile()).strips),
              (std::vector<std::string>{"Work", "another display"}));
}

// The start already marks main, level 0 as seen. The strip put into unseen afterwards matches both
// titles and would stack the windows in one column, but because the key was seen, restoreNewStrips
// must leave the two columns as they are and give no name.
TEST(SessionController, AStripSeenOnceIsNeverRestoredAgainInTheSameRun) {
    Engine e;
    e.system().setDisplays({kMain});
    e.system().addApp(10, "com.example.editor", "Editor");
    const WindowID a = e.system().addWindow(10, "a", {100, 100, 500, 400}).id;
    const WindowID b = e.system().addWindow(10, "b", {700, 100, 500, 400}).id;
    e.startAndSettle();
    const StripKey key{"main", 0, 0};
    ASSERT_EQ(e.strip(key).windows(), (std::vector<WindowID>{a, b}));
    e.wm->session().unseen = {
        savedStrip("main", {savedColumn(0.8, {editorWindow("b"), editorWindow("a")})}, "Stacked")};
    e.wm->session().restoreNewStrips();
    EXPECT_EQ(e.strip(key).count(), 2) << "the strip was offered at start";
    EXPECT_FALSE(e.strip(key).name);
}

// Two managers use one session file in turn. The first saves a layout on two levels; the second
// finds the same five titles on one display and has to spread them over the levels as well as
// rebuild columns, widths, weights and names.
TEST(SessionController, EndToEndRestoreBringsBackColumnsTabsWidthsHeightsAndNames) {
    TempFolder folder;
    const StripKey level0{"main", 0, 0}, level1{"main", 0, 1};
    const std::vector<std::string> titles{"mail", "chat", "editor", "terminal", "music"};

    {
        // This engine lives in a block of its own, so it is stopped and destroyed before the
        // second one reads the file.
        Engine first(Config{}, folder.sessionFile());
        first.system().setDisplays({kMain});
        first.system().addApp(10, "com.example.editor", "Editor");
        std::map<std::string, WindowID> id;
        for (const auto& title : titles)
            id[title] = first.system().addWindow(10, title, {100, 100, 500, 400}).id;
        first.startAndSettle();
        Strip work({Column({id["mail"], id["chat"]}, 0.4, true),
                    Column({id["editor"], id["terminal"]}, 0.6, false, std::vector<double>{3, 1})});
        work.name = "Work";
        Strip play({Column({id["music"]}, 0.7)});
        play.name = "Play";
        first.wm->strips[level0] = work;
        first.wm->strips[level1] = play;
        // A window records the key of the strip that holds it, so moving music to another strip by
        // hand means changing its key too. Otherwise strips and windows would disagree.
        first.wm->windows.at(id["music"])->key = level1;
        first.wm->relayout({level0, level1}, false, WindowManager::ScrollPolicy::reveal, true, false);
        first.wm->stop();
    }

    // The same windows come back under new numbers, in another order on screen.
    Engine second(Config{}, folder.sessionFile());
    second.system().setDisplays({kMain});
    second.system().addApp(10, "com.example.editor", "Editor");
    std::map<std::string, WindowID> id;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Walks the titles backwards: music becomes 5001 at x = 100 and mail becomes 5005 at x =
        // 300. The order on screen is the reverse of the saved one, which leaves the title to pair
        // a window with its saved entry.
        const std::string& title = titles[titles.size() - 1 - i];
        TestWindow w{.id = static_cast<WindowID>(5001 + i),
                     .pid = 10,
                     .title = title,
                     .frame = {100.0 + 50.0 * static_cast<double>(i), 100, 500, 400}};
        id[title] = second.system().addWindow(w).id;
    }
    second.startAndSettle();

    ASSERT_TRUE(second.wm->strips.count(level0));
    ASSERT_TRUE(second.wm->strips.count(level1));
    const Strip& work = second.strip(level0);
    ASSERT_EQ(work.count(), 2);
    EXPECT_EQ(work.columns[0].windows, (std::vector<WindowID>{id["mail"], id["chat"]}));
    EXPECT_TRUE(work.columns[0].tabbed);
    EXPECT_DOUBLE_EQ(work.columns[0].width, 0.4);
    EXPECT_EQ(work.columns[1].windows, (std::vector<WindowID>{id["editor"], id["terminal"]}));
    EXPECT_FALSE(work.columns[1].tabbed);
    EXPECT_EQ(work.columns[1].weights, (std::vector<double>{3, 1}));
    EXPECT_DOUBLE_EQ(work.columns[1].width, 0.6);
    EXPECT_EQ(work.name, "Work");

    const Strip& play = second.strip(level1);
    ASSERT_EQ(play.count(), 1);
    EXPECT_EQ(play.columns[0].windows, std::vector<WindowID>{id["music"]});
    EXPECT_DOUBLE_EQ(play.columns[0].width, 0.7);
    EXPECT_EQ(play.name, "Play");
    EXPECT_EQ(second.wm->windows.at(id["music"])->key, level1);
    EXPECT_EQ(second.wm->windows.at(id["mail"])->key, level0);

    // The heights on screen follow the weights: three quarters and one quarter of the stack.
    const Rect editor = *second.wm->animator->target(id["editor"]);
    const Rect terminal = *second.wm->animator->target(id["terminal"]);
    EXPECT_NEAR(editor.height() / terminal.height(), 3.0, 0.05);
    EXPECT_TRUE(second.wm->session().unseen.empty());
}

// ---- Display setups ---------------------------------------------------------------------------

TEST(SessionController, RememberingTheSameDisplaysTwiceKeepsOneEntryAtTheEnd) {
    // An entry is known by its displays. Remembering main takes out the old entry for main and
    // adds a new one at the end, so main, other becomes other, main; the second call replaces the
    // entry just added instead of doubling it.
    Engine e;
    e.system().setDisplays({kMain});
    e.platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
    e.startAndSettle();
    SessionController& session = e.wm->session();
    session.setups = {SavedSetup{{"main"}, {}, kNow}, SavedSetup{{"other"}, {}, kNow}};
    session.rememberSetup({kMain}, {{"main", 0}});
    session.rememberSetup({kMain}, {{"main", 0}});
    ASSERT_EQ(session.setups.size(), 2u);
    EXPECT_EQ(session.setups[0].displays, std::vector<std::string>{"other"});
    EXPECT_EQ(session.setups[1].displays, std::vector<std::string>{"main"});
    ASSERT_EQ(session.setups[1].strips.size(), 1u);
    // The entry put in by hand held no strips, so these two columns, one for each editor window,
    // come from the live layout.
    EXPECT_EQ(session.setups[1].strips[0].columns.size(), 2u);
}

// A setup applies when its displays as a whole are the present ones. This entry is for main
// together with other, so main alone does not bring it into use, even though it contains a strip
// for main.
TEST(SessionController, DisplaysNeverRememberedTogetherChangeNothing) {
    Engine e;
    e.system().setDisplays({kMain});
    e.platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
    e.startAndSettle();
    const auto strips = e.wm->strips;
    e.wm->session().setups = {SavedSetup{{"main", "other"}, {savedStrip("main", {})}, kNow}};
    e.wm->session().restoreSetup({kMain});
    EXPECT_EQ(e.wm->strips, strips);
}

// A layout is remembered while both displays are present, then the right one goes and its windows
// move left. When the pair is back, c and d must return to levels 0 and 1 of the right display. In
// the second pass that display comes back disabled and has no layout, so the windows have to stay
// on the left.
TEST(SessionController, AReturningDisplayGetsItsWindowsBackOnTheirLevels) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "the display came back disabled" : "the display came back");
        Engine e;
        e.system().setDisplays({kLeft, kRight});
        e.system().addApp(10, "com.example.editor", "Editor");
        const WindowID a = e.system().addWindow(10, "a", {100, 100, 500, 400}).id;
        const WindowID c = e.system().addWindow(10, "c", {1600, 100, 500, 400}).id;
        const WindowID d = e.system().addWindow(10, "d", {2200, 100, 500, 400}).id;
        e.startAndSettle();
        const StripKey left{"left", 0, 0}, right0{"right", 0, 0}, right1{"right", 0, 1};
        Strip onRight({Column({c}, 0.45)});
        onRight.name = "Named by hand";
        e.wm->strips[right0] = onRight;
        e.wm->strips[right1] = Strip({Column({d}, 0.8)});
        e.wm->windows.at(d)->key = right1;

        // The right display goes; its windows end up on the left one, as the display handling
        // puts them.
        e.system().changeDisplays({kLeft});
        for (WindowID id : {c, d}) {
            // The window leaves its old strip before it joins the left one, and its key follows,
            // so it is not listed in two strips. Inserting at count() appends, which gives the
            // order a, c, d that the disabled pass expects.
            e.wm->removeFromStrip(*e.wm->windows.at(id));
            e.wm->strips[left].insertWindow(id, 0.3, e.wm->strips[left].count(), false);
            e.wm->windows.at(id)->key = left;
        }
        // The remembered pair has to exist before the display returns: the live strips no longer
        // say that c and d belong on the right.
        ASSERT_EQ(e.wm->session().setups.back().displays, (std::vector<std::string>{"left", "right"}));

        // Set before the displays change, because that change is what sets off the restore.
        if (disabled) e.wm->config.disabledDisplays = {"right"};
        e.system().changeDisplays({kLeft, kRight});
        if (disabled) {
            EXPECT_EQ(e.strip(left).windows(), (std::vector<WindowID>{a, c, d}))
                << "nothing goes where no layout is";
            for (WindowID id : {a, c, d})
                EXPECT_EQ(e.wm->windows.at(id)->key, left);
            continue;
        }
        EXPECT_EQ(e.strip(left).windows(), std::vector<WindowID>{a});
        EXPECT_EQ(e.strip(right0).windows(), std::vector<WindowID>{c});
        EXPECT_DOUBLE_EQ(e.strip(right0).columns[0].width, 0.45);
        EXPECT_EQ(e.strip(right0).name, "Named by hand") << "putting windows back keeps a strip's own name";
        EXPECT_EQ(e.strip(right1).windows(), std::vector<WindowID>{d});
        EXPECT_DOUBLE_EQ(e.strip(right1).columns[0].width, 0.8);
        EXPECT_EQ(e.wm->windows.at(c)->key, right0);
        EXPECT_EQ(e.wm->windows.at(d)->key, right1);
        EXPECT_EQ(e.wm->windows.at(a)->key, left);
    }
}

} // namespace
} // namespace session_controller_tests
} // namespace varandel
