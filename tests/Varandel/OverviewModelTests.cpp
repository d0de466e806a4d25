/*
 * Exercises the overview's model by itself, with hand-placed cards and no window manager or panel.
 * The query decides which cards match, and moving, choosing and sending work on the selection
 * among them. Results leave the model through callbacks, which the Board records for comparison.
 * Several tests set query or selected directly instead of calling search, to reach states where
 * the two do not agree.
 */
#include "Host/Foundation/SearchText.h"
#include "Varandel/Overview/OverviewModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varandel::overview {
namespace overview_model_tests {
namespace {

using Card = OverviewModel::Card;
using Direction = OverviewModel::Direction;

// The column and row given here are the place within the strip, with row counting down a stack.
// The strip number is the overview row the card lies in.
Card card(WindowID id, int strip, int column, int row, Rect frame, std::string app, std::string title = "",
          bool focused = false) {
    Card c;
    c.id = id;
    c.strip = strip;
    c.column = column;
    c.row = row;
    c.frame = frame;
    c.app = std::move(app);
    c.title = std::move(title);
    c.focused = focused;
    return c;
}

// Two rows. Row 0: column 0 holds a stack of three (1, 2, 3), column 1 holds 4 (focused), column 2
// holds 5. Row 1: 6 under column 0, 7 further right. Row 2: 8 alone, far right.
struct Board {
    OverviewModel model;
    std::vector<std::pair<WindowID, int>> sent;
    int closes = 0;
    std::vector<WindowID> chosen;
    // The callbacks capture this, so a Board must stay where it was built; a copy would still
    // record into the first one.
    Board() {
        model.cards = {
            card(1, 0, 0, 0, {0, 0, 100, 30}, "Terminal", "Terminal"),
            card(2, 0, 0, 1, {0, 30, 100, 30}, "Terminal", "Terminal 2"),
            card(3, 0, 0, 2, {0, 60, 100, 30}, "Safari", "Café menu"),
            card(4, 0, 1, 0, {110, 0, 100, 90}, "Editor", "notes.txt", true),
            card(5, 0, 2, 0, {220, 0, 100, 90}, "Mail", "Inbox"),
            card(6, 1, 0, 0, {0, 120, 100, 90}, "Files", "Home"),
            card(7, 1, 1, 0, {300, 120, 100, 90}, "Editor", "draft.txt"),
            card(8, 2, 0, 0, {400, 240, 100, 90}, "Music", ""),
        };
        // The tops 0, 120 and 240 match the y positions of the cards above, and the index matches
        // their strip number.
        for (int i = 0; i < 3; ++i) {
            OverviewModel::Row r;
            r.index = i;
            r.top = i * 120.0;
            r.height = 90;
            model.rows.push_back(r);
        }
        model.onSend = [this](WindowID id, int row) { sent.emplace_back(id, row); };
        model.onClose = [this] { ++closes; };
        model.onChoose = [this](WindowID id) { chosen.push_back(id); };
    }
};

TEST(OverviewModel, SearchFoldsCaseAndDiacriticsWhateverTheLocale) {
    struct Case {
        const char* haystack;
        const char* needle;
        bool found;
    };
    // The needle is taken as one piece, so "term 2" is not found in "Terminal". Splitting a query
    // into words is left to the model. An empty needle is found in any text.
    const std::vector<Case> cases{
        {"Café", "cafe", true},         {"CAFE", "café", true},
        {"Safari", "saf", true},        {"Ärger", "arg", true},
        {"İstanbul", "istanbul", true}, {"Résumé.pdf", "RESUME", true},
        {"Terminal", "term 2", false},  {"Mail", "", true},
        {"Mail", "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        EXPECT_EQ(host::containsForSearch(c.haystack, c.needle), c.found);
    }
    EXPECT_EQ(host::searchFolded("CAFÉ"), "cafe");
    // Broken UTF-8 is replaced, never thrown on.
    EXPECT_NO_THROW(host::searchFolded(std::string("a\xff\xfe") + "b"));
}

TEST(OverviewModel, TypingFiltersWordByWordAndKeepsAMatchingSelection) {
    struct Case {
        const char* query;
        std::optional<WindowID> selectedBefore;
        std::vector<WindowID> matching;
        std::optional<WindowID> selectedAfter;
    };
    // Each word may be found in the app name or in the title. For "editor txt" the cards 4 and 7
    // have "Editor" as app and "txt" in the title. A query of spaces holds no words, so each card
    // matches and the selection stays.
    const std::vector<Case> cases{
        {"term 2", 1, {2}, 2},          // the selection stops matching: the first match
        {"TERM", 2, {1, 2}, 2},         // a matching selection stays
        {"cafe", std::nullopt, {3}, 3}, // diacritics ignored, in the title
        {"editor txt", 7, {4, 7}, 7},   // app name and title each hold a word
        {"   ", 5, {1, 2, 3, 4, 5, 6, 7, 8}, 5},
        {"nothing", 4, {}, std::nullopt}, // nothing matches: nothing selected
        {"term\t2", 1, {}, std::nullopt}, // a tab is part of the word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Board b;
        b.model.selected = c.selectedBefore;
        b.model.search(c.query);
        // The query is kept exactly as typed, spaces included, even when it filters nothing.
        EXPECT_EQ(b.model.query, c.query);
        std::vector<WindowID> matching;
        for (const auto& card : b.model.cards)
            if (b.model.matches(card)) matching.push_back(card.id);
        EXPECT_EQ(matching, c.matching);
        EXPECT_EQ(b.model.selected, c.selectedAfter);
        EXPECT_EQ(b.model.matchCount(), static_cast<int>(c.matching.size()));
    }
}

TEST(OverviewModel, ArrowsMoveThroughStacksColumnsAndRows) {
    struct Case {
        const char* name;
        const char* query;
        std::optional<WindowID> from;
        Direction direction;
        std::optional<WindowID> to;
    };
    // Sideways moves compare heights: card 4 has its middle at 45 and the stack has 15, 45 and 75,
    // so left goes to 2. Moves between rows compare horizontal middles: card 8 is at 450 and row 1
    // has 50 and 350, so up goes to 7. A row without matches is passed over, but a column without
    // matches stops the move: with "a", card 5 matches but cannot be reached from 1.
    const std::vector<Case> cases{
        {"down the stack", "", 1, Direction::down, 2},
        {"up the stack", "", 3, Direction::up, 2},
        {"down past the stack to the nearest card below", "", 3, Direction::down, 6},
        {"up from the top row changes nothing", "", 1, Direction::up, 1},
        {"right to the next column", "", 1, Direction::right, 4},
        {"right in the last column changes nothing", "", 5, Direction::right, 5},
        {"left to the card nearest in height", "", 4, Direction::left, 2},
        {"down skips rows without matching cards", "u", 3, Direction::down, 8},
        {"down in the last row changes nothing", "", 8, Direction::down, 8},
        {"right does not skip a filtered-out column", "a", 1, Direction::right, 1},
        {"nothing selected starts from the focused card", "", std::nullopt, Direction::right, 5},
        {"a filtered-out selection starts from the focused match", "e", 8, Direction::left, 2},
        {"without a focused match, from the first match", "l", 8, Direction::down, 2},
        {"row 1 down to row 2", "", 7, Direction::down, 8},
        {"row 2 up goes to the nearest card of row 1", "", 8, Direction::up, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        // Set directly, because search() would already replace a selection that does not match,
        // and the move would then start from somewhere else.
        b.model.query = c.query;
        b.model.selected = c.from;
        b.model.move(c.direction);
        EXPECT_EQ(b.model.selected, c.to);
    }
}

TEST(OverviewModel, EqualDistancesGoToTheEarlierCard) {
    OverviewModel model;
    // Card 1 has its middle at 150, cards 2 and 3 at 50 and 250. Both are 100 away, so the order
    // in the list decides.
    model.cards = {card(1, 0, 0, 0, {100, 0, 100, 50}, "A"), card(2, 1, 0, 0, {0, 100, 100, 50}, "B"),
                   card(3, 1, 1, 0, {200, 100, 100, 50}, "C")};
    model.selected = 1;
    model.move(Direction::down);
    EXPECT_EQ(model.selected, std::optional<WindowID>(2));
}

TEST(OverviewModel, ShiftArrowsSendTheSelectedWindowUpOrDownEvenPastTheEdges) {
    struct Case {
        WindowID selected;
        int delta;
        std::pair<WindowID, int> sent;
    };
    // The row sent is the card's strip plus the delta and is not clamped: 0 - 1 gives -1 and 2 + 1
    // gives 3. Whoever handles onSend has to cope with rows outside the existing ones.
    const std::vector<Case> cases{{1, -1, {1, -1}}, {6, -1, {6, 0}}, {8, 1, {8, 3}}, {6, 1, {6, 2}}};
    for (const auto& c : cases) {
        Board b;
        b.model.selected = c.selected;
        b.model.sendSelected(c.delta);
        ASSERT_EQ(b.sent.size(), 1u);
        EXPECT_EQ(b.sent.front(), c.sent);
    }
    // Neither an empty selection nor an id without a card may send anything, since there is no row
    // to count from.
    Board none;
    none.model.sendSelected(1);
    none.model.selected = 99; // a window without a card
    none.model.sendSelected(1);
    EXPECT_TRUE(none.sent.empty());
}

TEST(OverviewModel, EscapeClearsTheQueryThenCloses) {
    Board b;
    b.model.selected = 2;
    // Two spaces filter nothing but still count as a query, so the first Escape clears them
    // instead of closing.
    b.model.search("  ");
    b.model.escape();
    EXPECT_EQ(b.model.query, "");
    EXPECT_EQ(b.model.selected, std::optional<WindowID>(2));
    EXPECT_EQ(b.closes, 0);
    b.model.escape();
    EXPECT_EQ(b.closes, 1);

    // The callbacks are unset, and calling an empty std::function throws, so the model has to test
    // them first. The first Escape clears "x"; the second reaches the close with nobody listening.
    OverviewModel empty; // no callbacks, no cards
    empty.search("x");
    empty.escape();
    empty.escape();
    empty.move(Direction::left);
    empty.sendSelected(1);
    EXPECT_EQ(empty.query, "");
    EXPECT_EQ(empty.selected, std::nullopt);
}

TEST(OverviewModel, ReturnGoesToTheSelectionOrTheFirstMatch) {
    Board b;
    b.model.selected = 4;
    b.model.choose();
    b.model.query = "terminal"; // kept by a refresh while the selection moved elsewhere
    // Card 4 is selected but does not match "terminal", so Return chooses nothing; it does not
    // fall back to the first match.
    b.model.choose();
    // With no selection at all, Return takes the first match, which is card 1.
    b.model.selected.reset();
    b.model.choose();
    EXPECT_EQ(b.chosen, (std::vector<WindowID>{4, 1}));
}

TEST(OverviewModel, PublishedFieldsAreWrittenOnlyWhenTheyChangeAndThePointerNeverScrolls) {
    Board b;
    std::vector<OverviewModel::Field> writes;
    b.model.onWrite = [&](OverviewModel::Field f) { writes.push_back(f); };
    // Setting the value a field already has returns false and is not reported.
    EXPECT_FALSE(b.model.set(b.model.labeled, false, OverviewModel::Field::labeled));
    EXPECT_TRUE(b.model.set(b.model.labeled, true, OverviewModel::Field::labeled));
    b.model.selected = 1;
    b.model.search("term"); // the selection matches: not written
    b.model.selectByPointer(2);
    b.model.move(Direction::up);
    using F = OverviewModel::Field;
    // The entries in order: the changed label flag, the query from search, the selection by
    // pointer, then the selection by arrow with its scroll request. The pointer's selection adds
    // no scroll request, so the count ends at 1.
    EXPECT_EQ(writes, (std::vector<F>{F::labeled, F::query, F::selected, F::selected, F::scrollRequests}));
    EXPECT_EQ(b.model.scrollRequests, 1);
}

} // namespace
} // namespace overview_model_tests
} // namespace varandel::overview
