#pragma once

#include "Varandel/Overlays/EdgeTabs.h"
#include "Varandel/Overlays/JumpLabels.h"
#include "Varandel/UI/Overlays/EdgeTabCarrier.h"
#include "Varandel/UI/Overlays/EdgeTabSurfaces.h"

#include <functional>
#include <memory>

namespace varandel::ui {

// What the overlay controller hands its edge tabs and jump labels when it makes them.
struct EdgeTabServices {
    OverlayCarrierMaker carriers;            // the controller's panels
    AppIconLookup icons;                     // the app icons cache
    EdgeTabView::Surface surface;            // the glass the tabs sit on; none: a plain card
    std::function<EdgeTabLook()> look;       // dark or light; none: dark
    std::shared_ptr<Scheduler> scheduler;    // the delayed opening
    std::shared_ptr<EdgeTabPointer> pointer; // the desktop's pointer moves
    std::function<bool()> reduceMotion;      // none: motion is not reduced
    std::shared_ptr<KeyClaimStack> claims;   // Escape, shared with every overlay that claims it
    std::function<Point()> mouse;            // the pointer now, top-left coordinates
};

// The controller's edge tabs, drawn as the views of this folder.
std::shared_ptr<EdgeTabs> makeEdgeTabs(EdgeTabsHost& host, const EdgeTabServices& services);
// The controller's jump labels, drawn as the views of this folder.
std::shared_ptr<JumpLabels> makeJumpLabels(JumpLabelsHost& host, const EdgeTabServices& services);

} // namespace varandel::ui
