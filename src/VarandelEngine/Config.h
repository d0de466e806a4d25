#pragma once

#include "BrevantCore/KeyCombo.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Strip.h"
#include "VarandelEngine/Action.h"
#include "VarandelEngine/EnumNames.h"
#include "VarandelEngine/Platform/Events.h"
#include "Json/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varandel {

// The strip indicator shown when a strip moves or changes.
enum class StripIndicator { icons, minimap, off };
// Captions in the strip bar and timeline.
enum class TimelineLabels { off, appName, windowTitle };
enum class TimelineLook { classic, glass };
// Windows kept on top or opening at a size their app keeps: float apart, or tile like the rest.
enum class OwnSizeWindows { float_, tile };

inline constexpr EnumNames<StripIndicator, 3> kStripIndicatorNames{{{
    {StripIndicator::icons, "icons"},
    {StripIndicator::minimap, "minimap"},
    {StripIndicator::off, "off"},
}}};
inline constexpr EnumNames<TimelineLabels, 3> kTimelineLabelsNames{{{
    {TimelineLabels::off, "off"},
    {TimelineLabels::appName, "appName"},
    {TimelineLabels::windowTitle, "windowTitle"},
}}};
inline constexpr EnumNames<TimelineLook, 2> kTimelineLookNames{{{
    {TimelineLook::classic, "classic"},
    {TimelineLook::glass, "glass"},
}}};
inline constexpr EnumNames<OwnSizeWindows, 2> kOwnSizeWindowsNames{{{
    {OwnSizeWindows::float_, "float"},
    {OwnSizeWindows::tile, "tile"},
}}};

inline std::string_view toString(StripIndicator v) {
    return kStripIndicatorNames.name(v);
}
inline std::string_view toString(TimelineLabels v) {
    return kTimelineLabelsNames.name(v);
}
inline std::string_view toString(TimelineLook v) {
    return kTimelineLookNames.name(v);
}
inline std::string_view toString(OwnSizeWindows v) {
    return kOwnSizeWindowsNames.name(v);
}
inline std::optional<StripIndicator> stripIndicatorFromString(std::string_view t) {
    return kStripIndicatorNames.fromString(t);
}
inline std::optional<TimelineLabels> timelineLabelsFromString(std::string_view t) {
    return kTimelineLabelsNames.fromString(t);
}
inline std::optional<TimelineLook> timelineLookFromString(std::string_view t) {
    return kTimelineLookNames.fromString(t);
}
inline std::optional<OwnSizeWindows> ownSizeWindowsFromString(std::string_view t) {
    return kOwnSizeWindowsNames.fromString(t);
}

// A colour with components from 0 to 1.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    bool operator==(const RGBA&) const = default;
};

// One per-app rule. Build rules through the constructor (or fromJson), which trims the title
// filter and strip name and turns empty ones into none; the bundle identifier is kept as given.
struct AppRule {
    enum class Placement { besideFocus, start, end };

    std::string bundleID;                     // compared exactly
    std::optional<std::string> titleContains; // none: every window of the app
    bool float_ = false;                      // windows it applies to float instead of tiling
    std::optional<double> width;              // opening width fraction
    Placement placement = Placement::besideFocus;
    std::optional<std::string> strip; // name of the strip new windows join

    AppRule(std::string bundleID, std::optional<std::string> titleContains = std::nullopt,
            bool float_ = false, std::optional<double> width = std::nullopt,
            Placement placement = Placement::besideFocus, std::optional<std::string> strip = std::nullopt);

    // The bundle identifier alone, or with a line feed and the title filter.
    std::string id() const;
    // No filter, or the title contains it ignoring case under the user's locale (marks still count).
    bool applies(std::string_view title) const;
    // The width as a fraction layout can use (0.1 to 1), when the rule has a usable one.
    std::optional<double> usableWidth() const;

    json::Ordered toJson() const;
    // None when "bundleID" is missing or not a string; every other member is lenient.
    static std::optional<AppRule> fromJson(const json::Value& value);

    bool operator==(const AppRule&) const = default;
};

inline constexpr EnumNames<AppRule::Placement, 3> kAppRulePlacementNames{{{
    {AppRule::Placement::besideFocus, "besideFocus"},
    {AppRule::Placement::start, "start"},
    {AppRule::Placement::end, "end"},
}}};
inline std::string_view toString(AppRule::Placement v) {
    return kAppRulePlacementNames.name(v);
}
inline std::optional<AppRule::Placement> appRulePlacementFromString(std::string_view t) {
    return kAppRulePlacementNames.fromString(t);
}

struct ConfigDecoding;

