#pragma once

#include "Brevant/CrashNote.h"
#include "Brevant/WhatsNew.h"
#include "Varandel/SettingsPane.h"

#include <vector>

namespace varandel {

// The app's own windows (welcome, settings, what's new, crash note): at most one of each, the app
// brought to the front. The launch sequence, the command table and the links reach them only
// through this, so they run without a toolkit in tests; the app's UI provides the real one.
class AppWindows {
  public:
    virtual ~AppWindows() = default;
    virtual void showWelcome() = 0;
    virtual void showSettings(SettingsPane pane) = 0;
    virtual void showWhatsNew(const std::vector<brevant::WhatsNew::Release>& releases) = 0;
    virtual void showCrashNote(const brevant::CrashNote::Model& model) = 0;
};

// The status item in the desktop's tray: it redraws from the app's state when told.
class StatusItem {
  public:
    virtual ~StatusItem() = default;
    virtual void update() = 0;
};

} // namespace varandel
