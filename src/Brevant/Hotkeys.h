#pragma once

#include "Brevant/SettingsStore.h"
#include "BrevantCore/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brevant {

// Orders key combinations by key code, then modifiers, so sets and maps of them list the same way
// every time.
struct KeyComboLess {
    bool operator()(const KeyCombo& a, const KeyCombo& b) const {
        return a.keyCode != b.keyCode ? a.keyCode < b.keyCode : a.modifiers < b.modifiers;
    }
};

using KeyComboSet = std::set<KeyCombo, KeyComboLess>;

// How a hot key is named to the system: the process's signature and the registration's own id.
struct HotkeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const HotkeyID&) const = default;
};

// The system's global-shortcut service, as the registry uses it: a combination registered under a
// caller-chosen id gives a reference or a refusal, references are unregistered, and presses come
// back with the id, on the main thread. The registry is the service's only client in the process.
class HotkeyService {
  public:
    using Ref = std::uint64_t;
    // Answers whether the press was one of the registry's (false lets others see it).
    using PressHandler = std::function<bool(HotkeyID)>;

    virtual ~HotkeyService() = default;
    virtual std::optional<Ref> registerHotkey(KeyCombo combo, HotkeyID id) = 0;
    virtual void unregisterHotkey(Ref ref) = 0;
    // Where presses go from now on; an empty handler stops them.
    virtual void installHandler(PressHandler handler) = 0;
};

// The process's global keyboard shortcuts: named bindings (whose presses reach `handler` with the
// binding's name) and temporary claims (whose presses run the claim's own action), both registered
// with the system's hot-key service, and withdrawn all together while a shortcut is recorded.
// Combinations the system refused are published in `taken`. Every registration attempt takes a new
// id, failed ones included, and no id is handed out twice in the life of the registry.
// Main thread only.
class Hotkeys {
  public:
    using Bindings = std::map<std::string, std::vector<KeyCombo>>;
    using Action = std::function<void()>;

    // "BRVT", first character in the highest byte, as four-character codes are packed.
    static constexpr std::uint32_t signature = (std::uint32_t{'B'} << 24) | (std::uint32_t{'R'} << 16) |
                                               (std::uint32_t{'V'} << 8) | std::uint32_t{'T'};

    explicit Hotkeys(std::shared_ptr<HotkeyService> service = nullptr);
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // The process's registry, made on first use and never destroyed. It has no service until the
    // app gives it one; until then every registration is refused.
    static Hotkeys& shared();

    // Moves every live registration to another service (none: nothing can be registered). The old
    // service's registrations are withdrawn; unless suspended, bindings and claims are registered
    // again with the new one, under new ids.
    void setService(std::shared_ptr<HotkeyService> service);
    const std::shared_ptr<HotkeyService>& service() const { return service_; }

    // Called with a binding's name when it fires.
    std::function<void(const std::string&)> handler;

    // The binding combinations whose last registration failed.
    const KeyComboSet& taken() const { return taken_; }
    // Observers are told the new value before `taken` takes it, on every assignment, even an
    // unchanged one.
    Subscription observeTaken(std::function<void(const KeyComboSet&)> observer) {
        return takenWillChange_.add(std::move(observer));
    }

    // Replaces every binding. While suspended only remembered; registered at resume().
    void registerBindings(const Bindings& bindings);
    // Binds one combination to a temporary action, replacing any earlier action for it.
    void claim(const KeyCombo& combo, Action action);
    // Ends the claim of a combination, whoever made it.
    void release(const KeyCombo& combo);
    // Withdraws every registration, and restores them all; a flag, not a count.
    void suspend();
    void resume();

    // A press the service delivered: false when it is not one of ours (another signature).
    bool handlePress(HotkeyID id);
    // Runs what the registration with this id stands for: a claim's action, else the handler with
    // the binding's name; nothing for an id that is no live registration.
    void fire(std::uint32_t id);

    // For tests and diagnostics.
    const Bindings& bindings() const { return bindings_; }
    std::uint32_t nextID() const { return nextID_; }
    // Live registrations: binding name by id, and claimed combination by id.
    std::map<std::uint32_t, std::string> registeredNames() const;
    std::map<std::uint32_t, KeyCombo> claimedCombos() const;

  private:
    struct Registered {
        HotkeyService::Ref ref = 0;
        std::string name;
    };
    struct Claimed {
        HotkeyService::Ref ref = 0;
        KeyCombo combo;
    };

    void install();
    struct Added {
        HotkeyService::Ref ref = 0;
        std::uint32_t id = 0;
    };
    std::optional<Added> add(const KeyCombo& combo);
    void unregisterBindings();
    void unregisterClaims();
    void setTaken(KeyComboSet taken);

    std::shared_ptr<HotkeyService> service_;
    KeyComboSet taken_;
    ObserverList<KeyComboSet> takenWillChange_;
    Bindings bindings_;
    std::map<std::uint32_t, Registered> registered_;
    std::map<KeyCombo, Action, KeyComboLess> claims_;
    std::map<std::uint32_t, Claimed> claimed_;
    std::uint32_t nextID_ = 1;
    bool installed_ = false;
    bool suspended_ = false;
};

} // namespace brevant
