// The kit's view logic without Qt: the shortcut recorder's key table, the coffee cup's path
// parser and the About pane's texts.
#include "AppCoreTestSupport.h"
#include "Brevant/AboutPaneModel.h"
#include "Brevant/CoffeeCup.h"
#include "Brevant/KeyCodes.h"
#include "Brevant/ShortcutRecording.h"
#include "Varandel/AppAbout.h"

namespace kit_views_logic_tests {
namespace {

using brevant::CoffeeCup;
using brevant::KeyCombo;
using brevant::ShortcutRecording;
using Outcome = ShortcutRecording::Outcome;

// Zero is a real key here, the code of A, so a missing key is an empty optional and not 0, as the
// lookup test below expects.
constexpr std::uint32_t keyA = 0;
constexpr std::uint32_t keyDelete = 51;

class ShortcutRecorder : public AppCoreTest {};

TEST_F(ShortcutRecorder, KeyTable) {
    struct Case {
        std::uint32_t key;
        // The four flags add 4096, 2048, 512 and 256 to the mask, in this order; all four together
        // give 6912.
        ShortcutRecording::Modifiers mods;
        Outcome outcome;
        // Compared only in rows that record. In the others it appears just in the failure message.
        std::uint32_t mask;
    };
    // The first row sets flags one and three: 4096 + 512 = 4608. The third flag alone is not
    // enough for a shortcut and beeps like a bare key. Delete follows the same rule as A, while
    // Escape cancels even with two modifiers held, so it can't be recorded that way.
    const Case cases[] = {
        {keyA, {true, false, true, false}, Outcome::record, 4608},
        {keyA, {true, false, false, false}, Outcome::record, 4096},
        {keyA, {false, true, false, false}, Outcome::record, 2048},
        {keyA, {false, false, false, true}, Outcome::record, 256},
        {keyA, {true, true, true, true}, Outcome::record, 6912},
        {keyA, {}, Outcome::beep, 0},
        {keyA, {false, false, true, false}, Outcome::beep, 0},
        {keyDelete, {}, Outcome::beep, 0},
        {keyDelete, {true, false, false, false}, Outcome::record, 4096},
        {ShortcutRecording::escapeKey, {}, Outcome::cancel, 0},
        {ShortcutRecording::escapeKey, {true, true, false, false}, Outcome::cancel, 0},
    };
    for (const auto& c : cases) {
        auto result = ShortcutRecording::keyDown(c.key, c.mods);
        EXPECT_EQ(result.outcome, c.outcome) << c.key << " " << c.mask;
        if (c.outcome == Outcome::record) {
            // Ends the test before an empty optional is dereferenced on the next line.
            ASSERT_TRUE(result.combo);
            EXPECT_EQ(*result.combo, KeyCombo(static_cast<int>(c.key), c.mask));
        } else {
            // A beep or a cancel must carry no combo, so a caller can't store one by mistake.
            EXPECT_FALSE(result.combo);
        }
    }
}

// The first argument is the physical key code, the second the keysym; 0 stands for one that is not
// given. Both cases of a letter lead to the same key, since the modifiers are recorded apart from
// it.
TEST_F(ShortcutRecorder, KeysAreFoundByPhysicalKeyThenKeysym) {
    EXPECT_EQ(ShortcutRecording::virtualKey(38, 0), 0u);      // X key code 38 is A
    EXPECT_EQ(ShortcutRecording::virtualKey(0, 0x61), 0u);    // keysym a
    EXPECT_EQ(ShortcutRecording::virtualKey(0, 0x41), 0u);    // keysym A, typed with Shift
    EXPECT_EQ(ShortcutRecording::virtualKey(0, 0xff1b), 53u); // Escape
    // With neither value known the result is empty. Returning 0 would mean A.
    EXPECT_EQ(ShortcutRecording::virtualKey(0, 0), std::nullopt);
}

// Suspending and resuming must stay in balance, or the hot keys would remain off after a recording
// or come back in the middle of one. The counters live outside the inner block so they can be read
// after the session is destroyed.
TEST_F(ShortcutRecorder, SessionSuspendsHotKeysOnceAndResumesOnce) {
    int suspended = 0;
    int resumed = 0;
    {
        brevant::RecordingSession session({[&] { ++suspended; }, [&] { ++resumed; }});
        session.begin();
        // A second begin while the session is active changes nothing, so a single end is enough to
        // resume.
        session.begin();
        EXPECT_EQ(suspended, 1);
        EXPECT_EQ(resumed, 0);
        session.end();
        EXPECT_EQ(resumed, 1);
        // Left active on purpose: this begin raises suspended to 2, and the destructor has to make
        // the matching resume.
        session.begin();
    }
    // A session still active when it goes resumes the hot keys.
    EXPECT_EQ(suspended, 2);
    EXPECT_EQ(resumed, 2);
}

// The title is lowered to fit inside the sentence (Focus Left becomes focus left), and a combo is
// spelled out in words, with key 0 read as A.
TEST_F(ShortcutRecorder, FieldTexts) {
    EXPECT_EQ(ShortcutRecording::recordAccessibility("Focus Left"), "Record a shortcut to focus left");
    EXPECT_EQ(ShortcutRecording::takenWarning(), "Varandel already uses these keys for another shortcut.");
    EXPECT_EQ(ShortcutRecording::removeAccessibility(KeyCombo(0, KeyCombo::control | KeyCombo::shift)),
              "Remove Control Shift A");
}

// ---- The donation button ----

using Kind = CoffeeCup::Element::Kind;

// One M followed by three pairs gives a move to 1,2 and lines to 3,4 and 5,6; commas and spaces
// separate numbers alike.
TEST(CoffeeButton, MoveThenPairsDrawLinesAndZCloses) {
    auto path = CoffeeCup::parse("M 1 2 3 4, 5 6 Z");
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0], (CoffeeCup::Element{Kind::move, {1, 2}, {}, {}}));
    EXPECT_EQ(path[1], (CoffeeCup::Element{Kind::line, {3, 4}, {}, {}}));
    EXPECT_EQ(path[2], (CoffeeCup::Element{Kind::line, {5, 6}, {}, {}}));
    EXPECT_EQ(path[3].kind, Kind::close);
    // Closing keeps the last point drawn, 5,6, and does not go back to the subpath's start at 1,2.
    EXPECT_EQ(path[3].to, (CoffeeCup::Point{5, 6}));
}

