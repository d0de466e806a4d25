#pragma once

#include "Host/Desktop/Desktop.h"
#include "Varandel/Overlays/KeyClaimStack.h"
#include "Varandel/Overlays/Overlays.h"
#include "VarandelEngine/Platform/InputSource.h"
#include "VarandelEngine/Platform/Scheduler.h"

#include <memory>

namespace varandel::ui {

// The app's overlay layer on the X desktop: panels are Qt windows on the QApplication's X
// connection, stacked through xcb, and the stacking list is read from `desktop`. Made on the main
// thread after the QApplication. Assign the window manager to its `manager` right after building
// the manager; until then every overlay stays hidden. The controller refreshes itself when the
// app becomes or stops being the active app. Overlays that take the keyboard claim Escape through
// the controller's `keyClaims`, a stack over `hotkeys` (the global hot-key registry); without a
// registry the claims reach nothing and only the panels' own keys close them. The edge tabs sense the
// pointer through the controller's `edgePointer`, assigned before their first use.
std::shared_ptr<Overlays> makeOverlays(std::shared_ptr<host::Desktop> desktop,
                                       std::shared_ptr<InputSource> input,
                                       std::shared_ptr<Scheduler> scheduler,
                                       std::shared_ptr<HotkeyClaims> hotkeys = nullptr);

// Makes the controller's edge tabs and jump labels the ones drawn in this folder, in the
// controller's own panels, with the desktop's app icons, on glass, in the desktop's look, the
// labels claiming Escape through the controller's `keyClaims`. Call before either is first used.
void useDrawnEdgeChildren(Overlays& overlays, std::shared_ptr<Scheduler> scheduler);

// The Qt toolkit and app side alone, for tests that bring their own stacking list.
std::shared_ptr<OverlayToolkit> makeOverlayToolkit();
std::shared_ptr<OverlayEnvironment> makeOverlayEnvironment();

} // namespace varandel::ui
