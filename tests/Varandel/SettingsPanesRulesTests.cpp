/*
 * Checks the settings-window models without a window: each test builds a small configuration,
 * folder or list of processes, calls one editor or free function, and compares the outcome with
 * literal values. The rules and shortcuts tests share the store that AppCoreTest supplies. Their
 * editors change it through settings(), and the tests then read settings().config() for the live
 * state or stored() for the saved one. The app name, login item and process tests work on real
 * files in a TempFolder, which has to be filled before the object under test reads it. The
 * remaining tests pass plain values in and need no shared state.
 */
#include "AppCoreTestSupport.h"
#include "Host/Desktop/DesktopEntries.h"
#include "Host/Foundation/Files.h"
#include "Varandel/SettingsPanes/AppNames.h"
#include "Varandel/SettingsPanes/LoginItem.h"
#include "Varandel/SettingsPanes/RulesPaneModel.h"
#include "Varandel/SettingsPanes/SetupPaneModel.h"
#include "Varandel/SettingsPanes/ShortcutsPaneModel.h"
#include "Varandel/SettingsPanes/TrackpadPaneModel.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace settings_panes_rules_tests {
namespace {

using namespace varandel;
using brevant::KeyCombo;
namespace fs = std::filesystem;

// Reduces the rules to their ids in list order, so one comparison checks both content and
// position. A rule for a whole app has the app as its id; a title rule adds a newline and the
// title, so AppRule("A", "x", true) gives "A\nx".
std::vector<std::string> ids(const Config& config) {
    std::vector<std::string> out;
    for (const auto& rule : config.appRules)
        out.push_back(rule.id());
    return out;
}

// A private folder, removed afterwards.
class TempFolder {
  public:
    // mkdtemp overwrites the six X characters in place and creates the folder, so the pattern has
    // to be a writable string and end in them. Each instance gets its own folder, which keeps
    // tests running at the same time apart.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "varandel-panes-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    // Cleanup reports into an error code because an exception leaving a destructor would end the
    // test program. The owner's rights are added back first, since a folder that had lost them
    // could not be emptied.
    ~TempFolder() {
        std::error_code error;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path, error);
    }
    // Creates missing parent folders and replaces an earlier file of the same name. The stream is
    // a temporary, so the text is flushed and the file closed by the end of the statement, ready
    // for the code under test to read. Zero bytes inside the text are written too.
    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative) << text;
    }
    fs::path path;
};

// Rules -----------------------------------------------------------------------------------------

class RulesPane : public AppCoreTest {
  protected:
    // The store is made anew for each test, after the fixture is built.
    static rules_pane::RulesEditor editor() { return rules_pane::RulesEditor(settings()); }
    // Replaces the whole list rather than appending, so the positions a test expects depend only
    // on the rules it passes.
    void setRules(std::vector<AppRule> rules) {
        settings().modify([&](Config& c) { c.appRules = std::move(rules); });
    }
};

// The new rule goes after the last rule of the same app, not at the end of the list: with A, A/x,
// B, adding y lands at index 2 and B moves to 3. Titles are compared with case, so a second "x" is
// refused while "X" is a rule of its own.
TEST_F(RulesPane, ATitleRuleGoesAfterTheAppsOtherRulesAndIsComparedExactly) {
    setRules({AppRule("A"), AppRule("A", "x", true), AppRule("B")});
    EXPECT_TRUE(editor().addTitleRule("y", "A"));
    EXPECT_EQ(ids(*stored()), (std::vector<std::string>{"A", "A\nx", "A\ny", "B"}));
    const auto& added = settings().config().appRules[2];
    // A title rule starts out floating, with no width and placed beside the focus.
    EXPECT_TRUE(added.float_);
    EXPECT_EQ(added.width, std::nullopt);
    EXPECT_EQ(added.placement, AppRule::Placement::besideFocus);
    EXPECT_FALSE(editor().addTitleRule("x", "A"));
    EXPECT_TRUE(editor().addTitleRule("X", "A"));
    EXPECT_EQ(ids(settings().config()), (std::vector<std::string>{"A", "A\nx", "A\ny", "A\nX", "B"}));
}

