/*
 * Checks which note is presented about a run that crashed or hung, what its texts say and when it
 * appears. The fixture replaces the delays, the background work and the crash search with hooks on
 * a virtual clock, so a minute of waiting passes within one call. A test sets the previous run's
 * record or an archived hang, asks for a note, then moves the clock with runFor, which runs the
 * due tasks. Those tasks may search for a report and present a note, and the tests then read the
 * shown notes and the search counts.
 */
#include "ReportTestSupport.h"

#include <gmock/gmock.h>

#include <map>

namespace crash_note_tests {

using brevant::CrashNote;
using brevant::CrashReport;
using brevant::LastRun;
using Kind = CrashNote::Model::Kind;

namespace {
// Counted from the start of 2001 in UTC: 8825 whole days are 762480000 s, and 09:30 adds 34200 s.
constexpr double march1 = 762514200; // 2025-03-01 09:30:00 UTC
const CrashNote::Wording varandelWording{"your windows are back in their strips",
                                         "nothing from your windows, not even their titles",
                                         "the strips (by app name)"};
} // namespace

// Delayed work on a virtual clock, background work at once, crash reports that appear when the
// test says; every note presented is kept with the time it was presented.
class CrashNoteTest : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        CrashNote::Hooks hooks;
        hooks.after = [this](double seconds, std::function<void()> task) {
            // Each task is due one nanosecond later than its delay for every task asked for before
            // it in the test, so two tasks with the same delay keep their order. The first task
            // has an offset of 0 and lands exactly on its time.
            pending.emplace(now + seconds + 1e-9 * static_cast<double>(order++), std::move(task));
        };
        hooks.background = [](std::function<void()> task) { task(); };
        hooks.latestCrash = [this](double since) -> std::optional<CrashReport::Summary> {
            // Counted before the guards, so a search that finds nothing counts too.
            ++searches;
            searchedSince.push_back(since);
            // Two time scales meet here: reportAppearsAt is on the virtual clock, which starts at
            // 0, while reportDate and since are dates in seconds since 2001. A report dated up to
            // one second before since still counts.
            if (!reportAppearsAt || now < *reportAppearsAt || reportDate < since - 1) return std::nullopt;
            return CrashReport::Summary{"/tmp/Varandel.ips", reportDate, "the crash summary"};
        };
        CrashNote::setHooksForTesting(hooks);
        CrashNote::configure(varandelWording,
                             [this](const CrashNote::Model& m) { shown.emplace_back(now, m); });
    }
    // Runs the tasks due up to and including the end, among them any that a task adds on the way.
    // The clock stands at a task's own due time while it runs, so a delay asked for inside it
    // counts from there. Afterwards the clock moves to the end even if nothing was due.
    void runFor(double seconds) {
        double end = now + seconds;
        while (!pending.empty() && pending.begin()->first <= end) {
            // Taken out and erased before it runs, because the task may itself add to pending.
            auto task = std::move(pending.begin()->second);
            now = pending.begin()->first;
            pending.erase(pending.begin());
            task();
        }
        now = end;
    }
    // The record's time, 100 s before march1, is the date the searches must later receive as their
    // lower bound.
    void previousRun(bool clean, std::optional<LastRun::Hang> hang = std::nullopt) {
        LastRun::setPrevious(LastRun::Record{"0.7.3", march1 - 100, clean, std::move(hang)});
    }

    double now = 0;
    long order = 0;
    std::multimap<double, std::function<void()>> pending;
    // Unset means that no search ever finds a report.
    std::optional<double> reportAppearsAt;
    double reportDate = march1;
    int searches = 0;
    std::vector<double> searchedSince;
    std::vector<std::pair<double, CrashNote::Model>> shown;
};

