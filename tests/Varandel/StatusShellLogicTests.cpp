// The status menu, status model, welcome texts, setup checks and window fitting, without Qt.
#include "AppCoreTestSupport.h"
#include "Varandel/Practice.h"
#include "Varandel/ProcessFiles.h"
#include "Varandel/SetupChecks.h"
#include "Varandel/StatusMenuModel.h"
#include "Varandel/StatusModel.h"
#include "Varandel/WelcomeContent.h"
#include "Varandel/X11/SetupFactsReader.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace status_shell_logic_tests {
namespace {

using brevant::KeyCombo;
using varandel::Action;
using varandel::Bindings;
using varandel::StatusFacts;
using varandel::StatusIconState;
using varandel::StatusMenuAction;
using varandel::StatusMenuEntry;
namespace Model = varandel::StatusMenuModel;

// KeyCombo calls this modifier option, while the titles and chips print it as Alt, so a combo
// built from this mask appears as "Ctrl+Alt+T".
constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;
constexpr int keyT = 17; // virtual key code of T
constexpr int keyO = 31; // virtual key code of O

// The defaults describe a menu with no windows, no waiting update and no possible update check. A
// test that expects "Check for Updates…" to be enabled has to pass canCheck as true.
StatusFacts facts(bool trusted, bool running, int count = 0,
                  std::optional<std::string> waiting = std::nullopt, bool canCheck = false) {
    StatusFacts f;
    f.trusted = trusted;
    f.running = running;
    f.tiledCount = count;
    f.waiting = std::move(waiting);
    f.canCheck = canCheck;
    return f;
}

// The defaults stand for an unfinished practice list and three-finger swipes, so tests about
// control, tiling and warnings need to give only the first three values.
varandel::WelcomeFacts welcome(bool trusted, bool running, int warnings, bool practiceDone = false,
                               int fingers = 3) {
    varandel::WelcomeFacts f;
    f.trusted = trusted;
    f.running = running;
    f.warnings = warnings;
    f.practiceDone = practiceDone;
    f.swipeFingers = fingers;
    return f;
}

// Each action name maps to a list of combos. Only two actions are bound here, so in the menu tests
// only the pause or resume item and the overview item carry a shortcut in parentheses.
Bindings someBindings() {
    return {{"toggleTiling", {KeyCombo(keyT, ctrlOpt)}}, {"overview", {KeyCombo(keyO, ctrlOpt)}}};
}

// Turns each separator into "-", so a single vector comparison covers the order of the items and
// the places of the lines between them. A separator's own title is never looked at.
std::vector<std::string> titles(const std::vector<StatusMenuEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.separator ? "-" : e.title);
    return out;
}

// Searching backwards from position 0 makes rfind a starts-with test, so "Overview" finds
// "Overview  (Ctrl+Alt+O)". The first match wins. The result refers into the caller's vector,
// which must therefore outlive it, so pass a named vector rather than a temporary one if the
// reference is kept. A missing entry throws, which makes the test fail with the prefix in the
// message.
const StatusMenuEntry& entryTitled(const std::vector<StatusMenuEntry>& entries, const std::string& prefix) {
    for (const auto& e : entries)
        if (!e.separator && e.title.rfind(prefix, 0) == 0) return e;
    throw std::runtime_error("no entry " + prefix);
}

class StatusMenu : public AppCoreTest {};

TEST_F(StatusMenu, RunningMenuListsStateCommandsAndWindows) {
    auto entries = Model::entries(facts(true, true, 3, std::nullopt, true), someBindings());
    // The shortcut is part of the title text, set off by two spaces. The key equivalents checked
    // further down are a separate field, used here for "," and "q".
    EXPECT_EQ(titles(entries), (std::vector<std::string>{
                                   "Tiling 3 windows", "-", "Pause Tiling  (Ctrl+Alt+T)", "Retile Windows",
                                   "Overview  (Ctrl+Alt+O)", "-", "Settings…", "Welcome & Desktop Setup…",
                                   "About Varandel", "Check for Updates…", "-", "Quit Varandel"}));
    // The first entry is only a line of text: it is disabled and has no action, so choosing it can
    // do nothing.
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_EQ(entries[0].action, StatusMenuAction::none);
    EXPECT_TRUE(entryTitled(entries, "Retile").enabled);
    EXPECT_TRUE(entryTitled(entries, "Overview").enabled);
    EXPECT_TRUE(entryTitled(entries, "Check for").enabled);
    EXPECT_EQ(entryTitled(entries, "Settings").keyEquivalent, ",");
    EXPECT_EQ(entryTitled(entries, "Quit").keyEquivalent, "q");
    EXPECT_EQ(entryTitled(entries, "Quit").action, StatusMenuAction::quit);
    EXPECT_EQ(entryTitled(entries, "About").action, StatusMenuAction::openAbout);
    EXPECT_EQ(entryTitled(entries, "Welcome").action, StatusMenuAction::openWelcome);
    EXPECT_EQ(entryTitled(entries, "About").keyEquivalent, "");
}