// H replaces only x and V only y, so the parser carries the current point along: 10,20 then 30,20
// then 30,40 then -5.5,40. A letter or a minus sign is enough to start the next number.
TEST(CoffeeButton, HorizontalAndVerticalKeepTheOtherCoordinate) {
    auto path = CoffeeCup::parse("M10,20H30V40H-5.5");
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[1].to, (CoffeeCup::Point{30, 20}));
    EXPECT_EQ(path[2].to, (CoffeeCup::Point{30, 40}));
    EXPECT_EQ(path[3].to, (CoffeeCup::Point{-5.5, 40}));
}

// C takes six numbers, two control points and then the end point, while the element holds the end
// point first. Six more numbers without a letter make another curve: .5 and 1e1 become 0.5,10, and
// -2.5E-1 with 7 becomes -0.25,7. The unknown x is passed over and the L after it still counts.
TEST(CoffeeButton, CurvesNumbersAndSeparators) {
    auto path = CoffeeCup::parse("M0 0C1 2 3 4 5 6 .5 1e1 -2.5E-1 7 8 9x L1 1");
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[1], (CoffeeCup::Element{Kind::curve, {5, 6}, {1, 2}, {3, 4}}));
    EXPECT_EQ(path[2], (CoffeeCup::Element{Kind::curve, {8, 9}, {0.5, 10}, {-0.25, 7}}));
    EXPECT_EQ(path[3], (CoffeeCup::Element{Kind::line, {1, 1}, {}, {}}));
    // Numbers that run out leave their command undone.
    EXPECT_EQ(CoffeeCup::parse("M 1 2 L 3").size(), 1u);
}

