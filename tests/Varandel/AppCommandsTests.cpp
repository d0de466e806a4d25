/*
 * Runs the app's commands by name inside the test process and compares their replies. SetUp
 * registers the commands and gives them a RecordingTarget, which stands where the app would be: it
 * supplies windows and learned facts and notes the calls it receives. A test asks for a command,
 * compares the Reply (Ok, Failure or File), then looks at what the target noted or at the settings
 * and files that changed. The command table and its target are shared static state, so a test that
 * needs others resets the table or sets a new target first.
 */
#include "CommandLineSupport.h"

#include "Json/Json.h"

namespace varandel::commandtest {
namespace app_commands_tests {
namespace {

using brevant::Commands;

class AppCommandsTest : public CommandLineFixture {
  protected:
    // The fixture keeps its own pointer to the target, so a test can prepare the target's data
    // before asking and read its records afterwards.
    void SetUp() override {
        CommandLineFixture::SetUp();
        target = std::make_shared<RecordingTarget>();
        AppCommands::add();
        AppCommands::setTarget(target);
    }

    // Runs a command and returns its reply. The callback writes to a local by reference, so this
    // suits commands that answer before run returns. With no answer the test is marked failed and
    // a Failure is returned, so that callers never read an empty optional.
    static Commands::Reply ask(const std::string& name, std::vector<std::string> arguments = {}) {
        std::optional<Commands::Reply> got;
        Commands::run(name, std::move(arguments), Commands::Caller{},
                      [&](Commands::Reply r) { got = std::move(r); });
        EXPECT_TRUE(got) << name << " gave no answer at once";
        return got.value_or(Commands::Failure{"no answer"});
    }
    // With no text this is the reply of a command that succeeded and has nothing to print.
    static Commands::Reply ok(std::string text = {}) { return Commands::Ok{std::move(text)}; }
    static Commands::Reply failure(std::string text) { return Commands::Failure{std::move(text)}; }

