#pragma once

#include "VarandelEngine/EnumNames.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace varandel {

// The engine's record of one tracked window, shared by reference between the manager and its
// controllers. Its identity is its id; there is deliberately no equality.
class ManagedWindow {
  public:
    enum class State { tiled, floating, minimized, fullscreen, hidden };

    // Why a window floats apart from its strip, when it does for one of these reasons.
    enum class Apart { onTop, keptItsSize, appsSize };

    // Where a window stood in its strip when it left for the dock or full screen.
    struct Slot {
        int column = 0;
        double width = 0; // fraction of the visible width
        bool operator==(const Slot&) const = default;
    };

    ManagedWindow(WindowID id, ProcessID pid, WindowHandle handle, std::string bundleID, std::string appName,
                  std::string title)
        : id(id), pid(pid), handle(std::move(handle)), bundleID(std::move(bundleID)),
          appName(std::move(appName)), title(std::move(title)) {}

    ManagedWindow(const ManagedWindow&) = delete;
    ManagedWindow& operator=(const ManagedWindow&) = delete;

    const WindowID id;
    const ProcessID pid;
    const WindowHandle handle;
    const std::string bundleID; // "pid." and the pid when the app has no identifier
    const std::string appName;  // "" when the app was not found

    std::string title;
    State state = State::floating; // until the tracker classifies it
    std::optional<StripKey> key;
    std::optional<bool> manualFloat; // the user's own choice from the float toggle
    std::optional<Apart> apart;
    std::optional<Slot> slot;
    double seen = 0; // scheduler time of the first sighting

    // The bundle identifier a window of an app without one is filed under.
    static std::string fallbackBundleID(ProcessID pid) { return "pid." + std::to_string(pid); }

    // How log lines name a window: app name, "#", window number.
    std::string logName() const { return appName + "#" + std::to_string(id); }
};

inline constexpr EnumNames<ManagedWindow::State, 5> kManagedWindowStateNames{{{
    {ManagedWindow::State::tiled, "tiled"},
    {ManagedWindow::State::floating, "floating"},
    {ManagedWindow::State::minimized, "minimized"},
    {ManagedWindow::State::fullscreen, "fullscreen"},
    {ManagedWindow::State::hidden, "hidden"},
}}};

inline constexpr EnumNames<ManagedWindow::Apart, 3> kManagedWindowApartNames{{{
    {ManagedWindow::Apart::onTop, "onTop"},
    {ManagedWindow::Apart::keptItsSize, "keptItsSize"},
    {ManagedWindow::Apart::appsSize, "appsSize"},
}}};

inline std::string_view toString(ManagedWindow::State state) {
    return kManagedWindowStateNames.name(state);
}
inline std::string_view toString(ManagedWindow::Apart apart) {
    return kManagedWindowApartNames.name(apart);
}
// Exactly the five raw values, case-sensitive.
inline std::optional<ManagedWindow::State> managedWindowStateFromString(std::string_view text) {
    return kManagedWindowStateNames.fromString(text);
}

} // namespace varandel
