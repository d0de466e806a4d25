/*
 * Checks how a crash report's text becomes a short summary, how the newest report in a folder is
 * chosen, and how a real segfault in a child process leaves a report the same reader can
 * summarise. The first tests hand text straight to summaryOfText: a JSON header on one line, a
 * newline, then a JSON body. The folder tests write files with chosen modification times into an
 * isolated data folder and ask latest for a result. The app identity has to be set before either
 * kind of test, since it decides which reports count as the app's own and where their folder lies.
 */
#include "BrevantTestSupport.h"

#include "BrevantCore/CrashReport.h"
#include "Host/Foundation/FoundationTestSupport.h"
#include "Host/Foundation/WallClock.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace crash_report_tests {
namespace {

using brevant::AppIdentity;
using brevant::CrashReport;

// Empty text gives no lines at all, not one empty line, so an index into the result needs a
// summary that isn't empty.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // getline yields nothing for the empty piece after a final newline, so it is added by hand:
    // "a\n" becomes {"a", ""}. Without this, a summary with a stray newline at its end would
    // compare equal to one without.
    if (!text.empty() && text.back() == '\n') lines.push_back("");
    return lines;
}

// The header must itself hold no newline, because the first one marks where the body starts.
std::string report(const std::string& header, const std::string& body) {
    return header + "\n" + body;
}

// The two literals join into one line with no newline between them. The second needs the j
// delimiter because the text after 23E214 holds a parenthesis followed by a quote, which would end
// a plain raw string early.
const std::string ourHeader =
    R"({"app_name":"Varandel","app_version":"1.2","build_version":"34","bundleID":"org.example.varandel",)"
    R"j("os_version":"macOS 14.4 (23E214)","timestamp":"2025-03-01 09:30:00.00 +0100"})j";

class CrashReportTest : public BrevantTest {
  protected:
    // The identity is set after the base SetUp, whose reset would otherwise replace it with the
    // fallback.
    void SetUp() override {
        BrevantTest::SetUp();
        AppIdentity::setCurrent(AppIdentity("Varandel", "org.example.varandel", "example/varandel"));
    }
};

// The body has no faultingThread, so the thread marked triggered is reported, numbered from zero
// as Thread 1. The asi groups come out in key order, a before b, although b is written first;
// their strings lose surrounding white space, and the home folder becomes ~.
TEST_F(CrashReportTest, FullReportSummary) {
    const std::string body = R"j({
      "translated": true,
      "exception": {"type": "EXC_BAD_ACCESS", "signal": "SIGSEGV", "subtype": "KERN_INVALID_ADDRESS at 0x0"},
      "asi": {"b": ["  second  "], "a": ["first\n", "/home/tester/x"]},
      "usedImages": [{"name": "Varandel"}, {"name": "AVeryLongFrameworkNameThatGoesOn"}, {"x": 1}],
      "threads": [
        {"frames": []},
        {"triggered": true, "queue": "com.apple.main-thread", "frames": [
          {"imageIndex": 0, "imageOffset": 255},
          {"imageIndex": 1, "symbol": "run(/home/tester/a)", "symbolLocation": 12},
          {"imageIndex": 2, "symbol": "s"},
          {"imageIndex": -1, "imageOffset": 16},
          {"imageIndex": 3, "imageOffset": -255},
          {"imageIndex": 9223372036854775808, "imageOffset": 1e300},
          {"imageIndex": 1.0, "imageOffset": 4096.0}
        ]}
      ]
    })j";
    auto text = CrashReport::summaryOfText(report(ourHeader, body), "/home/tester");
    ASSERT_TRUE(text.has_value());
    // In the frame rows the index fills 4 columns and the image name is cut or padded to 24
    // characters. Image 2 has no name, and indexes -1, 3 and 9223372036854775808 match none of the
    // three images, so they show "?". A symbol without a location gets + 0. Offsets are
    // hexadecimal with the sign after 0x, so -255 gives 0x-ff; 4096.0 counts as an integer, while
    // 1e300 doesn't fit and gives 0x0.
    EXPECT_EQ(*text, "Varandel 1.2 (34) crashed at 2025-03-01 09:30:00.00 +0100\n"
                     "macOS 14.4 (23E214), under Rosetta\n"
                     "EXC_BAD_ACCESS (SIGSEGV), KERN_INVALID_ADDRESS at 0x0\n"
                     "  first\n"
                     "  ~/x\n"
                     "  second\n"
                     "\n"
                     "Thread 1 crashed (com.apple.main-thread):\n"
                     "0   Varandel                 0xff\n"
                     "1   AVeryLongFrameworkNameTh run(~/a) + 12\n"
                     "2   ?                        s + 0\n"
                     "3   ?                        0x10\n"
                     "4   ?                        0x-ff\n"
                     "5   ?                        0x0\n"
                     "6   AVeryLongFrameworkNameTh 0x1000");
}

