/*
 * Keeps an ordered list of named claims for each key combination, and passes the newest action on
 * to the registry. Whenever the top of a list changes, the registry is told again, so it holds the
 * action of the last entry. Without a registry only the lists are kept.
 */
#include "Varandel/Overlays/KeyClaimStack.h"

#include <algorithm>

namespace varandel {

KeyClaimStack::KeyClaimStack(std::shared_ptr<HotkeyClaims> registry) : registry_(std::move(registry)) {}

void KeyClaimStack::claim(const brevant::KeyCombo& combo, const std::string& claimant,
                          std::function<void()> action) {
    auto& stack = claims_[combo];
    std::erase_if(stack, [&](const Claim& c) { return c.claimant == claimant; });
    // The action is copied here because the registry receives the original, and a later release
    // may need to hand this one back.
    stack.push_back({claimant, action});
    if (registry_) registry_->claim(combo, std::move(action));
}

void KeyClaimStack::release(const brevant::KeyCombo& combo, const std::string& claimant) {
    auto found = claims_.find(combo);
    if (found == claims_.end()) return;
    auto& stack = found->second;
    auto mine =
        std::find_if(stack.begin(), stack.end(), [&](const Claim& c) { return c.claimant == claimant; });
    if (mine == stack.end()) return;
    // Must be worked out before the erase, which invalidates the iterator.
    const bool wasOnTop = std::next(mine) == stack.end();
    stack.erase(mine);
    if (stack.empty()) {
        claims_.erase(found);
        if (registry_) registry_->release(combo);
        return;
    }
    // The one before gets its own action back; one lower down changes nothing on the keyboard.
    if (wasOnTop && registry_) registry_->claim(combo, stack.back().action);
}

std::vector<std::string> KeyClaimStack::claimants(const brevant::KeyCombo& combo) const {
    std::vector<std::string> out;
    auto found = claims_.find(combo);
    if (found != claims_.end())
        for (const auto& c : found->second)
            out.push_back(c.claimant);
    return out;
}

} // namespace varandel
