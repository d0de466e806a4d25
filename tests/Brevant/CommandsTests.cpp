/*
 * Exercises the command registry without any socket: how commands are added, replaced, found,
 * listed in the help text and run. Tests register small commands through the fixture's add helper,
 * then call the static Commands functions and compare results, with the help text checked to the
 * last space. Running a command sets the current caller for the time its handler is on the stack
 * and passes the handler a reply callback that counts once. Since the registry is shared by the
 * process, it is reset before and after every test.
 */
#include "Brevant/Commands.h"
#include "KitTestSupport.h"

#include <cstdlib>
#include <thread>

namespace commands_tests {

using brevant::Commands;

namespace {

class CommandsRegistry : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        Commands::resetForTesting();
    }
    void TearDown() override {
        Commands::resetForTesting();
        KitTest::TearDown();
    }

    // Fills in a command with the least a test needs: by default it is listed, can't be reached
    // from a link, and has a handler that replies with an empty Ok straight away.
    static void add(std::string name, std::string arguments, std::string summary, bool fromLinks = false,
                    bool listed = true, Commands::Handler run = nullptr) {
        Commands::Command c;
        c.name = std::move(name);
        c.arguments = std::move(arguments);
        c.summary = std::move(summary);
        c.fromLinks = fromLinks;
        c.listed = listed;
        // A null Handler is an empty std::function, which tests as false and is swapped for the
        // default one.
        c.run = run ? std::move(run) : [](std::vector<std::string>, Commands::ReplyCallback reply) {
            reply(Commands::Ok{""});
        };
        Commands::add(std::move(c));
    }
};

TEST_F(CommandsRegistry, HelpPadsLabelsToTheLongestButAtLeastSixteenPlusTwo) {
    add("state", "", "Print the state");
    add("diagnostic", "", "Write a report");
    // Registered like the others but with listed false, so it must not show up in the text below.
    add("hidden", "", "Not listed", false, false);
    // Labels are padded to 16 and followed by 2 spaces, so summaries start 18 characters after the
    // label does: "state" (5) gets 13 spaces and "diagnostic" (10) gets 8. No command here takes
    // links, so the closing sentence about them is absent.
    EXPECT_EQ(brevant::Commands::help(), "Usage: varandel <command>\n"
                                         "\n"
                                         "Commands:\n"
                                         "  state             Print the state\n"
                                         "  diagnostic        Write a report");
}

TEST_F(CommandsRegistry, HelpWithALongLabelPadsToItsLengthPlusTwoAndNamesTheLastLink) {
    add("state", "", "Print the state");
    add("whats-new", "", "Show what's new", true);
    // The label counts the arguments too: "rename-strip <old> <new-names>" is 30 characters, past
    // the minimum of 16, so every summary moves to 32. This is also the last command added that
    // takes links, hence the example in the closing line; "import" comes later but takes none.
    add("rename-strip", "<old> <new-names>", "Rename a strip", true);
    add("import", "<file>", "Import settings");
    EXPECT_EQ(brevant::Commands::help(),
              "Usage: varandel <command>\n"
              "\n"
              "Commands:\n"
              "  state                           Print the state\n"
              "  whats-new                       Show what's new (also a link)\n"
              "  rename-strip <old> <new-names>  Rename a strip (also a link)\n"
              "  import <file>                   Import settings\n"
              "\n"
              "Links work from anywhere that opens one: open varandel://rename-strip");
}

TEST_F(CommandsRegistry, AddingANameThatDiffersOnlyInCaseReplacesInPlace) {
    add("state", "", "Kit state");
    add("log", "", "Recent log");
    // Matches "state" without regard to case, so it takes over slot 0 with its own spelling and
    // summary instead of becoming a third entry.
    add("STATE", "", "App state");
    auto all = brevant::Commands::all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "STATE");
    EXPECT_EQ(all[0].summary, "App state");
    ASSERT_TRUE(brevant::Commands::command("LOG"));
    EXPECT_EQ(brevant::Commands::command("LOG")->name, "log");
    // Lookup ignores case but still needs the whole name: "log" does not answer to "logs".
    EXPECT_FALSE(brevant::Commands::command("logs"));
    EXPECT_EQ(brevant::Commands::help(), "Usage: varandel <command>\n"
                                         "\n"
                                         "Commands:\n"
                                         "  STATE             App state\n"
                                         "  log               Recent log");
}