// A report is ours when either the bundle ID or the app name matches exactly, including case. It
// must also have a second part, and both parts must parse as JSON objects; otherwise the result is
// empty instead of a partial summary.
TEST_F(CrashReportTest, WhichReportsAreOursAndReadable) {
    const std::string minimal = R"({"exception":{"type":"T","signal":"S"}})";
    struct Case {
        const char* what;
        std::string text;
        bool summarised;
    };
    // The deeply nested body is 5000 arrays inside one another: the reader has to return with no
    // summary, not run out of stack. The invalid UTF-8 case shows that one bad byte inside a
    // string makes the entire body unreadable.
    const std::vector<Case> cases = {
        {"ours", report(ourHeader, minimal), true},
        {"other app in both names", report(R"({"bundleID":"com.other","app_name":"Other"})", minimal), false},
        {"bundle differs, name matches", report(R"({"bundleID":"com.other","app_name":"Varandel"})", minimal),
         true},
        {"bundle matches, name differs",
         report(R"({"bundleID":"org.example.varandel","app_name":"X"})", minimal), true},
        {"name differs in case", report(R"({"app_name":"varandel"})", minimal), false},
        {"names of another type", report(R"({"bundleID":1,"app_name":["Varandel"]})", minimal), false},
        {"single line", ourHeader, false},
        {"header not an object", report("[1]", minimal), false},
        {"header not JSON", report("{", minimal), false},
        {"body not JSON", report(ourHeader, "{\"a\":"), false},
        {"body an array", report(ourHeader, "[]"), false},
        {"invalid UTF-8", report(ourHeader, "{\"asi\":{\"a\":[\"\xFF\"]}}"), false},
        {"body nested too deep", report(ourHeader, std::string(5000, '[') + std::string(5000, ']')), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrashReport::summaryOfText(c.text, "/home/tester").has_value(), c.summarised) << c.what;
}

TEST_F(CrashReportTest, LinesForEachShapeOfBody) {
    // Builds a JSON list of n frames in image 0, each with its own index as offset, so a printed
    // offset tells which frame it came from: frame 39 prints 0x27.
    auto frames = [](int n) {
        std::string list = "[";
        for (int i = 0; i < n; ++i)
            list +=
                (i ? "," : "") + std::string(R"({"imageIndex":0,"imageOffset":)") + std::to_string(i) + "}";
        return list + "]";
    };
    struct Case {
        const char* what;
        std::string header;
        std::string body;
        std::vector<std::string> lines; // expected, or only the first ones when `prefix`
        bool prefix = false;
        int lineCount = -1; // checked when not -1
    };
    // With nothing but a bundle ID, the version, build, time and system fall back to "?", which is
    // why most cases start with the same two lines.
    const std::string h = R"({"bundleID":"org.example.varandel"})";
    // Members of the wrong type count as missing, and one wrong element discards its whole list: a
    // number in asi group b also drops the good group a. An integer faultingThread is final, so
    // -1, or 2 with two threads, removes the thread section even if another thread is triggered. A
    // faultingThread that isn't a usable integer, such as 1e300 or "1", is ignored; then the
    // triggered thread is taken, or thread 0 if none is.
    const std::vector<Case> cases = {
        {"nothing but the header", h, "{}", {"Varandel ? (?) crashed at ?", "?"}},
        {"header values of other types",
         R"({"bundleID":"org.example.varandel","app_version":1,"build_version":null,"timestamp":2,"os_version":[]})",
         R"({"translated":"yes"})",
         {"Varandel ? (?) crashed at ?", "?"}},
        {"exception with odd members",
         h,
         R"({"exception":{"type":3,"subtype":4}})",
         {"Varandel ? (?) crashed at ?", "?", "? (?)"}},
        {"exception not an object", h, R"({"exception":"EXC"})", {"Varandel ? (?) crashed at ?", "?"}},
        {"asi with a value that is not a list of strings",
         h,
         R"({"asi":{"a":["x"],"b":[1]}})",
         {"Varandel ? (?) crashed at ?", "?"}},
        {"asi groups in key order",
         h,
         R"({"asi":{"z":["1"],"B":["2"],"a":[" 3 ","\t4\r\n"]}})",
         {"Varandel ? (?) crashed at ?", "?", "  2", "  3", "  4", "  1"}},
        {"faultingThread -1",
         h,
         R"({"faultingThread":-1,"threads":[{"triggered":true}]})",
         {"Varandel ? (?) crashed at ?", "?"}},
        {"faultingThread past the end",
         h,
         R"({"faultingThread":2,"threads":[{},{}]})",
         {"Varandel ? (?) crashed at ?", "?"}},
        {"no faultingThread, none triggered",
         h,
         R"({"threads":[{"queue":"q0"},{"queue":"q1"}]})",
         {"Varandel ? (?) crashed at ?", "?", "", "Thread 0 crashed (q0):"}},
        {"no faultingThread, second triggered",
         h,
         R"({"threads":[{"queue":"q0"},{"queue":"q1","triggered":true}]})",
         {"Varandel ? (?) crashed at ?", "?", "", "Thread 1 crashed (q1):"}},
        {"faultingThread beyond the integers falls back",
         h,
         R"({"faultingThread":1e300,"threads":[{"queue":"q0"},{"triggered":true}]})",
         {"Varandel ? (?) crashed at ?", "?", "", "Thread 1 crashed:"}},
        {"faultingThread as a string falls back",
         h,
         R"({"faultingThread":"1","threads":[{},{}]})",
         {"Varandel ? (?) crashed at ?", "?", "", "Thread 0 crashed:"}},
        {"threads not all objects", h, R"({"threads":[{},1]})", {"Varandel ? (?) crashed at ?", "?"}},
        {"no threads", h, R"({"threads":[]})", {"Varandel ? (?) crashed at ?", "?"}},
        {"frames missing",
         h,
         R"({"threads":[{"queue":7}]})",
         {"Varandel ? (?) crashed at ?", "?", "", "Thread 0 crashed:"}},
        {"100 frames give 40 lines",
         h,
         R"({"usedImages":[{"name":"App"}],"threads":[{"frames":)" + frames(100) + "}]}",
         {"Varandel ? (?) crashed at ?", "?", "", "Thread 0 crashed:", "0   App                      0x0"},
         true,
         4 + 40},
        {"images not all objects",
         h,
         R"({"usedImages":[{"name":"App"},"x"],"threads":[{"frames":)" + frames(1) + "}]}",
         {"Varandel ? (?) crashed at ?", "?", "", "Thread 0 crashed:", "0   ?                        0x0"}},
    };
    for (const auto& c : cases) {
        auto text = CrashReport::summaryOfText(report(c.header, c.body), "/home/tester");
        // A failed ASSERT leaves the whole test, so later cases don't run; going on would
        // dereference an empty optional.
        ASSERT_TRUE(text.has_value()) << c.what;
        auto lines = linesOf(*text);
        if (c.prefix) {
            // The copy below takes c.lines.size() elements, which would run past the end of a
            // shorter result.
            ASSERT_GE(lines.size(), c.lines.size()) << c.what;
            EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.lines.size()), c.lines)
                << c.what;
        } else {
            EXPECT_EQ(lines, c.lines) << c.what;
        }
        if (c.lineCount >= 0) {
            EXPECT_EQ(static_cast<int>(lines.size()), c.lineCount) << c.what;
        }
    }
    // Shows that the 40 rows kept are the first ones: the last is frame 39, whose offset 39 is
    // 0x27.
    auto last = linesOf(*CrashReport::summaryOfText(
        report(h, R"({"usedImages":[{"name":"App"}],"threads":[{"frames":)" + frames(100) + "}]}"), ""));
    EXPECT_EQ(last.back(), "39  App                      0x27");
}

