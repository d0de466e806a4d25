#pragma once

#include "Varandel/StripBar/StripBarModel.h"
#include "Varandel/StripBar/StripBarPanel.h"
#include "Varandel/StripBar/StripBarPorts.h"
#include "VarandelEngine/Platform/Scheduler.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varandel::stripbar {

// Everything the strip bar shows on the desktop: per display the strip indicator (the icons bar or
// the minimap), flashed after strip moves and hidden on a timer unless it is set to stay, and the
// timeline, the same bar expanded to a chip per window, open as a peek while the chord is held or
// pinned to take the keyboard. The window manager is reached through the host for each operation
// and nothing happens once it is gone. Main thread only.
class StripOverlay : public std::enable_shared_from_this<StripOverlay> {
  public:
    enum class TimelineMode { off, peek, pinned };

    // Escape: key code 53, no modifiers.
    static constexpr brevant::KeyCombo escape{53, 0};
    static constexpr double hideAfter = 1.2;
    static constexpr double hideAfterHold = 2.5;
    static constexpr double fadeDuration = 0.35;

    struct Services {
        std::shared_ptr<StripBarHost> host;
        std::shared_ptr<StripBarWindows> windows;
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<HotkeyClaims> hotkeys;
        std::shared_ptr<PointerState> pointer;
        std::shared_ptr<const AppearancePreferences> appearance;
    };

    static std::shared_ptr<StripOverlay> create(Services services);

    // Presenter calls.
    void refresh();
    void hideAll();
    void show(const StripKey& key, bool hold);
    void timelineFollows(const StripKey& key);
    void clickedElsewhere();
    bool timelineOpen() const { return timeline_ != TimelineMode::off; }
    bool timelinePinned() const { return timeline_ == TimelineMode::pinned; }
    // Through the presenter, which passes a peek on only while the Overview is closed.
    void beginTimelinePeek(const StripKey& key);
    void beginPeek(const StripKey& key);
    void endPeek(bool pin);
    void closeTimeline();

    // The bar's tiles of a strip on a display.
    std::vector<StripBarModel::Tile> tiles(const Strip& strip, const Display& display) const;
    // The minimap's contents of a strip on a display, and the minimap's frame for them.
    MinimapContents minimapContents(const Strip& strip, const Display& display) const;
    static Rect minimapFrame(const MinimapContents& contents, bool labels, const Display& display);

    // The height an always-shown icons bar takes off the bottom of a display: a one-row bar of the
    // columns and 14 points of margin; 0 when no icons bar is shown always (or no manager).
    static double reservedHeight(const Config& config, int columns, const Display& display);
    static double reservedHeight(const StripBarManager* manager, int columns, const Display& display);

    // State, for the presenter, diagnostics and tests.
    TimelineMode timeline() const { return timeline_; }
    std::optional<StripKey> timelineKey() const { return timelineKey_; }
    StripBarPanel* bar(const std::string& display);
    MinimapWindow* minimap(const std::string& display);
    bool hidePending(const std::string& display) const { return hideWork_.count(display) > 0; }
    bool isFading(const std::string& display) const { return fading_.count(display) > 0; }
    // One line per display with a bar, under the first eight characters of the display's uuid
    // (the whole uuid where another display's begins with the same eight).
    std::map<std::string, std::string> debugLines() const;
    // The displays that have a bar panel, and those that have a minimap panel.
    std::vector<std::string> barDisplays() const;
    std::vector<std::string> minimapDisplays() const;

  private:
    explicit StripOverlay(Services services);

    // What showing a key's strip needs: the manager, the strip (not empty) and its display; none
    // when the manager is gone, the strip is empty or missing, or the display is unknown.
    struct Shown {
        std::shared_ptr<StripBarManager> manager;
        const Strip* strip = nullptr;
        Display display;
    };
    std::optional<Shown> shown(const StripKey& key) const;
    void showBar(const StripKey& key, bool expanded, bool revive);
    void showMinimap(const StripKey& key);
    void scheduleHide(const std::string& display, bool hold);
    void hide(const std::string& display);
    bool isShowing(const std::string& display) const;
    void fade(const std::string& display);
    void wire(StripBarModel& model, const StripKey& key);
    MinimapWindow& minimapWindow(const std::string& display);
    void giveUpKeys();
    std::string label(const std::optional<BarWindowInfo>& window, TimelineLabels labels) const;

    Services services_;
    std::map<std::string, std::unique_ptr<StripBarPanel>> bars_;
    std::map<std::string, std::unique_ptr<MinimapWindow>> minimaps_;
    std::map<std::string, std::shared_ptr<ScheduledTask>> hideWork_;
    std::set<std::string> fading_;
    TimelineMode timeline_ = TimelineMode::off;
    std::optional<StripKey> timelineKey_;
};

} // namespace varandel::stripbar
