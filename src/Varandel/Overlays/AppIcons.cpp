/*
 * Answers icon requests from a cache by process id, then from recent misses, and only then by the
 * lookup, whose outcome goes into one of the two.
 */
#include "Varandel/Overlays/AppIcons.h"

namespace varandel {

AppIcons& AppIcons::shared() {
    static AppIcons icons;
    return icons;
}

std::shared_ptr<const IconImage> AppIcons::icon(std::int32_t pid) {
    auto it = cache_.find(pid);
    if (it != cache_.end()) return it->second;
    // No miss is recorded here, so a process asked about before setLookup needn't wait out the
    // retry time.
    if (!lookup_ || pid <= 0) return nullptr;
    const double now = clock_();
    if (auto miss = misses_.find(pid); miss != misses_.end() && now - miss->second < missRetrySeconds)
        return nullptr;
    auto found = lookup_(pid);
    if (!found || found->width <= 0 || found->height <= 0 ||
        found->argb.size() != size_t(found->width) * size_t(found->height)) {
        misses_[pid] = now;
        return nullptr;
    }
    misses_.erase(pid);
    auto image = std::make_shared<const IconImage>(std::move(*found));
    cache_[pid] = image;
    return image;
}

} // namespace varandel