// The sentence about what is back appears only with the app's own wording; with the default one
// the explanation ends at "It's running again." The title and symbol depend on the kind alone, the
// request and the list of contents on the wording alone.
TEST_F(CrashNoteTest, WordingTable) {
    struct Case {
        Kind kind;
        CrashNote::Wording wording;
        const char* title;
        const char* explanation;
        const char* request;
        const char* alsoHas;
        const char* symbol;
    };
    const Case cases[] = {
        {Kind::crash, CrashNote::Wording{}, "Varandel quit unexpectedly",
         "It quit unexpectedly the last time it ran. Sorry about that. It's running again.",
         "A report of where in Varandel it happened would help fix it. It has nothing personal, and it isn't "
         "sent "
         "anywhere: you choose where to paste it.",
         "The report also has your Varandel settings, its state and the last 10 minutes of the log, as "
         "Settings › "
         "About › Diagnostics copies them.",
         "exclamationmark.triangle"},
        {Kind::hang, varandelWording, "Varandel stopped responding",
         "It stopped responding the last time it ran. Sorry about that. It's running again, and your windows "
         "are "
         "back in their strips.",
         "A report of where in Varandel it happened would help fix it. It has nothing from your windows, not "
         "even "
         "their titles, and it isn't sent anywhere: you choose where to paste it.",
         "The report also has your Varandel settings, the strips (by app name) and the last 10 minutes of "
         "the log, "
         "as Settings › About › Diagnostics copies them.",
         "hourglass"},
        {Kind::crash, varandelWording, "Varandel quit unexpectedly",
         "It quit unexpectedly the last time it ran. Sorry about that. It's running again, and your windows "
         "are back "
         "in their strips.",
         "A report of where in Varandel it happened would help fix it. It has nothing from your windows, not "
         "even "
         "their titles, and it isn't sent anywhere: you choose where to paste it.",
         "The report also has your Varandel settings, the strips (by app name) and the last 10 minutes of "
         "the log, "
         "as Settings › About › Diagnostics copies them.",
         "exclamationmark.triangle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CrashNote::title(c.kind), c.title);
        EXPECT_EQ(CrashNote::explanation(c.kind, c.wording), c.explanation);
        EXPECT_EQ(CrashNote::reportRequest(c.wording), c.request);
        EXPECT_EQ(CrashNote::reportAlsoHas(c.wording), c.alsoHas);
        EXPECT_EQ(CrashNote::symbol(c.kind), c.symbol);
    }
    // The cases above pass their wording in. This looks at the stored one, which SetUp had set to
    // the app's and which a reset returns to the default.
    CrashNote::resetForTesting();
    EXPECT_EQ(CrashNote::wording(), (CrashNote::Wording{"", "nothing personal", "its state"}));
}

// A hang without a length lasted until the app was quit; one with a length shows it to one
// decimal, 12.34 as 12.3.
TEST_F(CrashNoteTest, HangSummaries) {
    LastRun::Hang quit{march1, std::nullopt, {"varandel  0x1f00", "libc.so.6  poll + 79"}};
    EXPECT_EQ(CrashNote::hangSummary(quit, "0.7.3"),
              "Varandel 0.7.3 stopped responding at 03/01/25 09:30:00, until "
              "it was quit.\n\nMain thread:\n0   varandel  0x1f00\n1   libc.so.6 "
              " poll + 79");
    LastRun::Hang ended{march1, 12.34, {}};
    // Eleven frames reach a two-digit number. The number is padded to four characters, so "9" gets
    // three spaces and "10" two, and the frames stay aligned.
    for (int i = 0; i < 11; ++i)
        ended.stack.push_back("f");
    std::string summary = CrashNote::hangSummary(ended, "0.7.4");
    EXPECT_EQ(summary.substr(0, summary.find('\n')),
              "Varandel 0.7.4 stopped responding at 03/01/25 09:30:00, for 12.3 s.");
    EXPECT_NE(summary.find("\n9   f\n10  f"), std::string::npos);
}

TEST_F(CrashNoteTest, NoNoteAfterACleanRunOrAFirstRun) {
    for (bool first : {true, false}) {
        if (first)
            LastRun::setPrevious(std::nullopt);
        else
            previousRun(true);
        // A report is there to be found from the start, so the silence comes from the previous
        // run's record and not from a search without a result.
        reportAppearsAt = 0;
        CrashNote::showIfNeeded();
        runFor(60);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(searches, 0);
    }
}

// Killed during a hang: the hang note 4 s after launch, and no search for a crash report.
TEST_F(CrashNoteTest, ARunThatEndedDuringAHang) {
    previousRun(false, LastRun::Hang{march1, std::nullopt, {"varandel  0x1f00"}});
    reportAppearsAt = 0;
    CrashNote::showIfNeeded();
    // Stops just short of the 4 s delay, which leaves the task pending for the next call.
    runFor(3.9);
    EXPECT_TRUE(shown.empty());
    runFor(60);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(shown[0].first, 4);
    EXPECT_EQ(shown[0].second.kind, Kind::hang);
    EXPECT_EQ(shown[0].second.version, "0.7.3");
    EXPECT_THAT(shown[0].second.summary, ::testing::HasSubstr(", until it was quit."));
    EXPECT_EQ(searches, 0);
}

// Searches at 4, 10, 20 and 35 s: a report that appears at 15 s is found by the third.
TEST_F(CrashNoteTest, ACrashReportFoundByTheThirdSearch) {
    previousRun(false);
    reportAppearsAt = 15;
    CrashNote::showIfNeeded();
    // The searches at 4 and 10 s come before the report appears at 15 s, and the one at 20 s finds
    // it. The clock goes on to 100 s to show that the fourth search, due at 35 s, is then dropped.
    runFor(100);
    EXPECT_EQ(searches, 3);
    EXPECT_THAT(searchedSince, ::testing::Each(march1 - 100));
    ASSERT_EQ(shown.size(), 1u);
    // Rounded because the tasks after the first carry a few nanoseconds of offset.
    EXPECT_DOUBLE_EQ(std::round(shown[0].first), 20);
    EXPECT_EQ(shown[0].second, (CrashNote::Model{Kind::crash, "0.7.3", "the crash summary"}));
}

TEST_F(CrashNoteTest, NoReportAfterTheFourthSearchShowsNothing) {
    previousRun(false);
    CrashNote::showIfNeeded();
    // Well past the last search at 35 s, so a fifth one within this time would be counted.
    runFor(100);
    EXPECT_EQ(searches, 4);
    EXPECT_TRUE(shown.empty());
}

// On demand: the newest of the crash report and the hangs, a crash winning a tie; a note saying
// there is nothing when there is neither.
TEST_F(CrashNoteTest, ShowLatestTable) {
    // Notes shown on demand carry the running app's version, not the one in a previous run's
    // record.
    const std::string version = brevant::AppIdentity::current().version();
    LastRun::Hang hang{march1, 2.5, {"varandel  0x10"}};
    struct Case {
        const char* what;
        std::optional<double> reportDate;
        bool hangArchived;
        Kind kind;
        std::string summary;
    };
    const Case cases[] = {
        {"nothing at all", std::nullopt, false, Kind::crash,
         "No crash or hang reports for Varandel on this computer."},
        {"a crash only", march1, false, Kind::crash, "the crash summary"},
        {"a hang only", std::nullopt, true, Kind::hang, CrashNote::hangSummary(hang, version)},
        {"a crash older than the hang", march1 - 1, true, Kind::hang, CrashNote::hangSummary(hang, version)},
        {"a crash and a hang at once", march1, true, Kind::crash, "the crash summary"},
        {"a crash newer than the hang", march1 + 1, true, Kind::crash, "the crash summary"},
    };
    for (const Case& c : cases) {
        shown.clear();
        // Time 0 makes the report visible at once. Without a date the search gives nothing before
        // it looks at reportDate, so the 0 stored there has no effect.
        reportAppearsAt = c.reportDate ? std::optional<double>(0) : std::nullopt;
        reportDate = c.reportDate.value_or(0);
        if (c.hangArchived)
            defaults->setData(LastRun::hangsKey, *json::write(json::Ordered::array({hang.toJson()})));
        else
            defaults->remove(LastRun::hangsKey);
        CrashNote::showLatest();
        // One second is enough here: a note on demand doesn't wait the 4 s that a note at launch
        // does.
        runFor(1);
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].second, (CrashNote::Model{c.kind, version, c.summary})) << c.what;
    }
}

// The summary goes into a code fence of its own and gets the line break before the closing fence,
// while the diagnostics follow unchanged.
TEST_F(CrashNoteTest, TheReportPutsTheSummaryAboveTheDiagnostics) {
    EXPECT_EQ(CrashNote::reportText({Kind::hang, "0.7.3", "Varandel 0.7.3 stopped responding"},
                                    "## Varandel diagnostics\n"),
              "## What happened\n\n```\nVarandel 0.7.3 stopped responding\n```\n\n## Varandel diagnostics\n");
}

} // namespace crash_note_tests
