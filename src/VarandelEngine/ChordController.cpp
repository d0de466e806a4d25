/*
 * Turns each change of the modifier keys into the start or end of a chord, and switches key
 * watching and the timeline peek along with it.
 */
#include "VarandelEngine/ChordController.h"

#include "VarandelEngine/WindowManager.h"

namespace varandel {

void ChordController::modifiersChanged(Modifiers modifiers) {
    const bool held = modifiers.chordHeld();
    if (held && !start) {
        start = manager.scheduler->now();
        used = false;
        manager.input->watchKeys(true);
        if (manager.config.timelineOnModifiers) {
            if (auto key = manager.currentKey()) manager.overlays->beginTimelinePeek(*key);
        }
        return;
    }
    // The chord ends only when both keys are up: with one of them still down, `start` stays set
    // and the keys stay watched.
    const bool released =
        !modifiers.contains(Modifiers::control()) && !modifiers.contains(Modifiers::option());
    if (released && start) {
        const double began = *start;
        start.reset();
        manager.input->watchKeys(false);
        const bool pin = !used && !modifiers.contains(Modifiers::command()) &&
                         !modifiers.contains(Modifiers::shift()) &&
                         manager.scheduler->now() - began < quickRelease;
        manager.overlays->endTimelinePeek(pin);
    }
}

} // namespace varandel
