/*
 * Turns the controller's services into the environments that EdgeTabs and JumpLabels are created
 * with, giving each a maker function for its windows.
 */
#include "Varandel/UI/Overlays/EdgeTabParts.h"

namespace varandel::ui {

std::shared_ptr<EdgeTabs> makeEdgeTabs(EdgeTabsHost& host, const EdgeTabServices& services) {
    EdgeTabEnvironment env;
    // The services are copied into the lambda, so it does not depend on the caller's struct living
    // on. The look is asked for anew at each call, so a later surface follows a change between
    // dark and light.
    env.makeSurface = [carriers = services.carriers, icons = services.icons, surface = services.surface,
                       look = services.look](EdgeTabSide side,
                                             bool inCaptures) -> std::unique_ptr<EdgeTabSurface> {
        if (!carriers) return nullptr;
        return std::make_unique<EdgeTabQtSurface>(side, inCaptures, carriers, icons,
                                                  look ? look() : EdgeTabLook::dark, surface);
    };
    env.scheduler = services.scheduler;
    env.pointer = services.pointer;
    env.reduceMotion = services.reduceMotion;
    return EdgeTabs::create(host, std::move(env));
}

std::shared_ptr<JumpLabels> makeJumpLabels(JumpLabelsHost& host, const EdgeTabServices& services) {
    JumpLabelsEnvironment env;
    env.makePanel = jumpLabelPanels(services.carriers);
    env.claims = services.claims;
    env.pointer = services.mouse;
    return JumpLabels::create(host, std::move(env));
}

} // namespace varandel::ui