TEST_F(StatusMenu, PausedMenuOffersResumeAndDisablesRetileAndOverview) {
    // canCheck keeps its default of false here. That flag, and not the pause, is why the update
    // item is expected to be disabled below.
    auto entries = Model::entries(facts(true, false), someBindings());
    EXPECT_EQ(entries[0].title, "Paused");
    EXPECT_EQ(entryTitled(entries, "Resume").title, "Resume Tiling  (Ctrl+Alt+T)");
    // Resume takes the place of Pause and keeps the same binding, toggleTiling, so its shortcut
    // doesn't change with the state.
    EXPECT_TRUE(entryTitled(entries, "Resume").enabled);
    EXPECT_FALSE(entryTitled(entries, "Retile").enabled);
    EXPECT_FALSE(entryTitled(entries, "Overview").enabled);
    EXPECT_FALSE(entryTitled(entries, "Check for").enabled);
}

TEST_F(StatusMenu, WithoutControlTheGrantItemReplacesPauseRetileAndOverview) {
    // Running is true and four windows are tiled, yet the menu speaks of missing control. Lack of
    // control goes before both running and the count, and iconState below follows the same order
    // of precedence.
    auto entries = Model::entries(facts(false, true, 4), someBindings());
    EXPECT_EQ(titles(entries),
              (std::vector<std::string>{"Needs control of the screen", "-", "Take Control of the Screen…",
                                        "-", "Settings…", "Welcome & Desktop Setup…", "About Varandel",
                                        "Check for Updates…", "-", "Quit Varandel"}));
    EXPECT_EQ(entries[2].action, StatusMenuAction::grantAccess);
    EXPECT_EQ(Model::iconState(facts(false, true)), StatusIconState::needsPermission);
}

TEST_F(StatusMenu, WaitingUpdateAddsItsItemUnderTheStatusLine) {
    // The empty bindings keep shortcuts out of the titles. canCheck is false by default, but the
    // waiting update's item is still enabled, because a version that was already found can be
    // offered whether or not a new check is possible.
    auto entries = Model::entries(facts(true, true, 2, "1.3"), {});
    EXPECT_EQ(entries[1].title, "Update to Varandel 1.3…");
    EXPECT_EQ(entries[1].action, StatusMenuAction::checkForUpdates);
    EXPECT_TRUE(entries[1].enabled);
}

TEST_F(StatusMenu, OneWindowIsSingularEveryOtherCountPlural) {
    struct Case {
        int count;
        const char* line;
    };
    // Zero is the case that a test for "more than one" would get wrong: it must read "0 windows",
    // so only a count of exactly 1 drops the s.
    for (const Case& c :
         {Case{1, "Tiling 1 window"}, Case{0, "Tiling 0 windows"}, Case{2, "Tiling 2 windows"}}) {
        auto entries = Model::entries(facts(true, true, c.count), {});
        EXPECT_EQ(entries[0].title, c.line);
    }
}

TEST_F(StatusMenu, ActionWithoutBindingShowsItsTitleWithoutParenthesis) {
    // Covers both ways of being unbound: overview is in the map with an empty list, while
    // toggleTiling is not in the map at all. Neither may leave an empty pair of parentheses behind
    // the title.
    Bindings bindings{{"overview", {}}};
    auto entries = Model::entries(facts(true, true), bindings);
    EXPECT_EQ(entryTitled(entries, "Overview").title, "Overview");
    EXPECT_EQ(entryTitled(entries, "Pause").title, "Pause Tiling");
    EXPECT_EQ(Model::shortcut(Action::overview, {}), "");
}

TEST_F(StatusMenu, TooltipSaysTheStateAndAWaitingVersion) {
    // The version sentence is added after the state and a full stop, and only when a version
    // waits. Without one the text ends with no punctuation.
    EXPECT_EQ(Model::tooltip(StatusIconState::tiling, std::nullopt), "Varandel is tiling");
    EXPECT_EQ(Model::tooltip(StatusIconState::paused, std::string("1.3")),
              "Varandel is paused. Version 1.3 is available");
    EXPECT_EQ(Model::tooltip(StatusIconState::needsPermission, std::nullopt),
              "Varandel needs control of the screen");
}

