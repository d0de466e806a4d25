#pragma once

#include "Varandel/SettingsPanes/PaneServices.h"
#include "VarandelEngine/Config.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varandel::trackpad_pane {

inline constexpr std::array<std::pair<int, std::string_view>, 2> kFingers{{{3, "Three"}, {4, "Four"}}};
inline constexpr double kSlowest = 0.5, kFastest = 2.5;

inline constexpr std::string_view kSwipeFooter =
    "The strip follows your fingers one to one, then settles on the nearest column.";
inline constexpr std::string_view kSwipeWarning =
    "Varandel couldn't listen to trackpad gestures. Check that it has control of the screen, then pause and "
    "resume tiling.";
inline constexpr std::string_view kChordHeader = "Ctrl+Alt + scroll";
inline constexpr std::string_view kChordSwitch =
    "Scroll the strip and change strips with Ctrl+Alt and the scroll wheel or two fingers";
inline constexpr std::string_view kChordFooter =
    "Hold Ctrl+Alt and scroll sideways with two fingers to move the strip under the pointer, then let go to "
    "settle "
    "on "
    "a column; scroll up or down to go to the strip below or above. With a mouse wheel, each notch moves to "
    "the "
    "next column, and the one you stop on gets focus; with Ctrl+Alt+Shift, to the next strip. The app under "
    "the pointer "
    "doesn't scroll meanwhile.";

// The orange line: the swipe is wanted and tiling runs, but trackpad gestures are not heard.
bool showsSwipeWarning(const Config& config, const PaneStatus& status);

// The desktop's own gesture tools that may act on the same swipes. They are found among the
// running processes by program name (the first word of the command line, or the script an
// interpreter runs).
inline constexpr std::array<std::string_view, 5> kGestureTools{"touchegg", "fusuma", "libinput-gestures",
                                                               "gebaard", "comfortable-swipe"};
// The known tools among these command lines (each its arguments), each once, in table order.
std::vector<std::string> gestureToolsAmong(const std::vector<std::vector<std::string>>& commandLines);
// The command lines of the running processes, read from a proc folder.
std::vector<std::vector<std::string>> runningCommandLines(const std::filesystem::path& proc = "/proc");

inline constexpr std::string_view kGesturesHeader = "Other gesture tools";
// The note of the last section: which gesture tools run now and what to do about them.
std::string gestureToolsNote(const std::vector<std::string>& tools);

// The desktop's own touchpad settings, opened by "Open Trackpad Settings": the first of the known
// settings programs that `isInstalled` finds (GNOME, Plasma, Xfce, Cinnamon, MATE), with its
// arguments; none when the desktop has none of them, and then the button is not shown.
std::optional<std::vector<std::string>>
touchpadSettingsCommand(const std::function<bool(const std::string& program)>& isInstalled);
// Whether a program of that name is an executable file in one of the PATH folders.
bool onPath(const std::string& program);
inline constexpr std::string_view kOpenTrackpadSettings = "Open Trackpad Settings";

} // namespace varandel::trackpad_pane
