#pragma once

#include "Host/Desktop/Desktop.h"
#include "Varandel/Overlays/Overlays.h"

#include <memory>

namespace varandel::ui {

// How the overlay controller makes the Overview in the running app: the Qt panel and services,
// app icons from the shared icons, and window previews taken on the desktop's display. The
// capture's own X connection is opened only when previews are first asked for. A null desktop
// gives an Overview without previews.
Overlays::Factory<OverviewController> appOverviewFactory(const std::shared_ptr<host::Desktop>& desktop);

} // namespace varandel::ui