TEST_F(StatusMenu, TwoUpdatesWithoutChangeDrawOnce) {
    // StatusLook remembers what was last shown, and update returns one flag for the icon and one
    // for the tooltip. The first call has nothing to compare with, so both flags are set; an equal
    // second call clears both.
    varandel::StatusLook look;
    auto first = look.update(StatusIconState::tiling, std::nullopt);
    EXPECT_TRUE(first.icon);
    EXPECT_TRUE(first.tooltip);
    auto second = look.update(StatusIconState::tiling, std::nullopt);
    EXPECT_FALSE(second.icon);
    EXPECT_FALSE(second.tooltip);
}

TEST_F(StatusMenu, DotAndTooltipFollowTheWaitingUpdate) {
    varandel::StatusLook look;
    // Sets the starting look, so its result is not needed. The flags checked from here on describe
    // changes from "paused, no update".
    look.update(StatusIconState::paused, std::nullopt);
    auto waiting = look.update(StatusIconState::paused, std::string("1.3"));
    EXPECT_TRUE(waiting.icon);
    EXPECT_TRUE(look.dot());
    EXPECT_EQ(look.tooltip(), "Varandel is paused. Version 1.3 is available");
    // A newer version while the dot stays: the icon is not redrawn, the tooltip follows.
    auto newer = look.update(StatusIconState::paused, std::string("1.4"));
    EXPECT_FALSE(newer.icon);
    EXPECT_TRUE(newer.tooltip);
    EXPECT_EQ(look.tooltip(), "Varandel is paused. Version 1.4 is available");
    // When the update is gone the dot goes too. That changes the picture, so unlike the step from
    // 1.3 to 1.4 this one needs a new icon.
    auto gone = look.update(StatusIconState::paused, std::nullopt);
    EXPECT_TRUE(gone.icon);
    EXPECT_FALSE(look.dot());
    EXPECT_EQ(look.tooltip(), "Varandel is paused");
}

TEST_F(StatusMenu, IconShapesFollowTheState) {
    using Shape = Model::Shape;
    auto tiling = Model::iconShapes(StatusIconState::tiling, false);
    // The two rails come first, then nine shapes for the columns. The numbers of a shape are x, y,
    // width, height and corner radius, with y counted upwards: the first rail spans y 12 to 14.5,
    // which in a picture 16 high is 1.5 to 4 from the top.
    ASSERT_EQ(tiling.size(), 2u + 9u);
    EXPECT_EQ(tiling[0], (Shape{Shape::Kind::roundedRect, Shape::Ink::solid, 1, 12, 18, 2.5, 0.75}));
    EXPECT_EQ(tiling[1], (Shape{Shape::Kind::roundedRect, Shape::Ink::solid, 1, 1.5, 18, 2, 0.75}));
    // The middle column's body at x 10, solid.
    EXPECT_EQ(tiling[9], (Shape{Shape::Kind::rect, Shape::Ink::solid, 8.5, 4.5, 3, 6.5, 0}));
    auto paused = Model::iconShapes(StatusIconState::paused, false);
    // One rail and one column body stand for the rest: pausing changes the ink from solid to dim,
    // and the same index still names the same part as in the tiling icon.
    EXPECT_EQ(paused[0].ink, Shape::Ink::dim);
    EXPECT_EQ(paused[9].ink, Shape::Ink::dim);
    auto needs = Model::iconShapes(StatusIconState::needsPermission, true);
    // Two rails, six column shapes instead of nine, two shapes for the exclamation mark and two
    // for the dot make 12. The mark therefore starts at index 2 + 6 = 8 and the dot at 2 + 6 + 2 =
    // 10.
    ASSERT_EQ(needs.size(), 2u + 6u + 2u + 2u);
    EXPECT_EQ(needs[8], (Shape{Shape::Kind::roundedRect, Shape::Ink::solid, 9, 6.6, 2, 4.9, 1}));
    // Both ovals share the centre (17, 13): 13.5 + 3.5 and 9.5 + 3.5 here, 15 + 2 and 11 + 2 for
    // the next. The clear one is 1.5 wider all round and leaves a ring. It must come before the
    // solid one, or it would wipe the dot out again.
    EXPECT_EQ(needs[10], (Shape{Shape::Kind::oval, Shape::Ink::clear, 13.5, 9.5, 7, 7, 0}));
    EXPECT_EQ(needs[11], (Shape{Shape::Kind::oval, Shape::Ink::solid, 15, 11, 4, 4, 0}));
}

// ---- Status model ----

