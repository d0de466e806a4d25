#pragma once

#include "VarandelCore/SessionRecords.h"
#include "VarandelCore/Strip.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varandel {

class WindowManager;
class SessionStore;

// Keeps the saved session: reads it when tiling starts, saves a second after the last change of
// layout and at once when tiling stops. Made by the manager on first use over its session store.
class SessionController {
  public:
    SessionController(WindowManager& manager, std::shared_ptr<SessionStore> store);
    SessionController(const SessionController&) = delete;
    SessionController& operator=(const SessionController&) = delete;

    const std::shared_ptr<SessionStore> store;
    std::vector<SavedStrip> unseen; // saved strips no live strip has claimed, in file order
    std::set<StripKey> seen;        // strips already offered to restoring in this run
    std::vector<SavedSetup> setups;

    void begin();
    void end();
    void scheduleSave();
    void restoreNewStrips();
    void rememberSetup(const std::vector<Display>& displays, const std::map<std::string, SpaceID>& spaces);
    void restoreSetup(const std::vector<Display>& displays);
    SavedSession snapshot() const;
    std::optional<std::map<StripKey, Strip>> split(const Strip& strip, const StripKey& key,
                                                   const SessionMatches& matches,
                                                   const SavedSession& saved) const;

    static constexpr double stripMaxAge = 30 * 24 * 3600.0;
    static constexpr double setupMaxAge = 90 * 24 * 3600.0;

    static StripKey keyOf(const SavedStrip& strip) {
        return {strip.display, strip.space, strip.levelOrZero()};
    }

  private:
    SavedStrip save(const StripKey& key, const Strip& strip, double now) const;

    WindowManager& manager;
};

} // namespace varandel
