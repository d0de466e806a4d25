#pragma once

#include "BrevantCore/KeyCombo.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varandel {

// The part of the global hot-key registry that overlays use while they take the keyboard: a
// claim binds a combination to an action until it is released. The registry keeps one action per
// combination (the latest claim wins) and a release ends the claim whoever made it.
class HotkeyClaims {
  public:
    virtual ~HotkeyClaims() = default;
    virtual void claim(const brevant::KeyCombo& combo, std::function<void()> action) = 0;
    virtual void release(const brevant::KeyCombo& combo) = 0;
};

// The claims of a hot-key registry with `claim(combo, action)` and `release(combo)`, held by
// reference: the registry outlives the overlays.
template <class Registry> class RegistryClaims final : public HotkeyClaims {
  public:
    explicit RegistryClaims(Registry& registry) : registry_(registry) {}
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        registry_.claim(combo, std::move(action));
    }
    void release(const brevant::KeyCombo& combo) override { registry_.release(combo); }

  private:
    Registry& registry_;
};

// Claims of several overlays on one combination, kept apart. The registry alone would let the
// first overlay to close end a claim another overlay still relies on: Escape would stop closing
// the Overview because the jump labels over it closed. Here every claimant is named; the latest
// claimant's action holds the combination, a release hands it back to the claimant before, and
// only the last release ends the registry's claim.
class KeyClaimStack {
  public:
    explicit KeyClaimStack(std::shared_ptr<HotkeyClaims> registry);

    // A claimant that claims again moves to the top with its new action.
    void claim(const brevant::KeyCombo& combo, const std::string& claimant, std::function<void()> action);
    // Ends only that claimant's claim; a claimant without one changes nothing.
    void release(const brevant::KeyCombo& combo, const std::string& claimant);

    // The claimants of a combination, earliest first; the last one's action runs.
    std::vector<std::string> claimants(const brevant::KeyCombo& combo) const;

  private:
    struct Claim {
        std::string claimant;
        std::function<void()> action;
    };
    struct ComboOrder {
        bool operator()(const brevant::KeyCombo& a, const brevant::KeyCombo& b) const {
            return a.keyCode != b.keyCode ? a.keyCode < b.keyCode : a.modifiers < b.modifiers;
        }
    };
    std::shared_ptr<HotkeyClaims> registry_;
    std::map<brevant::KeyCombo, std::vector<Claim>, ComboOrder> claims_;
};

} // namespace varandel
