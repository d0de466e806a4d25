/*
 * Finds, adds and removes the key combinations bound to actions, and works out what the recorder
 * and the chips show. The free functions edit a Bindings map directly, and ShortcutsEditor runs
 * them inside the store's modify, so both follow the same rules. Entries are keyed by the action's
 * toString text, which lookups and edits must share.
 */
#include "Varandel/SettingsPanes/ShortcutsPaneModel.h"

#include "Brevant/KeyNames.h"

#include <algorithm>

namespace varandel::shortcuts_pane {

using brevant::KeyCombo;

std::vector<Action> actionsIn(ActionSection wanted) {
    std::vector<Action> out;
    for (Action action : allActions())
        if (section(action) == wanted) out.push_back(action);
    return out;
}

std::vector<KeyCombo> combos(const Config& config, Action action) {
    auto entry = config.bindings.find(std::string(toString(action)));
    return entry == config.bindings.end() ? std::vector<KeyCombo>{} : entry->second;
}

void addCombo(Bindings& bindings, Action action, const KeyCombo& combo) {
    // Erasing first also prevents duplicates: adding a combination the action already holds moves
    // it to the end of its list.
    for (auto& [name, list] : bindings)
        std::erase(list, combo);
    // operator[] creates the entry when the action has none yet.
    bindings[std::string(toString(action))].push_back(combo);
}

void removeCombo(Bindings& bindings, Action action, const KeyCombo& combo) {
    auto entry = bindings.find(std::string(toString(action)));
    if (entry != bindings.end()) std::erase(entry->second, combo);
}

void ShortcutsEditor::add(Action action, const KeyCombo& combo) const {
    store_->modify([&](Config& c) { addCombo(c.bindings, action, combo); });
}

void ShortcutsEditor::remove(Action action, const KeyCombo& combo) const {
    store_->modify([&](Config& c) { removeCombo(c.bindings, action, combo); });
}

void ShortcutsEditor::restoreDefaults() const {
    store_->modify([](Config& c) { c.bindings = defaultBindings(); });
}

RecorderOutcome recorderOutcome(std::uint32_t keyCode, std::uint32_t modifiers) {
    // Tested before the modifiers, since Escape held with Control would otherwise count as
    // recordable.
    if (keyCode == kEscapeKeyCode) return RecorderOutcome::cancel;
    return KeyCombo(static_cast<int>(keyCode), modifiers).isGlobal() ? RecorderOutcome::record
                                                                     : RecorderOutcome::beep;
}

Chip chip(const KeyCombo& combo, bool taken) {
    Chip c;
    c.text = brevant::KeyNames::display(combo);
    c.spoken = brevant::KeyNames::spoken(combo);
    c.removeLabel = "Remove " + c.spoken;
    c.taken = taken;
    if (taken) c.tooltip = kTakenTooltip;
    return c;
}

std::string addAccessibilityLabel(Action action) {
    return "Add a shortcut for " + std::string(title(action));
}

} // namespace varandel::shortcuts_pane