    std::shared_ptr<RecordingTarget> target;
};

// Pins the order of the table as well as its contents, since the later checks go by index: 0 is
// state, 9 is settings, 20 is rule. The false entries in the last column are the commands a link
// may not run, such as export, import and rule.
TEST_F(AppCommandsTest, AppCommandsTableInOrderWithUsageTimeOutAndLinks) {
    struct Row {
        const char* name;
        const char* arguments;
        double timeout;
        bool links;
    };
    const Row rows[] = {
        {"state", "", 15, false},
        {"log", "", 15, false},
        {"diagnostics", "", 15, false},
        {"update", "", 5, true},
        {"whats-new", "", 5, true},
        {"crash-note", "", 5, true},
        {"windows", "", 15, false},
        {"actions", "", 5, false},
        {"snapshot", "", 10, false},
        {"settings", "[pane]", 5, true},
        {"welcome", "", 5, true},
        {"export", "[file]", 5, false},
        {"import", "<file>", 5, false},
        {"retile", "", 5, true},
        {"start", "", 5, true},
        {"stop", "", 5, true},
        {"focus-window", "<id>", 5, true},
        {"width", "<w>", 5, true},
        {"strip", "<name>", 5, true},
        {"name-strip", "[name]", 5, true},
        {"rule", "<app> <change> [title]", 5, false},
        {"learned", "", 5, false},
        {"forget", "<app|all> [width|size|place|focus]", 5, false},
        {"why", "[id]", 5, false},
        {"focusLeft", "", 5, true},
    };
    const auto all = Commands::all();
    // 24 commands of the app's own, then 58 actions from focusLeft to redo. rows has 25 entries,
    // so it reaches just past the border, to the first action at index 24.
    ASSERT_EQ(all.size(), 24u + 58u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(all[i].name, rows[i].name) << i;
        EXPECT_EQ(all[i].arguments, rows[i].arguments) << rows[i].name;
        EXPECT_EQ(all[i].timeout, rows[i].timeout) << rows[i].name;
        EXPECT_EQ(all[i].fromLinks, rows[i].links) << rows[i].name;
        EXPECT_TRUE(all[i].listed);
    }
    EXPECT_EQ(all[0].summary, "Print the current strips as JSON");
    EXPECT_EQ(all[9].summary,
              "Open Settings, at a pane: general, layout, appearance, trackpad, shortcuts, rules, "
              "displays, setup, about");
    EXPECT_EQ(all[20].summary,
              "Set how an app's windows tile (float, tile, full, start, end, beside, strip=<name>, "
              "strip=, remove), or only those whose title contains [title]; <app> as windows shows it in "
              "bundleID, such as its WM_CLASS class");
    EXPECT_EQ(all[24].summary, "Focus left");
    EXPECT_EQ(all.back().name, "redo");
}

// add decides whether hang-test exists, so the variable is set before it and the table is emptied
// first. SetUp has already filled the table once, and leftovers from that would blur the result.
TEST_F(AppCommandsTest, AppCommandsHangTestOnlyWithTheHookSetToExactlyOne) {
    // The value is compared whole: "1 " with a trailing space does not turn the hook on.
    for (const char* value : {"0", "1 ", "true"}) {
        setenv("VARANDEL_TEST_HOOKS", value, 1);
        Commands::resetForTesting();
        AppCommands::add();
        EXPECT_FALSE(Commands::command("hang-test")) << value;
    }
    setenv("VARANDEL_TEST_HOOKS", "1", 1);
    Commands::resetForTesting();
    AppCommands::add();
    auto hang = Commands::command("hang-test");
    ASSERT_TRUE(hang);
    EXPECT_EQ(hang->arguments, "[seconds]");
    EXPECT_EQ(hang->summary, "Stop answering for a while (test hook)");
    // Index 24 is where focusLeft stands without the hook, so the actions move down by one.
    EXPECT_EQ(Commands::all()[24].name, "hang-test") << "after why, before the actions";
}

// Reading a number and accepting it as a width are separate steps: 0 and -1 are read here, and the
// width command turns them down. Blanks around the text are dropped, and an empty part between
// slashes is skipped, so 1//4 is 1/4 = 0.25, while 1/2/3 has three parts and is refused.
// 1e308/1e-308 would be 1e616, beyond what a double holds.
TEST_F(AppCommandsTest, AppCommandsFractionReadsDecimalsQuotientsAndPercentages) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.5", 0.5},
        {" 1/2\t", 0.5},
        {"50%", 0.5},
        {"150%", 1.5},
        {"1//4", 0.25},
        {"0", 0.0},
        {"1/0", std::nullopt},
        {"-1", -1.0},
        {"wide", std::nullopt},
        {"%", std::nullopt},
        {"1/2/3", std::nullopt},
        {"", std::nullopt},
        // Numbers too large for a width, and quotients that overflow, are no width.
        {"1e308/1e-308", std::nullopt},
        {"-1e308/1e-308", std::nullopt},
        {"1e309", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    // Optionals are compared, so a result of 0.0 and no result at all are different answers.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AppCommands::fraction(text), expected) << text;
}

TEST_F(AppCommandsTest, AppCommandsWidthSetsPositiveWidthsOnly) {
    for (const char* good : {"50%", "1/2", "0.5", "150%"})
        EXPECT_EQ(ask("width", {good}), ok()) << good;
    // The target gets the fraction rather than the text: 50% arrives as 0.5 and 150% as 1.5.
    EXPECT_EQ(target->widths, (std::vector<double>{0.5, 0.5, 0.5, 1.5}));
    for (const char* bad : {"0", "1/0", "-1", "half", "0/0"})
        EXPECT_EQ(ask("width", {bad}), failure("Give a width like 0.5, 1/2 or 50%.")) << bad;
    EXPECT_EQ(ask("width"), failure("Give a width like 0.5, 1/2 or 50%."));
    // Still the four good widths, so a refused one never reached the target.
    EXPECT_EQ(target->widths.size(), 4u);
}

// focus-window insists on a valid id, while why falls back to the focused window when its argument
// is not a number.
TEST_F(AppCommandsTest, AppCommandsFocusWindowAndWhyFindWindowsByNumber) {
    // Window 13 has an empty app name, which makes why head its answer with com.example.13
    // instead.
    target->names = {{12, "Mail"}, {13, ""}};
    const std::string noWindow = "No window with that id. `varandel windows` lists them.";
    EXPECT_EQ(ask("focus-window", {"+12"}), ok());
    EXPECT_EQ(target->focusedIDs, std::vector<WindowID>{12});
    // 4294967296 is 2 to the 32nd, one more than 32 bits can hold. It must be refused, not cut
    // down to some other id.
    for (const char* bad : {"14", "-12", "twelve", "4294967296"})
        EXPECT_EQ(ask("focus-window", {bad}), failure(noWindow)) << bad;
    EXPECT_EQ(ask("focus-window"), failure(noWindow));

    EXPECT_EQ(ask("why", {"12"}), ok("Mail, window 12:\nIt is tiled in strip 1.\nColumn 2 of 3."));
    EXPECT_EQ(ask("why", {"13"}), ok("com.example.13, window 13:\nIt is tiled in strip 1.\nColumn 2 of 3."));
    EXPECT_EQ(ask("why", {"x"}), failure(noWindow)) << "no focused window";
    target->focused = 12;
    // The same question as before, but now there is a focused window to explain.
    EXPECT_EQ(ask("why", {"x"}), ok("Mail, window 12:\nIt is tiled in strip 1.\nColumn 2 of 3."));
    // The target lists window 99 but has no explanation for it, as when a window closes between
    // the two lookups. The sentence differs from the one for an unknown id.
    target->names[99] = "Gone";
    EXPECT_EQ(ask("why", {"99"}), failure("That window just went away."));
}

TEST_F(AppCommandsTest, AppCommandsStripsAndTheirNames) {
    EXPECT_EQ(ask("strip", {"  Chat\t"}), ok());
    EXPECT_EQ(ask("strip", {" "}), failure("Give the strip's name: varandel strip Chat"));
    EXPECT_EQ(ask("strip"), failure("Give the strip's name: varandel strip Chat"));
    // The name arrived without its blanks, and the two refused calls left no entry.
    EXPECT_EQ(target->strips, std::vector<std::string>{"Chat"});
    EXPECT_EQ(ask("name-strip", {"Work", "ignored"}), ok());
    EXPECT_EQ(ask("name-strip"), ok());
    // name-strip uses its first argument and ignores the rest. Without one it passes nullopt,
    // which the target can tell from a name.
    EXPECT_EQ(target->stripNames, (std::vector<std::optional<std::string>>{"Work", std::nullopt}));
}

// Words after the change are joined with single spaces into one title, so Big and Window need no
// quoting in a shell. The rule is then read back from the shared settings to show that it was
// stored as well as described.
TEST_F(AppCommandsTest, AppCommandsRuleChangesTheSettingsAndExplainsIt) {
    const std::string usage = "Usage: varandel rule <app> "
                              "<float|tile|full|start|end|beside|strip=<name>|strip=|remove> [title]";
    EXPECT_EQ(ask("rule", {"com.example.mail"}), failure(usage));
    EXPECT_EQ(ask("rule", {"com.example.mail", "float", "Big", "Window"}),
              ok("com.example.mail's windows with \u201CBig Window\u201D in their title float."));
    ASSERT_EQ(Settings::shared().config().appRules.size(), 1u);
    EXPECT_EQ(Settings::shared().config().appRules[0].titleContains,
              std::optional<std::string>("Big Window"));
    EXPECT_EQ(ask("rule", {"com.example.mail", "sideways"}),
              failure("Unknown rule 'sideways'. Use one of: "
                      "float|tile|full|start|end|beside|strip=<name>|strip=|remove."));
}

TEST_F(AppCommandsTest, AppCommandsLearnedAndForget) {
    EXPECT_EQ(ask("learned"), ok("Nothing learned yet."));
    using Fact = AppCommandTarget::LearnedFact;
    // The Zed fact is put in first, yet the reply lists the two about Mail ahead of it, so the
    // order printed is not the order stored. Zed has no name in the target and is shown by its id
    // in both places.
    target->facts = {
        Fact{"org.zed.Zed", LearnedKind::width, "opens 40% wide", std::nullopt},
        Fact{"com.example.mail", LearnedKind::ownSize, "keeps its own size", "Dec 3, 2026"},
        Fact{"com.example.mail", LearnedKind::width, "opens 60% wide", std::nullopt},
    };
    EXPECT_EQ(ask("learned"), ok("Mail (com.example.mail): keeps its own size, learned Dec 3, 2026\n"
                                 "Mail (com.example.mail): opens 60% wide\n"
                                 "org.zed.Zed (org.zed.Zed): opens 40% wide"));

    EXPECT_EQ(ask("forget"), failure("Usage: varandel forget <app|all> [width|size|place|focus]"));
    // The kind is checked before anything is removed, so a misspelt one cannot be taken for every
    // kind.
    EXPECT_EQ(ask("forget", {"all", "colour"}),
              failure("Forget a width, size, place or focus, or leave it out for all of them."));
    EXPECT_EQ(target->facts.size(), 3u) << "a wrong kind forgets nothing";
    // size stands for LearnedKind::ownSize and matches in any case. It removes one of the three
    // facts, a second try finds none, and ALL then removes the remaining two.
    EXPECT_EQ(ask("forget", {"com.example.mail", "SIZE"}), ok("Forgot 1 thing learned about Mail."));
    EXPECT_EQ(ask("forget", {"com.example.mail", "size"}), ok("Nothing like that was learned."));
    EXPECT_EQ(ask("forget", {"ALL"}), ok("Forgot 2 things learned."));
    EXPECT_TRUE(target->facts.empty());
}

TEST_F(AppCommandsTest, AppCommandsStateAndWindowsWriteTheirFilesWhole) {
    auto reply = ask("state");
    const auto file = folder / "cache" / "Varandel" / "state.json";
    EXPECT_EQ(reply, Commands::Reply(Commands::File{file}));
    // Compared as parsed JSON, so the order of keys and the spacing are free to change.
    EXPECT_EQ(json::parse(slurp(file)), json::parse(R"({"running":true,"strips":[]})"));
    EXPECT_EQ(ask("state"), Commands::Reply(Commands::File{file})) << "the same file each time";
    EXPECT_EQ(ask("windows"),
              Commands::Reply(Commands::File{folder / "cache" / "Varandel" / "windows.json"}));
    EXPECT_EQ(slurp(folder / "cache" / "Varandel" / "windows.json"), "[]");
    // Nothing but the two files: no temporary file is left beside them.
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder / "cache" / "Varandel"))
        ++count;
    EXPECT_EQ(count, 2);

