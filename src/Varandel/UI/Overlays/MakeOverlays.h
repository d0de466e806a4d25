#pragma once

#include "Host/Desktop/Desktop.h"
#include "Varandel/Overlays/Overlays.h"
#include "VarandelEngine/Platform/InputSource.h"
#include "VarandelEngine/Platform/Scheduler.h"

#include <memory>

namespace varandel::ui {

// The app's overlay layer on the X desktop: panels are Qt windows on the QApplication's X
// connection, stacked through xcb, and the stacking list is read from `desktop`. Made on the main
// thread after the QApplication. Assign the window manager to its `manager` right after building
// the manager; until then every overlay stays hidden. The controller refreshes itself when the
// app becomes or stops being the active app.
std::shared_ptr<Overlays> makeOverlays(std::shared_ptr<host::Desktop> desktop,
                                       std::shared_ptr<InputSource> input,
                                       std::shared_ptr<Scheduler> scheduler);

// The Qt toolkit and app side alone, for tests that bring their own stacking list.
std::shared_ptr<OverlayToolkit> makeOverlayToolkit();
std::shared_ptr<OverlayEnvironment> makeOverlayEnvironment();

} // namespace varandel::ui
