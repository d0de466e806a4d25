#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowManager.h"

#include <set>

namespace varandel {

void WindowManager::refreshSpaces() {
    for (const auto& d : displays)
        currentSpace[d.uuid] = system->currentSpace(d.uuid);
}

void WindowManager::spaceChanged() {
    // Temporary: the Spaces are read again and the shown strips laid out; windows are not yet
    // reconciled with the Spaces they are on, and running apps are not searched for new windows.
    refreshSpaces();
    relayout(everyKey(), false, ScrollPolicy::reveal, true, false);
    overlays->spaceChanged();
}

void WindowManager::displaysChanged() {
    // Temporary: the displays and Spaces are read again and every strip laid out; strips of a
    // display that went away are not moved to another one yet (they wait for it to return).
    const std::vector<Display> oldDisplays = displays;
    const std::map<std::string, SpaceID> oldSpaces = currentSpace;
    displays = system->displays();
    refreshSpaces();
    std::set<std::string> before, after;
    for (const auto& d : oldDisplays)
        before.insert(d.uuid);
    for (const auto& d : displays)
        after.insert(d.uuid);
    EngineLog::spaces()([&] { return "displays changed: " + std::to_string(displays.size()) + " now"; });
    if (before != after) session().rememberSetup(oldDisplays, oldSpaces);
    if (before != after) session().restoreSetup(displays);
    relayout(everyKey(), false, ScrollPolicy::reveal, true, false);
    if (onChange) onChange();
}

} // namespace varandel