    // A caches folder that cannot be made gives the failure naming the file.
    std::filesystem::remove_all(folder / "cache");
    // A plain file where the folder should be makes creating the folder fail whoever runs the
    // test, which taking away permissions would not do for root.
    std::ofstream(folder / "cache") << "not a folder";
    reply = ask("windows");
    ASSERT_TRUE(std::holds_alternative<Commands::Failure>(reply));
    // Just the beginning is compared, because the reason that follows the colon is not fixed here.
    EXPECT_EQ(std::get<Commands::Failure>(reply).message.rfind("Couldn't write windows.json: ", 0), 0u);
}

// Whatever stands at the path beforehand: a file or a link is replaced by the new file whole (the
// link's own target untouched), a folder is left as it was with the failure, and no temporary file
// stays behind either way.
TEST_F(AppCommandsTest, AppCommandsStateReplacesAFileOrLinkAndLeavesAFolderAlone) {
    const auto caches = folder / "cache" / "Varandel";
    const auto file = caches / "state.json";
    const auto elsewhere = folder / "elsewhere.txt";
    const std::string fresh = R"({"running":true,"strips":[]})";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool written;
    };
    // What stands at the path is made by a function, not up front, because the loop empties the
    // folder before each case.
    const std::vector<Case> cases{
        {"nothing", [] {}, true},
        {"an old file", [&] { std::ofstream(file) << "old"; }, true},
        {"a link", [&] { std::filesystem::create_symlink(elsewhere, file); }, true},
        {"a folder", [&] { std::filesystem::create_directories(file / "inside"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty caches folder and a rewritten elsewhere.txt, so nothing
        // carries over from the one before.
        std::filesystem::remove_all(caches);
        std::filesystem::create_directories(caches);
        std::ofstream(elsewhere) << "someone else's";
        c.make();
        const auto reply = ask("state");
        if (c.written) {
            EXPECT_EQ(reply, Commands::Reply(Commands::File{file}));
            // slurp would read through a link and find the right text, so the link itself must be
            // shown to be gone.
            EXPECT_FALSE(std::filesystem::is_symlink(file));
            EXPECT_EQ(json::parse(slurp(file)), json::parse(fresh));
        } else {
            ASSERT_TRUE(std::holds_alternative<Commands::Failure>(reply));
            EXPECT_EQ(std::get<Commands::Failure>(reply).message.rfind("Couldn't write state.json: ", 0), 0u);
            // The inner folder shows that the contents were kept, not just that some folder is
            // still there.
            EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
        }
        // Writing through the link instead of replacing it would have changed this text.
        EXPECT_EQ(slurp(elsewhere), "someone else's");
        int count = 0;
        // The iterator does not go into subfolders, so in the folder case state.json counts once
        // and inside is not counted.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(caches))
            ++count;
        EXPECT_EQ(count, 1) << "only state.json";
    }
}

// Pane names match in any case, and an unknown or missing one opens general instead of failing.
TEST_F(AppCommandsTest, AppCommandsSettingsPanesTilingAndActions) {
    EXPECT_EQ(ask("settings", {"Rules"}), ok());
    EXPECT_EQ(ask("settings", {"nowhere"}), ok());
    EXPECT_EQ(ask("settings"), ok());
    EXPECT_EQ(target->panes, (std::vector<std::string>{"rules", "general", "general"}));
    EXPECT_EQ(ask("retile"), ok());
    EXPECT_EQ(ask("stop"), ok());
    EXPECT_EQ(ask("start"), ok());
    EXPECT_EQ(ask("welcome"), ok());
    // The whole list is compared, so the order of the calls counts and an extra one would show.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"stop", "start", "welcome"}));
    EXPECT_EQ(ask("FOCUSLEFT"), ok());
    EXPECT_EQ(ask("undo"), ok());
    EXPECT_EQ(target->performed, (std::vector<Action>{Action::focusLeft, Action::undo}));
    EXPECT_EQ(ask("snapshot"), ok());
}

// Both failures come back as an ordinary reply with a sentence: having no target at all, and a
// target whose member throws Unavailable. The exception must not escape from Commands::run.
TEST_F(AppCommandsTest, AppCommandsWithoutAnAppOrAMemberFailWithASentence) {
    AppCommands::setTarget(nullptr);
    EXPECT_EQ(ask("retile"), failure("Varandel isn't ready for that yet."));
    class Lacking : public RecordingTarget {
        void setWidth(double) override { throw Unavailable("Varandel can't do that in this build yet."); }
    };
    AppCommands::setTarget(std::make_shared<Lacking>());
    // 1/2 is a good width, so the command gets past its own check and reaches the setWidth that
    // throws.
    EXPECT_EQ(ask("width", {"1/2"}), failure("Varandel can't do that in this build yet."));
}

} // namespace
} // namespace app_commands_tests
} // namespace varandel::commandtest