class StatusModel : public ::testing::Test {
  protected:
    // The model's sources read these fields through the fixture each time they are called, so a
    // test changes a field and then calls update() to let the model notice.
    bool running = false;
    bool trusted = false;
    bool swipe = false;
    std::vector<varandel::Display> managed;
    std::vector<varandel::Display> system{
        varandel::Display{1, "uuid-1", "DP-1", {0, 0, 800, 600}, {0, 0, 800, 570}}};
    // Declared after the fields that its sources read, because members are initialised in the
    // order of their declaration. Moving it up would let a source read a field that doesn't exist
    // yet.
    varandel::StatusModel model{varandel::StatusModel::Sources{
        [this] { return running; },
        [this] { return trusted; },
        [this] { return managed; },
        [this] { return system; },
        [this] { return swipe; },
    }};
    std::vector<varandel::StatusModel::Property> told;
    // Declared last and therefore destroyed first, so the subscription has ended before the vector
    // it writes to goes away.
    brevant::Subscription subscription = model.subscribe([this](const auto& p) { told.push_back(p); });
};

TEST_F(StatusModel, UpdateWithNothingChangedPublishesNothing) {
    model.update();
    model.update();
    EXPECT_TRUE(told.empty());
}

TEST_F(StatusModel, EachChangedPropertyIsToldOnce) {
    running = true;
    trusted = true;
    // The first update finds two differences and tells each one, running before trusted. The
    // second finds none, so the list stays at two entries.
    model.update();
    model.update();
    using P = varandel::StatusModel::Property;
    EXPECT_EQ(told, (std::vector<P>{P::running, P::trusted}));
    EXPECT_TRUE(model.running());
    EXPECT_TRUE(model.trusted());
}

TEST_F(StatusModel, SharedModelTakesItsSourcesLate) {
    auto& shared = varandel::StatusModel::shared();
    EXPECT_FALSE(shared.trusted());
    trusted = true;
    // Takes effect at once: trusted() is true below without a call to update(). Empty functions
    // are allowed for sources that are not there, here the managed displays and the swipe.
    shared.setSources(
        {[this] { return running; }, [this] { return trusted; }, {}, [this] { return system; }, {}});
    EXPECT_TRUE(shared.trusted());
    EXPECT_EQ(shared.displays(), system);
    // The shared model lives longer than this test, while the sources given to it refer to the
    // fixture. They must be taken out again before the fixture is destroyed, and with them gone
    // trusted() falls back to false.
    shared.setSources({});
    EXPECT_FALSE(shared.trusted());
}

