#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace varandel {

// An app's icon: width × height pixels, ARGB (not premultiplied), row by row.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    bool operator==(const IconImage&) const = default;
};

// The icons of running apps by process id, shared by every overlay. An icon is looked up once and
// kept until its app ends; a process without one (or not running) is asked again next time.
// Main thread only.
class AppIcons {
  public:
    using Lookup = std::function<std::optional<IconImage>(std::int32_t pid)>;

    static AppIcons& shared();

    // How an icon is found on this desktop; the app sets it once at start.
    void setLookup(Lookup lookup) { lookup_ = std::move(lookup); }
    std::shared_ptr<const IconImage> icon(std::int32_t pid);
    // The app ended: its icon goes, and a later process with its id is asked afresh.
    void appTerminated(std::int32_t pid) {
        cache_.erase(pid);
        misses_.erase(pid);
    }
    // An app without an icon is asked again only after this long: every tile and card of its
    // windows asks, and each look-up reads the desktop.
    static constexpr double missRetrySeconds = 5.0;
    // Monotonic seconds; tests move their own.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    bool holds(std::int32_t pid) const { return cache_.count(pid) > 0; }

  private:
    Lookup lookup_;
    std::map<std::int32_t, std::shared_ptr<const IconImage>> cache_;
    std::map<std::int32_t, double> misses_; // when each app was last found without an icon
    std::function<double()> clock_ = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
};

} // namespace varandel
