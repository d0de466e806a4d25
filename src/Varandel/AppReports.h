#pragma once

#include "Brevant/Diagnostics.h"
#include "Json/Json.h"

#include <functional>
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

// The desktop's accessibility settings as the app reads them, for reports: read again for each
// report (`refresh` calls back once the answers are in), then taken as they are.
struct ReportAppearance {
    std::function<void(std::function<void()> done)> refresh;
    std::function<brevant::Diagnostics::Accessibility()> settings;
};

// The app's part of diagnostics reports: whether it tiles and controls the screen, the desktop's
// setup, the settings, and the window manager's state dump without titles with the swipe and
// timeline facts on top, gathered within the dump's own time limit; and the accessibility
// settings.
void configureDiagnostics(const Live& live, const std::shared_ptr<host::Desktop>& desktop,
                          ReportAppearance appearance = {});

} // namespace varandel
