#pragma once

#include "BrevantCore/KeyCombo.h"
#include "Varandel/SettingsPanes/ConfigBinding.h"
#include "VarandelEngine/Action.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varandel::shortcuts_pane {

// The actions of one section, in declaration order.
std::vector<Action> actionsIn(ActionSection section);
// The combinations of an action's row; none for an action without an entry.
std::vector<brevant::KeyCombo> combos(const Config& config, Action action);

// A combination belongs to one action at most: giving it to one takes it from every list (its own
// included) and appends it to this action's. Lists emptied this way stay, empty.
void addCombo(Bindings& bindings, Action action, const brevant::KeyCombo& combo);
// The action's list loses every copy; an action without an entry stays without one.
void removeCombo(Bindings& bindings, Action action, const brevant::KeyCombo& combo);

// The pane's edits over the store, each one assignment of the whole configuration.
class ShortcutsEditor {
  public:
    explicit ShortcutsEditor(ConfigStore& store) : store_(&store) {}
    void add(Action action, const brevant::KeyCombo& combo) const;
    void remove(Action action, const brevant::KeyCombo& combo) const;
    // The default shortcuts of every action; nothing else changes.
    void restoreDefaults() const;

  private:
    ConfigStore* store_;
};

// What the recorder does with a key press: Escape (with any modifiers) cancels; a key held with
// Command, Option or Control is recorded with its modifiers (Shift may be added); any other key
// beeps and recording goes on.
enum class RecorderOutcome { cancel, record, beep };
inline constexpr std::uint32_t kEscapeKeyCode = 53;
RecorderOutcome recorderOutcome(std::uint32_t keyCode, std::uint32_t carbonModifiers);

// A chip: the combination as symbols, its spoken form, the remove button's label and, when
// another client holds it, the warning.
struct Chip {
    std::string text;
    std::string spoken;
    std::string removeLabel;
    bool taken = false;
    std::string tooltip; // the warning's, or empty
    bool operator==(const Chip&) const = default;
};
Chip chip(const brevant::KeyCombo& combo, bool taken);
inline constexpr std::string_view kTakenTooltip = "Another app holds this shortcut";

std::string addAccessibilityLabel(Action action);
inline constexpr std::string_view kRecorderText = "Type shortcut…";
inline constexpr std::string_view kRecorderLabel = "Type a shortcut, or press Escape to cancel";
inline constexpr std::string_view kRestore = "Restore Default Shortcuts";
inline constexpr std::string_view kFooter =
    "Shortcuts use physical keys, so they work on AZERTY, QWERTZ and Dvorak. An action can have several "
    "shortcuts. Press Esc to cancel recording.\n\nWith a floating window in front, the keys that move and "
    "size "
    "columns place it instead: the move keys put it in the left, right, top or bottom half (again at the "
    "edge, "
    "onto the next display), Center centers it, Full width fills the screen and back, Wider, Narrower, "
    "Taller "
    "and Shorter size it, and Send to next display keeps its place there. An app whose windows float by rule "
    "opens its next ones where you last put one.";

} // namespace varandel::shortcuts_pane
