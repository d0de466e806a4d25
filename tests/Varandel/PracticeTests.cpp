/*
 * Checks how trying window actions ticks off a practice list: which action counts for which item,
 * when subscribers hear of it, what each item says and how its shortcuts are written. Actions go
 * in through tried(), which records the item that Practice::item() gives for them; done() and
 * isDone() read the record back, and subscribers are told of changes to it. The text helpers are
 * static and work from their arguments alone, so the shortcut cases bring their own bindings.
 */
#include "AppCoreTestSupport.h"
#include "Varandel/Practice.h"

namespace practice_tests {
namespace {

using varandel::Action;
using varandel::Practice;
using Item = Practice::Item;
using brevant::KeyCombo;

constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;

class PracticeList : public AppCoreTest {};

TEST_F(PracticeList, ActionsTickTheItemTheyPractise) {
    struct Case {
        Action action;
        std::optional<Item> item;
    };
    const Case cases[] = {
        {Action::focusLeft, Item::focus},
        {Action::focus3, Item::focus},
        {Action::focusPrevious, Item::focus},
        {Action::focusNextDisplay, Item::focus},
        {Action::moveTo5, Item::move},
        {Action::moveDown, Item::move},
        {Action::cycleWidth, Item::size},
        {Action::fullWidth, Item::size},
        {Action::narrower, Item::size},
        {Action::stackRight, Item::stack},
        {Action::overview, Item::overview},
        {Action::jumpLabels, Item::jump},
        {Action::toggleScratchpad, Item::scratchpad},
        {Action::center, std::nullopt},
        {Action::taller, std::nullopt},
        {Action::undo, std::nullopt},
        {Action::focusStripAbove, std::nullopt},
        {Action::focusStripBelow, std::nullopt},
        {Action::moveToStripAbove, std::nullopt},
        {Action::moveToStripBelow, std::nullopt},
        {Action::popOutLeft, std::nullopt},
        {Action::toggleTimeline, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh record for each case, so done() can hold nothing but what this one action
        // ticked. An action without an item has to leave the set empty.
        Practice practice;
        practice.tried(c.action);
        EXPECT_EQ(Practice::item(c.action), c.item) << toString(c.action);
        EXPECT_EQ(practice.done(), c.item ? std::set<Item>{*c.item} : std::set<Item>{}) << toString(c.action);
    }
    // 17 actions practise nothing; every other one ticks an item.
    int ticking = 0;
    // Goes over the full action list, not just the cases above. An action added without an item
    // fails the sum until the 17 is raised; one added with an item raises both sides alike.
    for (Action a : varandel::allActions())
        ticking += Practice::item(a) ? 1 : 0;
    EXPECT_EQ(ticking, varandel::kActionCount - 17);
}

TEST_F(PracticeList, OnlyANewItemIsPublished) {
    Practice practice;
    std::vector<std::size_t> published;
    // Logs the size of the done set at each publication, so the vector shows both how often
    // subscribers were told and how far the list had got.
    auto subscription =
        practice.subscribe([&](const std::set<Item>& done) { published.push_back(done.size()); });
    practice.tried(Action::focus3);
    practice.tried(Action::focusLeft);
    practice.tried(Action::center);
    practice.tried(Action::moveTo5);
    // focus3 ticks focus (size 1), focusLeft practises the same item and publishes nothing, center
    // has no item, and moveTo5 adds move (size 2). There is no leading 0, so subscribing doesn't
    // hand over the current set.
    EXPECT_EQ(published, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(practice.isDone(Item::focus));
    EXPECT_FALSE(practice.isDone(Item::size));
    EXPECT_TRUE(Practice().done().empty()); // a new record, as after a relaunch, has nothing done
}

TEST_F(PracticeList, ItemsDescribeThemselvesInListOrder) {
    const char* descriptions[] = {
        "Move focus along the strip",
        "Move the column",
        "Make it wider or narrower",
        "Stack it into the column on the left or right",
        "See the whole strip at once",
        "Jump to any window by its letter",
        "Call up a scratchpad app (you choose which)",
    };
    // Runs over allItems, so the array above needs one text for each item, in the same order.
    for (std::size_t i = 0; i < Practice::allItems.size(); ++i)
        EXPECT_EQ(Practice::description(Practice::allItems[i]), descriptions[i]);
    EXPECT_EQ(Practice::actions(Item::size), (std::vector<Action>{Action::wider, Action::narrower}));
    EXPECT_EQ(Practice::accessibilityValue(true), "Done");
    EXPECT_EQ(Practice::accessibilityValue(false), "Not yet");
}

TEST_F(PracticeList, TheChipShowsTheFirstShortcutOfEachAction) {
    struct Case {
        const char* name;
        varandel::Bindings bindings;
        std::vector<Action> actions;
        const char* keys;
        const char* spoken;
    };
    const Case cases[] = {
        {"same modifiers",
         {{"focusLeft", {{123, ctrlOpt}, {4, ctrlOpt}}}, {"focusRight", {{124, ctrlOpt}}}},
         {Action::focusLeft, Action::focusRight},
         "Ctrl+Alt+Left / Right",
         "Control Alt Left Arrow, Control Alt Right Arrow"},
        {"different modifiers",
         {{"focusLeft", {{123, ctrlOpt}}}, {"focusRight", {{124, ctrlOpt | KeyCombo::shift}}}},
         {Action::focusLeft, Action::focusRight},
         "Ctrl+Alt+Left  Ctrl+Alt+Shift+Right",
         "Control Alt Left Arrow, Control Alt Shift Right Arrow"},
        {"one shortcut", {{"overview", {{31, ctrlOpt}}}}, {Action::overview}, "Ctrl+Alt+O", "Control Alt O"},
        {"one bound, one empty",
         {{"wider", {{24, ctrlOpt}}}, {"narrower", {}}},
         {Action::wider, Action::narrower},
         "Ctrl+Alt+=",
         "Control Alt ="},
        {"none", {{"stackLeft", {}}}, {Action::stackLeft, Action::stackRight}, "No shortcut", "No shortcut"},
    };
    // With equal modifiers the second chip drops them ("Left / Right"); with different ones each
    // is written in full, two spaces apart. The spoken form repeats the modifiers either way. In
    // the "none" case stackLeft has an empty list and stackRight no entry at all, and both count
    // as unbound.
    for (const auto& c : cases) {
        EXPECT_EQ(Practice::keys(c.actions, c.bindings), c.keys) << c.name;
        EXPECT_EQ(Practice::spokenKeys(c.actions, c.bindings), c.spoken) << c.name;
    }
}

} // namespace
} // namespace practice_tests