TEST_F(StatusModel, DisplaysAreTheSystemsUntilTheWindowManagerKnowsSome) {
    EXPECT_EQ(model.displays(), system);
    // A display with another id, name and size, so the comparison below can't succeed by chance
    // with the system's one.
    managed = {varandel::Display{2, "uuid-2", "HDMI-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}}};
    model.update();
    EXPECT_EQ(model.displays(), managed);
    // An empty managed list means that the window manager knows no displays, not that there are
    // none, so the system's list counts again.
    managed.clear();
    model.update();
    EXPECT_EQ(model.displays(), system);
}

// ---- Setup checks ----

class SetupChecks : public ::testing::Test {
  protected:
    varandel::Config config;
    // The good state that each test then spoils in one or two places: both flags true, no
    // published window manager name, and two processes that are neither a window manager nor a
    // gesture tool.
    varandel::SetupFacts facts{true, std::nullopt, {"bash", "Xvfb"}, true};
    // Finds a row by id, so tests don't depend on its position, which moves when a row such as
    // "swipe" is left out. The result refers into rows, and an unknown id throws and fails the
    // test.
    const varandel::SetupCheck& row(const std::vector<varandel::SetupCheck>& rows, const std::string& id) {
        for (const auto& r : rows)
            if (r.id == id) return r;
        throw std::runtime_error("no row " + id);
    }
};

TEST_F(SetupChecks, AWellSetUpDesktopHasFourOkRowsInOrder) {
    auto rows = varandel::SetupChecks::checks(config, facts);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "ax");
    EXPECT_EQ(rows[1].id, "others");
    EXPECT_EQ(rows[2].id, "compositor");
    EXPECT_EQ(rows[3].id, "swipe");
    for (const auto& r : rows)
        EXPECT_TRUE(r.ok) << r.id;
    EXPECT_EQ(rows[0].title, "Varandel controls the screen");
    EXPECT_FALSE(rows[0].fixTitle);
    EXPECT_EQ(rows[1].title, "No other window manager running");
    EXPECT_EQ(rows[3].title, "Three-finger swipe is free");
    EXPECT_EQ(varandel::SetupChecks::warnings(rows), 0);
}

TEST_F(SetupChecks, WithoutControlTheFirstRowOffersTheHandover) {
    facts.controlsScreen = false;
    int asked = 0;
    // The callback becomes the fix of the control row. It isn't run while the checks are made;
    // asked is 1 only after the test has called the fix itself.
    auto rows = varandel::SetupChecks::checks(config, facts, [&] { ++asked; });
    EXPECT_FALSE(rows[0].ok);
    EXPECT_EQ(rows[0].title, "Another window manager holds the screen");
    EXPECT_EQ(rows[0].fixTitle, "Grant Access…");
    ASSERT_TRUE(rows[0].fix);
    rows[0].fix();
    EXPECT_EQ(asked, 1);
    // The control row alone is no warning: the welcome window's first step covers it.
    EXPECT_EQ(varandel::SetupChecks::warnings(rows), 0);
}

TEST_F(SetupChecks, OtherWindowManagersAreListedByProcessAndByThePublishedName) {
    struct Case {
        std::vector<std::string> processes;
        std::optional<std::string> published;
        bool controls;
        std::string title;
    };
    // Each process gets its own entry, even under the same name, so two i3 give "i3, i3". Raw
    // names are turned into readable ones, as with "x-tile" and "X Tile". A published name that is
    // also found as a process appears once: xfwm4 with "Xfwm4" gives a single entry.
    const Case cases[] = {
        {{"bash", "i3", "picom", "i3"}, std::nullopt, true, "Also running: i3, i3"},
        {{"openbox", "x-tile"}, std::nullopt, true, "Also running: Openbox, X Tile"},
        {{"bash"}, "Ratpoison", false, "Also running: Ratpoison"},
        {{"xfwm4"}, "Xfwm4", false, "Also running: Xfwm4"},
        // Our own role publishes a name too; while we hold the screen it is not listed.
        {{"bash"}, "Varandel", true, "No other window manager running"},
    };
    for (const auto& c : cases) {
        // All three facts are set on every round, so no case inherits a value from the one before
        // it.
        facts.processes = c.processes;
        facts.screenManager = c.published;
        facts.controlsScreen = c.controls;
        auto rows = varandel::SetupChecks::checks(config, facts);
        EXPECT_EQ(row(rows, "others").title, c.title);
        EXPECT_EQ(row(rows, "others").ok, c.title == "No other window manager running");
        // There is no button for this row even when it fails: the checks name the other program
        // but offer no fix for it.
        EXPECT_FALSE(row(rows, "others").fixTitle);
    }
}

TEST_F(SetupChecks, GestureToolTakingTheSwipeIsAWarningNamingTheFingerCount) {
    config.swipeFingers = 4;
    facts.processes = {"fusuma"};
    auto rows = varandel::SetupChecks::checks(config, facts);
    EXPECT_FALSE(row(rows, "swipe").ok);
    EXPECT_EQ(row(rows, "swipe").title, "Fusuma is running and may use four-finger swipes");
    facts.processes = {};
    // The rows are a temporary here. That works because it lives until the whole comparison is
    // done; a reference kept in a variable for later lines would dangle.
    EXPECT_EQ(row(varandel::SetupChecks::checks(config, facts), "swipe").title, "Four-finger swipe is free");
}

TEST_F(SetupChecks, SwipesOffGiveNoSwipeRow) {
    // The gesture tool is running on purpose: with swipes off the row is left out altogether
    // rather than shown as fine or as a warning.
    config.swipeEnabled = false;
    facts.processes = {"fusuma"};
    auto rows = varandel::SetupChecks::checks(config, facts);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows)
        EXPECT_NE(r.id, "swipe");
}

TEST_F(SetupChecks, NoCompositingManagerIsAWarning) {
    facts.compositing = false;
    facts.processes = {"i3"};
    auto rows = varandel::SetupChecks::checks(config, facts);
    EXPECT_FALSE(row(rows, "compositor").ok);
    EXPECT_EQ(row(rows, "compositor").title, "No compositing manager running");
    // Both the missing compositing manager and the running i3 count, which makes two.
    EXPECT_EQ(varandel::SetupChecks::warnings(rows), 2);
}

// ---- The programs the setup checks look at ----

