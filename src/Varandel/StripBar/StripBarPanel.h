#pragma once

#include "Varandel/StripBar/StripBarModel.h"
#include "Varandel/StripBar/StripBarPorts.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::stripbar {

// One display's strip bar window: it fills the model, sizes the bar from the model's metrics and
// places it at the bottom centre of the display's visible frame, animating moves while shown, and
// gives the bar the keyboard while the timeline is pinned. The strip overlay keeps one per display.
class StripBarPanel {
  public:
    StripBarPanel(std::unique_ptr<StripBarWindow> window, std::shared_ptr<StripBarModel> model,
                  std::shared_ptr<const AppearancePreferences> appearance);

    StripBarWindow& window() { return *window_; }
    const StripBarWindow& window() const { return *window_; }
    StripBarModel& model() { return *model_; }
    const StripBarModel& model() const { return *model_; }
    const std::shared_ptr<StripBarModel>& sharedModel() const { return model_; }
    std::optional<TimelineLook> look() const { return look_; }

    // Rows of an expanded bar: its tallest column, at least 1; a collapsed bar has one row.
    static int rowsFor(const std::vector<StripBarModel::Tile>& tiles, bool expanded);
    // The bar's frame on a display: centred, its bottom 12 points above the visible frame's bottom.
    static Rect frameFor(Size size, const Display& display);

    // `animate`: the app's animation setting; a shown bar glides to a new frame only with it on and
    // the desktop not asking for reduced motion.
    void place(std::vector<StripBarModel::Tile> tiles, bool expanded, bool labels, TimelineLook look,
               const Display& display, bool animate = true);
    void takeKeys(bool on);
    // One line for diagnostics: look, surface, size and flags.
    std::string debugDescription() const;

  private:
    void dress(TimelineLook look, double radius);

    std::unique_ptr<StripBarWindow> window_;
    std::shared_ptr<StripBarModel> model_;
    std::shared_ptr<const AppearancePreferences> appearance_;
    bool dressed_ = false;
    std::optional<TimelineLook> look_;
};

} // namespace varandel::stripbar