TEST(CoffeeButton, ArtworkHasSixOutlineSubpathsAndOneOfCoffee) {
    EXPECT_EQ(CoffeeCup::subpaths(CoffeeCup::outline()), 6);
    EXPECT_EQ(CoffeeCup::subpaths(CoffeeCup::coffee()), 1);
    // Every end point must lie in the 884 × 1279 box that fit scales from. Control points are not
    // checked.
    for (const auto* path : {&CoffeeCup::outline(), &CoffeeCup::coffee()})
        for (const auto& e : *path) {
            EXPECT_GE(e.to.x, 0);
            EXPECT_LE(e.to.x, 884);
            EXPECT_GE(e.to.y, 0);
            EXPECT_LE(e.to.y, 1279);
        }
}

// The smaller of the two ratios is the scale, and the space left over in the other direction is
// split in half. Here the ratios are 1 and 2, so the scale is 1 and the height leaves (2558 -
// 1279) / 2 = 639.5.
TEST(CoffeeButton, CupKeepsItsProportionsCentred) {
    // 884 × 1279 into 18 × 26: the width limits (18/884 < 26/1279).
    auto fit = CoffeeCup::fit(884, 2558);
    EXPECT_DOUBLE_EQ(fit.scale, 1);
    EXPECT_DOUBLE_EQ(fit.dx, 0);
    EXPECT_DOUBLE_EQ(fit.dy, 639.5);
    // Now the height limits: 2558/1279 = 2 against about 2.11 for the width. The cup is 1768 wide,
    // and half of the remaining 100 is 50.
    auto wide = CoffeeCup::fit(1768 + 100, 1279 * 2);
    EXPECT_DOUBLE_EQ(wide.scale, 2);
    EXPECT_DOUBLE_EQ(wide.dx, 50);
    EXPECT_DOUBLE_EQ(wide.dy, 0);
}

TEST(CoffeeButton, BluesAndHoverLook) {
    using Look = brevant::CoffeeButtonLook;
    EXPECT_EQ(Look::blues(true).first, (Look::Rgb{106, 164, 255}));
    EXPECT_EQ(Look::blues(true).second, (Look::Rgb{61, 123, 255}));
    EXPECT_EQ(Look::blues(false).first, (Look::Rgb{79, 139, 255}));
    EXPECT_EQ(Look::blues(false).second, (Look::Rgb{47, 102, 240}));
    EXPECT_EQ(Look::shadow(true), (Look::Shadow{0.55, 12, 1}));
    EXPECT_EQ(Look::shadow(false), (Look::Shadow{0.4, 9, 0}));
}

// ---- About pane ----

class AboutPane : public AppCoreTest {};

// A missing build number shows as a question mark, so the brackets are there either way.
TEST_F(AboutPane, VersionWithAndWithoutBuild) {
    EXPECT_EQ(brevant::AboutPaneModel::versionText("0.7.4", std::string("123")), "0.7.4 (123)");
    EXPECT_EQ(brevant::AboutPaneModel::versionText("0.7.4", std::nullopt), "0.7.4 (?)");
}

TEST_F(AboutPane, FootersWithTheAppsTexts) {
    EXPECT_EQ(
        brevant::AboutPaneModel::updatesFooter("Varandel"),
        "Varandel looks for a new version once a day. Updates installed automatically take effect the next "
        "time Varandel starts.");
    // The first two texts don't appear in the footer. The third joins a list between commas, the
    // fourth stands as a sentence with its own full stop, and the fifth goes inside brackets.
    brevant::AboutTexts texts{"A scrolling window manager for X11.", "Requires X11", "the strips",
                              "Windows appear by app name, never by title.", "focus, layout, drags"};
    auto footer = brevant::AboutPaneModel::troubleshootingFooter(texts, "Varandel");
    // The command is the app's name in lower case plus a fixed word; the same command is repeated
    // in the footer's last sentence.
    EXPECT_EQ(footer.code, "varandel diagnostics");
    EXPECT_EQ(
        footer.text(),
        "Diagnostics are for bug reports: versions, how your desktop is set up, your settings, the strips, "
        "any "
        "recent hangs and the last 10 minutes of the log, ready to paste. Windows appear by app name, never "
        "by "
        "title. Detailed logging records more of what Varandel decides (focus, layout, drags). In a terminal, "
        "varandel diagnostics prints the same.");
    EXPECT_EQ(brevant::AboutPaneModel::developerName(), "varandel");
    EXPECT_EQ(brevant::AboutPaneModel::developerPage(), "https://github.com/varandel");
}