// A proc tree of the test's own: each process a folder with its status (owner), environment and
// command line, as the kernel shows them.
class AppRobustnessPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // the tests within one program apart. What an earlier run with the same id left behind is
        // removed first.
        root = std::filesystem::temp_directory_path() /
               ("setup-proc-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
        std::filesystem::remove_all(root);
        // The real proc tree holds folders that aren't processes, such as "self". The reader has
        // to pass over names that are not numbers. This call also makes the root itself.
        std::filesystem::create_directories(root / "self");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // The kernel's Uid line holds four ids: real, effective, saved and file system. Other lines
    // stand before and after it, so the reader must look for the line by its label and not by its
    // position.
    static std::string status(uid_t user) {
        return "Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" + std::to_string(user) + "\t" +
               std::to_string(user) + "\t" + std::to_string(user) + "\t" + std::to_string(user) +
               "\nGid:\t0\n";
    }
    // A folder given in where is used instead of root / pid, and pid is then ignored. This lets a
    // test prepare a process under another name and move it into place later.
    void process(const std::string& pid, uid_t user, const std::string& environment,
                 const std::string& cmdline, const std::filesystem::path& where = {}) {
        const auto folder = where.empty() ? root / pid : where;
        std::filesystem::create_directories(folder);
        // Each stream is a temporary that closes at the end of its statement, so all three files
        // are complete on disk when the function returns.
        std::ofstream(folder / "status", std::ios::binary) << status(user);
        std::ofstream(folder / "environ", std::ios::binary) << environment;
        std::ofstream(folder / "cmdline", std::ios::binary) << cmdline;
    }
    // Ends every field with a zero byte, as in the kernel's environ and cmdline files. The text is
    // built byte by byte because a plain C string would stop at the first zero: zeros({"a", "b"})
    // is four bytes long.
    static std::string zeros(std::initializer_list<const char*> fields) {
        std::string out;
        for (const char* f : fields) {
            out += f;
            out.push_back('\0');
        }
        return out;
    }

    std::filesystem::path root;
    const uid_t me = ::getuid();
    // The test framework makes a new fixture object for each test, so the counter has to be static
    // to keep counting between them.
    static inline int runs = 0;
};

// Only this user's processes on this display count: another user's window manager, one of ours on
// another display and a daemon without a display are left out; so is a process that ended while it
// was read (its command line no longer reads), which never stops the reading.
TEST_F(AppRobustnessPrograms, OnlyThisUsersProgramsOnThisDisplayAreRead) {
    const std::string onDisplay = zeros({"HOME=/home/u", "DISPLAY=:7"});
    process("200", me, onDisplay, zeros({"/usr/bin/i3", "-c", "/etc/i3/config"}));
    // An interpreter running a script counts under the script's name: python3 and its option are
    // skipped and "libinput-gestures" is reported.
    process("31", me, zeros({"DISPLAY=:7.0"}),
            zeros({"/usr/bin/python3", "-u", "/usr/bin/libinput-gestures"}));
    process("7", me, "", ""); // a kernel thread
    process("1000", me, zeros({"DISPLAY=unix:7"}), zeros({"picom"}));
    process("400", me + 1, onDisplay, zeros({"openbox"}));         // another user
    process("401", me, zeros({"DISPLAY=:8"}), zeros({"fluxbox"})); // another display
    process("402", me, zeros({"LANG=C"}), zeros({"xmonad"}));      // no display
    process("500", me, onDisplay, "");                             // ended while read:
    // A folder in place of the file makes reading fail while the name still exists, whoever runs
    // the test. Taking away permissions would not stop a superuser.
    std::filesystem::remove(root / "500" / "cmdline");             // its command line
    std::filesystem::create_directories(root / "500" / "cmdline"); // no longer reads
    std::filesystem::create_directories(root / "501");             // ended after the listing

    varandel::RunningPrograms programs(":7", me, root);
    // The order is that of the process ids as numbers: 31, 200, 1000. Sorted as text, 1000 would
    // come first and picom would lead the list.
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"libinput-gestures", "i3", "picom"}));
    varandel::RunningPrograms elsewhere(":8.0", me, root);
    EXPECT_EQ(elsewhere.names(), (std::vector<std::string>{"fluxbox"}));
}

// Nothing is read again while nothing changes: a new process is read when it appears and once more
// on the next look (in case it was caught between fork and exec), then not again; a process that
// ends leaves the list without a read, and one that takes over an ended one's id is read anew.
TEST_F(AppRobustnessPrograms, OnlyNewProcessesAreRead) {
    const std::string onDisplay = zeros({"DISPLAY=:7"});
    process("31", me, onDisplay, zeros({"bash"}));
    process("200", me, onDisplay, zeros({"i3"}));
    varandel::RunningPrograms programs(":7", me, root);
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"bash", "i3"}));
    EXPECT_EQ(programs.filesRead(), 6u); // status, environment, command line of each
    // Caught between fork and exec: the shell's child is the window manager now.
    std::ofstream(root / "31" / "cmdline", std::ios::binary) << zeros({"/usr/bin/openbox"});
    // Process 31 changed its command line after the first look, and the second look catches it.
    // Both processes are read once more, which brings the count from 6 to 12; the third look reads
    // nothing.
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"openbox", "i3"}));
    EXPECT_EQ(programs.filesRead(), 12u);
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"openbox", "i3"}));
    EXPECT_EQ(programs.filesRead(), 12u);

    process("45", me, onDisplay, zeros({"fusuma"}));
    // Id 45 sorts between 31 and 200. Only the new process is read, three files, so the count goes
    // from 12 to 15.
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"openbox", "fusuma", "i3"}));
    EXPECT_EQ(programs.filesRead(), 15u);
    std::filesystem::remove_all(root / "200");
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"openbox", "fusuma"}));
    EXPECT_EQ(programs.filesRead(), 18u); // the new one's second look
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"openbox", "fusuma"}));
    EXPECT_EQ(programs.filesRead(), 18u);

    // Another process with id 45: made while the old folder is still there, so it is another folder.
    process("", me, onDisplay, zeros({"touchegg"}), root / "next");
    std::filesystem::remove_all(root / "45");
    std::filesystem::rename(root / "next", root / "45");
    EXPECT_EQ(programs.names(), (std::vector<std::string>{"openbox", "touchegg"}));
    // The new folder under id 45 is read like any new process: 18 + 3 = 21. Had the id alone been
    // remembered, the count would have stayed at 18 and the list would still name fusuma.
    EXPECT_EQ(programs.filesRead(), 21u);
}

