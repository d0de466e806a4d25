/*
 * Tests how windows found after a restart are tied to saved ones and how their strip gets its old
 * arrangement back. The steps build on each other: match maps live window numbers to saved
 * positions, dominantStrip picks the saved strip that most of them point to, and rebuild reorders
 * the live strip after it. Tables spell out single rules, while a slow reference matcher and
 * seeded random layouts check the same rules on crowded input. One test sends a strip through the
 * encoder and reader before matching, which ties the whole path together.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VarandelCore/SessionFile.h"
#include "VarandelCore/SessionRestore.h"

namespace varandel {
namespace session_restore_tests {
namespace {

// Saved strips written as nested lists: strips of columns of windows.
using SavedLayout = std::vector<std::vector<std::vector<SavedWindow>>>;

// Gives each column a width of 0.5 and one weight of 1 per window, all usable as they are. Tests
// about widths, weights or tabs overwrite those fields afterwards.
SavedSession sessionOf(const SavedLayout& layout) {
    SavedSession session;
    for (const auto& columns : layout) {
        SavedStrip strip;
        strip.display = "d";
        for (const auto& windows : columns) {
            SavedColumn column;
            column.width = 0.5;
            column.weights.assign(windows.size(), 1.0);
            column.windows = windows;
            strip.columns.push_back(column);
        }
        session.strips.push_back(strip);
    }
    return session;
}

// ---- Matching ----

struct MatchCase {
    const char* what;
    SavedLayout saved;
    // The order counts: within a pass, earlier live windows choose first.
    std::vector<LiveWindow> live;
    // Maps a live window number to strip, column and row, each counted from zero. A live window
    // missing here is expected to stay unmatched.
    SessionMatches expected;
};

// Matching runs in three passes over all live windows: same number and app, then same app and
// non-empty title, then same app alone. In the second case window 2 takes row 1 by number, so
// window 9, titled like row 1, finds it used and falls through to row 0. Window 8 then has nothing
// left. Running the passes per window instead would let 9 take the place of 2.
TEST(SessionMatch, Cases) {
    const std::vector<MatchCase> cases = {
        {"same number and app",
         {{{{1, "a", "A"}, {2, "a", "B"}}}},
         {{2, "a", "renamed"}, {1, "a", "other"}},
         {{1, {0, 0, 0}}, {2, {0, 0, 1}}}},
        {"a kept number claims its slot before an earlier window of its app",
         {{{{1, "a", "X"}, {2, "a", "Y"}}}},
         {{9, "a", "Y"}, {2, "a", ""}, {8, "a", ""}},
         {{2, {0, 0, 1}}, {9, {0, 0, 0}}}},
        {"same number, other app never matches by number", {{{{1, "a", "T"}}}}, {{1, "b", "T"}}, {}},
        {"titles swapped between new numbers",
         {{{{1, "a", "A"}, {2, "a", "B"}}}},
         {{10, "a", "B"}, {11, "a", "A"}},
         {{10, {0, 0, 1}}, {11, {0, 0, 0}}}},
        {"empty live title skips the title pass but takes a free window of its app",
         {{{{1, "a", "T"}, {2, "a", ""}}}},
         {{6, "a", ""}, {5, "a", "T"}},
         {{5, {0, 0, 0}}, {6, {0, 0, 1}}}},
        {"app only: first live windows take the saved ones in saved order",
         {{{{1, "a", "p"}}, {{2, "a", "q"}}}},
         {{5, "a", "x"}, {6, "a", "y"}, {7, "a", "z"}},
         {{5, {0, 0, 0}}, {6, {0, 1, 0}}}},
        {"several candidates: the earliest in strip, column, row order",
         {{{{3, "b", "other"}}, {{1, "a", "X"}, {4, "a", "X"}}}, {{{2, "a", "X"}}}},
         {{9, "a", "X"}, {8, "a", "X"}, {7, "a", "X"}, {6, "a", "X"}},
         {{9, {0, 1, 0}}, {8, {0, 1, 1}}, {7, {1, 0, 0}}}},
        {"saved windows that are gone stay unclaimed",
         {{{{1, "a", "A"}, {2, "a", "B"}, {3, "a", "C"}}}},
         {{3, "a", "C"}},
         {{3, {0, 0, 2}}}},
        {"new windows of an app that was never saved",
         {{{{1, "a", "A"}}}},
         {{3, "new", "A"}, {2, "new", ""}, {1, "a", "A"}},
         {{1, {0, 0, 0}}}},
        {"a number listed twice is matched once",
         {{{{1, "a", "A"}, {2, "a", "B"}}}},
         {{1, "a", "A"}, {1, "a", "B"}},
         {{1, {0, 0, 0}}}},
        {"titles compare as bytes: a decomposed accent is another title",
         {{{{1, "a", "Other"}, {2, "a", "Caf\xC3\xA9"}}}},
         {{9, "a", "Cafe\xCC\x81"}},
         {{9, {0, 0, 0}}}},
        {"titles compare as bytes: no case folding, no trimming",
         {{{{1, "a", "Notes"}, {2, "a", "notes "}, {3, "a", "notes"}}}},
         {{9, "a", "notes"}},
         {{9, {0, 0, 2}}}},
        {"a stray byte in a live title matches its repaired saved form",
         {{{{1, "a", "Other"}, {2, "a", "caf\xEF\xBF\xBD"}}}},
         {{9, "a", "caf\xC3"}},
         {{9, {0, 0, 1}}}},
        {"an empty session matches nothing", {}, {{1, "a", "A"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SessionRestore::match(c.live, sessionOf(c.saved)), c.expected);
    }
}

TEST(SessionMatch, IgnoresTheStripsOfRememberedSetups) {
    SavedSession session = sessionOf({{{{1, "a", "A"}}}});
    // The strips are copied into the setup before the list is cleared. The saved window is then
    // identical to the live one but reachable only through the setup.
    session.setups = {SavedSetup{{"d"}, session.strips, std::nullopt}};
    session.strips.clear();
    std::vector<LiveWindow> live = {{1, "a", "A"}};
    EXPECT_TRUE(SessionRestore::match(live, session).empty());
}

// The rule exactly as worded, one scan of the whole saved list per live window and pass.
SessionMatches matchByScanning(const std::vector<LiveWindow>& live, const SavedSession& session) {
    // Flattening in strip, column, row order makes the first hit of a scan the earliest free
    // position, which is how ties are settled.
    std::vector<std::pair<SavedRef, SavedWindow>> saved;
    for (int s = 0; s < static_cast<int>(session.strips.size()); ++s)
        for (int c = 0; c < static_cast<int>(session.strips[s].columns.size()); ++c)
            for (int r = 0; r < static_cast<int>(session.strips[s].columns[c].windows.size()); ++r)
                saved.push_back({{s, c, r}, session.strips[s].columns[c].windows[r]});
    std::set<SavedRef> used;
    SessionMatches result;
    // Runs one rule over every live window before the next rule starts. The used positions and the
    // result carry over between passes, so a later, looser rule works with what the stricter ones
    // left.
    auto pass = [&](auto test) {
        for (const auto& l : live) {
            // The check goes by number, so it skips windows matched in an earlier pass and also
            // the second entry of a number listed twice.
            if (result.contains(l.id)) continue;
            for (const auto& [ref, w] : saved) {
                if (used.contains(ref) || !test(l, w)) continue;
                used.insert(ref);
                result[l.id] = ref;
                break;
            }
        }
    };
    pass([](const LiveWindow& l, const SavedWindow& w) { return l.id == w.id && l.bundleID == w.bundleID; });
    // Two empty titles say nothing about being the same window, so they are left to the last pass.
    // Titles are compared here without repairing stray bytes, which is enough because the random
    // titles are plain letters.
    pass([](const LiveWindow& l, const SavedWindow& w) {
        return l.bundleID == w.bundleID && !l.title.empty() && l.title == w.title;
    });
    pass([](const LiveWindow& l, const SavedWindow& w) { return l.bundleID == w.bundleID; });
    return result;
}

TEST(SessionMatch, AgreesWithAFullScanOnCrowdedSessions) {
    // Few apps, titles and numbers, so every pass meets collisions and used slots.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The loop counter is the seed, so a failure can be run again from the number in its
        // message. The distribution's results may differ between standard libraries, though.
        std::mt19937 rng(seed);
        // Gives a number from 0 to n - 1, so n has to be at least 1. As a size, pick(4) can give
        // no strips at all, whereas pick(3) + 1 gives one to three.
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        auto window = [&] {
            const char* titles[] = {"", "A", "B", "C"};
            return SavedWindow{static_cast<std::uint32_t>(pick(8)), "app" + std::to_string(pick(3)),
                               titles[pick(4)]};
        };
        SavedLayout layout(pick(4));
        for (auto& strip : layout) {
            strip.resize(pick(3) + 1);
            for (auto& column : strip)
                column.resize(pick(3) + 1);
            for (auto& column : strip)
                for (auto& w : column)
                    w = window();
        }
        std::vector<LiveWindow> live(pick(12));
        for (auto& l : live) {
            SavedWindow w = window();
            l = {w.id, w.bundleID, w.title};
        }
        SavedSession session = sessionOf(layout);
        SessionMatches got = SessionRestore::match(live, session);
        ASSERT_EQ(got, matchByScanning(live, session)) << "seed " << seed;
        // Checks apart from the reference that no saved position was handed to two windows: the
        // insert reports false for a repeated ref.
        std::set<SavedRef> refs;
        for (const auto& [id, ref] : got)
            EXPECT_TRUE(refs.insert(ref).second) << "seed " << seed;
    }
}

TEST(SessionMatch, DominantStrip) {
    struct Case {
        const char* what;
        std::vector<WindowID> windows;
        SessionMatches matches;
        std::optional<int> expected;
    };
    // Windows 1 and 2 vote for strip 3, windows 3 and 4 for strip 1, and window 5 for strip 0.
    // With all five, strips 1 and 3 tie at two votes and the lower index wins. Listing 5 three
    // times lifts strip 0 to three votes against two.
    const SessionMatches spread = {
        {1, {3, 0, 0}}, {2, {3, 0, 1}}, {3, {1, 0, 0}}, {4, {1, 1, 0}}, {5, {0, 0, 0}}};
    const std::vector<Case> cases = {
        {"most windows, lowest index on a tie", {1, 2, 3, 4, 5}, spread, 1},
        {"only the given windows count", {1, 2, 5}, spread, 3},
        {"a window given twice counts twice", {5, 5, 5, 1, 2}, spread, 0},
        {"no windows", {}, spread, std::nullopt},
        {"no window matched", {8, 9}, spread, std::nullopt},
        {"refs with a negative strip point nowhere",
         {1, 2},
         {{1, {-1, 0, 0}}, {2, {-1, 0, 1}}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SessionRestore::dominantStrip(c.windows, c.matches), c.expected);
    }
}

TEST(SessionMatch, DominantStripAgainstASessionCountsOnlyRefsInsideIt) {
    SavedSession session = sessionOf({{{{1, "a", ""}}}, {{{2, "a", ""}, {3, "a", ""}}}});
    std::vector<WindowID> windows = {1, 2, 3, 4};
    // Strip 1 has only one column and row 0 and 1; three refs past its end outnumber the valid one.
    SessionMatches matches = {{1, {0, 0, 0}}, {2, {1, 0, 5}}, {3, {1, 4, 0}}, {4, {7, 0, 0}}};
    // Without the session, refs 2 and 3 both count for strip 1, giving it two votes to one. With
    // the session, row 5, column 4 and strip 7 turn out not to exist, which leaves the single vote
    // for strip 0.
    EXPECT_EQ(SessionRestore::dominantStrip(windows, matches), 1);
    EXPECT_EQ(SessionRestore::dominantStrip(windows, matches, session), 0);
}

// ---- Rebuilding ----

Column liveColumn(std::vector<WindowID> windows, double width, bool tabbed = false) {
    return Column(std::move(windows), width, tabbed);
}

// Every column's windows, left to right, for compact comparisons.
std::vector<std::vector<WindowID>> shape(const Strip& strip) {
    // Leaves out widths, weights and active rows, so tests that care about those have to check
    // them separately.
    std::vector<std::vector<WindowID>> out;
    for (const auto& c : strip.columns)
        out.push_back(c.windows);
    return out;
}

TEST(SessionRebuild, TabbedColumnComesBackWhateverTheLiveArrangement) {
    SavedSession session = sessionOf({{{{1, "a", ""}, {2, "a", ""}, {3, "a", ""}}}});
    session.strips[0].columns[0].width = 0.7;
    session.strips[0].columns[0].tabbed = true;
    session.strips[0].columns[0].weights = {1.0, 2.0, 3.0};
    // The last argument is the index of the focused column, here the one holding windows 1 and 2.
    // The live order and widths all differ from the saved ones, so nothing can come out right by
    // being left alone.
    Strip live({liveColumn({3}, 0.4), liveColumn({1, 2}, 0.9)}, 1);
    live.columns[1].active = 1; // window 2 is focused
    live.previous = 0;
    live.scroll = 120;
    live.name = "work";
    SessionMatches matches = {{1, {0, 0, 0}}, {2, {0, 0, 1}}, {3, {0, 0, 2}}};

    Strip rebuilt = SessionRestore::rebuild(live, matches, session);

    // The test stops here on a wrong shape, because the lines below read the first column.
    ASSERT_EQ(shape(rebuilt), (std::vector<std::vector<WindowID>>{{1, 2, 3}}));
    const Column& column = rebuilt.columns[0];
    EXPECT_TRUE(column.tabbed);
    EXPECT_EQ(column.width, 0.7);
    EXPECT_EQ(column.weights, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_FALSE(column.savedWidth.has_value());
    // Focus stays on window 2; nothing else of the live strip survives.
    EXPECT_EQ(rebuilt.focused, 0);
    // Focus follows the window, not its old place: the focused column goes from 1 to 0, and the
    // active row is where window 2 now sits, row 1 of {1, 2, 3}.
    EXPECT_EQ(column.active, 1);
    EXPECT_EQ(rebuilt.previous, std::nullopt);
    EXPECT_EQ(rebuilt.scroll, 0);
    EXPECT_EQ(rebuilt.name, std::nullopt);
}

TEST(SessionRebuild, SavedColumnsFirstThenTheRestAtTheirLiveWidths) {
    SavedSession session = sessionOf({
        {{{10, "a", ""}}, {{11, "a", ""}}, {{12, "a", ""}, {13, "a", ""}}},
        {{{20, "b", ""}}},
    });
    session.strips[0].columns[0].width = 0.3;
    session.strips[0].columns[2].width = 0.6;
    session.strips[0].columns[2].weights = {2.0};
    // Live: 13 and 12 stacked, 20 (of another saved strip), 10, 99 (unmatched).
    Strip live(
        {liveColumn({13, 12}, 0.8), liveColumn({20}, 0.45), liveColumn({10}, 0.9), liveColumn({99}, 0.25)},
        3);
    // Three matches point to saved strip 0 and one to strip 1, so strip 0 is the one restored.
    // Window 20 is matched but to the other strip, so it is handled like the unmatched 99.
    SessionMatches matches = {{10, {0, 0, 0}}, {12, {0, 2, 0}}, {13, {0, 2, 1}}, {20, {1, 0, 0}}};

    Strip rebuilt = SessionRestore::rebuild(live, matches, session);

    // Saved column 1 held window 11, which is no longer live, so no empty column is made for it.
    // Windows 12 and 13 take their saved row order although they were stacked the other way round.
    EXPECT_EQ(shape(rebuilt), (std::vector<std::vector<WindowID>>{{10}, {12, 13}, {20}, {99}}));
    std::vector<double> widths;
    for (const auto& c : rebuilt.columns)
        widths.push_back(c.width);
    // The first two widths are saved ones, and 0.45 and 0.25 are the live widths of the columns
    // that 20 and 99 came from.
    EXPECT_EQ(widths, (std::vector<double>{0.3, 0.6, 0.45, 0.25}));
    // Row 1 has no saved weight of its own.
    EXPECT_EQ(rebuilt.columns[1].weights, (std::vector<double>{2.0, 1.0}));
    EXPECT_EQ(rebuilt.columns[3].weights, (std::vector<double>{1.0}));
    EXPECT_EQ(rebuilt.focused, 3); // 99 had focus and keeps it
    for (const auto& c : rebuilt.columns)
        EXPECT_EQ(c.active, 0);
}

TEST(SessionRebuild, WithoutADominantSavedStripTheStripIsUnchanged) {
    SavedSession session = sessionOf({{{{1, "a", ""}}}});
    Strip live({liveColumn({5, 6}, 0.8), liveColumn({7}, 0.45)}, 1);
    // A rebuild would clear the previous column, scroll and name. Setting them lets the comparison
    // of whole strips tell an untouched strip from one rebuilt into the same columns.
    live.previous = 0;
    live.scroll = 33;
    live.name = "kept";
    struct Case {
        const char* what;
        SessionMatches matches;
    };
    const std::vector<Case> cases = {
        {"nothing matched", {}},
        {"matches of other windows", {{1, {0, 0, 0}}}},
        {"a ref past the strips", {{5, {1, 0, 0}}}},
        {"a ref past the columns", {{5, {0, 1, 0}}}},
        {"a ref past the rows", {{5, {0, 0, 1}}}},
        {"negative refs", {{5, {-1, 0, 0}}, {6, {0, -1, 0}}, {7, {0, 0, -1}}}},
    };
    // Each ref goes wrong in one index, past the end or below zero, so leaving out one of the
    // range checks fails its own entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SessionRestore::rebuild(live, c.matches, session), live);
    }
}

TEST(SessionRebuild, RefsOutsideTheSessionCountAsUnmatched) {
    SavedSession session = sessionOf({{{{1, "a", ""}, {2, "a", ""}}}});
    session.strips[0].columns[0].width = 0.8;
    Strip live({liveColumn({1}, 0.3), liveColumn({2}, 0.35), liveColumn({3}, 0.4)});
    // 2 points past its column's rows and 3 past the session: more of them than the one valid ref.
    SessionMatches matches = {{1, {0, 0, 0}}, {2, {0, 0, 9}}, {3, {4, 0, 0}}};

    Strip rebuilt = SessionRestore::rebuild(live, matches, session);

    // Window 2's ref names a real strip and column, but row 9 does not exist, and that is enough
    // to keep it out of the saved column. It stands alone at its live width of 0.35, like window 3
    // at 0.4.
    EXPECT_EQ(shape(rebuilt), (std::vector<std::vector<WindowID>>{{1}, {2}, {3}}));
    EXPECT_EQ(rebuilt.columns[0].width, 0.8);
    EXPECT_EQ(rebuilt.columns[1].width, 0.35);
    EXPECT_EQ(rebuilt.columns[2].width, 0.4);
}

TEST(SessionRebuild, UnusableSavedNumbersAreReplaced) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double savedWidth;
        std::vector<double> savedWeights;
        double liveWidth;
        double width;
        std::vector<double> weights;
    };
    // Finite widths are held between 0.1 and 1.0, so 1.7 becomes 1.0, and both 0.01 and -0.5
    // become 0.1. A width that is NaN or infinite gives no hint of direction, so the live width is
    // used: -inf gives 0.65 here, not 0.1. Weights that are not finite and above zero become 1.
    const std::vector<Case> cases = {
        {"ordinary values stay", 0.4, {2.0, 0.5}, 0.8, 0.4, {2.0, 0.5}},
        {"zero and negative weights", 0.4, {0.0, -3.0}, 0.8, 0.4, {1.0, 1.0}},
        {"endless weights", 0.4, {nan, inf}, 0.8, 0.4, {1.0, 1.0}},
        {"too wide", 1.7, {1.0, 1.0}, 0.8, 1.0, {1.0, 1.0}},
        {"too narrow", 0.01, {1.0, 1.0}, 0.8, 0.1, {1.0, 1.0}},
        {"negative width", -0.5, {1.0, 1.0}, 0.8, 0.1, {1.0, 1.0}},
        {"width not a number takes the live width", nan, {1.0, 1.0}, 0.8, 0.8, {1.0, 1.0}},
        {"endless width takes the live width", -inf, {1.0, 1.0}, 0.65, 0.65, {1.0, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SavedSession session = sessionOf({{{{1, "a", ""}, {2, "a", ""}}}});
        session.strips[0].columns[0].width = c.savedWidth;
        session.strips[0].columns[0].weights = c.savedWeights;
        // The two live columns have different widths, so the fallback cases also show which one is
        // used: the column of window 1, the first saved row, and not the 0.2 of window 2.
        Strip live({liveColumn({1}, c.liveWidth), liveColumn({2}, 0.2)});
        SessionMatches matches = {{1, {0, 0, 0}}, {2, {0, 0, 1}}};

        Strip rebuilt = SessionRestore::rebuild(live, matches, session);

        ASSERT_EQ(rebuilt.columns.size(), 1u);
        EXPECT_EQ(rebuilt.columns[0].width, c.width);
        EXPECT_EQ(rebuilt.columns[0].weights, c.weights);
    }
}

// What the engine saves for a live strip: its columns with the windows' apps and titles.
SavedStrip saveStrip(const Strip& strip, const std::map<WindowID, LiveWindow>& windows) {
    SavedStrip saved;
    saved.display = "DP-1";
    saved.space = 4;
    saved.level = 1;
    saved.name = strip.name;
    saved.seen = 100.5;
    for (const auto& column : strip.columns) {
        // Copies the column's numbers as they are and then adds its windows in row order, so
        // weights and windows stay in step. The lookup with at throws for an unknown number, so
        // the map needs an entry for every window in the strip.
        SavedColumn c{column.width, column.tabbed, column.weights, {}};
        for (WindowID w : column.windows)
            c.windows.push_back({w, windows.at(w).bundleID, windows.at(w).title});
        saved.columns.push_back(c);
    }
    return saved;
}

TEST(SessionRebuild, AStripSurvivesARestartThroughTheFile) {
    std::map<WindowID, LiveWindow> before = {
        {1, {1, "org.editor", "notes.txt"}}, {2, {2, "org.editor", "todo.txt"}},
        {3, {3, "org.term", "shell"}},       {4, {4, "org.web", "Docs"}},
        {5, {5, "org.web", "Mail"}},
    };
    // Covers the column kinds that must survive: a stack with uneven weights, a single window with
    // its default weight and a tabbed column at full width.
    Strip original({Column({1, 2}, 0.6, false, std::vector<double>{0.7, 0.3}), Column({3}, 0.35),
                    Column({4, 5}, 1.0, true, std::vector<double>{1.0, 1.0})},
                   2);
    original.name = "Work";

    SavedSession session;
    // The unrelated strip goes first so that the one under test has index 1. Code that took the
    // first saved strip regardless would fail below.
    session.strips = {saveStrip(Strip({Column({77}, 0.5)}), {{77, {77, "org.other", "x"}}}),
                      saveStrip(original, before)};
    auto bytes = SessionFile::encode(session);
    ASSERT_TRUE(bytes.has_value());
    SavedSession read = SessionFile::read(*bytes);
    // All the numbers are finite and the text is plain, so the encoder has nothing to correct and
    // equality is exact. Stopping here keeps a file problem from showing up as a matching problem.
    ASSERT_EQ(read, session);

    // After the restart: new numbers, one window renamed, and the tracker put each in its own column.
    std::vector<LiveWindow> live = {
        {15, "org.web", "Mail"}, {11, "org.editor", "notes.txt"}, {13, "org.term", "~"},
        {14, "org.web", "Docs"}, {12, "org.editor", "todo.txt"},
    };
    Strip adopted;
    // Each window gets a width of 0.5, which none of the saved columns has, so the widths checked
    // later can have come from the file alone.
    for (const auto& w : live)
        adopted.insertWindow(w.id, 0.5, std::nullopt, true);
    // No live number from 11 to 15 was saved, so the first pass finds nothing. Four windows match
    // by title. Window 13 changed its title from "shell" to "~" and gets its place in the last
    // pass, as the sole window of its app.
    SessionMatches matches = SessionRestore::match(live, read);
    ASSERT_EQ(SessionRestore::dominantStrip(adopted.windows(), matches), 1);

    Strip rebuilt = SessionRestore::rebuild(adopted, matches, read);
    // Rebuild returns a strip without a name, so the caller has to copy it, and has to do so after
    // the call.
    rebuilt.name = read.strips[1].name; // the name travels with the saved strip

    ASSERT_EQ(shape(rebuilt), (std::vector<std::vector<WindowID>>{{11, 12}, {13}, {14, 15}}));
    // The bound of 3 is the column count that the shape check above has just confirmed.
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rebuilt.columns[c].width, original.columns[c].width);
        EXPECT_EQ(rebuilt.columns[c].weights, original.columns[c].weights);
        EXPECT_EQ(rebuilt.columns[c].tabbed, original.columns[c].tabbed);
    }
    EXPECT_EQ(rebuilt.name, std::optional<std::string>("Work"));
    // 12 was inserted last and focused; it keeps focus in its old stack.
    EXPECT_EQ(rebuilt.focused, 0);
    EXPECT_EQ(rebuilt.columns[0].active, 1);
}

// Checks what must hold for whatever input comes in: rebuild may reorder and regroup, but it may
// not lose, repeat or add a window, and each column it leaves must have usable numbers.
TEST(SessionRebuild, EveryWindowEndsUpExactlyOnce) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        SavedLayout layout(pick(3) + 1);
        // Saved numbers count up from 1 and stay below 100, where the live ones start. At most 3
        // strips of 4 columns with 3 rows give 36.
        std::uint32_t next = 1;
        for (auto& strip : layout) {
            strip.resize(pick(4) + 1);
            for (auto& column : strip) {
                column.resize(pick(3) + 1);
                for (auto& w : column)
                    w = {next++, "a", ""};
            }
        }
        SavedSession session = sessionOf(layout);
        // Each column gets zero to three weights whatever its row count, so lists come out too
        // short and too long. Resizing keeps leading weights of 1 and fills up with 2.
        for (auto& strip : session.strips)
            for (auto& column : strip.columns)
                column.weights.resize(pick(4), 2.0);

        Strip live;
        std::vector<WindowID> ids;
        // Counts down to zero inclusive, so there is at least one live window and at most twelve.
        for (int i = pick(12); i >= 0; --i)
            ids.push_back(static_cast<WindowID>(100 + i));
        for (WindowID id : ids) {
            // The first window has to open a column, because with none to choose from pick would
            // be asked for a number below zero. Later windows open a column or join the top of an
            // existing one with equal chance.
            if (live.isEmpty() || pick(2) == 0)
                live.insertWindow(id, 0.1 * (pick(9) + 1), std::nullopt, pick(2) == 0);
            else
                live.columns[pick(live.count())].insert(id, 0, 1.0);
        }
        // Some windows matched to saved windows (each ref at most once), some to refs outside.
        SessionMatches matches;
        std::set<SavedRef> taken;
        for (WindowID id : ids) {
            // The strip index may be one past the last, and columns up to 4 and rows up to 3 often
            // exceed what the layout holds. Those refs have to count as unmatched.
            int s = pick(static_cast<int>(session.strips.size()) + 1);
            int c = pick(5), r = pick(4);
            // The random skip comes first, so a skipped window does not reserve a position. A
            // position already taken leaves the window unmatched, which keeps to the rule that
            // match gives each saved position to one window.
            if (pick(4) == 0 || !taken.insert({s, c, r}).second) continue;
            matches[id] = {s, c, r};
        }

        Strip rebuilt = SessionRestore::rebuild(live, matches, session);

        // Both lists are copies, so sorting them leaves the strips as they are. Equal sorted lists
        // rule out lost, repeated and invented windows at once.
        std::vector<WindowID> before = live.windows(), after = rebuilt.windows();
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        ASSERT_EQ(after, before) << "seed " << seed;
        for (const auto& column : rebuilt.columns) {
            ASSERT_FALSE(column.windows.empty()) << "seed " << seed;
            ASSERT_EQ(column.weights.size(), column.windows.size()) << "seed " << seed;
            // These are the limits that saved widths are held to. The live widths, 0.1 to 0.9,
            // already lie inside them, so the check applies to restored and carried-over columns
            // alike.
            EXPECT_TRUE(column.width >= 0.1 && column.width <= 1.0) << "seed " << seed;
            for (double w : column.weights)
                EXPECT_TRUE(std::isfinite(w) && w > 0) << "seed " << seed;
        }
        // A strip returned unchanged keeps its focus trivially. For a rebuilt one, a focused
        // window is required first, because two empty optionals would otherwise compare equal.
        if (rebuilt != live) {
            ASSERT_TRUE(rebuilt.focusedWindow().has_value()) << "seed " << seed;
            EXPECT_EQ(rebuilt.focusedWindow(), live.focusedWindow()) << "seed " << seed;
        }
    }
}

} // namespace
} // namespace session_restore_tests
} // namespace varandel
