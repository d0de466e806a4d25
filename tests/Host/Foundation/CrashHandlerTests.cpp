#include "Host/Foundation/CrashHandler.h"

#include "Host/Foundation/Files.h"
#include "Host/Foundation/FoundationTestSupport.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <csignal>

namespace crash_handler_tests {
namespace {

using host::CrashHandler;
using host::CrashReportSetup;

// The undefined-behaviour checker would stop at the null store before the fault it is here for.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashBySegfault() {
    // Both the pointer and the store are volatile, so the compiler can neither prove the store
    // undefined nor drop it.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

std::vector<std::filesystem::path> reportsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path());
    return out;
}

struct Report {
    json::Value header, body;
};

std::optional<Report> readReport(const std::filesystem::path& file) {
    auto text = host::readFile(file);
    if (!text) return std::nullopt;
    auto newline = text->find('\n');
    if (newline == std::string::npos) return std::nullopt;
    auto header = json::parse(text->substr(0, newline));
    auto body = json::parse(text->substr(newline + 1));
    if (!header || !body) return std::nullopt;
    return Report{*header, *body};
}

struct CrashCase {
    const char* name;
    int signal;
    void (*crash)();
    std::string type;
    std::string subtypeStart;
};

const CrashCase crashCases[] = {
    {"Segfault", SIGSEGV, crashBySegfault, "Segmentation fault", "SEGV_MAPERR at 0x0000000000000000"},
    {"Abort", SIGABRT, [] { std::abort(); }, "Abort", "SI_TKILL"},
    {"RaisedBusError", SIGBUS, [] { std::raise(SIGBUS); }, "Bus error", "SI_TKILL"},
};

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase> {
  protected:
    // A death test's child is a fresh run of this program; it finds the parent's folder this way.
    SharedTempFolder temp{"VARANDEL_CRASH_TEST_FOLDER"};
    CrashReportSetup setup() const {
        return CrashReportSetup{temp.path() / "reports", "Crashy", "Crashy \"Tool\"",
                                "org.example.crashy",    "1.2",    "34"};
    }
};

// One death test per test: the child reruns the test body up to its death test.
TEST_P(CrashHandlerTest, FatalSignalLeavesOneReportAndStillKillsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CrashCase& c = GetParam();
    EXPECT_EXIT(
        {
            CrashHandler::install(setup());
            c.crash();
        },
        ::testing::KilledBySignal(c.signal), "");
    auto files = reportsIn(setup().folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".ips");
    EXPECT_EQ(files[0].filename().string().rfind("Crashy-", 0), 0u);
    EXPECT_EQ(modeOf(files[0]), 0600u);
    auto report = readReport(files[0]);
    ASSERT_TRUE(report.has_value()) << host::readFile(files[0]).value_or("");
    EXPECT_EQ(report->header["app_name"], "Crashy \"Tool\"");
    EXPECT_EQ(report->header["bundleID"], "org.example.crashy");
    EXPECT_EQ(report->header["app_version"], "1.2");
    EXPECT_EQ(report->header["build_version"], "34");
    EXPECT_EQ(report->header["os_version"], CrashHandler::osVersion());
    EXPECT_TRUE(report->header["timestamp"].is_string());
    const auto& exception = report->body["exception"];
    EXPECT_EQ(exception["type"], c.type);
    EXPECT_EQ(exception["signal"],
              ::sigabbrev_np(c.signal) ? "SIG" + std::string(::sigabbrev_np(c.signal)) : "");
    EXPECT_EQ(exception["subtype"].get<std::string>().rfind(c.subtypeStart, 0), 0u) << exception.dump();
    EXPECT_EQ(report->body["faultingThread"], 0);
    const auto& thread = report->body["threads"][0];
    EXPECT_EQ(thread["triggered"], true);
    ASSERT_TRUE(thread["frames"].is_array());
    ASSERT_FALSE(thread["frames"].empty());
    // The first frame lies in a known image, and the test program is among the images.
    const auto& images = report->body["usedImages"];
    auto first = json::readInteger<int>(thread["frames"][0]["imageIndex"]);
    ASSERT_TRUE(first.has_value());
    ASSERT_GE(*first, 0);
    ASSERT_LT(*first, static_cast<int>(images.size()));
    bool sawTestProgram = false;
    for (const auto& image : images)
        sawTestProgram |= image["name"] == "HostFoundationTests";
    EXPECT_TRUE(sawTestProgram);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest, ::testing::ValuesIn(crashCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashHandlerSetup, RefusesSetupsItCouldNotWriteSafely) {
    TempFolder temp;
    CrashReportSetup bad{temp.path(), "../escape", "A", "a", "1", "1"};
    EXPECT_FALSE(CrashHandler::install(bad));
    bad.filePrefix = "";
    EXPECT_FALSE(CrashHandler::install(bad));
    // Names too long for the prepared header would leave a report that is not JSON.
    bad.filePrefix = "App";
    bad.appName = std::string(10000, 'x');
    EXPECT_FALSE(CrashHandler::install(bad));
    EXPECT_FALSE(CrashHandler::installed());
}

} // namespace
} // namespace crash_handler_tests
