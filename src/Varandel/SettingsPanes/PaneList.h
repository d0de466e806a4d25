#pragma once

#include "Brevant/SettingsStore.h"
#include "Varandel/SettingsPane.h"

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace varandel {

// Every pane in sidebar order.
const std::array<SettingsPane, 9>& allSettingsPanes();

// The symbol shown beside a pane's title in the sidebar (a symbol name of the app's icon set; the
// window maps it to the desktop's icon theme).
std::string_view paneIcon(SettingsPane pane);

// The pane whose title is exactly this text, case and spacing included ("Trackpad & Mouse").
std::optional<SettingsPane> settingsPaneFromTitle(std::string_view title);

// The pane the `settings` command opens: the case name equal to the argument lower-cased, else
// General (also without an argument).
SettingsPane settingsPaneForCommand(std::optional<std::string_view> argument);

// The one holder of the pane the settings window shows: set by whoever opens the window and by
// the sidebar, observed by the window. Main thread only.
class SettingsRouter {
  public:
    static SettingsRouter& shared();

    SettingsPane pane() const { return pane_; }
    // Every assignment is published, so a window opened again at the pane it shows still comes
    // to the front at it.
    void setPane(SettingsPane pane);
    // The sidebar's selection: a cleared selection leaves the pane as it is.
    void select(std::optional<SettingsPane> pane);

    brevant::Subscription subscribe(std::function<void(const SettingsPane&)> observer) {
        return observers_.add(std::move(observer));
    }

  private:
    SettingsPane pane_ = SettingsPane::general;
    brevant::ObserverList<SettingsPane> observers_;
};

} // namespace varandel
