/*
 * Checks the sentences that tell a user why a window is where it is: what holds it in its state,
 * its place in the strip, and how the app's next windows will open. Most tests fill a Desk with a
 * tracked window, settings and learned values, then compare the lines from reasons word for word,
 * so wording, order and missing lines all count. They hand in the window's facts directly, or
 * nullopt for unknown, while the explain test goes through a request and its later answer. Learned
 * dates depend on a global locale override that must be set before the lines are built and cleared
 * afterwards.
 */
#include "Host/Foundation/DateText.h"
#include "VarandelEngine/QueriesTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace why_tests {
namespace {

using queriestest::Desk;
using queriestest::State;

// The lines show this identifier when the app's name is empty, and the keys of learned dates end
// with it.
const std::string kNotes = "com.example.notes";
// Display, Space and level, in that order; kMainKey.at(1) is the next level on the same display
// and Space.
const StripKey kMainKey{"main", 0, 0};
// 2025-03-01 12:00:00 UTC.
constexpr double kMarch1 = 762523200;

// Dates read in American English, in UTC, whatever the machine's locale.
struct PinnedLocale {
    // The zone is fixed to UTC even when a test picks another locale, so kMarch1, at noon, reads
    // as March 1.
    explicit PinnedLocale(std::string locale = "en_US.UTF-8") {
        host::setDateLocaleForTesting(std::move(locale), "UTC");
    }
    // Clearing both overrides here also covers a test that returns early on a failed ASSERT, so
    // its locale can't leak into the next test.
    ~PinnedLocale() { host::setDateLocaleForTesting(std::nullopt, std::nullopt); }
};

// Stores one learned date as the app would have left it. The key is a kind, a space and the app's
// identifier, such as "width com.example.notes"; a key spelled otherwise leaves the line without
// its date.
void storeDate(Desk& desk, const std::string& key, double date) {
    // The dates are written back as one map, so the stored ones are read first to keep those under
    // other keys.
    auto dates = learned::readDates(desk.defaults.get());
    dates[key] = date;
    learned::writeDates(desk.defaults.get(), dates);
}

// Sets the override per case instead of using PinnedLocale, since both locale and zone change from
// row to row.
TEST(WhyReasons, LearnedDatesReadInTheUsersLocale) {
    struct Case {
        const char* locale;
        const char* zone;
        double date;
        std::string text;
    };
    // Dates count seconds from 2001-01-01 UTC: 8825 days of 86400 s plus 43200 s is 762523200,
    // noon on March 1, 2025. Taking off 16 hours gives February 28, 20:00 UTC, which is 05:00 on
    // March 1 in Tokyo. The rows also cover a locale with a codeset and a modifier, the "C"
    // locale, which reads as American, and NaN, which gives an empty text.
    const std::vector<Case> cases{
        {"en_US.UTF-8", "UTC", kMarch1, "Mar 1, 2025"},
        {"en_GB.UTF-8", "UTC", kMarch1, "1 Mar 2025"},
        {"de_DE.UTF-8@euro", "UTC", kMarch1, "01.03.2025"},
        {"C", "UTC", kMarch1, "Mar 1, 2025"},
        // 2025-02-28 20:00 UTC is already March 1 in Tokyo: the day is the user's own.
        {"en_US", "Asia/Tokyo", kMarch1 - 16 * 3600, "Mar 1, 2025"},
        {"en_US", "UTC", kMarch1 - 16 * 3600, "Feb 28, 2025"},
        {"en_US", "UTC", std::nan(""), ""},
    };
    for (const auto& c : cases) {
        host::setDateLocaleForTesting(c.locale, c.zone);
        EXPECT_EQ(host::abbreviatedDate(c.date), c.text) << c.locale << " " << c.zone;
    }
    // EXPECT_EQ doesn't leave the test on a failure, so this reset is reached whatever the rows
    // gave.
    host::setDateLocaleForTesting(std::nullopt, std::nullopt);
}

// No time is advanced here, so the callback has to run inside explain itself, with nullopt and
// without a facts request.
TEST(WhyReasons, AnUntrackedWindowIsAnsweredAtOnceWithoutAskingTheDesktop) {
    Desk desk;
    bool called = false;
    desk.wm->explain(4242, [&](std::optional<std::vector<std::string>> lines) {
        called = true;
        EXPECT_FALSE(lines);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(desk.desk->factsCount(4242), 0);
}

// The answer comes later than the question, so explain has to check on arrival that the record it
// was asked about is still there. Whatever happened meanwhile, the callback still runs, with
// nullopt when there is nothing to tell.
TEST(WhyReasons, ExplainReadsTheFactsAndAnswersOnlyForTheSameWindow) {
    struct Case {
        const char* name;
        int change; // 0 nothing, 1 the window closes, 2 another record takes its number, 3 the manager goes
        bool answered;
    };
    for (const Case& c : std::vector<Case>{{"still there", 0, true},
                                           {"closed meanwhile", 1, false},
                                           {"number reused", 2, false},
                                           {"manager gone", 3, false}}) {
        Desk desk;
        desk.system().addApp(30, kNotes, "Notes");
        // The fixed size exists only in these desktop facts, so the line expected below shows that
        // they were read and used.
        desk.system().addWindow(TestWindow{.id = 7, .pid = 30, .frame = {0, 0, 400, 300}, .fixedSize = true});
        desk.track(7, 30, kNotes, "Notes", State::floating);
        // The outer optional tells whether the callback ran, the inner one whether it brought
        // lines. A callback given nullopt therefore differs from one that never ran.
        std::optional<std::optional<std::vector<std::string>>> answer;
        desk.wm->explain(7, [&](std::optional<std::vector<std::string>> lines) { answer = lines; });
        // The request goes out during explain, before any time passes.
        EXPECT_EQ(desk.desk->factsCount(7), 1) << c.name;
        EXPECT_FALSE(answer) << c.name << ": the answer waits for the facts";
        if (c.change == 1) desk.wm->windows.erase(7);
        // Tracking 7 again puts a new record under the same number, so comparing window numbers
        // alone would wrongly answer for it.
        if (c.change == 2) desk.track(7, 30, kNotes, "Notes", State::floating);
        // The manager is destroyed with the request still pending; the callback must run without
        // touching it.
        if (c.change == 3) desk.wm.reset();
        desk.advance(1);
        // ASSERT, because the checks below dereference the outer optional.
        ASSERT_TRUE(answer) << c.name;
        if (c.answered)
            EXPECT_EQ(*answer, (std::vector<std::string>{"Floats: it can't be resized."})) << c.name;
        else
            EXPECT_FALSE(*answer) << c.name;
    }
}

// Windows out of the strip get one line for their state, then one about a slow app if that was
// learned. Facts are unknown here, so these lines come from the record and learned values alone.
TEST(WhyReasons, LinesForEachState) {
    PinnedLocale locale;
    struct Case {
        const char* name;
        State state;
        // Empty makes the lines fall back to the app's identifier, in each place the name would
        // stand.
        std::string app;
        bool slow;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"minimized",
         State::minimized,
         "Notes",
         false,
         {"Minimized: it goes back to its place in the strip when it comes back."}},
        {"full screen",
         State::fullscreen,
         "Notes",
         false,
         {"In full screen: it goes back to its column when it leaves."}},
        {"hidden",
         State::hidden,
         "Notes",
         false,
         {"Hidden with Notes: it goes back to its place in the strip when Notes is shown again."}},
        {"hidden, app without a name",
         State::hidden,
         "",
         false,
         {"Hidden with com.example.notes: it goes back to its place in the strip when com.example.notes is "
          "shown again."}},
        {"slow app, minimized",
         State::minimized,
         "Notes",
         true,
         {"Minimized: it goes back to its place in the strip when it comes back.",
          "Notes is slow to become active: focus waits for windows to stop moving, learned Mar 1, 2025."}},
        {"slow app without a name, full screen",
         State::fullscreen,
         "",
         true,
         {"In full screen: it goes back to its column when it leaves.",
          "com.example.notes is slow to become active: focus waits for windows to stop moving, learned Mar "
          "1, "
          "2025."}},
    };
    for (const auto& c : cases) {
        Desk desk;
        auto window = desk.track(7, 30, kNotes, c.app, c.state);
        // The set makes the line appear and the stored date supplies its "learned" ending, so both
        // are filled in.
        if (c.slow) {
            desk.wm->focus().slowToActivate.insert(kNotes);
            storeDate(desk, "slowToActivate " + kNotes, kMarch1);
        }
        EXPECT_EQ(desk.wm->reasons(*window, std::nullopt), c.lines) << c.name;
    }
}

// Lines for a tiled window come in a fixed order: its place, a choice made by hand, a height of
// its own, then the width, position and strip new windows get. Lines with nothing to say are left
// out.
TEST(WhyReasons, TiledWindowsTellTheirPlaceAndWidth) {
    PinnedLocale locale;
    struct Case {
        const char* name;
        std::function<void(Desk&, ManagedWindow&)> setUp;
        std::vector<std::string> lines;
    };
    // Builds a strip from columns and an optional name, which the place line shows in brackets.
    auto strip = [](std::vector<Column> columns, std::optional<std::string> name = std::nullopt) {
        Strip s;
        s.columns = std::move(columns);
        s.name = std::move(name);
        return s;
    };
    const std::vector<Case> cases{
        {"second of three columns, default width",
         [&](Desk& d, ManagedWindow&) {
             // Window 7 is in the second of three columns, and 0.333 reads as 33%. Windows 1 and 2
             // have no records, but their columns still count.
             d.wm->strips[kMainKey] = strip({Column({1}, 0.5), Column({7}, 0.333), Column({2}, 1.0)});
         },
         {"In the strip: column 2 of 3, 33% wide, on strip 1 of 1.",
          "New Notes windows open 50% wide, the default."}},
        {"named second level",
         [&](Desk& d, ManagedWindow& w) {
             d.wm->strips[kMainKey] = strip({Column({1}, 0.5)});
             // The column count is that of the window's own strip, while the strip count takes in
             // both levels. 0.125 is 12.5%, which rounds up to 13%.
             d.wm->strips[kMainKey.at(1)] = strip({Column({7}, 0.125)}, "Work");
             // The record has to name the new level too; with the old key it would be looked up in
             // a strip that doesn't hold it.
             w.key = kMainKey.at(1);
         },
         {"In the strip: column 1 of 1, 13% wide, on strip 2 of 2 (Work).",
          "New Notes windows open 50% wide, the default."}},
        {"not in its strip any more",
         [&](Desk& d, ManagedWindow&) { d.wm->strips[kMainKey] = strip({Column({1}, 0.5)}); },
         {"New Notes windows open 50% wide, the default."}},
        {"no strip key",
         [&](Desk&, ManagedWindow& w) { w.key.reset(); },
         {"New Notes windows open 50% wide, the default."}},
        {"tiled by hand with a height of its own",
         [&](Desk& d, ManagedWindow& w) {
             // manualFloat has three states: true for floated by hand, false for tiled by hand,
             // and empty for no choice, which gives no line.
             w.manualFloat = false;
             // The fraction is dropped, not rounded: 412.9 reads as 412 pt.
             d.wm->ownHeights[7] = 412.9;
         },
         {"You tiled it by hand (Float / unfloat window), so it stays in the strip.",
          "It keeps a height of its own, 412 pt, at the top of its column: windows with a size of their own "
          "stay in the strip (Settings \u203A Layout).",
          "New Notes windows open 50% wide, the default."}},
        {"floated by hand and back: no hand line without a choice",
         [&](Desk&, ManagedWindow& w) { w.manualFloat.reset(); },
         {"New Notes windows open 50% wide, the default."}},
        {"rule width wins over a learned one",
         [&](Desk& d, ManagedWindow&) {
             // Both widths are present, 0.4 from the rule and 0.7 learned, so the 40% line proves
             // which one wins.
             d.wm->config.appRules.push_back(AppRule(kNotes, std::nullopt, false, 0.4));
             learned::writeWidths(d.defaults.get(), {{kNotes, 0.7}});
         },
         {"New Notes windows open 40% wide: a window rule says so."}},
        {"learned width with its date",
         [&](Desk& d, ManagedWindow&) {
             learned::writeWidths(d.defaults.get(), {{kNotes, 0.7}});
             storeDate(d, "width " + kNotes, kMarch1);
         },
         {"New Notes windows open 70% wide: the width you last gave one, learned Mar 1, 2025."}},
        {"learned width without a date",
         [&](Desk& d, ManagedWindow&) {
             learned::writeWidths(d.defaults.get(), {{kNotes, 0.7}});
         },
         {"New Notes windows open 70% wide: the width you last gave one."}},
        {"learned width while learning is off",
         [&](Desk& d, ManagedWindow&) {
             // With learning off the stored 0.7 is ignored though it is still there, and the
             // changed default shows that 60% is read from the settings.
             d.wm->config.learnWidths = false;
             d.wm->config.defaultWidth = 0.6;
             learned::writeWidths(d.defaults.get(), {{kNotes, 0.7}});
         },
         {"New Notes windows open 60% wide, the default."}},
        {"rule opening at the start on a named strip",
         [&](Desk& d, ManagedWindow&) {
             // With no width in the rule the default line stays, and position and strip name each
             // add a line after it.
             d.wm->config.appRules.push_back(
                 AppRule(kNotes, std::nullopt, false, std::nullopt, AppRule::Placement::start, "Later"));
         },
         {"New Notes windows open 50% wide, the default.",
          "A window rule opens them at the start of the strip.",
          "A window rule opens them on the strip Later."}},
        {"rule opening at the end",
         [&](Desk& d, ManagedWindow&) {
             d.wm->config.appRules.push_back(
                 AppRule(kNotes, std::nullopt, false, std::nullopt, AppRule::Placement::end));
         },
         {"New Notes windows open 50% wide, the default.",
          "A window rule opens them at the end of the strip."}},
    };
    for (const auto& c : cases) {
        Desk desk;
        auto window = desk.track(7, 30, kNotes, "Notes", State::tiled, kMainKey);
        // Runs after track because it may change the record. Track alone puts no window in a
        // strip, so rows that don't place 7 in one expect no place line.
        c.setUp(desk, *window);
        EXPECT_EQ(desk.wm->reasons(*window, std::nullopt), c.lines) << c.name;
    }
}

// Several causes can hold at once and one is told. Rows pile up causes to fix the order: by hand,
// scratchpad, rule, fixed size, then every desktop.
TEST(WhyReasons, FloatReasonTakesTheFirstThatApplies) {
    struct Case {
        const char* name;
        std::function<void(Desk&, ManagedWindow&)> setUp;
        std::optional<WindowFacts> facts;
        std::string reason;
    };
    auto scratchpad = [](Desk& d) { d.wm->config.scratchpadApp = kNotes; };
    auto floatRule = [](Desk& d, std::optional<std::string> title = std::nullopt) {
        d.wm->config.appRules.push_back(AppRule(kNotes, std::move(title), true));
    };
    // Holds two causes, so it shows that fixed size is told before every desktop, and that each
    // earlier cause beats both.
    WindowFacts fixedOnTwoSpaces;
    fixedOnTwoSpaces.fixedSize = true;
    fixedOnTwoSpaces.spaces = {1, 2};
    WindowFacts onTwoSpaces;
    onTwoSpaces.spaces = {1, 2};
    // Facts that are known but give no cause, unlike nullopt, where nothing was read.
    WindowFacts plain;
    plain.frame = Rect{100, 100, 400, 300};
    // The fallback when no other cause applies.
    const std::string last = "it floated when it opened, as it couldn't be sized then; moving or resizing it "
                             "lets it join the strip";
    const std::vector<Case> cases{
        {"floated by hand beats everything",
         [&](Desk& d, ManagedWindow& w) {
             w.manualFloat = true;
             scratchpad(d);
             floatRule(d);
         },
         fixedOnTwoSpaces, "you floated it by hand (Float / unfloat window)"},
        {"the scratchpad app",
         [&](Desk& d, ManagedWindow&) {
             scratchpad(d);
             floatRule(d);
         },
         fixedOnTwoSpaces, "Notes is the scratchpad app"},
        {"a rule with a title filter",
         [&](Desk& d, ManagedWindow& w) {
             // "Draft 2" contains the filter "Draft"; without a matching title the rule wouldn't
             // be found and the fixed size would be told.
             w.title = "Draft 2";
             floatRule(d, "Draft");
         },
         fixedOnTwoSpaces, "a window rule floats Notes's windows whose title contains \"Draft\""},
        {"a rule for every window", [&](Desk& d, ManagedWindow&) { floatRule(d); }, fixedOnTwoSpaces,
         "a window rule floats Notes's windows"},
        {"fixed size", [](Desk&, ManagedWindow&) {}, fixedOnTwoSpaces, "it can't be resized"},
        {"on every desktop", [](Desk&, ManagedWindow&) {}, onTwoSpaces, "it's on every desktop"},
        {"kept on top", [](Desk&, ManagedWindow& w) { w.apart = ManagedWindow::Apart::onTop; }, plain,
         "Notes keeps it above other windows"},
        {"shrank back", [](Desk&, ManagedWindow& w) { w.apart = ManagedWindow::Apart::keptItsSize; }, plain,
         "it shrank back to a size of its own when given a column's"},
        {"the app's size", [](Desk&, ManagedWindow& w) { w.apart = ManagedWindow::Apart::appsSize; }, plain,
         "it opened at a size Notes keeps windows at"},
        {"an apart reason while own sizes tile",
         [](Desk& d, ManagedWindow& w) {
             // The mark stays on the record, but once windows with their own size are tiled it no
             // longer explains a float, so the fallback is told.
             w.apart = ManagedWindow::Apart::onTop;
             d.wm->config.ownSizeWindows = OwnSizeWindows::tile;
         },
         std::nullopt, last},
        {"an untiled display", [](Desk& d, ManagedWindow&) { d.wm->config.disabledDisplays = {"main"}; },
         plain, "its display or desktop isn't tiled"},
        {"an untiled display, facts unknown",
         [](Desk& d, ManagedWindow&) { d.wm->config.disabledDisplays = {"main"}; }, std::nullopt, last},
        {"nothing else", [](Desk&, ManagedWindow&) {}, plain, last},
    };
    for (const auto& c : cases) {
        Desk desk;
        auto window = desk.track(7, 30, kNotes, "Notes", State::floating);
        c.setUp(desk, *window);
        // Looked up after setUp, which may have added the rule or changed the title it is matched
        // on.
        const AppRule* rule = desk.wm->config.rule(kNotes, window->title);
        EXPECT_EQ(desk.wm->floatReason(*window, c.facts, rule, "Notes"), c.reason) << c.name;
        // reasons finds the rule itself and wraps the cause as a sentence. Just the first line is
        // compared, since lines about new windows may follow.
        EXPECT_EQ(desk.wm->reasons(*window, c.facts).front(), "Floats: " + c.reason + ".") << c.name;
    }
}

// When a rule floats the app's windows, the remembered place tells where new ones open, so it
// takes the place of the width line.
TEST(WhyReasons, ARuleFloatedWindowWithARememberedPlace) {
    PinnedLocale locale("en_GB");
    struct Case {
        const char* name;
        bool dated;
        std::optional<bool> manual;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"with a date",
         true,
         std::nullopt,
         {"Floats: a window rule floats Notes's windows.",
          "New Notes windows open where you last put one, learned 1 Mar 2025."}},
        {"without a date",
         false,
         std::nullopt,
         {"Floats: a window rule floats Notes's windows.", "New Notes windows open where you last put one."}},
        {"floated by hand", true, true, {"Floats: you floated it by hand (Float / unfloat window)."}},
    };
    for (const auto& c : cases) {
        Config config;
        config.appRules.push_back(AppRule(kNotes, std::nullopt, true));
        Desk desk(config);
        learned::writeFloatPlaces(desk.defaults.get(), {{kNotes, {0.1, 0.1, 0.5, 0.5}}});
        // The place and its date are stored apart, so a place without a date still gives its line,
        // without the "learned" part.
        if (c.dated) storeDate(desk, "floatPlace " + kNotes, kMarch1);
        auto window = desk.track(7, 30, kNotes, "Notes", State::floating);
        // A float by hand concerns this window alone: place and date are both stored in that row,
        // yet the line about new windows is left out.
        window->manualFloat = c.manual;
        EXPECT_EQ(desk.wm->reasons(*window, std::nullopt), c.lines) << c.name;
    }
}

} // namespace
} // namespace why_tests
} // namespace varandel