// The machine's own proc file system: a program of this user started on a display is found there
// under its name, one on another display is not, and one that has ended is gone.
TEST_F(AppRobustnessPrograms, RunningProgramsAreFoundOnTheirDisplayInProc) {
    // A program named after a window manager: a link to sleep, started by that name.
    for (const char* name : {"openbox", "fluxbox"})
        std::filesystem::create_symlink("/bin/sleep", root / name);
    // Starts a copy of sleep under the given name with DISPLAY as its whole environment, so
    // nothing is inherited from the test's own display. The 600 seconds limit how long it lives if
    // the test ends early. The casts only satisfy the signature; posix_spawn doesn't change the
    // strings.
    auto start = [&](const char* name, const char* display) {
        const std::string program = (root / name).string();
        const std::string variable = std::string("DISPLAY=") + display;
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("600"), nullptr};
        char* envp[] = {const_cast<char*>(variable.c_str()), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp), 0);
        return pid;
    };
    const pid_t here = start("openbox", ":4242");
    const pid_t there = start("fluxbox", ":4243");
    // Both ids must be real before the kills below: kill with −1 would signal every process this
    // user may signal.
    ASSERT_GT(here, 0);
    ASSERT_GT(there, 0);
    // posix_spawn returns once the child runs its program (glibc's waits for the exec), so /proc
    // shows each by its name from here on.
    varandel::RunningPrograms programs(":4242.0", me);
    // With no folder given the real /proc is read. The machine's other programs may be in the list
    // too, so the test counts its own two names instead of comparing the whole list.
    auto names = programs.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "openbox"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "fluxbox"), 0);

    ::kill(here, SIGKILL);
    ::waitpid(here, nullptr, 0);
    // The child has been waited for by now. That matters because a killed process keeps its folder
    // in /proc until its parent has collected it.
    names = programs.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "openbox"), 0);
    ::kill(there, SIGKILL);
    ::waitpid(there, nullptr, 0);
}

// The host and the display number decide, and the screen after the dot doesn't. "unix:1" is the
// local display 1, ":1" is not taken as a prefix of ":10", and two equal texts without a number,
// as in ":x", still don't match.
TEST_F(AppRobustnessPrograms, DisplayNamesAreComparedByServer) {
    EXPECT_TRUE(varandel::procfiles::sameDisplay(":1", ":1.0"));
    EXPECT_TRUE(varandel::procfiles::sameDisplay("unix:1", ":1.2"));
    EXPECT_FALSE(varandel::procfiles::sameDisplay(":1", ":10"));
    EXPECT_FALSE(varandel::procfiles::sameDisplay("otherhost:1", ":1"));
    EXPECT_FALSE(varandel::procfiles::sameDisplay("", ":1"));
    EXPECT_FALSE(varandel::procfiles::sameDisplay(":x", ":x"));
}

// ---- Welcome texts ----

class Welcome : public AppCoreTest {};

TEST_F(Welcome, TextsFollowControlTilingAndWarnings) {
    // The setup text depends on the warning count alone: with none it is positive even before
    // control is granted. One warning takes the singular, two the plural.
    auto before = varandel::Welcome::content(welcome(false, false, 0));
    EXPECT_FALSE(before.controlGranted);
    EXPECT_EQ(before.closeButton, "Close");
    EXPECT_EQ(before.setupText, "Your desktop is set up well for Varandel.");
    EXPECT_FALSE(before.setupWarning);
    EXPECT_EQ(before.setupButton, "Open Desktop Setup");

    auto paused = varandel::Welcome::content(welcome(true, false, 1));
    EXPECT_TRUE(paused.controlGranted);
    EXPECT_EQ(paused.controlText, "Control of the screen granted. Varandel is tiling.");
    EXPECT_EQ(paused.closeButton, "Close");
    EXPECT_EQ(paused.setupText, "1 setting could get in the way.");
    EXPECT_TRUE(paused.setupWarning);

    auto tiling = varandel::Welcome::content(welcome(true, true, 2));
    // "Done" needs both control and tiling. The paused case above has control and still reads
    // "Close".
    EXPECT_EQ(tiling.closeButton, "Done");
    EXPECT_EQ(tiling.setupText, "2 settings could get in the way.");
}

