#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Brevant/CrashNote.h"
#include "Brevant/Diagnostics.h"
#include "Json/Json.h"

namespace varandel {

// The desktop as it matters to a window manager, read by the app from the X server.
struct DesktopSetup {
    int displays = 0;                    // RandR monitors
    bool workspaces = false;             // the desktop publishes EWMH workspaces
    bool compositing = false;            // a compositing manager holds the screen's selection
    std::optional<std::string> keyboard; // the XKB layouts, the one in use first
    bool operator==(const DesktopSetup&) const = default;
};

// What only the app knows, gathered for one diagnostics report.
struct AppReportFacts {
    bool running = false; // tiling
    bool trusted = false; // in control of the screen
    DesktopSetup desktop;
    json::Ordered settings = json::Ordered::object(); // the whole configuration
    json::Value state = json::Value::object();        // the window manager's state, without titles
};

// The app's part of diagnostics reports and its wording of the crash and hang note.
namespace AppDiagnostics {

// "tiling" or "paused", then whether the app controls the screen (what stands for Accessibility
// access here).
std::string status(bool running, bool trusted);
std::vector<std::string> setup(const DesktopSetup& desktop);
brevant::Diagnostics::Contribution contribution(const AppReportFacts& facts);

// The layouts of the XKB rules names (the root window's _XKB_RULES_NAMES: rules, model, layouts,
// variants, options, NUL-separated), each with its variant in parentheses; nothing without any.
std::optional<std::string> keyboardLayouts(std::string_view rulesNames);

brevant::CrashNote::Wording crashNoteWording();

// Installs the app's gatherer: `facts` is called on the main thread and answers once.
void configure(std::function<void(std::function<void(AppReportFacts)>)> facts);

} // namespace AppDiagnostics
} // namespace varandel
