// The list of strip names people pick from, in their language's order. Apart from the rest of the
// naming (WindowManager+Levels.cpp) because that order comes from ICU, which the statically linked
// command-line client, pulling in the engine's level code, does not carry.
#include "Host/Foundation/Collation.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace varandel {

std::vector<std::string> WindowManager::stripNames() const {
    std::vector<std::string> names;
    std::set<std::string> met;
    for (const auto& [key, strip] : strips)
        if (strip.name && met.insert(*strip.name).second) names.push_back(*strip.name);
    // In the user's language's order, case ignored: a list people read, not one machines compare.
    const host::LocalizedCaseInsensitiveOrder order;
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return order(a, b); });
    return names;
}

} // namespace varandel
