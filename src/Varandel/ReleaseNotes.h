#pragma once

#include "Brevant/WhatsNew.h"
#include "Varandel/SettingsPane.h"
#include "VarandelEngine/Action.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// The app's releases and what each brought, newest first, for the what's-new notes. A feature is
// tied to an action (its badge shows the action's current first shortcut and "Try It" performs
// it) or to a settings pane ("Settings…" opens it), or to neither.
class ReleaseNotes {
  public:
    static constexpr const char* assumedSeen = "0.4.4";
    static constexpr const char* tryItTitle = "Try It";
    static constexpr const char* settingsTitle = "Settings\u2026";

    static const std::vector<brevant::WhatsNew::Release>& releases();

    static brevant::WhatsNew::Feature feature(std::string id, std::string symbol, std::string title,
                                              std::string detail, Action action);
    static brevant::WhatsNew::Feature feature(std::string id, std::string symbol, std::string title,
                                              std::string detail, SettingsPane pane);

    // The first shortcut of the action in the settings in force, in symbol form; nothing when it
    // has none.
    static std::optional<std::string> badge(Action action);

    // What the buttons do: the app points these at its window manager and its settings window
    // at launch. Until then the buttons do nothing.
    static void setActionPerformer(std::function<void(Action)> perform);
    static void setPaneOpener(std::function<void(SettingsPane)> open);
};

} // namespace varandel
