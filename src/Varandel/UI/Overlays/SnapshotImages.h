#pragma once

#include "Varandel/AppearancePreferences.h"
#include "Varandel/Overlays/Snapshots.h"

#include <QImage>

#include <memory>

namespace varandel::ui {

// An image encoded as PNG; none for a null image or when encoding fails.
snapshots::Picture encodePNG(const QImage& image);

// The snapshot command's images drawn off-screen with Qt: widgets rendered into images at scale 1
// or 2 (the images' device pixel ratio), forced into the dark or the light look where the image
// asks for one, otherwise in the app's own. `appearance` is what the desktop publishes (for the
// strip bar's own look when none is forced). Main thread only; needs a QApplication.
class QtSnapshotRenderer final : public SnapshotRenderer {
  public:
    explicit QtSnapshotRenderer(std::shared_ptr<const AppearancePreferences> appearance);

    std::vector<std::pair<std::string, snapshots::Picture>> edgeTabs() override;
    snapshots::Picture stripBar(const stripbar::StripBarModel& model, bool keyboard) override;
    snapshots::Picture focusBorder(const BorderStyle& style) override;
    snapshots::Picture overview(overview::OverviewModel& model, Size display, bool searching) override;
    snapshots::Picture welcome() override;
    snapshots::Picture checklist(Practice& practice) override;
    snapshots::Picture coffeeButton(bool dark) override;
    snapshots::Picture menuBarIcons() override;

    // The same images before encoding, for tests that look at their pixels.
    QImage stripBarImage(const stripbar::StripBarModel& model, bool keyboard);
    QImage focusBorderImage(const BorderStyle& style);
    QImage overviewImage(overview::OverviewModel& model, Size display, bool searching);
    QImage welcomeImage();
    QImage checklistImage(Practice& practice);
    QImage coffeeButtonImage(bool dark);
    QImage menuBarIconsImage();

  private:
    std::shared_ptr<const AppearancePreferences> appearance_;
};

} // namespace varandel::ui
