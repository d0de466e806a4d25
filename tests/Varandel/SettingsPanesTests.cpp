/*
 * Checks the models behind the settings panes by calling them directly and comparing the values
 * and texts they return, with no window drawn. Most tests that change something do so through a
 * binding made from settings(), then look for the effect in three places: the live configuration,
 * the values published to subscribers and the stored copy, with defaults->writes counting stores.
 * The remaining tests pass plain values to formatting and rule functions, where the interesting
 * inputs are non-finite numbers, huge numbers and ones that fall between two choices.
 */
#include "AppCoreTestSupport.h"
#include "Host/Foundation/DateText.h"
#include "Varandel/SettingsPanes/AppearancePaneModel.h"
#include "Varandel/SettingsPanes/ConfigBinding.h"
#include "Varandel/SettingsPanes/DisplaysPaneModel.h"
#include "Varandel/SettingsPanes/GeneralPaneModel.h"
#include "Varandel/SettingsPanes/LayoutPaneModel.h"
#include "Varandel/SettingsPanes/PaneList.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/SettingsPanes/SliderScale.h"
#include "Varandel/SettingsPanes/ValueText.h"

#include <cmath>
#include <limits>

namespace settings_panes_tests {
namespace {

using namespace varandel;
using brevant::KeyCombo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class SettingsPanes : public AppCoreTest {};

TEST_F(SettingsPanes, NinePanesInSidebarOrderWithTitlesAndSymbols) {
    struct Row {
        SettingsPane pane;
        const char* name;
        const char* title;
        const char* icon;
    };
    // The order of these rows is part of the test: row i is compared with entry i of
    // allSettingsPanes(), so moving a pane in the sidebar means moving its row here too.
    const Row rows[] = {
        {SettingsPane::general, "general", "General", "gearshape"},
        {SettingsPane::layout, "layout", "Layout", "rectangle.split.3x1"},
        {SettingsPane::appearance, "appearance", "Appearance", "paintbrush"},
        {SettingsPane::trackpad, "trackpad", "Trackpad & Mouse", "hand.draw"},
        {SettingsPane::shortcuts, "shortcuts", "Shortcuts", "keyboard"},
        {SettingsPane::rules, "rules", "Window Rules", "macwindow.on.rectangle"},
        {SettingsPane::displays, "displays", "Displays", "display.2"},
        {SettingsPane::setup, "setup", "Desktop Setup", "checklist"},
        {SettingsPane::about, "about", "About", "info.circle"},
    };
    // An ASSERT, because the loop below indexes nine entries and must not run against a shorter
    // list.
    ASSERT_EQ(allSettingsPanes().size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(allSettingsPanes()[i], rows[i].pane);
        EXPECT_EQ(toString(rows[i].pane), rows[i].name);
        EXPECT_EQ(title(rows[i].pane), rows[i].title);
        EXPECT_EQ(paneIcon(rows[i].pane), rows[i].icon);
    }
}

TEST_F(SettingsPanes, ATitleSelectsItsPaneOnlyWhenExact) {
    EXPECT_EQ(settingsPaneFromTitle("Trackpad & Mouse"), SettingsPane::trackpad);
    EXPECT_EQ(settingsPaneFromTitle("Window Rules"), SettingsPane::rules);
    // Each of these misses by one thing: letter case, a missing part, the case name in place of
    // the title, a doubled space, or no text at all. None of them falls back to a pane, unlike
    // settingsPaneForCommand.
    for (const char* text : {"trackpad & mouse", "Trackpad", "trackpad", "Trackpad  & Mouse", ""})
        EXPECT_EQ(settingsPaneFromTitle(text), std::nullopt) << text;
}

TEST_F(SettingsPanes, TheCommandOpensTheCaseNameLowerCasedElseGeneral) {
    EXPECT_EQ(settingsPaneForCommand("rules"), SettingsPane::rules);
    EXPECT_EQ(settingsPaneForCommand("RULES"), SettingsPane::rules);
    EXPECT_EQ(settingsPaneForCommand("Setup"), SettingsPane::setup);
    // "Window Rules" is a title, not a case name, so the command treats it like any unknown word
    // and opens General.
    EXPECT_EQ(settingsPaneForCommand("Window Rules"), SettingsPane::general);
    EXPECT_EQ(settingsPaneForCommand("nothing"), SettingsPane::general);
    EXPECT_EQ(settingsPaneForCommand(std::nullopt), SettingsPane::general);
}

// Choosing the pane already shown still publishes, so a repeated request reaches the subscribers
// again. Clearing the selection neither changes the pane nor publishes, which is why three entries
// come out of four calls. The starting pane isn't in the list either: subscribing alone delivers
// nothing.
TEST_F(SettingsPanes, TheRouterPublishesEveryChoiceAndKeepsItsPaneWhenTheSelectionIsCleared) {
    SettingsRouter router;
    EXPECT_EQ(router.pane(), SettingsPane::general);
    std::vector<SettingsPane> seen;
    auto subscription = router.subscribe([&](const SettingsPane& pane) { seen.push_back(pane); });
    router.setPane(SettingsPane::rules);
    router.setPane(SettingsPane::rules);
    router.select(std::nullopt);
    EXPECT_EQ(router.pane(), SettingsPane::rules);
    router.select(SettingsPane::about);
    EXPECT_EQ(router.pane(), SettingsPane::about);
    EXPECT_EQ(seen,
              (std::vector<SettingsPane>{SettingsPane::rules, SettingsPane::rules, SettingsPane::about}));
}

TEST_F(SettingsPanes, AFieldBindingWritesTheWholeCurrentConfigurationBackWithOnlyItsFieldChanged) {
    // The binding is made before the gap changes. Had it kept a copy of the configuration from
    // this moment, its later write would put the old gap back.
    auto swipe = bindField(settings(), &Config::swipeEnabled);
    EXPECT_TRUE(swipe.get());
    // Another writer changes something else between the pane's read and its write.
    settings().modify([](Config& c) { c.gap = 22; });
    // Counted after the gap has been stored, so the difference checked below is the binding's own
    // write alone.
    const int writesBefore = defaults->writes;
    std::vector<Config> published;
    auto subscription = settings().subscribe([&](const Config& c) { published.push_back(c); });
    swipe.set(false);
    // Exactly one publication is required before published[0] is read; an empty vector would make
    // that access undefined.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_FALSE(published[0].swipeEnabled);
    EXPECT_EQ(published[0].gap, 22);
    EXPECT_EQ(defaults->writes, writesBefore + 1);
    EXPECT_FALSE(stored()->swipeEnabled);
    EXPECT_EQ(stored()->gap, 22);
    EXPECT_FALSE(swipe.get());
}

TEST_F(SettingsPanes, DetailedLoggingFromTheAboutPaneChangesThatSettingAlone) {
    // The whole configuration is taken beforehand and compared afterwards, so a side effect on
    // another compared field fails the test as well.
    Config expected = settings().config();
    bindField(settings(), &Config::detailedLogging).set(true);
    expected.detailedLogging = true;
    EXPECT_EQ(settings().config(), expected);
}

TEST_F(SettingsPanes, AssigningAnEqualValuePublishesButStoresNothing) {
    int published = 0;
    auto subscription = settings().subscribe([&](const Config&) { ++published; });
    const int writesBefore = defaults->writes;
    // The gap is already 10 in a fresh configuration. Subscribers still hear of the assignment,
    // but the store is left alone because nothing differs.
    bindField(settings(), &Config::gap).set(10);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(defaults->writes, writesBefore);
}

// Points drop the fraction towards zero, while percentages are multiplied by 100 and rounded:
// 0.125 becomes 12.5 and then "13%", and 0.3449 becomes 34.49 and then "34%". Values beyond the
// 64-bit integer range stop at its ends, since converting such a double to an integer is undefined
// in C++. NaN and the infinities have no number to show and become a dash with no unit.
TEST_F(SettingsPanes, ValueTextsNeverConvertANonFiniteOrHugeNumber) {
    struct Case {
        double value;
        const char* points;
        const char* percent;
    };
    // The last row separates the two limits: 1e17 still fits a 64-bit integer as points, but as a
    // percentage it is 1e19, above the maximum of about 9.22e18, and is held there.
    const Case cases[] = {
        {10, "10 pt", "1000%"},
        {10.6, "10 pt", "1060%"},
        {2.9, "2 pt", "290%"},
        {-2.9, "-2 pt", "-290%"},
        {0.125, "0 pt", "13%"},
        {0.3449, "0 pt", "34%"},
        {0.2, "0 pt", "20%"},
        {kNaN, "–", "–"},
        {kInf, "–", "–"},
        {-kInf, "–", "–"},
        {1e300, "9223372036854775807 pt", "9223372036854775807%"},
        {-1e300, "-9223372036854775808 pt", "-9223372036854775808%"},
        {1e17, "100000000000000000 pt", "9223372036854775807%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(pointsText(c.value), c.points);
        EXPECT_EQ(percentText(c.value), c.percent);
    }
    EXPECT_EQ(sizeText(1512, 982), "1512 × 982");
    EXPECT_EQ(sizeText(800.5, 600.9), "800 × 600");
    // Each side is converted on its own, so a width that can't be shown doesn't hide the height.
    EXPECT_EQ(sizeText(kNaN, 1e40), "– × 9223372036854775807");
}

TEST_F(SettingsPanes, TheTilingSwitchStartsWhenOnAndStopsWhenOffWhateverItShowed) {
    // The first argument is the position the switch was moved to, the second whether tiling runs
    // now. A toggle is due only when the two differ; toggling without that check would stop tiling
    // that was meant to start.
    EXPECT_TRUE(tilingNeedsToggle(true, false));
    EXPECT_FALSE(tilingNeedsToggle(true, true)); // a stale "off" switch flipped on: already running
    EXPECT_TRUE(tilingNeedsToggle(false, true));
    EXPECT_FALSE(tilingNeedsToggle(false, false));
}

TEST_F(SettingsPanes, GeneralChoicesAndTheReduceMotionFooter) {
    EXPECT_EQ(general_pane::kCenterModes[1].second, "When it overflows");
    // Ties the label above to the default: entry 1 of the choices must be the mode a fresh Config
    // has.
    EXPECT_EQ(general_pane::kCenterModes[1].first, Config{}.centerMode);
    EXPECT_EQ(general_pane::animationFooter(false), "");
    EXPECT_EQ(
        general_pane::animationFooter(true),
        "Reduce motion is on in Accessibility settings, so windows move straight into place. Swipes and "
        "drags still follow your fingers.");
}

TEST_F(SettingsPanes, UnsetServicesReadAsNothing) {
    // No service is filled in here. Every call must still return an empty or false value, where
    // calling an unset std::function would throw.
    PaneServices services;
    EXPECT_EQ(services.currentStatus(), PaneStatus{});
    EXPECT_TRUE(services.checks(Config{}).empty());
    EXPECT_FALSE(services.isTaken(KeyCombo(0, KeyCombo::control)));
    EXPECT_TRUE(services.currentLearned().empty());
}

TEST_F(SettingsPanes, SlidersKeepTheirEndsExactAndStepsWhole) {
    // With no step given, the scale has 1000 positions. 0.22 lies 0.14 into a range of 0.37, which
    // is 378.4 thousandths, so its position is 378.
    const SliderScale speed{0.08, 0.45};
    EXPECT_EQ(speed.value(0), 0.08);
    // Compared exactly, not within a tolerance: computing the top end as start plus range could
    // miss 0.45 by a rounding error and store a slightly different value.
    EXPECT_EQ(speed.value(speed.positions()), 0.45);
    EXPECT_EQ(speed.value(-5), 0.08);
    EXPECT_EQ(speed.value(5000), 0.45);
    EXPECT_EQ(speed.position(0.22), 378);
    EXPECT_EQ(speed.position(0.01), 0);
    // NaN compares false with everything, so clamping by comparison alone wouldn't settle it; it
    // must land on position 0. Infinity goes to the last position like any value that is too
    // large.
    EXPECT_EQ(speed.position(kNaN), 0);
    EXPECT_EQ(speed.position(kInf), 1000);
    // With a step the positions count steps: 40 of size 1 from 0 to 40. A stored 10.6 sits between
    // two of them and shows at the nearer one, 11.
    const SliderScale gap{0, 40, 1};
    EXPECT_EQ(gap.positions(), 40);
    EXPECT_EQ(gap.value(10), 10);
    EXPECT_EQ(gap.position(10.6), 11);
    // Positions count from 0 whatever the range starts at, so position 2 on a scale from 1 is 1 +
    // 2 = 3, and 3 maps back to 2.
    const SliderScale width{1, 8, 1};
    EXPECT_EQ(width.value(2), 3);
    EXPECT_EQ(width.position(3), 2);
}

// Preset widths ---------------------------------------------------------------------------------

class PresetWidths : public AppCoreTest {
  protected:
    // Reads the state of every width switch in the order of widthChoices(). A fresh binding is
    // made for each, so the result reflects the settings at the time of the call.
    static std::vector<bool> toggles() {
        std::vector<bool> on;
        for (const auto& choice : layout_pane::widthChoices())
            on.push_back(layout_pane::presetBinding(settings(), choice.value).get());
        return on;
    }
    // Looks a width up by its label so that tests use the model's own double. A typed 0.33 would
    // not equal the exact third the model holds.
    static double choice(const char* label) {
        for (const auto& c : layout_pane::widthChoices())
            if (c.label == label) return c.value;
        // ADD_FAILURE records the missing label and carries on. A fatal assertion can't be used
        // here, since those return without a value and this function returns a double.
        ADD_FAILURE() << label;
        return 0;
    }
};

TEST_F(PresetWidths, TheDefaultsShowThirdsAndHalfAndThePickerShowsHalf) {
    EXPECT_EQ(toggles(), (std::vector<bool>{false, true, true, true, false, false}));
    // The result is an index into widthChoices(), where 2 is the half. A default such as 0.4 that
    // matches no choice gives no index, so the picker shows none as selected.
    EXPECT_EQ(layout_pane::defaultWidthChoice(settings().config().defaultWidth), 2);
    EXPECT_EQ(layout_pane::defaultWidthChoice(0.4), std::nullopt);
    EXPECT_EQ(layout_pane::widthChoices()[1].value, 1.0 / 3.0);
}

TEST_F(PresetWidths, Toggling75StoresItAfterTheThirdsAnd25GoesFirst) {
    layout_pane::presetBinding(settings(), choice("75%")).set(true);
    // The stored list stays sorted by width rather than by the order of switching: 0.75 goes to
    // the end, and 0.25 below goes to the front.
    EXPECT_EQ(stored()->presetWidths, (std::vector<double>{1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}));
    layout_pane::presetBinding(settings(), choice("25%")).set(true);
    EXPECT_EQ(settings().config().presetWidths, (std::vector<double>{0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}));
    // Turning a width on again adds no second copy.
    layout_pane::presetBinding(settings(), choice("75%")).set(true);
    EXPECT_EQ(settings().config().presetWidths, (std::vector<double>{0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}));
}

TEST_F(PresetWidths, TheLastWidthCannotBeTurnedOff) {
    settings().modify([](Config& c) { c.presetWidths = {0.5}; });
    const int writes = defaults->writes;
    int published = 0;
    auto subscription = settings().subscribe([&](const Config&) { ++published; });
    // The refusal happens before the settings are assigned. An assignment of the unchanged list
    // would still publish once, as setting an equal gap does, so zero publications proves that
    // none was made.
    layout_pane::presetBinding(settings(), 0.5).set(false);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(defaults->writes, writes);
    EXPECT_TRUE(layout_pane::presetBinding(settings(), 0.5).get());
}

TEST_F(PresetWidths, AWidthNearAChoiceCountsAsItAndUnknownWidthsStaySortedIntoPlace) {
    // 0.3335 is about 0.00017 above one third and counts as the 33% choice. 0.4 is near no choice,
    // so no switch shows it, yet it must survive the edits below.
    settings().modify([](Config& c) { c.presetWidths = {0.4, 0.3335, 0.5}; });
    EXPECT_EQ(toggles(), (std::vector<bool>{false, true, true, false, false, false}));
    // Switching off removes the near value 0.3335, not just an exact third; otherwise the switch
    // would remain on.
    layout_pane::presetBinding(settings(), choice("33%")).set(false);
    EXPECT_EQ(settings().config().presetWidths, (std::vector<double>{0.4, 0.5}));
    layout_pane::presetBinding(settings(), choice("100%")).set(true);
    EXPECT_EQ(settings().config().presetWidths, (std::vector<double>{0.4, 0.5, 1.0}));
}

TEST_F(PresetWidths, LearnedFactsSortByAppNameIgnoringCaseThenByKind) {
    using K = LearnedKind;
    const std::vector<LearnedItem> items{
        {K::ownSize, "b.app", "b own", {}},    {K::width, "a.app", "a width", {}},
        {K::ownSize, "a.app", "a own", {}},    {K::width, "b.app", "b width", {}},
        {K::slowToActivate, "z.app", "z", {}}, {K::floatPlace, "a.app", "a float", {}},
    };
    // Two apps get names that differ only in case, so they tie and their items are ordered
    // together by kind. Items with the same name and kind keep their input order, which is why "b
    // own" precedes "a own".
    const auto names = [](const std::string& app) -> std::string {
        if (app == "a.app") return "Editor";
        if (app == "b.app") return "editor";
        return "Alpha";
    };
    std::vector<std::string> details;
    for (const auto& item : layout_pane::byAppName(items, names))
        details.push_back(item.detail);
    EXPECT_EQ(details, (std::vector<std::string>{"z", "a width", "b width", "b own", "a own", "a float"}));
}

TEST_F(PresetWidths, ALearnedRowNamesItsDateWhenItHasOne) {
    // The wording of the date, and near midnight even its day, depends on locale and time zone, so
    // both are fixed here. The last line of the test clears them again.
    host::setDateLocaleForTesting("en_US", "UTC");
    LearnedItem item{LearnedKind::width, "a.app", "New windows open 40% wide", {}};
    EXPECT_EQ(layout_pane::learnedDetail(item), "New windows open 40% wide");
    item.since = 0; // 2001-01-01
    EXPECT_EQ(layout_pane::learnedDetail(item), "New windows open 40% wide, learned Jan 1, 2001");
    // The item has a date by now, but the label leaves it out and uses the bare detail.
    EXPECT_EQ(layout_pane::forgetAccessibilityLabel(item, "Editor"),
              "Forget for Editor: New windows open 40% wide");
    host::setDateLocaleForTesting(std::nullopt, std::nullopt);
}

// Appearance ------------------------------------------------------------------------------------

class AppearancePane : public AppCoreTest {};

// Read down the columns, the rows show the rules: the radius is enabled by the border or by
// dimming, since both use it; the always switch needs a style other than off; the labels need such
// a style or the modifier hold. With the style off but the hold on, the look and the labels stay
// enabled while the always switch doesn't.
TEST_F(AppearancePane, EnableRulesFollowTheSwitchesAndTheStyle) {
    using appearance_pane::Enabled;
    using S = StripIndicator;
    struct Case {
        bool border, dim;
        S style;
        bool hold;
        Enabled expected;
    };
    const Case cases[] = {
        // border colour, radius, width, amount, look, always, labels
        {false, false, S::icons, true, {false, false, false, false, true, true, true}},
        {false, true, S::icons, true, {false, true, false, true, true, true, true}},
        {true, false, S::icons, true, {true, true, true, false, true, true, true}},
        {false, false, S::off, false, {false, false, false, false, false, false, false}},
        {false, false, S::off, true, {false, false, false, false, true, false, true}},
        {false, false, S::minimap, false, {false, false, false, false, false, true, true}},
    };
    for (const auto& c : cases) {
        Config config;
        config.focusBorder = c.border;
        config.dimInactive = c.dim;
        config.stripIndicator = c.style;
        config.timelineOnModifiers = c.hold;
        // The inputs go into the failure message, as the comparison alone wouldn't tell which row
        // failed.
        EXPECT_EQ(appearance_pane::enabled(config), c.expected)
            << c.border << c.dim << static_cast<int>(c.style) << c.hold;
    }
}

TEST_F(AppearancePane, RadiusWidthAndAmountTexts) {
    Config config;
    EXPECT_EQ(appearance_pane::radiusText(config), "10 pt");
    EXPECT_EQ(appearance_pane::borderWidthText(config), "3 pt");
    EXPECT_EQ(appearance_pane::amountText(config), "20%");
    // The slider rounds to the nearest point, so 17.5 is 18, while the texts cut the fraction off,
    // so a stored 40.7 reads "40 pt". A value set by the slider is whole and reads the same either
    // way.
    EXPECT_EQ(appearance_pane::radiusFromSlider(17.5), 18);
    EXPECT_EQ(appearance_pane::radiusFromSlider(16.49), 16);
    config.borderRadius = 40.7;
    EXPECT_EQ(appearance_pane::radiusText(config), "40 pt");
    config.borderRadius = kNaN;
    EXPECT_EQ(appearance_pane::radiusText(config), "–");
    config.borderWidth = 2.9;
    config.dimAmount = 0.125;
    EXPECT_EQ(appearance_pane::borderWidthText(config), "2 pt");
    EXPECT_EQ(appearance_pane::amountText(config), "13%");
}

TEST_F(AppearancePane, TheTimelineFooterFollowsAlwaysShow) {
    Config config;
    const std::string tap =
        " Tap Ctrl+Alt to keep the timeline open: drag windows left and right, into a stack or out of "
        "one. Esc or a click elsewhere closes it.";
    EXPECT_EQ(
        appearance_pane::timelineFooter(config),
        "Appears while you move around, then fades out. App icons show one tile per column, with the focused "
        "one ringed; click a tile to jump to it." +
            tap);
    config.stripIndicatorAlways = true;
    EXPECT_EQ(
        appearance_pane::timelineFooter(config),
        "Stays at the bottom of each display. With app icons, windows make room for it. Click a tile to jump "
        "to that column." +
            tap);
}

TEST_F(AppearancePane, TheOverviewFooterNamesItsFirstShortcut) {
    Config config;
    const std::string rest = " shows the whole strip at once; click a window, or choose one with the arrow "
                             "keys and Return, to go there. "
                             "Previews of the windows come from the X server, which asks for no permission; "
                             "where it has none to give, windows show their app's icon. Varandel "
                             "only looks at them while the overview is open, and nothing leaves your computer.";
    EXPECT_EQ(appearance_pane::overviewFooter(config), "Ctrl+Alt+O" + rest);
    // Only the first of the two shortcuts is named in the text.
    config.bindings["overview"] = {KeyCombo(1, KeyCombo::command | KeyCombo::shift), KeyCombo(31, 0x1800)};
    EXPECT_EQ(appearance_pane::overviewKeys(config), "Shift+Super+S");
    // An action with an empty list of shortcuts and one missing from the map altogether must both
    // give the general words; reading the first element of the empty list would be undefined.
    config.bindings["overview"] = {};
    EXPECT_EQ(appearance_pane::overviewFooter(config), "The Overview shortcut" + rest);
    config.bindings.erase("overview");
    EXPECT_EQ(appearance_pane::overviewKeys(config), "The Overview shortcut");
}

// Displays --------------------------------------------------------------------------------------

class DisplaysPane : public AppCoreTest {};

TEST_F(DisplaysPane, SwitchingADisplayOffAppendsItsIdOnceAndOnRemovesEveryCopy) {
    // "B" is listed twice on purpose. Removing one copy would leave the display off after it was
    // switched on, while the ids of other displays must stay, in their order.
    settings().modify([](Config& c) { c.disabledDisplays = {"gone", "B", "other", "B"}; });
    displays_pane::DisplayBinding b(settings(), "B");
    EXPECT_FALSE(b.get());
    b.set(true);
    EXPECT_EQ(stored()->disabledDisplays, (std::vector<std::string>{"gone", "other"}));
    EXPECT_TRUE(b.get());
    b.set(false);
    EXPECT_EQ(stored()->disabledDisplays, (std::vector<std::string>{"gone", "other", "B"}));
    b.set(false);
    EXPECT_EQ(stored()->disabledDisplays, (std::vector<std::string>{"gone", "other", "B"}));
    displays_pane::DisplayBinding(settings(), "A").set(false);
    EXPECT_EQ(stored()->disabledDisplays, (std::vector<std::string>{"gone", "other", "B", "A"}));
}

TEST_F(DisplaysPane, ARowShowsTheWholeAreaCutToWholePoints) {
    Display display;
    display.uuid = "u";
    display.name = "Built-in";
    // Both sides have fractions, and both are cut rather than rounded: 1117.9 reads 1117.
    display.frame = Rect(0, 0, 800.5, 1117.9);
    EXPECT_EQ(displays_pane::sizeLine(display), "800 × 1117");
}

} // namespace
} // namespace settings_panes_tests
