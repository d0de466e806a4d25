#pragma once

#include "Json/Json.h"

#include <memory>

namespace host {
class Desktop;
}

namespace varandel {

struct Live;
class WindowManager;

// What the app does at launch for reports about itself: the last-run record, the crash handler,
// the hang watch, the crash note's wording and the app's part of diagnostics reports. On the main
// thread, once, after the desktop and the window manager are built.
void beginReports(const Live& live, const std::shared_ptr<host::Desktop>& desktop);
// At normal termination: this run ended cleanly.
void endReports();

// The window manager's state for a report: whether it tiles and controls the screen, and its
// strips by display, workspace and level. Window numbers and widths only; never titles.
json::Value reportState(const WindowManager& manager, bool trusted);

} // namespace varandel
