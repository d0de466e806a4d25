/*
 * Turns performed actions into ticked practice items and builds the shortcut texts shown or spoken
 * beside them. An action reported to tried is mapped to its item, and the first report for an item
 * adds it to the done set and notifies the observers. The texts don't depend on that progress:
 * they are worked out from the actions and bindings passed in. The mapping back from actions is
 * wider than the list shown for an item, so focusUp ticks focus though the chip shows left and
 * right.
 */
#include "Varandel/Practice.h"

#include "Brevant/KeyNames.h"
#include "Brevant/SpokenKeys.h"

#include <algorithm>

namespace varandel {

namespace {

// Looks each action up under its toString name and takes the first of its combos. Unbound actions
// are skipped, so the result keeps the order of the actions but can be shorter than the list, or
// empty.
std::vector<brevant::KeyCombo> firstShortcuts(const std::vector<Action>& actions, const Bindings& bindings) {
    std::vector<brevant::KeyCombo> out;
    for (Action action : actions) {
        auto entry = bindings.find(std::string(toString(action)));
        if (entry != bindings.end() && !entry->second.empty()) out.push_back(entry->second.front());
    }
    return out;
}

} // namespace

std::vector<Action> Practice::actions(Item item) {
    switch (item) {
    case Item::focus:
        return {Action::focusLeft, Action::focusRight};
    case Item::move:
        return {Action::moveLeft, Action::moveRight};
    case Item::size:
        return {Action::wider, Action::narrower};
    case Item::stack:
        return {Action::stackLeft, Action::stackRight};
    case Item::overview:
        return {Action::overview};
    case Item::jump:
        return {Action::jumpLabels};
    case Item::scratchpad:
        return {Action::toggleScratchpad};
    }
    return {};
}

std::string_view Practice::description(Item item) {
    switch (item) {
    case Item::focus:
        return "Move focus along the strip";
    case Item::move:
        return "Move the column";
    case Item::size:
        return "Make it wider or narrower";
    case Item::stack:
        return "Stack it into the column on the left or right";
    case Item::overview:
        return "See the whole strip at once";
    case Item::jump:
        return "Jump to any window by its letter";
    case Item::scratchpad:
        return "Call up a scratchpad app (you choose which)";
    }
    return {};
}

std::optional<Practice::Item> Practice::item(Action action) {
    // Tested before the switch because these actions have no case there and would otherwise end in
    // the default, ticking nothing.
    if (jumpIndex(action)) return Item::focus;
    switch (action) {
    case Action::focusLeft:
    case Action::focusRight:
    case Action::focusUp:
    case Action::focusDown:
    case Action::focusFirst:
    case Action::focusLast:
    case Action::focusPrevious:
    case Action::focusNextDisplay:
        return Item::focus;
    case Action::moveLeft:
    case Action::moveRight:
    case Action::moveUp:
    case Action::moveDown:
    case Action::moveFirst:
    case Action::moveLast:
    case Action::moveTo1:
    case Action::moveTo2:
    case Action::moveTo3:
    case Action::moveTo4:
    case Action::moveTo5:
    case Action::moveTo6:
    case Action::moveTo7:
    case Action::moveTo8:
    case Action::moveTo9:
        return Item::move;
    case Action::cycleWidth:
    case Action::fullWidth:
    case Action::wider:
    case Action::narrower:
        return Item::size;
    case Action::stackLeft:
    case Action::stackRight:
        return Item::stack;
    case Action::overview:
        return Item::overview;
    case Action::jumpLabels:
        return Item::jump;
    case Action::toggleScratchpad:
        return Item::scratchpad;
    default:
        return std::nullopt;
    }
}

void Practice::tried(Action action) {
    auto which = item(action);
    // The insertion reports false for an item already in the set, so wider followed by narrower
    // notifies once. Observers get the set with the new item already in it.
    if (!which || !done_.insert(*which).second) return;
    changes_.notify(done_);
}

Practice& Practice::shared() {
    static Practice practice;
    return practice;
}

std::string Practice::keys(const std::vector<Action>& actions, const Bindings& bindings) {
    auto combos = firstShortcuts(actions, bindings);
    if (combos.empty()) return "No shortcut";
    // Reading the front combo relies on the empty case having returned above. A single combo
    // matches itself and so takes the short form.
    const bool sameModifiers = std::all_of(combos.begin(), combos.end(), [&](const brevant::KeyCombo& c) {
        return c.modifiers == combos.front().modifiers;
    });
    std::string text;
    if (sameModifiers) {
        // The modifiers once, then the keys: "Ctrl+Alt+Left / Right".
        text = brevant::KeyNames::modifierNames(combos.front().modifiers);
        // Combos without modifiers get no leading plus: two bare arrow keys read "Left / Right".
        if (!text.empty()) text += '+';
        for (std::size_t i = 0; i < combos.size(); ++i)
            text += (i ? " / " : "") + brevant::KeyNames::keyName(combos[i].keyCode);
        return text;
    }
    for (std::size_t i = 0; i < combos.size(); ++i)
        text += (i ? "  " : "") + brevant::KeyNames::display(combos[i]);
    return text;
}

std::string Practice::spokenKeys(const std::vector<Action>& actions, const Bindings& bindings) {
    auto combos = firstShortcuts(actions, bindings);
    if (combos.empty()) return "No shortcut";
    std::string text;
    // Unlike the written chip, this repeats the modifiers for every shortcut, since each combo is
    // turned into its full display text before it is made speakable.
    for (std::size_t i = 0; i < combos.size(); ++i)
        text += (i ? ", " : "") + brevant::SpokenKeys::text(brevant::KeyNames::display(combos[i]));
    return text;
}

} // namespace varandel
