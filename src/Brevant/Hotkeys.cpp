#include "Brevant/Hotkeys.h"

#include <limits>
#include <utility>

namespace brevant {

Hotkeys::Hotkeys(std::shared_ptr<HotkeyService> service) : service_(std::move(service)) {}

Hotkeys::~Hotkeys() {
    // The service may outlive the registry (a test's fake); it must not call into a registry that
    // is gone.
    if (service_ && installed_) service_->installHandler(nullptr);
}

Hotkeys& Hotkeys::shared() {
    // Never destroyed: hot keys stay registered for the life of the process, and nothing must
    // reach a registry torn down while static objects go.
    static Hotkeys* registry = new Hotkeys();
    return *registry;
}

void Hotkeys::setService(std::shared_ptr<HotkeyService> service) {
    if (service == service_) return;
    if (service_) {
        unregisterBindings();
        unregisterClaims();
        if (installed_) service_->installHandler(nullptr);
    }
    service_ = std::move(service);
    installed_ = false;
    if (suspended_) return;
    registerBindings(bindings_);
    const auto claims = claims_;
    for (const auto& [combo, action] : claims)
        claim(combo, action);
}

void Hotkeys::install() {
    if (installed_) return;
    installed_ = true;
    if (service_) service_->installHandler([this](HotkeyID id) { return handlePress(id); });
}

std::optional<Hotkeys::Added> Hotkeys::add(const KeyCombo& combo) {
    install();
    // The last id is never handed out, so that ids cannot come round again: once the rest are
    // spent, every further attempt fails.
    if (nextID_ == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const std::uint32_t id = nextID_++;
    if (!service_) return std::nullopt;
    auto ref = service_->registerHotkey(combo, HotkeyID{signature, id});
    if (!ref) return std::nullopt;
    return Added{*ref, id};
}

void Hotkeys::unregisterBindings() {
    for (const auto& [id, entry] : registered_)
        if (service_) service_->unregisterHotkey(entry.ref);
    registered_.clear();
}

void Hotkeys::unregisterClaims() {
    for (const auto& [id, entry] : claimed_)
        if (service_) service_->unregisterHotkey(entry.ref);
    claimed_.clear();
}

void Hotkeys::setTaken(KeyComboSet taken) {
    takenWillChange_.notify(taken);
    taken_ = std::move(taken);
}

void Hotkeys::registerBindings(const Bindings& bindings) {
    bindings_ = bindings;
    if (suspended_) return;
    unregisterBindings();
    KeyComboSet failures;
    // The map lists names in ascending order, so registration order never depends on how the
    // bindings were given.
    for (const auto& [name, combos] : bindings_)
        for (const KeyCombo& combo : combos) {
            if (auto added = add(combo))
                registered_[added->id] = Registered{added->ref, name};
            else
                failures.insert(combo);
        }
    setTaken(std::move(failures));
}

void Hotkeys::claim(const KeyCombo& combo, Action action) {
    claims_[combo] = std::move(action);
    if (suspended_) return;
    for (const auto& [id, entry] : claimed_)
        if (entry.combo == combo) return; // the registration there now runs the new action
    // A refused claim is not reported; it stays in `claims_` and is tried again at resume().
    if (auto added = add(combo)) claimed_[added->id] = Claimed{added->ref, combo};
}

void Hotkeys::release(const KeyCombo& combo) {
    claims_.erase(combo);
    for (auto it = claimed_.begin(); it != claimed_.end();) {
        if (it->second.combo == combo) {
            if (service_) service_->unregisterHotkey(it->second.ref);
            it = claimed_.erase(it);
        } else {
            ++it;
        }
    }
}

void Hotkeys::suspend() {
    if (suspended_) return;
    unregisterBindings();
    unregisterClaims();
    suspended_ = true;
}

void Hotkeys::resume() {
    if (!suspended_) return;
    suspended_ = false;
    registerBindings(bindings_);
    const auto claims = claims_; // claim() writes into the table it would walk
    for (const auto& [combo, action] : claims)
        claim(combo, action);
}

bool Hotkeys::handlePress(HotkeyID id) {
    if (id.signature != signature) return false;
    fire(id.id);
    return true;
}

void Hotkeys::fire(std::uint32_t id) {
    if (auto c = claimed_.find(id); c != claimed_.end()) {
        // A copy: the action may release its own claim (and so destroy what it runs from).
        auto action = claims_.find(c->second.combo);
        if (action != claims_.end() && action->second) {
            Action run = action->second;
            run();
        }
        return;
    }
    if (auto r = registered_.find(id); r != registered_.end() && handler) {
        const std::string name = r->second.name;
        auto run = handler;
        run(name);
    }
}

std::map<std::uint32_t, std::string> Hotkeys::registeredNames() const {
    std::map<std::uint32_t, std::string> names;
    for (const auto& [id, entry] : registered_)
        names[id] = entry.name;
    return names;
}

std::map<std::uint32_t, KeyCombo> Hotkeys::claimedCombos() const {
    std::map<std::uint32_t, KeyCombo> combos;
    for (const auto& [id, entry] : claimed_)
        combos[id] = entry.combo;
    return combos;
}

} // namespace brevant
