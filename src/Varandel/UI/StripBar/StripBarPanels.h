#pragma once

#include "Varandel/Overlays/Overlays.h"
#include "Varandel/StripBar/StripBarPorts.h"

#include <QColor>

#include <memory>

namespace varandel::stripbar::ui {

// The strip bar's overlay windows on the controller's Qt panels: the bar (its view over a glass
// surface, taking the keyboard while the timeline is pinned), the minimap, the tab bars and the
// levels display. Main thread only.
class QtStripBarWindows final : public StripBarWindows {
  public:
    QtStripBarWindows(std::shared_ptr<const AppearancePreferences> appearance, QColor accent);

    std::unique_ptr<StripBarWindow> makeBar(std::shared_ptr<StripBarModel> model) override;
    std::unique_ptr<MinimapWindow> makeMinimap() override;
    std::unique_ptr<TabBarWindow> makeTabBar() override;
    std::unique_ptr<LevelsWindow> makeLevels() override;

  private:
    std::shared_ptr<const AppearancePreferences> appearance_;
    QColor accent_;
};

// Draws the strip bar, its timeline, the tab bars and the levels display on the controller's
// panels, with the shared app icons and the desktop's appearance settings.
void useDrawnStripBar(Overlays& overlays, std::shared_ptr<Scheduler> scheduler);

} // namespace varandel::stripbar::ui
