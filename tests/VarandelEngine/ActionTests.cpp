/*
 * Pins down the action table, its name lookups and the shortcut tables keyed by action name. Most
 * tests walk allActions() and compare each answer with a rule or literal written out here, so a
 * change to the table has to be made in both places. The declaration order is the shared ground:
 * ordinal() turns an action into its position, and the section and strip flash rules use ranges of
 * those positions. The shortcut tests then tie the binding tables back to the actions by resolving
 * every key with actionFromString.
 */
#include "VarandelEngine/Action.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace varandel {
namespace action_tests {
namespace {

using brevant::KeyCombo;

int ordinal(Action a) {
    return static_cast<int>(a);
}

// An action added anywhere but at the end shifts every later ordinal. That breaks the anchors
// below and also the literal ranges in sectionByRule and the flash rule, so they need updating
// together.
TEST(ActionTable, FiftyEightActionsWithUniqueRawValuesInDeclarationOrder) {
    const auto& all = allActions();
    // Stops the test on a wrong count, because the anchors below index as far as 57 and would read
    // past the end of a shorter table.
    ASSERT_EQ(all.size(), 58u);
    // A set drops duplicates, so it reaches 58 only if no two actions share a raw value.
    std::set<std::string> raw;
    for (int i = 0; i < int(all.size()); ++i) {
        EXPECT_EQ(ordinal(all[i]), i);
        raw.insert(std::string(toString(all[i])));
        // Raw values are the stable identifiers: each one reads back exactly.
        EXPECT_EQ(actionFromString(toString(all[i])), all[i]);
    }
    EXPECT_EQ(raw.size(), 58u);
    // Anchors of the declared order that stored lists and menus depend on.
    const std::pair<int, const char*> anchors[] = {
        {0, "focusLeft"},    {7, "focusNextDisplay"}, {10, "moveToStripAbove"}, {12, "focus1"},
        {20, "focus9"},      {21, "moveLeft"},        {27, "moveTo1"},          {36, "cycleWidth"},
        {46, "popOutRight"}, {47, "popOutLeft"},      {53, "overview"},         {57, "redo"}};
    for (auto [index, name] : anchors)
        EXPECT_EQ(toString(all[index]), name) << index;
}

TEST(ActionTable, TitlesOfNumberedActionsFollowTheirIndex) {
    for (Action a : allActions()) {
        if (auto n = jumpIndex(a)) {
            EXPECT_EQ(title(a), "Jump to column " + std::to_string(*n));
        } else if (auto m = moveIndex(a)) {
            EXPECT_EQ(title(a), "Move column to position " + std::to_string(*m));
        } else {
            EXPECT_FALSE(title(a).empty()) << toString(a);
        }
    }
    // The loop takes its number from the same index functions, so a number wrong in both title and
    // index would pass there. These literals fix the actual values.
    EXPECT_EQ(title(Action::focus3), "Jump to column 3");
    EXPECT_EQ(title(Action::moveTo9), "Move column to position 9");
    EXPECT_EQ(title(Action::toggleScratchpad), "Scratchpad: call it up or send it away");
    EXPECT_EQ(title(Action::toggleFloat), "Float / unfloat window");
}

TEST(ActionTable, IndexesOnlyForTheNumberedActions) {
    struct Case {
        Action action;
        std::optional<int> jump, move;
    };
    // Besides the ends of the numbered runs, this covers names that begin like numbered ones, such
    // as focusStripAbove and moveToStripAbove, but must give no index.
    const Case cases[] = {
        {Action::focus1, 1, std::nullopt},
        {Action::focus9, 9, std::nullopt},
        {Action::moveTo1, std::nullopt, 1},
        {Action::moveTo6, std::nullopt, 6},
        {Action::focusStripAbove, std::nullopt, std::nullopt},
        {Action::moveToStripAbove, std::nullopt, std::nullopt},
        {Action::moveToStripBelow, std::nullopt, std::nullopt},
        {Action::focusLeft, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jumpIndex(c.action), c.jump) << toString(c.action);
        EXPECT_EQ(moveIndex(c.action), c.move) << toString(c.action);
    }
    // Each has_value() adds 0 or 1, so the totals catch an action not listed above that gains or
    // loses an index.
    int jumps = 0, moves = 0;
    for (Action a : allActions()) {
        jumps += jumpIndex(a).has_value();
        moves += moveIndex(a).has_value();
    }
    EXPECT_EQ(jumps, 9);
    EXPECT_EQ(moves, 9);
}

// The section rules, written out independently of the table, must agree with it for every action.
ActionSection sectionByRule(Action a) {
    // The checks run from exceptions to ranges, and the first match wins. Overview has ordinal 53
    // and would fall through to system if it were not named here, while the limit of 9 stops just
    // before moveToStripAbove at 10.
    const int i = ordinal(a);
    if (i <= 9 || a == Action::overview || a == Action::jumpLabels) return ActionSection::navigate;
    if (jumpIndex(a)) return ActionSection::navigate;
    if (a == Action::moveToStripAbove || a == Action::moveToStripBelow ||
        (i >= ordinal(Action::moveLeft) && i <= ordinal(Action::moveLast)))
        return ActionSection::move;
    if (moveIndex(a)) return ActionSection::move;
    // Position 36 is cycleWidth, straight after the nine moveTo actions at 27 to 35. popOutRight
    // at 46 falls in the next range, stacks.
    if (i >= 36 && i <= 43) return ActionSection::size;
    if (i >= 44 && i <= 49) return ActionSection::stacks;
    return ActionSection::system;
}

TEST(ActionTable, SectionsAndStripFlashFollowTheirRules) {
    int flashing = 0;
    for (Action a : allActions()) {
        EXPECT_EQ(section(a), sectionByRule(a)) << toString(a);
        const int i = ordinal(a);
        // Narrower than the navigate section: positions 8 and 9 belong to navigate but do not
        // flash. The optionals count as true when they hold a value, whatever the number is.
        bool flashByRule = i <= 7 || jumpIndex(a) || moveIndex(a) ||
                           (i >= ordinal(Action::moveLeft) && i <= ordinal(Action::moveLast)) ||
                           a == Action::cycleWidth || a == Action::fullWidth || a == Action::stackLeft ||
                           a == Action::stackRight || a == Action::popOutRight || a == Action::popOutLeft ||
                           a == Action::overview;
        EXPECT_EQ(showsStrip(a), flashByRule) << toString(a);
        flashing += showsStrip(a);
    }
    // 8 from positions 0 to 7, 9 jumps, 9 numbered moves, 6 from moveLeft to moveLast and the 7
    // named actions make 39.
    EXPECT_EQ(flashing, 39);
    EXPECT_EQ(section(Action::overview), ActionSection::navigate);
    EXPECT_TRUE(showsStrip(Action::overview));
    EXPECT_EQ(section(Action::center), ActionSection::size);
    EXPECT_FALSE(showsStrip(Action::center));
}

TEST(ActionTable, SectionsHaveExactRawValuesInOrder) {
    const auto all = kActionSectionNames.allCases();
    const char* names[] = {"Navigate", "Move", "Size", "Stacks", "System"};
    ASSERT_EQ(all.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(toString(all[i]), names[i]);
        EXPECT_EQ(actionSectionFromString(names[i]), all[i]);
    }
    // Section names are matched with their case, and a miss gives nullopt rather than a default
    // section.
    EXPECT_EQ(actionSectionFromString("navigate"), std::nullopt);
}

TEST(ActionLookup, ExactAndLooseNames) {
    struct Case {
        const char* text;
        std::optional<Action> exact, loose;
    };
    // The loose lookup ignores case and hyphens, even leading and trailing ones, but not spaces or
    // underscores. "focus10" must not settle for its prefix focus1.
    const Case cases[] = {
        {"focusLeft", Action::focusLeft, Action::focusLeft},
        {"Focus-Left", std::nullopt, Action::focusLeft},
        {"FOCUSLEFT", std::nullopt, Action::focusLeft},
        {"FocusLeft", std::nullopt, Action::focusLeft},
        {"move-to-1", std::nullopt, Action::moveTo1},
        {"--redo--", std::nullopt, Action::redo},
        {"focus left", std::nullopt, std::nullopt},
        {"focus_left", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"focus10", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(actionFromString(c.text), c.exact) << c.text;
        EXPECT_EQ(actionNamed(c.text), c.loose) << c.text;
    }
}

TEST(ActionDefaults, FiftySevenEntriesAllOnControlOption) {
    Bindings defaults = defaultBindings();
    // One fewer than the 58 actions: toggleTimeline has no entry at all, whereas focusNextDisplay
    // has an entry with an empty list.
    EXPECT_EQ(defaults.size(), 57u);
    EXPECT_FALSE(defaults.contains("toggleTimeline"));
    ASSERT_TRUE(defaults.contains("focusNextDisplay"));
    EXPECT_TRUE(defaults.at("focusNextDisplay").empty());
    // Combos are duplicates only when key code and modifiers both match, so focus6 on 22/6144 and
    // moveTo6 on 22/6656 can coexist.
    std::set<KeyCombo, bool (*)(const KeyCombo&, const KeyCombo&)> seen(
        [](const KeyCombo& a, const KeyCombo& b) {
            return std::pair(a.keyCode, a.modifiers) < std::pair(b.keyCode, b.modifiers);
        });
    for (const auto& [name, combos] : defaults) {
        EXPECT_TRUE(actionFromString(name).has_value()) << name;
        for (const auto& combo : combos) {
            // Masking lets further modifiers through: 6656 & 6144 is 6144 and passes, while a
            // combo lacking either control or option gives a smaller value.
            EXPECT_EQ(combo.modifiers & ShortcutMasks::ctrlOpt, ShortcutMasks::ctrlOpt) << name;
            EXPECT_TRUE(combo.isSafeDefault() || combo.keyCode == 48 || combo.keyCode == 116 ||
                        combo.keyCode == 121)
                << name;
            // Two actions sharing a default shortcut would make one of them unreachable.
            EXPECT_TRUE(seen.insert(combo).second)
                << name << " reuses " << combo.keyCode << "/" << combo.modifiers;
        }
    }
}

TEST(ActionDefaults, SpotChecksOfTheTable) {
    struct Case {
        const char* action;
        std::vector<KeyCombo> combos;
    };
    // Each pair is key code, then modifiers, and the order of combos in a list counts. Codes do
    // not rise with the digits: focus5 is 23 but focus6 is 22.
    const Case cases[] = {
        {"focusLeft", {{123, 6144}, {4, 6144}}},
        {"focus5", {{23, 6144}}},
        {"focus6", {{22, 6144}}},
        {"moveTo6", {{22, 6656}}},
        {"moveTo9", {{25, 6656}}},
        {"focusFirst", {{123, 6400}}},
        {"moveToStripBelow", {{125, 6912}, {121, 6656}}},
        {"equalizeHeights", {{29, 6144}}},
        {"redo", {{6, 6656}}},
    };
    Bindings defaults = defaultBindings();
    for (const auto& c : cases)
        EXPECT_EQ(defaults.at(c.action), c.combos) << c.action;
    // Ties the decimal modifiers above to the masks: shift adds 512 and command 256, so 6144 with
    // both is 6912.
    EXPECT_EQ(ShortcutMasks::ctrlOpt, 6144u);
    EXPECT_EQ(ShortcutMasks::ctrlOptShift, 6656u);
    EXPECT_EQ(ShortcutMasks::ctrlOptCmd, 6400u);
    EXPECT_EQ(ShortcutMasks::ctrlOptShiftCmd, 6912u);
}

TEST(ActionDefaults, OlderGenerations) {
    Bindings first = punctuationDefaults();
    Bindings second = version2SizeDefaults();
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(second.size(), 3u);
    // The right bracket belongs to stackLeft and popOutRight, the left one to stackRight and popOutLeft.
    EXPECT_EQ(first.at("stackLeft"), (std::vector<KeyCombo>{{30, 6144}}));
    EXPECT_EQ(first.at("popOutRight"), (std::vector<KeyCombo>{{30, 6656}}));
    EXPECT_EQ(first.at("stackRight"), (std::vector<KeyCombo>{{33, 6144}}));
    EXPECT_EQ(first.at("popOutLeft"), (std::vector<KeyCombo>{{33, 6656}}));
    EXPECT_EQ(second.at("narrower"), (std::vector<KeyCombo>{{13, 6656}}));
    EXPECT_EQ(second.at("taller"), (std::vector<KeyCombo>{{9, 6144}}));
    for (const auto& table : {first, second})
        for (const auto& [name, combos] : table) {
            // Fails if an action is renamed while one of these tables still uses the old name.
            EXPECT_TRUE(actionFromString(name).has_value()) << name;
            EXPECT_EQ(combos.size(), 1u) << name;
        }
}

} // namespace
} // namespace action_tests
} // namespace varandel