TEST_F(Welcome, PracticeTextSwitchesAfterTheSeventhItemAndNamesTheFingerCount) {
    varandel::Practice practice;
    // One action for each of the seven practice items. The first six leave the list one short, so
    // the text must not have switched yet.
    const Action one[] = {Action::focusLeft, Action::moveLeft,   Action::wider,           Action::stackLeft,
                          Action::overview,  Action::jumpLabels, Action::toggleScratchpad};
    for (int i = 0; i < 6; ++i)
        practice.tried(one[i]);
    auto six = varandel::Welcome::content(welcome(true, true, 0, practice.done().size() == 7, 4));
    EXPECT_EQ(six.practiceText,
              "Each one ticks off as you do it. You can also swipe sideways with 4 fingers, or "
              "drag a window onto another column to stack it. Every shortcut can be changed in "
              "Settings › Shortcuts.");
    practice.tried(one[6]);
    auto seven = varandel::Welcome::content(welcome(true, true, 0, practice.done().size() == 7, 3));
    EXPECT_EQ(seven.practiceText,
              "That's the basics. Swipe sideways with 3 fingers to scroll, and tap Ctrl+Alt to open "
              "the timeline and drag windows around. Every shortcut can be changed in Settings › "
              "Shortcuts.");
}

TEST_F(Welcome, IllustrationKeepsItsProportionsAtAnyWidth) {
    auto picture = varandel::Welcome::illustration(620, 92);
    // Viewport 56 % of 620 = 347.2, centred at (620 − 347.2) / 2 = 136.4.
    EXPECT_DOUBLE_EQ(picture.viewport.origin.x, 136.4);
    EXPECT_DOUBLE_EQ(picture.viewport.size.width, 347.2);
    EXPECT_DOUBLE_EQ(picture.viewport.size.height, 92);
    ASSERT_EQ(picture.columns.size(), 5u);
    // First column: x0 − 0.85 × 0.3 × V = 136.4 − 88.536 = 47.864, 0.3 V = 104.16 wide, 64 high at y 14.
    EXPECT_NEAR(picture.columns[0].origin.x, 47.864, 1e-9);
    EXPECT_NEAR(picture.columns[0].size.width, 104.16, 1e-9);
    EXPECT_DOUBLE_EQ(picture.columns[0].origin.y, 14);
    EXPECT_DOUBLE_EQ(picture.columns[0].size.height, 64);
    // Second: after the first and a gap of 8.
    EXPECT_NEAR(picture.columns[1].origin.x, 47.864 + 104.16 + 8, 1e-9);
    EXPECT_EQ(picture.accentColumn, 2);
    auto wide = varandel::Welcome::illustration(1000, 92);
    EXPECT_DOUBLE_EQ(wide.viewport.size.width, 560);
    // 56 % of 1000 is 560, and (1000 − 560) / 2 = 220, so the viewport stays centred at the larger
    // width.
    EXPECT_DOUBLE_EQ(wide.viewport.origin.x, 220);
}

// ---- Window sizes and focus ----

TEST(AppWindowsFitting, ReadingWindowsAreCappedByTheScreen) {
    namespace Sizes = varandel::AppWindowSizes;
    // The cap leaves 40 free of the visible height: 1050 − 40 = 1010. With no known screen a fixed
    // 760 applies.
    EXPECT_DOUBLE_EQ(Sizes::heightCap(1050.0), 1010);
    EXPECT_DOUBLE_EQ(Sizes::heightCap(std::nullopt), 760);
    // The content and the title bar are added before the cap is applied: 500 + 28 = 528 fits,
    // while 2000 + 28 = 2028 is cut to 1010.
    EXPECT_DOUBLE_EQ(Sizes::fittedHeight(500, 28, 1010), 528);
    EXPECT_DOUBLE_EQ(Sizes::fittedHeight(2000, 28, 1010), 1010);
}

TEST(AppWindowsFitting, FocusGoesBackOnlyWhenTheLastWindowClosesWhileTheAppIsActive) {
    // The first argument says whether another of the app's windows still shows, the second whether
    // the app is active. Only "none left, active" gives the focus back; with another app active
    // the focus is already where the user put it.
    EXPECT_TRUE(varandel::shouldHandBackFocus(false, true));
    EXPECT_FALSE(varandel::shouldHandBackFocus(true, true));
    EXPECT_FALSE(varandel::shouldHandBackFocus(false, false));
}

} // namespace
} // namespace status_shell_logic_tests
