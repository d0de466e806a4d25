#pragma once

#include "Varandel/Overview/OverviewController.h"
#include "Varandel/X11/WindowPreviews.h"
#include "VarandelEngine/WindowManager.h"

#include <functional>
#include <memory>

namespace varandel::ui {

// The Overview's services in the running app: the Qt panel, the desktop's reduced-motion
// preference, window thumbnails through the desktop's capture (which needs no permission on this
// desktop, so capture is always allowed and there is nothing to ask for), Qt's screens for their
// scale, and the previews setting switched on through the app's settings store. The thumbnails
// arrive on the main thread through `previews`.
overview::OverviewServices appOverviewServices(std::function<std::shared_ptr<WindowManager>()> manager,
                                               std::shared_ptr<WindowPreviews> previews);

// Switches window previews on in the app's settings store, which saves the configuration and
// applies it to the window manager.
void turnOnOverviewPreviews();

} // namespace varandel::ui
