/*
 * Turns one display's switch into an edit of the stored list of disabled uuids, and words a
 * display's size.
 */
#include "Varandel/SettingsPanes/DisplaysPaneModel.h"

#include "Varandel/SettingsPanes/ValueText.h"

#include <algorithm>

namespace varandel::displays_pane {

bool isTiled(const Config& config, const std::string& uuid) {
    const auto& list = config.disabledDisplays;
    return std::find(list.begin(), list.end(), uuid) == list.end();
}

std::vector<std::string> disabledAfter(const std::vector<std::string>& disabled, const std::string& uuid,
                                       bool tiled) {
    std::vector<std::string> out;
    for (const auto& each : disabled)
        if (each != uuid) out.push_back(each);
    if (!tiled) out.push_back(uuid);
    return out;
}

void DisplayBinding::set(bool tiled) const {
    editConfig(*store_, [&](Config& config) {
        config.disabledDisplays = disabledAfter(config.disabledDisplays, uuid_, tiled);
        // Reports a change even when the list comes out equal, so each flip assigns the
        // configuration. Switching A off in [A, B] stores [B, A], since the uuid is removed before
        // it is appended.
        return true;
    });
}

std::string sizeLine(const Display& display) {
    return sizeText(display.frame.size.width, display.frame.size.height);
}

} // namespace varandel::displays_pane