// Every user setting, as one plain value. Stored as a JSON object whose keys are the field names.
// Nothing is range-checked when stored: values are made usable where they are used (the usable…
// members), so a stored value is never silently rewritten.
struct Config {
    double gap = 10;           // points between columns and around a strip
    double defaultWidth = 0.5; // opening width fraction when nothing else decides
    bool learnWidths = true;
    std::vector<double> presetWidths{1.0 / 3.0, 0.5, 2.0 / 3.0};
    CenterMode centerMode = CenterMode::onOverflow;
    bool animate = true;
    double animationDuration = 0.22; // seconds
    bool focusBorder = false;
    double borderWidth = 3;
    RGBA borderColor{0.25, 0.56, 1, 1};
    std::optional<double> borderRadius; // none: the overlay picks its own
    bool dimInactive = false;
    double dimAmount = 0.2;
    StripIndicator stripIndicator = StripIndicator::icons;
    bool stripIndicatorAlways = false;
    bool edgeTabs = false;
    bool decorationsInCaptures = false;
    bool overviewPreviews = false;
    bool timelineOnModifiers = true;
    TimelineLabels timelineLabels = TimelineLabels::off;
    TimelineLook timelineLook = TimelineLook::classic;
    bool swipeEnabled = true;
    int swipeFingers = 3;
    double swipeSensitivity = 1.0;
    bool chordScroll = true;
    OwnSizeWindows ownSizeWindows = OwnSizeWindows::float_;
    bool focusFollowsMouse = false;
    bool mouseFollowsFocus = false;
    std::vector<AppRule> appRules; // the order matters for lookups
    std::optional<std::string> scratchpadApp;
    std::vector<std::string> disabledDisplays; // display uuids left alone
    Bindings bindings = defaultBindings();
    bool hasCompletedOnboarding = false;
    bool detailedLogging = false;
    int bindingsVersion = 3; // generation of default-shortcut tables the bindings were migrated to

    static constexpr int currentBindingsVersion = 3;
    static constexpr double tabBarHeight = 26;
    static constexpr double minimumWidthFraction = 0.1;
    static constexpr int minimumSwipeFingers = 2;
    // A gap wider than any display leaves no room for windows; bounded, the layout's sums of gaps
    // stay finite however large the stored number.
    static constexpr double maximumGap = 10'000;

    bool operator==(const Config&) const = default;

    // The record whose JSON names every settings key (all but the two optional ones).
    static Config everySetting() { return Config{}; }

    // Reads the configuration key by key; see ConfigDecoding. None only when the value is not a
    // JSON object (or, for text, not JSON at all).
    static std::optional<ConfigDecoding> decode(const json::Value& value);
    static std::optional<ConfigDecoding> decode(std::string_view text);
    // The decoded configuration alone, for settings files and other stores that keep no originals;
    // none also when values were given but not one of them could be read.
    static std::optional<Config> fromJson(const json::Value& value);
    // Every key in declaration order; borderRadius and scratchpadApp only when set.
    json::Ordered toJson() const;

    // One step of the shortcut migration: every binding still equal to an older generation's default
    // becomes today's default for its action, or goes when today's defaults have none for it.
    // Bindings a user changed stay as they are.
    static void replaceOldDefaults(Bindings& bindings, const Bindings& oldDefaults, const Bindings& current);

    // Rule lookups, in the order of appRules, bundle identifiers compared exactly.
    // The first rule of the app without a title filter.
    const AppRule* rule(std::string_view bundleID) const;
    // The first title rule of the app whose filter matches, else the app's plain rule.
    const AppRule* rule(std::string_view bundleID, std::string_view title) const;
    bool hasTitleRules(std::string_view bundleID) const;
    // Identities of the floating rules, in list order.
    std::vector<std::string> floatRules() const;

    // Values as the engine may use them. Stored values stay as they are; these keep layout and
    // timing sane whatever was stored.
    double usableGap() const;                       // 0 to maximumGap
    double usableDefaultWidth() const;              // 0.1 to 1
    std::vector<double> usablePresetWidths() const; // each 0.1 to 1, order kept
    double usableAnimationDuration() const;         // 0 to maximumAnimationDuration
    double usableSwipeSensitivity() const;          // 0 to maximumSwipeSensitivity
    // The gap for a display: at least 0 and at most a quarter of its visible height and of its
    // viewport's width, so every window keeps a usable size whatever gap is stored.
    double usableGap(double visibleHeight, double viewportWidth) const;
    int usableSwipeFingers() const; // at least 2
    static double usableWidthFraction(double fraction);

    // A slide longer than this reads as a hang, not a move.
    static constexpr double maximumAnimationDuration = 2.0;
    // Far past any useful speed, low enough that no swipe travel overflows.
    static constexpr double maximumSwipeSensitivity = 10.0;
    // Logs, once per setting and stored value, that the value was bounded where it is used.
    static void noteBounded(std::string_view setting, double stored, double used);
    static void resetBoundedNotesForTesting();

    // Gap, centring and the fixed tab-bar height, for the layout arithmetic.
    LayoutConfig layout() const;
    // What the input source is asked for: swipes only while enabled, pointer moves for focus
    // following the mouse, chord scrolling.
    InputOptions inputOptions() const;
};

struct ConfigDecoding {
    Config config;
    // Keys that were present with a value that could not be read, in declaration order; each took
    // its fallback. A list or dictionary here lost every element, so whoever stores settings should
    // keep the original aside before writing the configuration back.
    std::vector<std::string> fellBack;
    // The original values of those keys, as read.
    json::Value unreadable = json::Value::object();
    // How many keys were present with a value that could be read.
    std::size_t read = 0;
};

} // namespace varandel
