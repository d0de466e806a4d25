#pragma once

#include "Varandel/AppReports.h"
#include "Varandel/AppShell.h"
#include "Varandel/Live.h"

#include <functional>
#include <memory>
#include <string>

namespace varandel::ui {

// The global hot keys as the app's windows and panes see them: the recorder withdraws every
// shortcut while it listens, and the shortcut chips mark combinations another program holds.
struct ShortcutRegistry {
    std::function<void()> suspend;
    std::function<void()> resume;
    std::function<bool(const brevant::KeyCombo&)> taken;
    std::function<brevant::Subscription(std::function<void()>)> observeTaken;
};

// The app's windows (welcome, settings with its nine panes, what's new, crash note) over the live
// window manager and desktop, with the panes' services and the status model connected. Made once,
// on the main thread, after the window manager is built.
std::shared_ptr<AppWindows> makeLiveAppWindows(Live& live, const std::string& displayName,
                                               ShortcutRegistry shortcuts);

// The status item in the tray, over the same window manager and windows; `quit` is the app's
// orderly quit.
std::shared_ptr<StatusItem> makeLiveStatusItem(Live& live, AppWindows& windows,
                                               const std::string& displayName, std::function<void()> quit);

// The desktop's accessibility settings for diagnostics reports, through the app's one reader of
// its appearance: read again for each report, for at most a second.
ReportAppearance reportAppearance();

} // namespace varandel::ui