TEST_F(CommandsRegistry, FullPathResolvesAgainstTheFolder) {
    const char* saved = std::getenv("HOME");
    // Taken as a string before HOME is changed, since setenv may invalidate the pointer; the
    // pointer itself is later used only to tell set from unset.
    std::string savedHome = saved ? saved : "";
    setenv("HOME", "/home/tester", 1);
    struct Case {
        const char* path;
        const char* folder;
        const char* expected;
    };
    // A leading "~" becomes HOME, an absolute path ignores the folder, and a relative one is
    // joined to it. Dots and a trailing slash are then folded away, and surplus ".." steps stop at
    // the root, as "../../../.." from /tmp/a shows.
    const Case cases[] = {
        {"~/Backup.json", "/tmp", "/home/tester/Backup.json"},
        {"~", "/var", "/home/tester"},
        {"a/../b.json", "/tmp", "/tmp/b.json"},
        {"./x/./y.json", "/tmp/work", "/tmp/work/x/y.json"},
        {"/etc/../var/x.json", "/tmp", "/var/x.json"},
        {"/a/b/", "/tmp", "/a/b"},
        {"../../../..", "/tmp/a", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brevant::Commands::fullPath(c.path, c.folder), c.expected)
            << c.path << " from " << c.folder;
    if (saved)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(CommandsRegistry, RunAnswersOnceAndShowsTheCallerOnlyWhileTheHandlerRuns) {
    brevant::Commands::Caller seen;
    brevant::Commands::ReplyCallback later;
    add("twice", "", "Answers twice", false, true, [&](std::vector<std::string> args, auto reply) {
        seen = brevant::Commands::caller();
        reply(brevant::Commands::Ok{"first " + args.at(0)});
        reply(brevant::Commands::Failure{"second"});
        // Keeps a copy of the callback so that it can be called again once the run is over.
        later = reply;
    });
    std::vector<brevant::Commands::Reply> replies;
    brevant::Commands::run("Twice", {"x"}, {false, "/work"}, [&](auto reply) { replies.push_back(reply); });
    EXPECT_EQ(seen, (brevant::Commands::Caller{false, "/work"}));
    // The caller is back to its default as soon as run has returned.
    EXPECT_EQ(brevant::Commands::caller(), brevant::Commands::Caller{});
    // A third reply, from another thread, must be dropped like the second. The join makes sure it
    // has happened before the replies are counted.
    std::thread([&] { later(brevant::Commands::Ok{"third"}); }).join();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], brevant::Commands::Reply(brevant::Commands::Ok{"first x"}));
}

TEST_F(CommandsRegistry, RunningAnUnknownNameFails) {
    std::vector<brevant::Commands::Reply> replies;
    brevant::Commands::run("nope", {}, {}, [&](auto reply) { replies.push_back(reply); });
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], brevant::Commands::Reply(
                              brevant::Commands::Failure{"There's no command 'nope'. Try: varandel help"}));
}

TEST_F(CommandsRegistry, AHandlerAnsweringLaterSeesTheNeutralCaller) {
    std::function<void()> answerLater;
    // Starts out different from the expected Caller{}, so the last check passes only if the late
    // answer really overwrote it.
    brevant::Commands::Caller late{true, "x"};
    add("slow", "", "Answers later", true, true, [&](std::vector<std::string>, auto reply) {
        // The reply is captured by copy because the handler's parameter is gone by the time this
        // runs; "late" outlives the lambda's use and can be a reference.
        answerLater = [&late, reply] {
            late = brevant::Commands::caller();
            reply(brevant::Commands::Ok{"done"});
        };
    });
    int answers = 0;
    brevant::Commands::run("slow", {}, {true, std::nullopt}, [&](auto) { ++answers; });
    EXPECT_EQ(answers, 0);
    answerLater();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(late, brevant::Commands::Caller{});
}

} // namespace
} // namespace commands_tests
