#pragma once

#include "Varandel/StripBar/StripLevels.h"
#include "Varandel/StripBar/StripOverlay.h"
#include "Varandel/StripBar/TabBars.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace varandel::stripbar {

// The strip bar's share of the overlay presenter: the strip indicator and timeline, the tab bars and
// the levels display, each made on first use, with the presenter's calls routed to them. The overlay
// controller owns one, forwards these calls and adds its own (the Overview, jump labels, the drop
// preview). Main thread only.
class StripBarOverlays {
  public:
    struct Services {
        std::shared_ptr<StripBarHost> host;
        std::shared_ptr<StripBarWindows> windows;
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<HotkeyClaims> hotkeys;
        std::shared_ptr<PointerState> pointer;
        std::shared_ptr<const AppearancePreferences> appearance;
        std::shared_ptr<const TextMeasure> measure;
    };

    explicit StripBarOverlays(Services services);

    // While tiling runs the tab bars and the indicator are brought up to date; otherwise everything
    // is hidden.
    void refresh();
    void followFrames();
    void hideAll();
    void showStrip(const StripKey& key, bool hold);
    // The levels display, then an open timeline follows to the strip now shown.
    void showLevels(const StripKey& key, const std::optional<std::string>& note);
    void clickedElsewhere();
    bool timelineOpen() const;
    bool timelinePinned() const;
    // Not while the Overview is open.
    void beginTimelinePeek(const StripKey& key);
    void endTimelinePeek(bool pin);
    void closeTimeline();
    double reservedHeight(int columns, const Display& display) const;
    // One line per display's bar for the diagnostics report.
    std::map<std::string, std::string> debugLines() const;

    StripOverlay& indicator();
    TabBars& tabBars();
    StripLevels& levels();

  private:
    Services services_;
    std::shared_ptr<StripOverlay> indicator_;
    std::shared_ptr<TabBars> tabBars_;
    std::shared_ptr<StripLevels> levels_;
};

} // namespace varandel::stripbar
