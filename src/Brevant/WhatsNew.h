#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Host/Foundation/UserDefaults.h"

namespace brevant {

// What the releases since the user's last version brought, shown once after an update. The app
// hands in its releases, whether onboarding is done and how to show them; this decides whether
// and which to show and compares dotted version numbers. Main thread only.
class WhatsNew {
  public:
    struct Button {
        std::string title;
        std::function<void()> perform;
    };

    struct Feature {
        std::string id;     // unique among the features shown together
        std::string symbol; // the row's icon, by symbol name
        std::string title;
        std::string detail; // may hold key symbols
        // Asked each time the row is built; nothing, or a closure giving nothing, shows no badge.
        std::function<std::optional<std::string>()> badge;
        std::optional<Button> button;
    };

    struct Release {
        std::string version; // dotted, such as 0.7.4
        std::vector<Feature> features;
    };

    using Present = std::function<void(const std::vector<Release>&)>;

    static constexpr const char* seenVersionKey = "whatsNewSeenVersion";
    static constexpr const char* subtitle = "A few things to try since your last update.";
    static constexpr const char* doneButton = "Done";

    static void configure(std::vector<Release> releases, std::optional<std::string> assumedSeen,
                          std::function<bool()> onboarded, Present present);
    static const std::vector<Release>& releases();

    // At launch: records the running version as seen, then presents the releases after the one
    // seen before, up to the running one, when onboarding is done.
    static void showIfUpdated();
    // The newest release alone, whatever was seen.
    static void showLatest();

    // Dotted whole numbers compared piece by piece; empty pieces dropped, pieces that are no whole
    // number and missing pieces count as 0.
    static bool isNewer(std::string_view a, std::string_view b);
    // Every piece a whole number, and at least one: a version worth recording as seen.
    static bool isParseable(std::string_view version);

    // What the list shows: the heading ("What's new in <app> 0.7"), the version in it (the first
    // release's, or the running one, to two pieces) and every feature of the releases in order.
    static std::string titleVersion(const std::vector<Release>& releases);
    static std::string heading(const std::vector<Release>& releases);
    static std::vector<Feature> features(const std::vector<Release>& releases);

    // The user defaults the seen version is kept in (the standard ones unless a test sets others)
    // and the running version (the main bundle's unless a test sets another).
    static void setDefaultsForTesting(std::shared_ptr<host::UserDefaults> defaults);
    static void setRunningVersionForTesting(std::optional<std::string> version);
    static void resetForTesting();
};

} // namespace brevant
