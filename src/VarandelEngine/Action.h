#pragma once

#include "BrevantCore/KeyCombo.h"
#include "VarandelEngine/EnumNames.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varandel {

// Everything a user can ask the window manager to do. The raw value (the case name) is the stable
// identifier of shortcuts, the command line and links; the order is the order of every list.
// One table holds case, title, section and whether the action flashes the strip indicator, so none
// of them can drift from the others.
//
//  X(case, title, section, showsStrip)
#define VARANDEL_ACTIONS(X)                                                                                  \
    X(focusLeft, "Focus left", navigate, true)                                                               \
    X(focusRight, "Focus right", navigate, true)                                                             \
    X(focusUp, "Focus up in stack", navigate, true)                                                          \
    X(focusDown, "Focus down in stack", navigate, true)                                                      \
    X(focusFirst, "Focus first column", navigate, true)                                                      \
    X(focusLast, "Focus last column", navigate, true)                                                        \
    X(focusPrevious, "Back to the last window", navigate, true)                                              \
    X(focusNextDisplay, "Focus next display", navigate, true)                                                \
    X(focusStripAbove, "Go to the strip above", navigate, false)                                             \
    X(focusStripBelow, "Go to the strip below", navigate, false)                                             \
    X(moveToStripAbove, "Move column to the strip above", move, false)                                       \
    X(moveToStripBelow, "Move column to the strip below", move, false)                                       \
    X(focus1, "Jump to column 1", navigate, true)                                                            \
    X(focus2, "Jump to column 2", navigate, true)                                                            \
    X(focus3, "Jump to column 3", navigate, true)                                                            \
    X(focus4, "Jump to column 4", navigate, true)                                                            \
    X(focus5, "Jump to column 5", navigate, true)                                                            \
    X(focus6, "Jump to column 6", navigate, true)                                                            \
    X(focus7, "Jump to column 7", navigate, true)                                                            \
    X(focus8, "Jump to column 8", navigate, true)                                                            \
    X(focus9, "Jump to column 9", navigate, true)                                                            \
    X(moveLeft, "Move column left", move, true)                                                              \
    X(moveRight, "Move column right", move, true)                                                            \
    X(moveUp, "Move window up in stack", move, true)                                                         \
    X(moveDown, "Move window down in stack", move, true)                                                     \
    X(moveFirst, "Move column to start", move, true)                                                         \
    X(moveLast, "Move column to end", move, true)                                                            \
    X(moveTo1, "Move column to position 1", move, true)                                                      \
    X(moveTo2, "Move column to position 2", move, true)                                                      \
    X(moveTo3, "Move column to position 3", move, true)                                                      \
    X(moveTo4, "Move column to position 4", move, true)                                                      \
    X(moveTo5, "Move column to position 5", move, true)                                                      \
    X(moveTo6, "Move column to position 6", move, true)                                                      \
    X(moveTo7, "Move column to position 7", move, true)                                                      \
    X(moveTo8, "Move column to position 8", move, true)                                                      \
    X(moveTo9, "Move column to position 9", move, true)                                                      \
    X(cycleWidth, "Cycle preset widths", size, true)                                                         \
    X(fullWidth, "Toggle full width", size, true)                                                            \
    X(center, "Center the column", size, false)                                                              \
    X(wider, "Wider", size, false)                                                                           \
    X(narrower, "Narrower", size, false)                                                                     \
    X(taller, "Taller", size, false)                                                                         \
    X(shorter, "Shorter", size, false)                                                                       \
    X(equalizeHeights, "Equalize heights", size, false)                                                      \
    X(stackLeft, "Stack into left column", stacks, true)                                                     \
    X(stackRight, "Stack into right column", stacks, true)                                                   \
    X(popOutRight, "Pop out to the right", stacks, true)                                                     \
    X(popOutLeft, "Pop out to the left", stacks, true)                                                       \
    X(toggleTabbed, "Toggle tabbed column", stacks, false)                                                   \
    X(toggleFloat, "Float / unfloat window", stacks, false)                                                  \
    X(sendToNextDisplay, "Send to next display", system, false)                                              \
    X(toggleTiling, "Pause / resume tiling", system, false)                                                  \
    X(toggleTimeline, "Open / close the timeline", system, false)                                            \
    X(overview, "Overview of the whole strip", navigate, true)                                               \
    X(jumpLabels, "Jump to a window", navigate, false)                                                       \
    X(toggleScratchpad, "Scratchpad: call it up or send it away", system, false)                             \
    X(undo, "Undo the last change to the strip", system, false)                                              \
    X(redo, "Redo", system, false)

enum class Action {
#define VARANDEL_ACTION_CASE(name, title, section, flash) name,
    VARANDEL_ACTIONS(VARANDEL_ACTION_CASE)
#undef VARANDEL_ACTION_CASE
};

inline constexpr int kActionCount = 0
#define VARANDEL_ACTION_COUNT(name, title, section, flash) +1
    VARANDEL_ACTIONS(VARANDEL_ACTION_COUNT)
#undef VARANDEL_ACTION_COUNT
    ;

// The groups of the settings window, the menu and the command line's action list.
enum class ActionSection { navigate, move, size, stacks, system };

inline constexpr EnumNames<ActionSection, 5> kActionSectionNames{{{
    {ActionSection::navigate, "Navigate"},
    {ActionSection::move, "Move"},
    {ActionSection::size, "Size"},
    {ActionSection::stacks, "Stacks"},
    {ActionSection::system, "System"},
}}};

inline std::string_view toString(ActionSection section) {
    return kActionSectionNames.name(section);
}
inline std::optional<ActionSection> actionSectionFromString(std::string_view text) {
    return kActionSectionNames.fromString(text);
}

// Every action in declaration order.
const std::array<Action, kActionCount>& allActions();

// The raw value: the case name.
std::string_view toString(Action action);
// Exact, case-sensitive match of a raw value; used for stored binding names and command names.
std::optional<Action> actionFromString(std::string_view rawValue);
// Looser, for typed names: lower-cased and with every hyphen removed ("Focus-Left", "move-to-1").
// Spaces and underscores are not forgiven.
std::optional<Action> actionNamed(std::string_view text);

std::string_view title(Action action);
ActionSection section(Action action);
// Carrying out the action flashes the strip indicator.
bool showsStrip(Action action);
// N for focus1 … focus9, none otherwise.
std::optional<int> jumpIndex(Action action);
// N for moveTo1 … moveTo9, none otherwise (moveToStripAbove included).
std::optional<int> moveIndex(Action action);

// The Carbon modifier sums every default shortcut is built from: all use Control and Option.
struct ShortcutMasks {
    static constexpr std::uint32_t ctrlOpt = brevant::KeyCombo::control | brevant::KeyCombo::option;
    static constexpr std::uint32_t ctrlOptShift = ctrlOpt | brevant::KeyCombo::shift;
    static constexpr std::uint32_t ctrlOptCmd = ctrlOpt | brevant::KeyCombo::command;
    static constexpr std::uint32_t ctrlOptShiftCmd = ctrlOptShift | brevant::KeyCombo::command;
};

// Action identifier to its shortcuts, in order. An empty list means the action has none.
using Bindings = std::map<std::string, std::vector<brevant::KeyCombo>>;

// The shortcuts a new configuration starts with (made afresh on every call). focusNextDisplay is
// present with no shortcut; toggleTimeline is absent.
Bindings defaultBindings();
// Defaults of earlier generations, only to tell a binding nobody changed from one a user chose.
Bindings punctuationDefaults();
Bindings version2SizeDefaults();

} // namespace varandel