TEST_F(CrashReportTest, HomeFolderScrubbing) {
    // The paths sit in os_version because it is printed on a line of its own, the second, which
    // the loop reads at index 1.
    const std::string text =
        report(R"({"bundleID":"org.example.varandel","os_version":"/home/u/x and /home/u"})", "{}");
    struct Case {
        std::string home;
        std::string line2;
    };
    // A trailing slash on the home folder makes no difference, and the folder is replaced both
    // before a slash and at the end of the text. An empty home and "/" must replace nothing, or
    // ordinary separators in unrelated paths would turn into ~.
    const std::vector<Case> cases = {
        {"/home/u", "~/x and ~"},
        {"/home/u/", "~/x and ~"},
        {"", "/home/u/x and /home/u"},
        {"/", "/home/u/x and /home/u"},
        {"/home/other", "/home/u/x and /home/u"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(*CrashReport::summaryOfText(text, c.home))[1], c.line2) << c.home;
}

// ---- finding the newest report ----

class CrashReportFolderTest : public CrashReportTest {
  protected:
    // The order matters: the folder's path contains the app's name and lies below the isolated
    // environment, so the identity and env.isolate must both be in place before folder() is asked.
    void SetUp() override {
        CrashReportTest::SetUp();
        env.isolate(temp.path());
        folder = *CrashReport::folder();
        std::filesystem::create_directories(folder);
    }
    void write(const std::string& name, const std::string& content, double modified) {
        auto path = folder / name;
        { std::ofstream(path) << content; }
        // The stream is already closed here. Were it still open, its late write would replace the
        // chosen modification time with the present.
        touch(path, modified);
    }
    // Takes a time on WallClock's scale and sets both the access and the modification time. It
    // works by path without opening the file, so it can be used on directories and pipes too.
    static void touch(const std::filesystem::path& path, double modified) {
        double unix = host::WallClock::toUnix(modified);
        struct timespec times[2];
        // Rounding down keeps the nanoseconds from going negative, as utimensat requires: -0.25
        // becomes -1 second plus 750000000 nanoseconds.
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(unix));
        times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((unix - std::floor(unix)) * 1e9);
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // The tag becomes the exception type, which lets foundTag tell from the summary alone which
    // file was read.
    std::string valid(const std::string& tag) const {
        return report(ourHeader, R"({"exception":{"type":")" + tag + R"(","signal":"S"}})");
    }
    // The third summary line reads like "A (S)", and the part before the first space is the tag.
    // This needs a report made by valid(); with fewer than three lines, at() throws.
    std::optional<std::string> foundTag(double since) const {
        auto found = CrashReport::latest(since);
        if (!found) return std::nullopt;
        return linesOf(found->text).at(2).substr(0, linesOf(found->text).at(2).find(' '));
    }

    // Declared before env, so it is destroyed after it: the environment stops pointing into the
    // folder before the folder object goes.
    TempFolder temp;
    ScopedEnvironment env;
    std::filesystem::path folder;
    const double since = 700000000;
};

TEST_F(CrashReportFolderTest, FolderIsUnderTheAppsDataFolder) {
    EXPECT_EQ(folder, temp.path() / "data" / "Varandel" / "DiagnosticReports");
    // A folder that doesn't exist means no report, not an error.
    EXPECT_FALSE(CrashReport::latest(since, temp.path() / "missing"));
}

// The expected winner is the oldest of the files after since. Each newer entry has one trait that
// rules it out, so a check that stopped working would let a different file win or end the search
// early.
TEST_F(CrashReportFolderTest, NewestSummarisableReportOfThisAppWins) {
    write("Varandel-a.ips", valid("A"), since + 10);
    write("Varandel-b.ips", report(R"({"app_name":"Other"})", "{}"), since + 20); // not ours: next one
    // These three hold valid reports and fail by name alone: a different prefix, a different
    // extension, and a prefix in the wrong case.
    write("Other-c.ips", valid("C"), since + 30);
    write("Varandel-d.txt", valid("D"), since + 30);
    write("varandel-e.ips", valid("E"), since + 30);
    write("Varandel-f.ips", valid("F"), since - 100);
    std::filesystem::create_directory(folder / "Varandel-g.ips");
    touch(folder / "Varandel-g.ips", since + 40);
    ::mkfifo((folder / "Varandel-h.ips").c_str(), 0600);
    // Opening a pipe that has no writer would normally block, so the search has to pass it over
    // without a plain open.
    touch(folder / "Varandel-h.ips", since + 40);
    // Trailing spaces leave the JSON valid, so size is the sole reason to refuse this report: it
    // exceeds the limit by the length of the valid text.
    write("Varandel-i.ips", valid("I") + std::string(CrashReport::maxReportSize, ' '), since + 40);
    // The link leads to an endless device; a reader that followed it and read to the end would
    // never return.
    std::filesystem::create_symlink("/dev/zero", folder / "Varandel-j.ips");

    auto found = CrashReport::latest(since);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->url, folder / "Varandel-a.ips");
    // The tolerance allows for rounding when the time is split into seconds and nanoseconds and
    // read back.
    EXPECT_NEAR(found->date, since + 10, 1e-3);
    EXPECT_EQ(foundTag(since), "A");
}