TEST_F(AboutPane, LastCheckedReadsRelativeToNow) {
    struct Case {
        // Seconds before now; a negative value is a time in the future, as after a clock change,
        // and reads as just now.
        double ago;
        const char* text;
    };
    // Units are rounded down: 150 seconds are 2 minutes, and 86399 are still 23 hours, one second
    // short of yesterday.
    const Case cases[] = {{-30, "just now"},      {10, "just now"},         {60, "1 minute ago"},
                          {150, "2 minutes ago"}, {3600, "1 hour ago"},     {86399, "23 hours ago"},
                          {86400, "yesterday"},   {2 * 86400, "2 days ago"}};
    // Now is a fixed number, so the result doesn't depend on the clock of the machine.
    for (const auto& c : cases)
        EXPECT_EQ(brevant::AboutPaneModel::relativeDate(1000000 - c.ago, 1000000), c.text) << c.ago;
}

TEST_F(AboutPane, AppTextsSayWhetherTheTranslucentLookIsOn) {
    EXPECT_EQ(varandel::aboutTexts(true).requirements, "Requires an X11 desktop · Translucent look on");
    EXPECT_EQ(varandel::aboutTexts(false).requirements,
              "Requires an X11 desktop · The translucent look needs a compositing manager");
    // The app's real texts have to fit the sentences around them: no comma of their own after the
    // strips, and a full stop at the end of the privacy sentence.
    auto footer = brevant::AboutPaneModel::troubleshootingFooter(varandel::aboutTexts(true), "Varandel");
    EXPECT_NE(footer.text().find("the strips, any recent hangs"), std::string::npos);
    EXPECT_NE(footer.text().find("Windows appear by app name, never by title. Detailed logging"),
              std::string::npos);
    EXPECT_NE(footer.text().find("Varandel decides (focus, layout, drags)"), std::string::npos);
}

TEST_F(AboutPane, CopyTurnsIntoCopiedAndBackAfterTwoSeconds) {
    std::vector<std::pair<double, std::function<void()>>> timers;
    // The button gets its timer from outside, so the test collects the callbacks and fires them by
    // hand instead of waiting.
    brevant::CopyConfirmation button([&](double s, std::function<void()> f) { timers.emplace_back(s, f); });
    int changes = 0;
    button.onChange = [&] { ++changes; };
    EXPECT_EQ(button.title(), "Copy");
    button.confirm();
    EXPECT_EQ(button.title(), "Copied");
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_DOUBLE_EQ(timers[0].first, 2);
    timers[0].second();
    EXPECT_EQ(button.title(), "Copy");
    // One change for Copied and one for the way back.
    EXPECT_EQ(changes, 2);
}

TEST_F(AboutPane, TimerOutlivingItsButtonDoesNothing) {
    std::function<void()> pending;
    {
        // The callback is moved out of the block's reach, as an event loop would hold it after the
        // window closes.
        brevant::CopyConfirmation button([&](double, std::function<void()> f) { pending = f; },
                                         "Copy Report");
        button.confirm();
    }
    // Calling an empty std::function throws, so check first that confirm did schedule something.
    ASSERT_TRUE(pending);
    pending(); // the button is gone; nothing to reset (the sanitizer build checks it)
}

} // namespace
} // namespace kit_views_logic_tests
