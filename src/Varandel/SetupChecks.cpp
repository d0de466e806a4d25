/*
 * Builds the rows of the setup checklist from the configuration and a set of facts gathered
 * beforehand; nothing here queries the system. The rows come in a fixed order: control of the
 * screen, other window managers, compositing and, only with swipes enabled, gesture tools. Both
 * process checks go through running, which matches executables against a table and returns display
 * names. The finished rows can then be passed to warnings, which counts those that are not ok,
 * apart from the first.
 */
#include "Varandel/SetupChecks.h"

#include <algorithm>
#include <cctype>

namespace varandel {
namespace SetupChecks {

namespace {

// The caller fills in the title, the detail and any fix.
SetupCheck row(std::string id, bool ok) {
    SetupCheck check;
    check.id = std::move(id);
    check.ok = ok;
    return check;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    return text;
}

// The display names of the running processes that the table knows, in process order; a tool
// running twice is listed twice.
std::vector<std::string> running(const std::vector<KnownTool>& table,
                                 const std::vector<std::string>& processes) {
    std::vector<std::string> names;
    // Names must match whole and in the same letter case, so "i3bar" is not taken for "i3".
    for (const auto& process : processes)
        for (const auto& tool : table)
            if (process == tool.executable) names.emplace_back(tool.name);
    return names;
}

} // namespace

const std::vector<KnownTool>& windowManagers() {
    // Several executables can share a display name, as fvwm and fvwm3 do.
    static const std::vector<KnownTool> table{
        {"i3", "i3"},
        {"bspwm", "bspwm"},
        {"awesome", "awesome"},
        {"dwm", "dwm"},
        {"xmonad", "xmonad"},
        {"xmonad-x86_64-linux", "xmonad"},
        {"herbstluftwm", "herbstluftwm"},
        {"qtile", "Qtile"},
        {"spectrwm", "spectrwm"},
        {"leftwm", "LeftWM"},
        {"openbox", "Openbox"},
        {"fluxbox", "Fluxbox"},
        {"icewm", "IceWM"},
        {"jwm", "JWM"},
        {"fvwm", "FVWM"},
        {"fvwm3", "FVWM"},
        {"wmaker", "Window Maker"},
        {"xfwm4", "Xfwm4"},
        {"kwin_x11", "KWin"},
        {"mutter", "Mutter"},
        {"gnome-shell", "GNOME Shell"},
        {"muffin", "Muffin"},
        {"cinnamon", "Cinnamon"},
        {"marco", "Marco"},
        {"metacity", "Metacity"},
        {"compiz", "Compiz"},
        {"enlightenment", "Enlightenment"},
        {"x-tile", "X Tile"},
        {"quicktile", "QuickTile"},
    };
    return table;
}

const std::vector<KnownTool>& gestureTools() {
    static const std::vector<KnownTool> table{
        {"fusuma", "Fusuma"}, {"libinput-gestures", "libinput-gestures"}, {"touchegg", "Touchégg"},
        {"gebaar", "Gebaar"}, {"comfortable-swipe", "comfortable-swipe"},
    };
    return table;
}

std::vector<SetupCheck> checks(const Config& config, const SetupFacts& facts,
                               std::function<void()> grantAccess) {
    std::vector<SetupCheck> rows;

    SetupCheck control = row("ax", facts.controlsScreen);
    control.title =
        facts.controlsScreen ? "Varandel controls the screen" : "Another window manager holds the screen";
    control.detail =
        "On X11 only one window manager arranges windows at a time. Varandel takes the screen when no "
        "other window manager holds it; that is all it needs.";
    // Without a callback the row still reports the problem but offers no fix. The callback is
    // moved into this row, so later rows cannot use it.
    if (!facts.controlsScreen && grantAccess) {
        control.fixTitle = "Grant Access…";
        control.fix = std::move(grantAccess);
    }
    rows.push_back(std::move(control));

    auto names = running(windowManagers(), facts.processes);
    // The window manager holding the screen names itself, also when the table doesn't know it.
    if (!facts.controlsScreen && facts.screenManager && !facts.screenManager->empty()) {
        // names holds display names, so the published name is compared with those, letter case
        // ignored. With "Openbox" found among the processes, a published "openbox" adds nothing; a
        // name not found there is appended, and the row below then fails even when no process
        // matched.
        const std::string published = lower(*facts.screenManager);
        const bool listed = std::any_of(names.begin(), names.end(),
                                        [&](const std::string& n) { return lower(n) == published; });
        if (!listed) names.push_back(*facts.screenManager);
    }
    SetupCheck others = row("others", names.empty());
    others.title = names.empty() ? "No other window manager running" : "Also running: " + joined(names);
    others.detail =
        "Two window managers moving the same windows will fight each other. Quit the other one, or "
        "turn off its automatic tiling.";
    rows.push_back(std::move(others));

    // A missing compositing manager only costs translucency and dimming, yet the row counts in
    // warnings like the others after the first.
    SetupCheck compositor = row("compositor", facts.compositing);
    compositor.title =
        facts.compositing ? "A compositing manager is running" : "No compositing manager running";
    compositor.detail =
        "Translucent overlays and dimming need a compositing manager. Without one, overlays are "
        "drawn solid and dimming stays off.";
    rows.push_back(std::move(compositor));

    if (config.swipeEnabled) {
        // Any count other than 3 reads as "four".
        const std::string word = config.swipeFingers == 3 ? "three" : "four";
        auto tools = running(gestureTools(), facts.processes);
        SetupCheck swipe = row("swipe", tools.empty());
        if (tools.empty()) {
            // A copy is capitalised, because the detail below still needs the word in lower case.
            std::string capitalised = word;
            capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
            swipe.title = capitalised + "-finger swipe is free";
        } else {
            swipe.title = joined(tools) + (tools.size() == 1 ? " is" : " are") + " running and may use " +
                          word + "-finger swipes";
        }
        swipe.detail = "When a gesture tool acts on the same swipe, both happen at once. Turn off its " +
                       word + "-finger swipes, or change Varandel's finger count.";
        rows.push_back(std::move(swipe));
    }
    return rows;
}

int warnings(const std::vector<SetupCheck>& checks) {
    // The first row is left out by its id, so "ax" must stay the same here and in checks. With i3
    // running and holding the screen, no compositing manager and swipes off, three rows fail and
    // the count is 2.
    return static_cast<int>(std::count_if(checks.begin(), checks.end(),
                                          [](const SetupCheck& c) { return !c.ok && c.id != "ax"; }));
}

} // namespace SetupChecks
} // namespace varandel
