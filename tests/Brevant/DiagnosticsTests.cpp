/*
 * Checks the diagnostics report from the facts it is built of to the file that holds it. Tests fix
 * the machine, the clock, the accessibility settings and the app's own part, then compare the
 * assembled text, whose parts come in a fixed order: facts, the app's sections, hangs, log. The
 * small parsers and formatters behind it are checked with tables of their own. Reports, files and
 * command replies arrive through completions, so a test pumps until its completion has run before
 * it reads the result.
 */
#include "ReportTestSupport.h"

#include "Brevant/PrivateFile.h"
#include "Brevant/RecentLog.h"
#include "Brevant/ReportCommands.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Files.h"

#include <gmock/gmock.h>

#include <limits>

namespace diagnostics_tests {

using brevant::Diagnostics;
using brevant::LastRun;

namespace {

// A fixture machine: what the report says about a computer, fixed.
Diagnostics::Machine fixtureMachine() {
    // The last two are the kernel's architecture and this program's. The report prints both, as
    // "x86_64 (process x86_64)", even when they are equal.
    return {"Debian GNU/Linux 12 (bookworm)",
            "6.1.0-18-amd64",
            "LENOVO 20XW0055GE",
            "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz",
            "x86_64",
            "x86_64"};
}

// 2025-03-01 09:30:00 UTC in seconds since 2001.
constexpr double march1 = 762514200;

// Read from the app's identity, so the expected texts follow a change of version.
std::string version() {
    return brevant::AppIdentity::current().version();
}

} // namespace

class DiagnosticsTest : public ReportTest {
  protected:
    // The whole report, assembled as the app gets it.
    std::string report() {
        // Stays empty until the completion runs, which tells a report that never came from one
        // that is blank. A timeout fails the expectation and gives back an empty text instead of
        // reading an empty optional.
        std::optional<std::string> text;
        Diagnostics::report([&](std::string t) { text = std::move(t); });
        EXPECT_TRUE(pumpUntil([&] { return text.has_value(); }));
        return text.value_or("");
    }
};

TEST_F(DiagnosticsTest, LayoutWithAFixtureMachine) {
    Diagnostics::setMachineForTesting(fixtureMachine());
    // The first value is on and the second off, and only the setting that is on is named in the
    // report.
    Diagnostics::configureAccessibility([] { return Diagnostics::Accessibility{true, false}; });
    // The app's part is a status for the version line, further lines for the list at the top, and
    // sections that each become a heading with a fenced block in the language given.
    Diagnostics::configure([](Diagnostics::Completion done) {
        done({"tiling, control of the screen granted",
              {"2 displays, Workspaces on, Compositing manager off", "Keyboard de(nodeadkeys)"},
              {Diagnostics::Section("Settings", "{\n  \"gap\": 8\n}", "json"),
               Diagnostics::Section("Strips", "{}", "json")}});
    });
    // Set before the line below is logged, so that line is stamped one minute after march1, as
    // 09:31:00.000.
    host::WallClock::setSourceForTesting([] { return march1 + 60; });
    host::LogSink::shared().write(host::LogLevel::info, brevant::Log::subsystem(), "focus",
                                  "focused 0x400001");

    EXPECT_EQ(report(),
              "## Varandel diagnostics\n"
              "\n"
              "- Varandel " +
                  version() +
                  " (?), tiling, control of the screen granted\n"
                  "- Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 on LENOVO 20XW0055GE, 11th Gen "
                  "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz, x86_64 (process x86_64)\n"
                  "- 2 displays, Workspaces on, Compositing manager off\n"
                  "- Keyboard de(nodeadkeys)\n"
                  "- Accessibility settings: Reduce motion\n"
                  "\n"
                  "### Settings\n"
                  "```json\n"
                  "{\n"
                  "  \"gap\": 8\n"
                  "}\n"
                  "```\n"
                  "\n"
                  "### Strips\n"
                  "```json\n"
                  "{}\n"
                  "```\n"
                  "\n"
                  "### Recent log\n"
                  "```\n"
                  "09:31:00.000 [focus] focused 0x400001\n"
                  "```");
}

// No gatherer: the version line without status, the system line, the accessibility line, the
// hangs, and the log alone. A 40-frame hang shows its first 16 frames.
TEST_F(DiagnosticsTest, WithoutTheAppsPartAndWithHangs) {
    // Facts that couldn't be read stay as question marks in the system line. The two architectures
    // differ here, which shows that each is printed from its own field.
    Diagnostics::setMachineForTesting(Diagnostics::Machine{"Fedora Linux 40 (Workstation Edition)", "6.8.5",
                                                           "?", "?", "aarch64", "x86_64"});
    // 3.25 lies exactly between two tenths and is rounded to the even one, so the report says 3.2
    // s. The newer hang has no length and shows a question mark.
    LastRun::Hang older{march1 - 3600, 3.25, {"varandel  0x10", "libc.so.6  poll + 79"}};
    LastRun::Hang newer{march1, std::nullopt, {}};
    for (int i = 0; i < 40; ++i)
        newer.stack.push_back("frame " + std::to_string(i));
    // Stored newest first, the order in which the report lists them.
    defaults->setData(LastRun::hangsKey,
                      *json::write(json::Ordered::array({newer.toJson(), older.toJson()})));
    host::WallClock::setSourceForTesting([] { return march1; });

    std::string expected =
        "## Varandel diagnostics\n\n"
        "- Varandel " +
        version() +
        " (?)\n"
        "- Fedora Linux 40 (Workstation Edition), Linux 6.8.5 on ?, ?, aarch64 (process x86_64)\n"
        "- Accessibility settings: none\n"
        "\n### Recent hangs\n```\n"
        "03/01/25 09:30:00, ?:\n";
    // Frames 0 to 15 are kept and the other 24 left out. The last one gets no line break here
    // because the text after the loop begins with it, followed by the blank line between two
    // hangs.
    for (int i = 0; i < 16; ++i)
        expected += "  frame " + std::to_string(i) + (i < 15 ? "\n" : "");
    expected += "\n\n03/01/25 08:30:00, 3.2 s:\n"
                "  varandel  0x10\n"
                "  libc.so.6  poll + 79\n"
                "```\n"
                "\n### Recent log\n```\n"
                "Nothing logged in the last 10 minutes. Turn on Detailed logging in Settings › About to "
                "record more.\n"
                "```";
    EXPECT_EQ(report(), expected);
}

// PRETTY_NAME comes first. If it is missing or empty, NAME is joined with VERSION or VERSION_ID; a
// BUILD_ID isn't used, so Arch Linux stays without a number. Double quotes, single quotes and
// backslashes are taken off the values, and an empty text gives plain "Linux".
TEST_F(DiagnosticsTest, OsReleaseNamesTheSystem) {
    struct Case {
        const char* text;
        const char* name;
    };
    for (const Case& c : {
             Case{"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                  "(bookworm)\"\n",
                  "Debian GNU/Linux 12 (bookworm)"},
             Case{"NAME=Arch\\ Linux\nBUILD_ID=rolling\n", "Arch Linux"},
             Case{"NAME='Void'\nVERSION_ID=20240314\n", "Void 20240314"},
             Case{"PRETTY_NAME=\"\"\nNAME=\"Alpine Linux\"\nVERSION=\"3.19\"\n", "Alpine Linux 3.19"},
             Case{"", "Linux"},
         })
        EXPECT_EQ(Diagnostics::systemName(c.text), c.name) << c.text;
}

// The "model name" line gives the processor. A text without one, as on a Raspberry Pi, falls back
// to the "Model" line, and a text with neither gives a question mark.
TEST_F(DiagnosticsTest, CpuinfoNamesTheProcessor) {
    EXPECT_EQ(
        Diagnostics::processorName("processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7763 "
                                   "64-Core Processor\nflags\t: fpu\n"),
        "AMD EPYC 7763 64-Core Processor");
    EXPECT_EQ(Diagnostics::processorName(
                  "processor\t: 0\nBogoMIPS\t: 108.00\n\nModel\t\t: Raspberry Pi 4 Model B\n"),
              "Raspberry Pi 4 Model B");
    EXPECT_EQ(Diagnostics::processorName("processor : 0\n"), "?");
}

// This machine's facts come from the system as they are: the architecture the kernel reports and
// the one this program was built for, never a guess at a translation layer.
TEST_F(DiagnosticsTest, ThisMachineIsReadFromTheSystem) {
    // The values differ from one computer to the next, so most are only checked for being there.
    auto machine = Diagnostics::thisMachine();
    EXPECT_FALSE(machine.system.empty());
    EXPECT_FALSE(machine.kernel.empty());
    EXPECT_FALSE(machine.machineArchitecture.empty());
#if defined(__x86_64__)
    EXPECT_EQ(machine.processArchitecture, "x86_64");
#endif
}

TEST_F(DiagnosticsTest, ValuesAsReadableJson) {
    // Keys come out sorted, with "a" before "b" whatever the input order, and slashes in paths
    // aren't escaped.
    EXPECT_EQ(Diagnostics::json(json::Value::parse(R"({"b":[1,2],"a":"/home/x"})")),
              "{\n  \"a\" : \"/home/x\",\n  \"b\" : [\n    1,\n    2\n  ]\n}");
    // JSON has no way to write infinity, so the whole value becomes a question mark.
    EXPECT_EQ(Diagnostics::json(json::Ordered(std::numeric_limits<double>::infinity())), "?");
}

// Written in the app's caches folder, private, replaced whole, with the home folder as "~".
TEST_F(DiagnosticsTest, WritesAPrivateFileWithoutTheHomeFolder) {
    Diagnostics::setMachineForTesting(fixtureMachine());
    std::string home = (folder.path() / "home").string();
    Diagnostics::configure([home](Diagnostics::Completion done) {
        // Puts the home folder's path inside a section, where only a scrub of the finished text or
        // of each section would catch it.
        done({"", {}, {Diagnostics::Section("Settings", "{\"file\": \"" + home + "/notes.txt\"}", "json")}});
    });
    // The outer optional says whether the completion ran, the inner one whether a file was
    // written. Both have to be checked before the path is read.
    std::optional<std::optional<std::filesystem::path>> written;
    Diagnostics::write([&](std::optional<std::filesystem::path> file) { written = file; });
    ASSERT_TRUE(pumpUntil([&] { return written.has_value(); }));
    ASSERT_TRUE(written->has_value());
    EXPECT_EQ(**written, folder.path() / "cache" / "Varandel" / "diagnostics.md");
    // Readable and writable by the owner alone.
    EXPECT_EQ(modeOf(**written), 0600u);
    auto text = host::readFile(**written);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("{\"file\": \"~/notes.txt\"}"), std::string::npos);
    EXPECT_EQ(text->find(home), std::string::npos);
    // Exactly one entry in the folder: a temporary file left over from the write would be counted
    // here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "cache" / "Varandel"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(DiagnosticsTest, AFailedWriteGivesNothing) {
    Diagnostics::setMachineForTesting(fixtureMachine());
    // A file where the app's folder should be.
    std::filesystem::create_directories(folder.path() / "cache");
    // A plain file with the folder's name keeps the folder from being created, so the write has
    // nowhere to go. The completion must still run, with no path.
    ASSERT_TRUE(host::writeFileAtomically(folder.path() / "cache" / "Varandel", "x"));
    std::optional<std::optional<std::filesystem::path>> written;
    Diagnostics::write([&](std::optional<std::filesystem::path> file) { written = file; });
    ASSERT_TRUE(pumpUntil([&] { return written.has_value(); }));
    EXPECT_FALSE(written->has_value());
}

