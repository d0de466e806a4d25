/*
 * Checks the varandel command line from the outside: exit status, standard output and standard
 * error of the built program, with and without an app to answer it. Most tests hand a
 * RecordingTarget to serve, run the program with some words, and compare both what it printed and
 * what the target was asked to do. Tests that need the app absent simply make their runs before or
 * without serve. Links take the same route as commands, but a refused one shows up in the app's
 * log and not in the exit status. The last test starts no process and asks the decision function
 * directly.
 */
#include "CommandLineSupport.h"

#include "Json/Json.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace varandel::commandtest {
namespace command_line_tests {
namespace {

using CommandLineTest = CommandLineFixture;
using LinkForwardingTest = CommandLineFixture;

// Just the beginning of the help text, up to the first command, so the rest of the list can change
// without touching the tests.
const char* const usageStart = "Usage: varandel <command>\n\nCommands:\n  state ";

TEST_F(CommandLineTest, CommandLineHelpInAnyCaseExitsZeroWithOrWithoutTheApp) {
    for (const char* word : {"help", "HeLp", "-h", "--help", "-H", "--HELP"}) {
        const Finished r = run({word});
        EXPECT_EQ(r.status, 0) << word;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test; anything else gives npos.
        EXPECT_EQ(r.out.rfind(usageStart, 0), 0u) << word << ": " << r.out;
        EXPECT_EQ(r.err, "") << word;
    }
    // Served only now, so the six spellings above ran with no app listening.
    serve(std::make_shared<RecordingTarget>());
    EXPECT_EQ(run({"help"}).status, 0);
}

TEST_F(CommandLineTest, CommandLineUnknownCommandExitsTwoWithoutAskingTheApp) {
    auto target = std::make_shared<RecordingTarget>();
    serve(target);
    // The second word gets the same refusal as a made-up one; SetUp has unset VARANDEL_TEST_HOOKS,
    // so the child doesn't see that variable.
    for (const char* word : {"frobnicate", "hang-test"}) {
        const Finished r = run({word, "1"});
        EXPECT_EQ(r.status, 2) << word;
        EXPECT_EQ(r.err, std::string("There's no command '") + word + "'. Try: varandel help\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CommandLineTest, CommandLineWithoutTheAppExitsOneEvenOverAStaleSocket) {
    // No socket file exists yet at this point, which is the first of the two ways the app can be
    // absent.
    Finished r = run({"state"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Varandel isn't running.\n");
    EXPECT_EQ(r.out, "");

    // A socket file nobody listens on any more.
    const auto path = folder / "data" / "Varandel" / "control.sock";
    std::filesystem::create_directories(path.parent_path());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit sun_path, 108 bytes on Linux. The private folder takes 24 characters and
    // the rest 27, so 51 and the terminating zero fit.
    std::strcpy(address.sun_path, path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a Unix socket leaves its file in place, and connecting to that file is refused from
    // then on.
    close(fd);
    r = run({"FocusLeft"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Varandel isn't running.\n");

    // The app then starts over it.
    auto target = std::make_shared<RecordingTarget>();
    // The leftover file is still there, so listening succeeds only if the server copes with a path
    // already taken.
    serve(target);
    r = run({"FocusLeft"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(target->performed.size(), 1u);
    EXPECT_EQ(target->performed[0], Action::focusLeft);
}

TEST_F(CommandLineTest, CommandLineActionsListsTheFiftyEightActionsWithoutTheApp) {
    // The capitals and the extra word show that case doesn't matter and that a surplus argument is
    // no error.
    const Finished r = run({"ACTIONS", "ignored"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto list = json::parse(r.out);
    ASSERT_TRUE(list && list->is_array());
    ASSERT_EQ(list->size(), 58u);
    // Parsed values are compared, not text, so spacing in the output plays no part.
    EXPECT_EQ(
        (*list)[0],
        json::parse(R"({"name":"focusLeft","section":"Navigate","shortcuts":["Ctrl+Alt+Left","Ctrl+Alt+H"],
                                          "title":"Focus left"})"));
    // Index 57 is the last of the 58, so the two ends of the list pin its order.
    EXPECT_EQ((*list)[57]["name"], "redo");
    EXPECT_EQ((*list)[57]["section"], "System");
}

TEST_F(CommandLineTest, CommandLineRepliesReachStdoutOrStderrAsTheyShould) {
    auto target = std::make_shared<RecordingTarget>();
    serve(target);

    Finished r = run({"rule", "com.example.Mail", "float"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "com.example.Mail's windows float.\n");
    EXPECT_EQ(r.err, "");

    // A fraction with no value is refused: the reason goes to standard error, standard output
    // stays empty and the status is 1.
    r = run({"width", "0/0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Give a width like 0.5, 1/2 or 50%.\n");

    r = run({"width", "1/2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "") << "an empty ok prints nothing";
    // One entry also shows that the refused 0/0 never reached the target. 0.5 is exact in binary,
    // so comparing doubles for equality is sound here.
    EXPECT_EQ(target->widths, std::vector<double>{0.5});

    // A file reply: the tool prints the file the app wrote.
    target->windows = json::Value::array({json::Value{{"id", 7}, {"app", "Mail"}}});
    r = run({"windows"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), target->windows);
    // The same list must be in the cache folder, which shows the reply went through a file and not
    // just over the socket.
    EXPECT_EQ(json::parse(slurp(folder / "cache" / "Varandel" / "windows.json")), target->windows);
}

TEST_F(CommandLineTest, CommandLineExportAndImportTakeRelativePathsFromTheTerminalsFolder) {
    serve(std::make_shared<RecordingTarget>());
    // Starting from no rules makes the count of 1 below mean the added rule, and makes the
    // exported file one without rules.
    Settings::shared().modify([](Config& c) { c.appRules.clear(); });
    const std::string file = (folder / "work" / "mine.json").string();
    Finished r = run({"export", "mine.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Saved the settings to " + file + "\n");
    ASSERT_TRUE(std::filesystem::exists(file));

    // Changes the settings after the export, so that the import has something to undo.
    run({"rule", "com.example.Mail", "float"});
    ASSERT_EQ(Settings::shared().config().appRules.size(), 1u);
    // The folder work/sub is never made, so opening the path as written would fail. The `sub/..`
    // has to be folded away in the text first, which leaves work/mine.json, the path the reply
    // names.
    r = run({"import", "./sub/../mine.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Imported the settings from " + file + "\n");
    EXPECT_TRUE(Settings::shared().config().appRules.empty()) << "the exported settings are back";

    // With no file named, the settings are printed, and a copy is left in the cache folder.
    r = run({"export"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(json::parse(r.out)) << "the settings file is printed: " << r.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "cache" / "Varandel" / "settings.json"));

    r = run({"import"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Say which file to import: varandel import <file>\n");
}

TEST_F(CommandLineTest, CommandLineLoadsNoToolkitAndNoXLibrary) {
    // While the app holds its answer, the command-line process's mappings are read.
    auto target = std::make_shared<RecordingTarget>();
    std::string maps;
    // Called from the loop in run, on this thread, while `child` holds the pid and the program
    // still waits for the reply to retile.
    target->onRetile = [&] { maps = slurp("/proc/" + std::to_string(child) + "/maps"); };
    serve(target);
    const Finished r = run({"retile"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without this check an empty `maps`, from a hook that never ran or a process already gone,
    // would let every search below pass.
    ASSERT_NE(maps.find("varandel"), std::string::npos) << "the maps were read while it waited";
    // Nor anything a command doesn't use: xkbcommon is opened only to name keys.
    for (const char* library : {"libQt", "libxcb", "libX11", "libGL", "libxkbcommon"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
    // Where the client is linked statically, not even the C library is mapped from a shared
    // object. (A sanitizer build links it dynamically: the sanitizers' run time is shared.)
    if (VARANDEL_STATIC_CLIENT) {
        for (const char* library : {"libstdc++", "libc.so", "libm.so"})
            EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
    }
}

// Started again while it runs, varandel shows the running app's settings instead of starting a
// second window manager that would wait for the screen the first one holds.
TEST_F(CommandLineTest, CommandLineOpeningTheAppAgainShowsItsSettings) {
    auto target = std::make_shared<RecordingTarget>();
    serve(target);
    // No arguments at all: the child gets just its program name, the case in which varandel would
    // otherwise become the app.
    const Finished r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(target->panes, std::vector<std::string>{"general"});
}

TEST_F(LinkForwardingTest, LinkForwardingRunsLinkCommandsInTheApp) {
    auto target = std::make_shared<RecordingTarget>();
    serve(target);
    // The path after the command becomes its argument, so this link does what `width 0.5` does.
    const Finished r = run({"varandel://width/0.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(target->widths, std::vector<double>{0.5});
    // The scheme is matched in any case, and the two slashes may be left out.
    EXPECT_EQ(run({"VARANDEL:focusRight"}).status, 0);
    EXPECT_EQ(target->performed, std::vector<Action>{Action::focusRight});
}

TEST_F(LinkForwardingTest, LinkForwardingLeavesTheDecisionToTheAppWhichRefusesAndLogs) {
    auto target = std::make_shared<RecordingTarget>();
    serve(target);
    // The status is 0 although the app refuses the link: handing it over is all the program
    // answers for.
    EXPECT_EQ(run({"varandel://state"}).status, 0);
    EXPECT_EQ(run({"varandel://export/%2Ftmp%2Fx.json"}).status, 0);
    EXPECT_EQ(target->stateDumps, 0);
    std::vector<std::string> errors;
    // The app's side runs in this process, so its refusals land in this process's log. The bound
    // lies below any real time, so all records kept since SetUp are looked at.
    for (const auto& record : host::LogSink::shared().recent().since(-1e300))
        if (record.level == host::LogLevel::error) errors.push_back(record.message);
    // Comparing the whole list also shows that nothing else was logged as an error, and that the
    // refusals came in the order of the links.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "link state: 'state' only works from the command line, not as a link.",
                          "link export: 'export' only works from the command line, not as a link."}));
}

TEST_F(LinkForwardingTest, LinkForwardingDesktopEntryRegistersTheScheme) {
    const std::string entry = slurp(VARANDEL_DESKTOP_ENTRY);
    // The line breaks on both sides make this match a complete line, so a longer list of types or
    // a commented-out entry doesn't count.
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/varandel;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=varandel %u\n"), std::string::npos);
}

} // namespace
} // namespace command_line_tests
} // namespace varandel::commandtest

namespace varandel::commandtest {
namespace command_line_tests {
namespace {

// Needs no fixture, since the answer is taken from the argument list alone.
TEST(CommandLineDecision, CommandLineBecomesTheAppWithNoArgumentsOrAnOptionThatIsNotHelp) {
    // The first element is the program's name, as in argv. An option such as `-v` still starts the
    // app, while a plain word doesn't, and neither does an empty argument, which is not the same
    // as having none.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"varandel"}, true},           {{"varandel", "-v"}, true},      {{"varandel", "--sync"}, true},
        {{"varandel", "-h"}, false},    {{"varandel", "--HELP"}, false}, {{"varandel", "help"}, false},
        {{"varandel", "state"}, false}, {{"varandel", ""}, false},
    };
    // The message looks at the size first because the first case has no element 1 to print.
    for (const auto& [arguments, app] : cases)
        EXPECT_EQ(brevant::Commands::becomesApp(arguments), app)
            << (arguments.size() > 1 ? arguments[1] : "none");
}

} // namespace
} // namespace command_line_tests
} // namespace varandel::commandtest
