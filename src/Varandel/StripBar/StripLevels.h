#pragma once

#include "Varandel/StripBar/StripBarPorts.h"
#include "VarandelEngine/Platform/Scheduler.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::stripbar {

// The levels display: for a moment after the shown level of a display changes, a strip is named or
// a window was put on a strip, a small panel at the top centre of the display lists that display's
// levels, one row each with the strip's name and its columns' app icons, the shown level marked and
// an optional note below. One panel per display, kept and reused. Main thread only.
class StripLevels : public std::enable_shared_from_this<StripLevels> {
  public:
    static constexpr int maxIcons = 8;
    static constexpr double hideAfter = 0.9;
    static constexpr double hideAfterNote = 2.2;
    static constexpr double fadeDuration = 0.3;
    static constexpr double rowHeight = 60;

    static std::shared_ptr<StripLevels> create(std::shared_ptr<StripBarHost> host,
                                               std::shared_ptr<StripBarWindows> windows,
                                               std::shared_ptr<Scheduler> scheduler,
                                               std::shared_ptr<const TextMeasure> measure);

    void show(const StripKey& key, const std::optional<std::string>& note);
    void hideAll();
    // Brings a panel that is up to date with the strips it lists (a strip named, a window come or
    // gone while it shows), keeping its time to hide.
    void refresh();

    // The rows for a key: every level of its display and Space, the key's own marked as shown.
    static std::vector<LevelsRow> rows(const StripBarManager& manager, const StripBarHost& host,
                                       const StripKey& key);
    // A row's label: its name, else "Strip " and its 1-based position.
    static std::string label(const LevelsRow& row, int index);
    static Size size(const std::vector<LevelsRow>& rows, const std::optional<std::string>& note,
                     const TextMeasure& measure);
    // Centred at the top of the visible frame, 12 points below its top edge.
    static Rect frameFor(Size size, const Display& display);

    LevelsWindow* panel(const std::string& display);
    bool hidePending(const std::string& display) const { return hideWork_.count(display) > 0; }

  private:
    StripLevels(std::shared_ptr<StripBarHost> host, std::shared_ptr<StripBarWindows> windows,
                std::shared_ptr<Scheduler> scheduler, std::shared_ptr<const TextMeasure> measure)
        : host_(std::move(host)), windows_(std::move(windows)), scheduler_(std::move(scheduler)),
          measure_(std::move(measure)) {}

    void scheduleHide(const std::string& display, double after);
    void fill(LevelsWindow& window, const Display& display, const std::vector<LevelsRow>& rows,
              const std::optional<std::string>& note);

    // What each display's panel shows while it is up.
    struct Shown {
        StripKey key;
        std::optional<std::string> note;
        std::vector<LevelsRow> rows;
    };
    std::map<std::string, Shown> shown_;

    std::shared_ptr<StripBarHost> host_;
    std::shared_ptr<StripBarWindows> windows_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<const TextMeasure> measure_;
    std::map<std::string, std::unique_ptr<LevelsWindow>> panels_;
    std::map<std::string, std::shared_ptr<ScheduledTask>> hideWork_;
};

} // namespace varandel::stripbar
