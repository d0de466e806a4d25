#pragma once

#include "Brevant/SettingsStore.h"
#include "VarandelEngine/Action.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varandel {

// Which of the welcome window's seven practice items the user has done since launch. The window
// manager reports every action it performs; each action ticks the item it practises. Kept in
// memory only. Main thread only.
class Practice {
  public:
    enum class Item { focus, move, size, stack, overview, jump, scratchpad };
    static constexpr std::array<Item, 7> allItems{Item::focus,    Item::move, Item::size,      Item::stack,
                                                  Item::overview, Item::jump, Item::scratchpad};

    // The actions whose shortcuts an item's chip shows.
    static std::vector<Action> actions(Item item);
    static std::string_view description(Item item);
    // The item an action ticks, if any.
    static std::optional<Item> item(Action action);

    void tried(Action action);
    const std::set<Item>& done() const { return done_; }
    bool isDone(Item item) const { return done_.count(item) != 0; }
    // Told only when an item is newly done.
    brevant::Subscription subscribe(std::function<void(const std::set<Item>&)> observer) {
        return changes_.add(std::move(observer));
    }

    static Practice& shared();

    // The chip of a list row: the first shortcut of each action that has one. With one modifier
    // set for all, "Ctrl+Alt+Left / Right"; otherwise each written out, two spaces apart; "No shortcut" for
    // none.
    static std::string keys(const std::vector<Action>& actions, const Bindings& bindings);
    // The chip read aloud: each shortcut spoken, ", " between them.
    static std::string spokenKeys(const std::vector<Action>& actions, const Bindings& bindings);
    static std::string_view accessibilityValue(bool done) { return done ? "Done" : "Not yet"; }

  private:
    std::set<Item> done_;
    brevant::ObserverList<std::set<Item>> changes_;
};

} // namespace varandel
