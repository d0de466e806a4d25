#pragma once

#include "Json/Json.h"

#include <memory>

namespace host {
class Desktop;
}

namespace varandel {

struct Live;
class WindowManager;

// The launch's steps for reports about the app, on the main thread, once each. This run's record
// begins (the last run's is read first) and crashes are caught from here on.
void beginRunRecord();
// The app's part of diagnostics reports: the window manager's state and the desktop's setup.
void configureDiagnostics(const Live& live, const std::shared_ptr<host::Desktop>& desktop);

// The window manager's state for a report: whether it tiles and controls the screen, and its
// strips by display, workspace and level. Window numbers and widths only; never titles.
json::Value reportState(const WindowManager& manager, bool trusted);

} // namespace varandel
