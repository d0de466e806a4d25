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

// Keeps the saved session: reads it when tiling starts (dropping strips older than 30 days and
// display setups older than 90), reshapes strips it has not seen before like the saved strips their
// windows match, keeps one arrangement per combination of displays and puts windows back into it
// when that combination returns, and saves a second after the last change of layout and at once
// when tiling stops. Made by the manager on first use over its session store; holds the manager
// without owning it.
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
    // Writes the session at once, then forgets it.
    void end();
    // A save one second from now, replacing a waiting one; the snapshot is taken then.
    void scheduleSave();
    // Every non-empty strip not seen before is matched against the saved strips, spread over its
    // saved levels when it held several, and reshaped like its saved strip, taking its name.
    void restoreNewStrips();
    // The displays as they were and each one's Space: their strips become the arrangement kept for
    // that combination of displays.
    void rememberSetup(const std::vector<Display>& displays, const std::map<std::string, SpaceID>& spaces);
    // When an arrangement is kept for these displays, its windows go back to the strips they had.
    void restoreSetup(const std::vector<Display>& displays);
    SavedSession snapshot() const;
    // A live strip that is the only level of its display and Space, whose windows come from several
    // saved levels, spread one window per column over levels 0, 1, … in the order of those levels;
    // unmatched windows go to level 0. Every window of the strip is in exactly one part. None when
    // the strip stays as it is.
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
    // The non-empty levels of each display's Space from the table (Space 0 when it has none).
    std::vector<SavedStrip> savedLevels(const std::vector<Display>& displays,
                                        const std::map<std::string, SpaceID>& spaces, double now) const;
    static SavedSetup setupOf(const std::vector<Display>& displays, std::vector<SavedStrip> strips,
                              double now);

    WindowManager& manager;
};

} // namespace varandel
