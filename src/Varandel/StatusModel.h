#pragma once

#include "Brevant/SettingsStore.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <functional>
#include <vector>

namespace varandel {

// The small observable record of the running system that the app's own views bind to: whether
// tiling runs, whether the app controls the screen, the displays, and whether trackpad swipes are
// heard. Nothing tells the views of these facts, so the model is refreshed by `update()` at the
// moments that matter, and tells its observers only of what really changed. Main thread only.
class StatusModel {
  public:
    struct Sources {
        std::function<bool()> running;
        std::function<bool()> trusted;
        std::function<std::vector<Display>()> managerDisplays; // the window manager's, empty before it starts
        std::function<std::vector<Display>()> systemDisplays;  // what the desktop reports
        std::function<bool()> swipeAvailable;
    };
    enum class Property { running, trusted, displays, swipeAvailable };

    // Takes `trusted` and the system's displays at once; running and swipes start false.
    explicit StatusModel(Sources sources = {});

    // The process's model, read by the app's windows and the settings panes. Made on first use
    // without sources (everything false and empty); the app gives it its sources at launch.
    static StatusModel& shared();
    // New sources; `trusted` and the system's displays are read at once, as when made. Observers
    // are not told: the next update() tells them what changed.
    void setSources(Sources sources);

    bool running() const { return running_; }
    bool trusted() const { return trusted_; }
    const std::vector<Display>& displays() const { return displays_; }
    bool swipeAvailable() const { return swipeAvailable_; }

    // Reads every fact afresh; each property that changed is told, in the order above.
    void update();
    brevant::Subscription subscribe(std::function<void(const Property&)> observer) {
        return changes_.add(std::move(observer));
    }

  private:
    Sources sources_;
    bool running_ = false;
    bool trusted_ = false;
    std::vector<Display> displays_;
    bool swipeAvailable_ = false;
    brevant::ObserverList<Property> changes_;
};

} // namespace varandel