TEST_F(RulesPane, ATitleIsTrimmedAndAnEmptyOneAddsNothing) {
    // The count is taken before the call and compared afterwards, so the test does not depend on
    // how often the fixture has already written. A refused title must not cause a save at all.
    const int writes = defaults->writes;
    EXPECT_FALSE(editor().addTitleRule(" \n\t ", "C"));
    EXPECT_EQ(defaults->writes, writes);
    EXPECT_TRUE(editor().addTitleRule("  Picture in Picture \n", "C"));
    EXPECT_EQ(ids(settings().config()), (std::vector<std::string>{"C\nPicture in Picture"}));
}

// The app's own rule is put in front of its first title rule, while an app with no rules goes to
// the end. Only rules without a title count in appsWithRules, so A is still on offer while it has
// just "A\nx".
TEST_F(RulesPane, AddingAnAppGoesBeforeItsTitleRulesOnceOnly) {
    setRules({AppRule("B"), AppRule("A", "x", true)});
    EXPECT_EQ(rules_pane::appsWithRules(settings().config()), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(editor().add("A"));
    EXPECT_EQ(ids(settings().config()), (std::vector<std::string>{"B", "A", "A\nx"}));
    EXPECT_EQ(settings().config().appRules[1], AppRule("A"));
    EXPECT_FALSE(editor().add("A"));
    EXPECT_TRUE(editor().add("C"));
    EXPECT_EQ(ids(settings().config()), (std::vector<std::string>{"B", "A", "A\nx", "C"}));
}

// Removal goes by full id, so "A" takes out the app's rule and leaves "A\nx" in place. Removing an
// id that is no longer there returns false.
TEST_F(RulesPane, RemovingAnAppsRuleLeavesItsTitleRulesAndOffersTheAppAgain) {
    setRules({AppRule("A"), AppRule("A", "x", true), AppRule("B")});
    EXPECT_TRUE(editor().remove("A"));
    EXPECT_EQ(ids(*stored()), (std::vector<std::string>{"A\nx", "B"}));
    EXPECT_EQ(rules_pane::appsWithRules(settings().config()), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(editor().remove("A\nx"));
    EXPECT_EQ(ids(settings().config()), (std::vector<std::string>{"B"}));
    EXPECT_FALSE(editor().remove("A"));
}

// An edit carries both the row's position and the id the row showed, and both must still match.
// This guards against a list that changed while the row was on screen.
TEST_F(RulesPane, ARowsEditLandsOnlyOnTheRuleItWasMadeFor) {
    setRules({AppRule("A"), AppRule("B")});
    AppRule edited("B", std::nullopt, true);
    EXPECT_TRUE(editor().replace(1, "B", edited));
    EXPECT_TRUE(settings().config().appRules[1].float_);
    // The rule command inserts a rule in front meanwhile: the row at position 1 is stale now.
    settings().modify([](Config& c) { c.appRules.insert(c.appRules.begin(), AppRule("Z")); });
    const Config before = settings().config();
    // The list is now Z, A, B, so position 1 holds A and the edit meant for B is refused. Position
    // 7 is past the end, and at position 2 the id matches but the replacement would turn the rule
    // into one for C.
    EXPECT_FALSE(editor().replace(1, "B", AppRule("B", std::nullopt, false, 0.5)));
    EXPECT_FALSE(editor().replace(7, "B", AppRule("B")));
    EXPECT_FALSE(editor().replace(2, "B", AppRule("C")));
    EXPECT_EQ(settings().config(), before);
}

// Names are merged and sorted without regard to case. "Chat" from the first list and "chat" from a
// rule count as one name, and the spelling from the first list wins; "apps" comes before "Chat"
// for the same reason.
TEST_F(RulesPane, StripNamesAreOfferedOnceWhateverTheirCaseManagerFormFirst) {
    const std::vector<AppRule> rules{
        AppRule("A", std::nullopt, false, std::nullopt, AppRule::Placement::end, "chat"),
        AppRule("B", std::nullopt, false, std::nullopt, AppRule::Placement::end, "Mail"),
        AppRule("C", std::nullopt, false, std::nullopt, AppRule::Placement::end, "apps")};
    EXPECT_EQ(rules_pane::offeredStripNames({"Chat"}, rules),
              (std::vector<std::string>{"apps", "Chat", "Mail"}));
    EXPECT_TRUE(rules_pane::offeredStripNames({}, {}).empty());
}

TEST_F(RulesPane, TheScratchpadFooterFollowsItsShortcut) {
    Config config;
    EXPECT_EQ(rules_pane::scratchpadKeys(config), "Ctrl+Alt+P");
    // An empty list means the action has no shortcut, so the footer has no keys to name and speaks
    // of "Its shortcut" instead.
    config.bindings["toggleScratchpad"] = {};
    EXPECT_EQ(rules_pane::scratchpadFooter(config), "Its shortcut calls this app up in front, on the display "
                                                    "you're on, and sends it away again. It opens "
                                                    "the app if it isn't running. Its windows float and "
                                                    "never take a column: good for a terminal or notes.");
    // With several combinations the first one is shown: key 1 gives Ctrl+Alt+S, and key 2 is not
    // mentioned.
    config.bindings["toggleScratchpad"] = {KeyCombo(1, 0x1800), KeyCombo(2, 0x1800)};
    EXPECT_EQ(rules_pane::scratchpadKeys(config), "Ctrl+Alt+S");
    editor().setScratchpad("org.gnome.Terminal");
    EXPECT_EQ(stored()->scratchpadApp, "org.gnome.Terminal");
    editor().setScratchpad(std::nullopt);
    EXPECT_EQ(stored()->scratchpadApp, std::nullopt);
}

// A title rule is headed by its title with the app beneath, whereas an app rule is headed by the
// app name with the id beneath, or a notice when the last argument says it is not installed. A
// width maps to a menu index: none is 0 and two thirds is 3, but 0.75 matches no entry and gives
// nullopt.
TEST_F(RulesPane, RowTextsAndWidthChoices) {
    const AppRule title("org.app", "Picture in Picture", true), app("org.app");
    EXPECT_EQ(rules_pane::ruleTitle(title, "App"), "Windows with “Picture in Picture” in their title");
    EXPECT_EQ(rules_pane::ruleSubtitle(title, "App", true), "App");
    EXPECT_EQ(rules_pane::ruleTitle(app, "App"), "App");
    EXPECT_EQ(rules_pane::ruleSubtitle(app, "App", true), "org.app");
    EXPECT_EQ(rules_pane::ruleSubtitle(app, "org.app", false), "Not installed on this computer");
    EXPECT_EQ(rules_pane::stripMenuTitle(app), "The one you're on");
    EXPECT_EQ(rules_pane::widthChoice(std::nullopt), 0);
    EXPECT_EQ(rules_pane::widthChoice(2.0 / 3.0), 3);
    EXPECT_EQ(rules_pane::widthChoice(0.75), std::nullopt);
    EXPECT_EQ(rules_pane::trimmedText("  Chat room \n"), "Chat room");
}

// Shortcuts -------------------------------------------------------------------------------------

class ShortcutsPane : public AppCoreTest {
  protected:
    static shortcuts_pane::ShortcutsEditor editor() { return shortcuts_pane::ShortcutsEditor(settings()); }
    // Returns an empty list both for an action missing from the map and for one with no
    // combinations. Tests that need to tell these apart look at the map itself with count() or
    // at().
    static std::vector<KeyCombo> of(const char* action) {
        auto it = settings().config().bindings.find(action);
        return it == settings().config().bindings.end() ? std::vector<KeyCombo>{} : it->second;
    }
};

TEST_F(ShortcutsPane, RecordingACombinationMovesItFromOneActionToAnother) {
    const KeyCombo left(123, 0x1800), h(4, 0x1800); // Ctrl+Alt+Left and Ctrl+Alt+H, the defaults of focusLeft
    // Stops the test here if the defaults differ, as the later expectations build on these two
    // combinations.
    ASSERT_EQ(of("focusLeft"), (std::vector<KeyCombo>{left, h}));
    int published = 0;
    auto subscription = settings().subscribe([&](const Config&) { ++published; });
    editor().add(Action::undo, h);
    // Taking the combination from one action and giving it to the other is a single change, so a
    // subscriber never sees it on both actions or on neither.
    EXPECT_EQ(published, 1);
    EXPECT_EQ(of("focusLeft"), (std::vector<KeyCombo>{left}));
    EXPECT_EQ(of("undo").back(), h);
    EXPECT_EQ(stored()->bindings.at("undo").back(), h);
}

// The old occurrence is removed before the combination is appended: {a, b} with a recorded again
// becomes {b, a}, not {a, b, a}.
TEST_F(ShortcutsPane, RecordingAnActionsOwnCombinationMovesItToTheEndWithoutACopy) {
    const KeyCombo a(0, 0x1800), b(11, 0x1800);
    settings().modify([&](Config& c) { c.bindings["redo"] = {a, b}; });
    editor().add(Action::redo, a);
    EXPECT_EQ(of("redo"), (std::vector<KeyCombo>{b, a}));
}

// An action whose last combination is removed keeps an empty list, which records that it has no
// shortcut on purpose. Removing from an action that is absent from the map must not create such an
// entry, hence the count of 0 for jumpLabels.
TEST_F(ShortcutsPane, RemovingTheLastCombinationLeavesTheActionWithoutAShortcutAfterReloading) {
    const KeyCombo a(0, 0x1800);
    settings().modify([&](Config& c) {
        c.bindings["redo"] = {a};
        c.bindings.erase("jumpLabels");
    });
    editor().remove(Action::redo, a);
    editor().remove(Action::jumpLabels, a);
    EXPECT_EQ(stored()->bindings.count("redo"), 1u);
    EXPECT_TRUE(stored()->bindings.at("redo").empty());
    EXPECT_EQ(settings().config().bindings.count("jumpLabels"), 0u);
    // A second store is built from the same saved defaults. The list must still be empty there;
    // filling in the default shortcuts on load would undo the removal.
    auto& reloaded = Settings::makeShared(defaults, brevant::SettingsAccess::readWrite);
    EXPECT_TRUE(reloaded.config().bindings.at("redo").empty());
}

TEST_F(ShortcutsPane, RestoringTheDefaultsChangesTheBindingsAlone) {
    settings().modify([](Config& c) {
        c.gap = 3;
        c.bindingsVersion = 2;
        c.bindings = {{"undo", {KeyCombo(6, 0x100)}}};
    });
    // The expectation is a copy of the current config with only the bindings swapped, so any other
    // field the restore touched, such as gap or bindingsVersion, would show up as a difference.
    Config expected = settings().config();
    expected.bindings = defaultBindings();
    editor().restoreDefaults();
    EXPECT_EQ(settings().config(), expected);
}

// Key 53 cancels before the modifiers are considered, so it cannot be recorded even together with
// 0x1800. For other keys one of 0x1000, 0x800 or 0x100 is enough: 0x300 records because it
// contains 0x100, while 0x200 alone beeps.
TEST_F(ShortcutsPane, TheRecorderCancelsOnEscapeRecordsWithCommandOptionOrControlAndBeepsOtherwise) {
    using shortcuts_pane::RecorderOutcome;
    struct Case {
        std::uint32_t key, modifiers;
        RecorderOutcome outcome;
    };
    const Case cases[] = {
        {53, 0, RecorderOutcome::cancel},     {53, 0x1800, RecorderOutcome::cancel},
        {4, 0x1000, RecorderOutcome::record}, {4, 0x800, RecorderOutcome::record},
        {4, 0x100, RecorderOutcome::record},  {4, 0x300, RecorderOutcome::record},
        {4, 0, RecorderOutcome::beep},        {4, 0x200, RecorderOutcome::beep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcuts_pane::recorderOutcome(c.key, c.modifiers), c.outcome)
            << c.key << " " << c.modifiers;
}

// The chip has separate texts for reading and for speech, and the remove label is built from the
// spoken one. Its tooltip stays empty unless the combination is taken.
TEST_F(ShortcutsPane, AChipHeldByAnotherAppIsMarked) {
    const auto free = shortcuts_pane::chip(KeyCombo(4, 0x1800), false);
    EXPECT_EQ(free.text, "Ctrl+Alt+H");
    EXPECT_EQ(free.spoken, "Control Alt H");
    EXPECT_EQ(free.removeLabel, "Remove Control Alt H");
    EXPECT_FALSE(free.taken);
    EXPECT_EQ(free.tooltip, "");
    const auto held = shortcuts_pane::chip(KeyCombo(4, 0x1800), true);
    EXPECT_TRUE(held.taken);
    EXPECT_EQ(held.tooltip, "Another app holds this shortcut");
}

// Adds up the actions of the sections and compares the sum with kActionCount, so a new action that
// no section lists makes the test fail.
TEST_F(ShortcutsPane, SectionsListEveryActionOnceInOrder) {
    std::size_t total = 0;
    for (auto section : kActionSectionNames.allCases())
        total += shortcuts_pane::actionsIn(section).size();
    EXPECT_EQ(total, static_cast<std::size_t>(kActionCount));
    const auto navigate = shortcuts_pane::actionsIn(ActionSection::navigate);
    EXPECT_EQ(navigate.front(), Action::focusLeft);
    EXPECT_EQ(shortcuts_pane::addAccessibilityLabel(Action::redo), "Add a shortcut for Redo");
}

// App names -------------------------------------------------------------------------------------

class AppNames : public ::testing::Test {
  protected:
    // Writes four entries that each cover one case: a plain one, one whose window class differs
    // from its file name and whose name holds markup, one with NoDisplay, and one with a
    // lower-case name for sorting. The 42 is the app's own process id, which the list of running
    // apps leaves out.
    void SetUp() override {
        folder.write(
            "org.gnome.Terminal.desktop",
            "[Desktop "
            "Entry]\nType=Application\nName=Terminal\nIcon=org.gnome.Terminal\nExec=gnome-terminal\n");
        folder.write("firefox.desktop", "[Desktop Entry]\nType=Application\nName=Firefox "
                                        "<b>Web</b>\nExec=firefox\nStartupWMClass=Navigator\n");
        folder.write("helper.desktop",
                     "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=h\n");
        folder.write("aardvark.desktop", "[Desktop Entry]\nType=Application\nName=aardvark\nExec=a\n");
        names.emplace(std::make_shared<host::DesktopEntries>(std::vector<std::string>{folder.path.string()}),
                      42);
    }
    TempFolder folder;
    // Optional because it can be built only after SetUp has written the entries. It is declared
    // after the folder and so is destroyed before the folder is removed.
    std::optional<varandel::AppNames> names;
};

// Lookup ignores case and also accepts the StartupWMClass, so "Navigator" finds the Firefox entry.
// An unknown id is returned as its own name. Markup stays in the name as written, NoDisplay
// entries are not listed, and sorting ignores case, which puts "aardvark" first.
TEST_F(AppNames, NamesIconsAndInstalledAppsComeFromTheDesktopEntries) {
    EXPECT_EQ(names->displayName("org.gnome.Terminal"), "Terminal");
    EXPECT_EQ(names->displayName("org.gnome.terminal"), "Terminal");
    EXPECT_EQ(names->displayName("Navigator"), "Firefox <b>Web</b>");
    EXPECT_EQ(names->displayName("com.example.Gone"), "com.example.Gone");
    EXPECT_TRUE(names->isInstalled("firefox"));
    EXPECT_FALSE(names->isInstalled("com.example.Gone"));
    EXPECT_EQ(names->icon("org.gnome.Terminal"), "org.gnome.Terminal");
    EXPECT_EQ(names->icon("firefox"), std::nullopt);
    std::vector<std::string> installed;
    for (const auto& entry : names->installedApps())
        installed.push_back(entry.name);
    EXPECT_EQ(installed, (std::vector<std::string>{"aardvark", "Firefox <b>Web</b>", "Terminal"}));
}

TEST_F(AppNames, RunningAppsAreOrdinaryOthersSortedByNameOnePerProcess) {
    const std::vector<RunningApp> running{
        {10, "org.gnome.Terminal", "Terminal", true},
        {42, "org.varandel.Varandel", "Varandel", true},
        {11, "firefox", "firefox", true},
        {12, "", "No id", true},
        {13, "panel", "Panel", false},
        {14, "org.gnome.Terminal", "Terminal", true},
        {15, "org.x.Bare", "", true},
        {16, "ruled", "Ruled", true},
    };
    // Dropped are process 42, the app without an id, the one not marked as ordinary, and "ruled",
    // which the second argument excludes. Names come from the running process, not the desktop
    // entry, and an empty name falls back to the id. Both Terminal processes stay, and sorting
    // without case puts "Terminal" after "org.x.Bare".
    std::vector<varandel::AppNames::Entry> expected{{"firefox", "firefox"},
                                                    {"org.x.Bare", "org.x.Bare"},
                                                    {"org.gnome.Terminal", "Terminal"},
                                                    {"org.gnome.Terminal", "Terminal"}};
    EXPECT_EQ(names->runningApps(running, {"ruled"}), expected);
}

// Login item ------------------------------------------------------------------------------------

class LoginItem : public ::testing::Test {
  protected:
    TempFolder folder;
    fs::path entry() const { return folder.path / "autostart" / "varandel.desktop"; }
    // Builds a new object over the same folder on each call, so whatever it reports comes from the
    // file on disk. The space in the program path makes the entry depend on correct quoting.
    varandel::LoginItem item() const { return varandel::LoginItem(folder.path, {"/opt/My Apps/varandel"}); }
};

// setEnabled returns nullopt on success and an error text otherwise. The written file is parsed
// back and its command split into arguments, so the test holds for any quoting that reads back as
// the same path. Turning it off twice is no error.
TEST_F(LoginItem, TurningItOnWritesAnAutostartEntryThatStartsTheAppAndOffRemovesIt) {
    auto login = item();
    EXPECT_FALSE(login.enabled());
    EXPECT_EQ(login.setEnabled(true), std::nullopt);
    EXPECT_TRUE(login.enabled());
    const auto text = host::readFile(entry());
    ASSERT_TRUE(text);
    const auto parsed = host::parseDesktopEntry("varandel", *text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(host::execArguments(parsed->exec), (std::vector<std::string>{"/opt/My Apps/varandel"}));
    EXPECT_EQ(login.setEnabled(false), std::nullopt);
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(login.enabled());
    EXPECT_EQ(login.setEnabled(false), std::nullopt);
}

// Quotes, a dollar sign, backticks and a backslash each have a meaning inside a quoted Exec
// argument, so they must be escaped on writing and come back unchanged on reading.
TEST_F(LoginItem, ArgumentsWithSpecialCharactersSurviveTheEntrysQuoting) {
    varandel::LoginItem login(folder.path, {"/tmp/a \"b\" $c `d` \\e", "--flag"});
    ASSERT_EQ(login.setEnabled(true), std::nullopt);
    const auto parsed = host::parseDesktopEntry("varandel", *host::readFile(entry()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(host::execArguments(parsed->exec),
              (std::vector<std::string>{"/tmp/a \"b\" $c `d` \\e", "--flag"}));
    // A percent sign is doubled, as sessions expand field codes everywhere in the line.
    EXPECT_EQ(quotedExecArgument("/opt/100%/varandel"), "\"/opt/100%%/varandel\"");
}

// The file being there is not enough to count as on. A desktop may switch an entry off by marking
// it with either of these keys instead of deleting it, and both must be honoured.
TEST_F(LoginItem, AnEntrySwitchedOffByTheDesktopReadsAsOff) {
    folder.write("autostart/varandel.desktop",
                 "[Desktop Entry]\nType=Application\nExec=varandel\nHidden=true\n");
    EXPECT_FALSE(item().enabled());
    folder.write("autostart/varandel.desktop",
                 "[Desktop Entry]\nType=Application\nExec=varandel\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(item().enabled());
    folder.write("autostart/varandel.desktop", "[Desktop Entry]\nType=Application\nExec=varandel\n");
    EXPECT_TRUE(item().enabled());
}

TEST_F(LoginItem, AfterAFailedChangeTheSwitchShowsTheRealStateAndKeepsTheErrorUntilASuccess) {
    // A plain file takes the name the folder needs, so creating the folder fails. Unlike a folder
    // without write permission, this also fails when the tests run as root.
    folder.write("autostart", "not a folder");
    LoginSwitch toggle(item());
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(toggle.error(), std::nullopt);
    toggle.userSet(true);
    // The switch takes its state from the entry after the attempt, not from what the user asked
    // for, so it falls back to off.
    EXPECT_FALSE(toggle.isOn());
    ASSERT_TRUE(toggle.error());
    EXPECT_EQ(*toggle.error(), "Couldn't make the folder " + (folder.path / "autostart").string() + ".");
    // Turning it off succeeds (there is nothing to remove), and the error goes.
    toggle.userSet(false);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(toggle.error(), std::nullopt);
    fs::remove(folder.path / "autostart");
    toggle.userSet(true);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.error(), std::nullopt);
    EXPECT_TRUE(fs::exists(entry()));
}

// Without a folder the item reads as off, and turning it on returns a message rather than writing
// anywhere else.
TEST_F(LoginItem, WithoutAHomeFolderItSaysSo) {
    varandel::LoginItem login(std::nullopt, {"varandel"});
    EXPECT_FALSE(login.enabled());
    EXPECT_EQ(login.setEnabled(true), "There's no home folder to keep the login item in.");
}

// Trackpad and setup ----------------------------------------------------------------------------

class TrackpadPane : public ::testing::Test {};

// The warning needs all three conditions at once; each later row breaks at least one of them and
// expects it to be hidden.
TEST_F(TrackpadPane, TheWarningShowsOnlyWhileSwipesAreWantedTilingRunsAndGesturesAreNotHeard) {
    struct Case {
        bool swipe, running, available, shown;
    };
    const Case cases[] = {{true, true, false, true},
                          {true, true, true, false},
                          {true, false, false, false},
                          {false, true, false, false},
                          {false, false, true, false}};
    for (const auto& c : cases) {
        Config config;
        config.swipeEnabled = c.swipe;
        PaneStatus status;
        status.running = c.running;
        status.swipeAvailable = c.available;
        EXPECT_EQ(trackpad_pane::showsSwipeWarning(config, status), c.shown)
            << c.swipe << c.running << c.available;
    }
}

// A program is matched by the last part of its path. For an interpreter the script counts instead,
// past options such as -W0. Two touchegg processes give one name, a mere mention in vim's
// arguments gives none, and the result does not follow the order of the lines.
TEST_F(TrackpadPane, GestureToolsAreFoundByProgramOrByTheScriptAnInterpreterRuns) {
    const std::vector<std::vector<std::string>> lines{
        {"/usr/bin/bash"},
        {"/usr/bin/python3", "/usr/bin/libinput-gestures"},
        {"ruby", "-W0", "/usr/local/bin/fusuma", "-d"},
        {"/usr/bin/touchegg", "--daemon"},
        {"/usr/bin/touchegg", "--client"},
        {"vim", "notes-about-gebaard"},
    };
    EXPECT_EQ(trackpad_pane::gestureToolsAmong(lines),
              (std::vector<std::string>{"touchegg", "fusuma", "libinput-gestures"}));
    EXPECT_TRUE(trackpad_pane::gestureToolsAmong({{"/usr/bin/bash"}}).empty());
    EXPECT_EQ(
        trackpad_pane::gestureToolsNote({"touchegg", "fusuma"}),
        "Also listening to trackpad gestures: touchegg, fusuma. If it uses the same swipe, both will happen. "
        "Give it the other finger count, or quit it.");
}

TEST_F(TrackpadPane, CommandLinesAreReadFromTheProcessFolder) {
    TempFolder proc;
    // The length is passed explicitly because the string would otherwise end at the first zero
    // byte. It is 17 characters and a zero, then 8 characters and a zero: 27 in all.
    proc.write("123/cmdline", std::string("/usr/bin/touchegg\0--daemon\0", 27));
    proc.write("self/cmdline", std::string("ignored\0", 8));
    // An empty command line yields no entry, and neither does a folder whose name is not a number,
    // such as "self".
    proc.write("456/cmdline", "");
    EXPECT_EQ(trackpad_pane::runningCommandLines(proc.path),
              (std::vector<std::vector<std::string>>{{"/usr/bin/touchegg", "--daemon"}}));
    EXPECT_FALSE(trackpad_pane::runningCommandLines().empty()); // this process, at least
}

TEST_F(TrackpadPane, TheTouchpadSettingsAreTheFirstKnownProgramTheDesktopHas) {
    const auto has = [](std::vector<std::string> programs) {
        return [programs](const std::string& program) {
            return std::find(programs.begin(), programs.end(), program) != programs.end();
        };
    };
    // The function's own order of preference decides, not the order in which programs are offered:
    // systemsettings wins although it is named second. The result is a full command, here with the
    // touchpad page as its argument.
    EXPECT_EQ(trackpad_pane::touchpadSettingsCommand(has({"xfce4-mouse-settings", "systemsettings"})),
              (std::vector<std::string>{"systemsettings", "kcm_touchpad"}));
    EXPECT_EQ(trackpad_pane::touchpadSettingsCommand(has({"mate-mouse-properties"})),
              (std::vector<std::string>{"mate-mouse-properties"}));
    EXPECT_EQ(trackpad_pane::touchpadSettingsCommand(has({"bash"})), std::nullopt);
    EXPECT_TRUE(trackpad_pane::onPath("sh"));
    EXPECT_FALSE(trackpad_pane::onPath("no-such-program-anywhere"));
}

class SetupPane : public ::testing::Test {};

// A finished row hides its detail even though it has one. An unfinished row shows the detail, but
// the fix button needs both a title and an action, so titleOnly with its null action gets no
// button.
TEST_F(SetupPane, ARowShowsItsDetailAndFixOnlyWhileItNeedsAttention) {
    SetupRow done{"others", true, "No other window manager running", "detail", std::nullopt, nullptr};
    SetupRow fixable{"ax", false, "Control of the screen needed", "detail", "Grant Access…", [] {}};
    SetupRow bare{"others", false, "Also running: xfwm4", "detail", std::nullopt, nullptr};
    SetupRow titleOnly{"x", false, "t", "d", "Fix", nullptr};
    using setup_pane::RowLook;
    EXPECT_EQ(setup_pane::look(done), (RowLook{true, "checkmark.circle.fill", "Done", false, false}));
    EXPECT_EQ(setup_pane::look(fixable),
              (RowLook{false, "exclamationmark.triangle.fill", "Needs attention", true, true}));
    EXPECT_EQ(setup_pane::look(bare),
              (RowLook{false, "exclamationmark.triangle.fill", "Needs attention", true, false}));
    EXPECT_FALSE(setup_pane::look(titleOnly).showsFix);
}

} // namespace
} // namespace settings_panes_rules_tests
