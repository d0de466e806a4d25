/*
 * Holds the shared services, and toggles tiling only when the wanted state differs from the
 * running one.
 */
#include "Varandel/SettingsPanes/PaneServices.h"

namespace varandel {

PaneServices& PaneServices::shared() {
    static PaneServices services;
    return services;
}

bool tilingNeedsToggle(bool on, bool running) {
    return on != running;
}

void setTiling(WindowManager& manager, bool on) {
    if (tilingNeedsToggle(on, manager.running)) manager.toggle();
}

} // namespace varandel
