/*
 * Turns links into commands and checks both halves of that path: parsing one URL into a name with
 * arguments, then opening a batch of links against registered handlers. The registry of commands
 * is shared by the whole process, so the fixture resets it on both sides of each test. What can't
 * run is read back from the shared recent log, which the base fixture clears first.
 */
#include "Brevant/Commands.h"
#include "KitTestSupport.h"

namespace links_tests {
namespace {

using brevant::Commands;

class Links : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        Commands::resetForTesting();
    }
    // Undoes SetUp in reverse, so the commands are reset while the app identity is still in place.
    void TearDown() override {
        Commands::resetForTesting();
        KitTest::TearDown();
    }
    // The fromLinks flag decides whether open may run the command; with false, a link to it is
    // refused and logged.
    void add(std::string name, bool fromLinks, Commands::Handler run) {
        Commands::Command c;
        c.name = std::move(name);
        c.summary = "A command";
        c.fromLinks = fromLinks;
        c.run = std::move(run);
        Commands::add(std::move(c));
    }
};

TEST_F(Links, ParseGivesTheNameAndArguments) {
    struct Case {
        const char* url;
        std::optional<Commands::LinkCommand> expected;
    };
    // Path segments become plain arguments, then each query item becomes "--key" and its value:
    // "level=2&up" gives --level, 2, --up. "a=" still yields an empty value, while a bare "b"
    // yields none. Splitting comes before percent-decoding, so %2F stays inside one argument. No
    // name, a foreign scheme, a malformed escape, bytes that aren't UTF-8 or a raw space give
    // nullopt.
    const Case cases[] = {
        {"varandel://width/0.5", Commands::LinkCommand{"width", {"0.5"}}},
        {"varandel://strip/Chat?level=2&up",
         Commands::LinkCommand{"strip", {"Chat", "--level", "2", "--up"}}},
        {"varandel:whats-new", Commands::LinkCommand{"whats-new", {}}},
        {"VaRaNdEl://Whats-New", Commands::LinkCommand{"whats-new", {}}},
        {"varandel:///width/0.5", Commands::LinkCommand{"width", {"0.5"}}},
        {"varandel://strip/My%20Work%2FToday", Commands::LinkCommand{"strip", {"My Work/Today"}}},
        {"varandel://strip/Caf%C3%A9", Commands::LinkCommand{"strip", {"Caf\u00E9"}}},
        {"varandel://x?a=&b", Commands::LinkCommand{"x", {"--a", "", "--b"}}},
        {"varandel://x?name=a%26b%3Dc", Commands::LinkCommand{"x", {"--name", "a&b=c"}}},
        {"varandel://x//y/#ignored", Commands::LinkCommand{"x", {"y"}}},
        {"varandel://", std::nullopt},
        {"varandel:", std::nullopt},
        {"varandel:///", std::nullopt},
        {"varandel://?a=1", std::nullopt},
        {"https://width/0.5", std::nullopt},
        {"varandels://width", std::nullopt},
        {"width/0.5", std::nullopt},
        {"varandel://width/%zz", std::nullopt},
        {"varandel://width/%FF", std::nullopt},
        {"varandel://width/0.5 now", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Commands::parse(c.url), c.expected) << c.url;
}

TEST_F(Links, OpenRunsLinkCommandsInOrderAndLogsWhatCannotRun) {
    std::vector<std::string> ran;
    std::vector<Commands::Caller> callers;
    add("width", true, [&](std::vector<std::string> args, Commands::ReplyCallback reply) {
        ran.push_back("width " + (args.empty() ? std::string() : args[0]));
        callers.push_back(Commands::caller());
        reply(Commands::Ok{"fine"});
    });
    add("state", false, [&](std::vector<std::string>, Commands::ReplyCallback reply) {
        ran.push_back("state");
        reply(Commands::Ok{""});
    });
    add("Fail", true, [&](std::vector<std::string>, Commands::ReplyCallback reply) {
        ran.push_back("fail");
        reply(Commands::Failure{"That didn't work."});
        reply(Commands::Failure{"Nor this."});
    });

    // The results are checked straight after this call with no pumping, so handlers and logging
    // must finish before it returns. The "other" link leaves no trace, not even an error.
    Commands::open({"varandel://width/0.5", "varandel://STATE", "other://width/1", "varandel://nothing",
                    "varandel://fail", "varandel:width/1"});

    EXPECT_EQ(ran, (std::vector<std::string>{"width 0.5", "fail", "width 1"}));
    EXPECT_EQ(callers, (std::vector<Commands::Caller>{{true, std::nullopt}, {true, std::nullopt}}));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "link state: 'state' only works from the command line, not as a link.",
                            "link nothing: There's no command 'nothing'. Try: varandel help",
                            "link fail: That didn't work.",
                        }));
}

} // namespace
} // namespace links_tests