// The home folder is replaced wherever it occurs, with or without a slash at its end. A home of
// "/" or an empty one must change nothing: replacing each "/" would turn "/etc/x" into "~etc~x".
TEST_F(DiagnosticsTest, HomeFolderScrubbing) {
    struct Case {
        const char* text;
        const char* home;
        const char* scrubbed;
    };
    for (const Case& c : {Case{"/home/ann/a and /home/ann/b", "/home/ann", "~/a and ~/b"},
                          Case{"/home/ann/a", "/home/ann/", "~/a"}, Case{"/etc/x", "/", "/etc/x"},
                          Case{"/etc/x", "", "/etc/x"}})
        EXPECT_EQ(brevant::scrubHome(c.text, c.home), c.scrubbed) << c.text;
}

// What `varandel diagnostics` answers: the report's file.
TEST_F(DiagnosticsTest, TheDiagnosticsCommandAnswersWithTheFile) {
    Diagnostics::setMachineForTesting(fixtureMachine());
    std::optional<brevant::Commands::Reply> reply;
    brevant::ReportCommands::diagnostics([&](brevant::Commands::Reply r) { reply = std::move(r); });
    ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); }));
    // The reply holds the file's path, not the report's text, and it is the same path that a plain
    // write gives.
    EXPECT_EQ(*reply, brevant::Commands::Reply(
                          brevant::Commands::File{folder.path() / "cache" / "Varandel" / "diagnostics.md"}));
}

} // namespace diagnostics_tests
