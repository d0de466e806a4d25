#pragma once

#include "Varandel/SettingsPanes/PaneServices.h"

#include <functional>
#include <memory>

namespace varandel {

// The panes' services over the app's window manager: status (tiling, control of the screen,
// displays, swipes heard), the tiling switch, learned facts, strip names, running apps and the
// desktop's reduced motion. The manager is held weakly: once it is gone every service reads as
// nothing and does nothing. The setup checks and the hot-key registry's services are filled in by
// whoever owns those.
PaneServices livePaneServices(const std::shared_ptr<WindowManager>& manager,
                              std::function<bool()> swipeAvailable);

} // namespace varandel
