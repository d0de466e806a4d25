/*
 * Answers questions about actions from one constant table and builds the maps of default
 * shortcuts. The table expands from the same macro list as the enum, so an action's numeric value
 * is its row index, and its name, title, section and indicator flag are read from that row. Text
 * is turned into an action by searching the table, exactly or after normalising both sides. The
 * shortcut maps are keyed by raw value text.
 */
#include "VarandelEngine/Action.h"

#include <charconv>
#include <string>
#include <utility>

namespace varandel {

namespace {

// Filled by position from the macro below, so the field order must match it. The views point at
// string literals, which last as long as the program.
struct ActionRow {
    Action action;
    std::string_view rawValue;
    std::string_view title;
    ActionSection section;
    bool showsStrip;
};

// #name makes the case name itself the raw value: focusRight, second in the list, becomes row 1
// with the text "focusRight".
constexpr std::array<ActionRow, kActionCount> kRows{{
#define VARANDEL_ACTION_ROW(name, title, section, flash)                                                     \
    {Action::name, #name, title, ActionSection::section, flash},
    VARANDEL_ACTIONS(VARANDEL_ACTION_ROW)
#undef VARANDEL_ACTION_ROW
}};

// The index is not checked, so the argument must be a declared case.
const ActionRow& row(Action action) {
    return kRows[static_cast<std::size_t>(action)];
}

// The number after a prefix, when all of the rest reads as a decimal whole number.
std::optional<int> numberAfter(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return std::nullopt;
    std::string_view rest = text.substr(prefix.size());
    if (rest.empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // from_chars stops at the first character it cannot use, so the end is tested too: "1a" reads
    // 1 but is refused. "Left" or a number too big for int sets the error.
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return value;
}

std::string lowerWithoutHyphens(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '-') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

// macOS virtual key codes (US-ANSI names).
namespace key {
// The codes name key positions, not characters. Code 0 is the A key, so zero cannot serve as a
// mark for no key.
constexpr int a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, c = 8, v = 9, q = 12, w = 13, r = 15, t = 17;
constexpr int equal = 24, minus = 27, rightBracket = 30, o = 31, leftBracket = 33, p = 35, l = 37, j = 38,
              k = 40;
constexpr int n = 45, tab = 48, zero = 29, pageUp = 116, pageDown = 121;
constexpr int left = 123, right = 124, down = 125, up = 126;
// The digits 1 to 9; 5 and 6 are not in ascending order.
constexpr std::array<int, 9> digits{18, 19, 20, 21, 23, 22, 26, 28, 25};
} // namespace key

using brevant::KeyCombo;
using M = ShortcutMasks;

struct DefaultRow {
    Action action;
    std::vector<KeyCombo> combos;
};

} // namespace

const std::array<Action, kActionCount>& allActions() {
    static const std::array<Action, kActionCount> all = [] {
        std::array<Action, kActionCount> out{};
        for (std::size_t i = 0; i < kRows.size(); ++i)
            out[i] = kRows[i].action;
        return out;
    }();
    return all;
}

std::string_view toString(Action action) {
    return row(action).rawValue;
}

std::optional<Action> actionFromString(std::string_view rawValue) {
    for (const auto& r : kRows)
        if (r.rawValue == rawValue) return r.action;
    return std::nullopt;
}

std::optional<Action> actionNamed(std::string_view text) {
    // Raw values contain capitals, so both sides must be normalised: "Focus-Left" and focusLeft
    // both become "focusleft".
    std::string wanted = lowerWithoutHyphens(text);
    for (const auto& r : kRows)
        if (lowerWithoutHyphens(r.rawValue) == wanted) return r.action;
    return std::nullopt;
}

std::string_view title(Action action) {
    return row(action).title;
}
ActionSection section(Action action) {
    return row(action).section;
}
bool showsStrip(Action action) {
    return row(action).showsStrip;
}
// The number is read from the name, so focus3 gives 3 and focusLeft gives none. It counts from 1,
// while a Strip's column indexes start at 0.
std::optional<int> jumpIndex(Action action) {
    return numberAfter(row(action).rawValue, "focus");
}
std::optional<int> moveIndex(Action action) {
    return numberAfter(row(action).rawValue, "moveTo");
}

Bindings defaultBindings() {
    // No combination appears twice, and nothing below checks for that, so a new row needs a free
    // one, also against the digit shortcuts added by the loop.
    const std::vector<DefaultRow> literal{
        {Action::focusLeft, {{key::left, M::ctrlOpt}, {key::h, M::ctrlOpt}}},
        {Action::focusRight, {{key::right, M::ctrlOpt}, {key::l, M::ctrlOpt}}},
        {Action::focusUp, {{key::up, M::ctrlOpt}, {key::k, M::ctrlOpt}}},
        {Action::focusDown, {{key::down, M::ctrlOpt}, {key::j, M::ctrlOpt}}},
        {Action::focusFirst, {{key::left, M::ctrlOptCmd}}},
        {Action::focusLast, {{key::right, M::ctrlOptCmd}}},
        {Action::focusPrevious, {{key::tab, M::ctrlOpt}}},
        {Action::focusNextDisplay, {}},
        {Action::focusStripAbove, {{key::up, M::ctrlOptCmd}, {key::pageUp, M::ctrlOpt}}},
        {Action::focusStripBelow, {{key::down, M::ctrlOptCmd}, {key::pageDown, M::ctrlOpt}}},
        {Action::moveToStripAbove, {{key::up, M::ctrlOptShiftCmd}, {key::pageUp, M::ctrlOptShift}}},
        {Action::moveToStripBelow, {{key::down, M::ctrlOptShiftCmd}, {key::pageDown, M::ctrlOptShift}}},
        {Action::moveLeft, {{key::left, M::ctrlOptShift}, {key::h, M::ctrlOptShift}}},
        {Action::moveRight, {{key::right, M::ctrlOptShift}, {key::l, M::ctrlOptShift}}},
        {Action::moveUp, {{key::up, M::ctrlOptShift}, {key::k, M::ctrlOptShift}}},
        {Action::moveDown, {{key::down, M::ctrlOptShift}, {key::j, M::ctrlOptShift}}},
        {Action::moveFirst, {{key::left, M::ctrlOptShiftCmd}}},
        {Action::moveLast, {{key::right, M::ctrlOptShiftCmd}}},
        {Action::cycleWidth, {{key::r, M::ctrlOpt}}},
        {Action::fullWidth, {{key::f, M::ctrlOpt}}},
        {Action::center, {{key::c, M::ctrlOpt}}},
        {Action::wider, {{key::w, M::ctrlOpt}}},
        {Action::narrower, {{key::s, M::ctrlOpt}}},
        {Action::taller, {{key::w, M::ctrlOptShift}}},
        {Action::shorter, {{key::s, M::ctrlOptShift}}},
        {Action::equalizeHeights, {{key::zero, M::ctrlOpt}}},
        {Action::stackLeft, {{key::a, M::ctrlOpt}}},
        {Action::stackRight, {{key::d, M::ctrlOpt}}},
        {Action::popOutRight, {{key::d, M::ctrlOptShift}}},
        {Action::popOutLeft, {{key::a, M::ctrlOptShift}}},
        {Action::toggleTabbed, {{key::t, M::ctrlOptShift}}},
        {Action::toggleFloat, {{key::t, M::ctrlOpt}}},
        {Action::sendToNextDisplay, {{key::n, M::ctrlOpt}}},
        {Action::toggleTiling, {{key::q, M::ctrlOpt}}},
        {Action::overview, {{key::o, M::ctrlOpt}}},
        {Action::jumpLabels, {{key::g, M::ctrlOpt}}},
        {Action::toggleScratchpad, {{key::p, M::ctrlOpt}}},
        {Action::undo, {{key::z, M::ctrlOpt}}},
        {Action::redo, {{key::z, M::ctrlOptShift}}},
    };
    Bindings out;
    for (const auto& r : literal)
        out[std::string(toString(r.action))] = r.combos;
    for (int n = 1; n <= 9; ++n) {
        // The array starts at 0 and n at 1: for n = 5 the code is digits[4] = 23, for n = 6 it is
        // 22. The text keys built below have to equal the raw values focus1 to focus9 and moveTo1
        // to moveTo9.
        const int code = key::digits[static_cast<std::size_t>(n - 1)];
        out["focus" + std::to_string(n)] = {KeyCombo(code, M::ctrlOpt)};
        out["moveTo" + std::to_string(n)] = {KeyCombo(code, M::ctrlOptShift)};
    }
    return out;
}

// These entries must stay as they are: if one changed, a stored binding that still has the old
// default would no longer match and would pass for a user's choice.
Bindings punctuationDefaults() {
    return {
        {"wider", {KeyCombo(key::equal, M::ctrlOpt)}},
        {"narrower", {KeyCombo(key::minus, M::ctrlOpt)}},
        {"taller", {KeyCombo(key::equal, M::ctrlOptShift)}},
        {"shorter", {KeyCombo(key::minus, M::ctrlOptShift)}},
        {"stackLeft", {KeyCombo(key::rightBracket, M::ctrlOpt)}},
        {"stackRight", {KeyCombo(key::leftBracket, M::ctrlOpt)}},
        {"popOutRight", {KeyCombo(key::rightBracket, M::ctrlOptShift)}},
        {"popOutLeft", {KeyCombo(key::leftBracket, M::ctrlOptShift)}},
    };
}

// A comparison has to go by action as well as by keys: W with Shift is narrower here but taller in
// defaultBindings. wider has no entry in this set.
Bindings version2SizeDefaults() {
    return {
        {"narrower", {KeyCombo(key::w, M::ctrlOptShift)}},
        {"taller", {KeyCombo(key::v, M::ctrlOpt)}},
        {"shorter", {KeyCombo(key::v, M::ctrlOptShift)}},
    };
}

} // namespace varandel