TEST_F(CrashReportFolderTest, OneSecondOfSlackBeforeSince) {
    struct Case {
        double modified;
        bool found;
    };
    for (const Case& c : {Case{since - 0.5, true}, Case{since - 0.99, true}, Case{since - 1.01, false},
                          Case{since - 2, false}, Case{since + 5, true}}) {
        // The same file is rewritten for each case, so an earlier, newer copy can't satisfy a
        // later one.
        write("Varandel-x.ips", valid("X"), c.modified);
        EXPECT_EQ(CrashReport::latest(since).has_value(), c.found) << c.modified - since;
    }
}

TEST_F(CrashReportFolderTest, EqualDatesKeepNameOrder) {
    // Written in reverse name order, so the order of creation can't be what makes "First" win.
    write("Varandel-2.ips", valid("Second"), since + 3);
    write("Varandel-1.ips", valid("First"), since + 3);
    EXPECT_EQ(foundTag(since), "First");
}

// ---- a real crash ----

// The undefined-behaviour checker would stop at the null store before the fault it is here for.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashBySegfault() {
    // Both the pointer and the store are volatile, so the compiler can neither prove the store
    // undefined nor drop it.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST_F(CrashReportTest, ChildKilledBySegfaultLeavesAReportTheReaderSummarises) {
    // In this style the child runs the test body again from the top, so the folder and environment
    // prepared before EXPECT_EXIT exist there as well. What follows it is checked in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child is a fresh run of this program; it finds the same folders this way.
    SharedTempFolder temp("VARANDEL_CRASH_REPORT_TEST_FOLDER");
    ScopedEnvironment env;
    env.isolate(temp.path());
    // Taken before the child starts, so the child's report can't be older than this.
    double since = host::WallClock::now();

    // KilledBySignal demands that the process really dies of SIGSEGV. A handler that wrote its
    // report and then exited normally would fail here.
    EXPECT_EXIT(
        {
            CrashReport::installHandler();
            crashBySegfault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    auto found = CrashReport::latest(since);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->url.parent_path(), *CrashReport::folder());
    EXPECT_EQ(found->url.filename().string().rfind("Varandel-", 0), 0u);
    EXPECT_GE(found->date, since - 1);
    auto lines = linesOf(found->text);
    ASSERT_GE(lines.size(), 6u) << found->text;
    std::string version = AppIdentity::current().version();
    // The app's version fills both places, the version and the build number in brackets. rfind
    // with position 0 tests for a prefix, as the time that follows isn't known.
    EXPECT_EQ(lines[0].rfind("Varandel " + version + " (" + version + ") crashed at ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Linux ", 0), 0u) << lines[1];
    // The store goes through a null pointer, hence the zero address and the code for an address
    // that isn't mapped.
    EXPECT_EQ(lines[2], "Segmentation fault (SIGSEGV), SEGV_MAPERR at 0x0000000000000000");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].rfind("Thread 0 crashed (", 0), 0u) << lines[4];
    // The top frame must lie in the test program itself, where crashBySegfault is.
    EXPECT_EQ(lines[5].rfind("0   BrevantCoreTests         0x", 0), 0u) << found->text;
}

} // namespace
} // namespace crash_report_tests
