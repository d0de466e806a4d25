/*
 * Decides which window is selected and what a key or the pointer does with it. Typing goes through
 * search, which stores the query first because matches reads it from there; the arrow keys go
 * through move, which picks among the matching cards by strip, column and frame. Both select
 * through selectByKeys, which also asks for a scroll, while selectByPointer does not. Choosing,
 * sending and closing are handed to callbacks, which may be empty.
 */
#include "Varandel/Overview/OverviewModel.h"

#include "Host/Foundation/SearchText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace varandel::overview {

namespace {

// The query's words: split at plain spaces only, empty pieces dropped; tabs and newlines stay part
// of a word.
std::vector<std::string> words(const std::string& query) {
    std::vector<std::string> out;
    std::string word;
    for (char c : query) {
        if (c == ' ') {
            if (!word.empty()) out.push_back(std::move(word));
            // The move leaves the string in an unspecified state, so it is cleared before it takes
            // the next word.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

} // namespace

void OverviewModel::search(const std::string& text) {
    write(query, text, Field::query);
    if (selected) {
        // A selection that still matches stays put without a scroll request; otherwise the first
        // match takes over, or the selection is emptied when no card matches.
        if (const Card* c = card(*selected); c && matches(*c)) return;
    }
    std::optional<WindowID> first;
    for (const auto& c : cards)
        if (matches(c)) {
            first = c.id;
            break;
        }
    selectByKeys(first);
}

bool OverviewModel::matches(const Card& card) const {
    const auto terms = words(query);
    if (terms.empty()) return true;
    const std::string app = host::searchFolded(card.app);
    const std::string title = host::searchFolded(card.title);
    // Each word must occur in the app or the title, but different words may hit different fields:
    // "budget notes" finds a window titled "budget" of the app "notes".
    for (const auto& term : terms) {
        const std::string folded = host::searchFolded(term);
        if (app.find(folded) == std::string::npos && title.find(folded) == std::string::npos) return false;
    }
    return true;
}

void OverviewModel::selectByKeys(std::optional<WindowID> id) {
    write(selected, id, Field::selected);
    write(scrollRequests, scrollRequests + 1, Field::scrollRequests);
}

void OverviewModel::move(Direction direction) {
    // These pointers lead into cards, so cards must not be rewritten before their last use.
    std::vector<const Card*> candidates;
    for (const auto& c : cards)
        if (matches(c)) candidates.push_back(&c);
    if (candidates.empty()) return;

    const Card* current = nullptr;
    if (selected)
        for (const Card* c : candidates)
            if (c->id == *selected) {
                current = c;
                break;
            }
    if (!current)
        for (const Card* c : candidates)
            if (c->focused) {
                current = c;
                break;
            }
    // The move starts from the selected card if it matches, else from the focused one if it
    // matches, else from the first match.
    if (!current) current = candidates.front();

    // Of the given cards, the one whose middle lies nearest on one axis; the earlier wins a tie.
    auto nearest = [](const std::vector<const Card*>& among, double middle, bool horizontal) {
        const Card* best = nullptr;
        double bestDistance = 0;
        for (const Card* c : among) {
            const double d = std::abs((horizontal ? c->frame.midX() : c->frame.midY()) - middle);
            if (!best || d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
        return best;
    };

    if (direction == Direction::up || direction == Direction::down) {
        std::vector<const Card*> column;
        for (const Card* c : candidates)
            if (c->strip == current->strip && c->column == current->column) column.push_back(c);
        std::stable_sort(column.begin(), column.end(),
                         [](const Card* a, const Card* b) { return a->row < b->row; });
        int position = 0;
        for (int i = 0; i < static_cast<int>(column.size()); ++i)
            if (column[static_cast<std::size_t>(i)] == current) {
                position = i;
                break;
            }
        position += direction == Direction::up ? -1 : 1;
        if (position >= 0 && position < static_cast<int>(column.size())) {
            selectByKeys(column[static_cast<std::size_t>(position)]->id);
            return;
        }
        // Past the column's end the move goes to the nearest strip in that direction that has a
        // match: with matches in strips 0 and 2, Up from the top of a column in 2 lands in 0, on
        // the card whose middle is closest horizontally.
        std::set<int> stripsWithCandidates;
        for (const Card* c : candidates)
            stripsWithCandidates.insert(c->strip);
        std::optional<int> target;
        if (direction == Direction::up) {
            for (int s : stripsWithCandidates)
                if (s < current->strip) target = s; // the last one below is the nearest above
        } else {
            for (int s : stripsWithCandidates)
                if (s > current->strip) {
                    target = s;
                    break;
                }
        }
        if (!target) return;
        std::vector<const Card*> inRow;
        for (const Card* c : candidates)
            if (c->strip == *target) inRow.push_back(c);
        selectByKeys(nearest(inRow, current->frame.midX(), true)->id);
        return;
    }

    // Sideways only the adjacent column is tried: from column 1 with matches in columns 1 and 3,
    // Right does nothing.
    const int targetColumn = current->column + (direction == Direction::left ? -1 : 1);
    std::vector<const Card*> inColumn;
    for (const Card* c : candidates)
        if (c->strip == current->strip && c->column == targetColumn) inColumn.push_back(c);
    if (inColumn.empty()) return;
    selectByKeys(nearest(inColumn, current->frame.midY(), false)->id);
}

void OverviewModel::sendSelected(int delta) {
    if (!selected) return;
    const Card* c = card(*selected);
    if (!c) return;
    // The index is passed on without clamping, so a delta of -1 from row 0 sends -1, the value
    // onSend takes as a new strip above.
    if (onSend) onSend(c->id, c->strip + delta);
}

void OverviewModel::escape() {
    // With a query present Escape only clears it; the next press, with the query empty, closes.
    if (!query.empty()) {
        search("");
        return;
    }
    if (onClose) onClose();
}

void OverviewModel::choose() {
    if (!selected) return;
    std::optional<WindowID> target;
    if (const Card* c = card(*selected); c && matches(*c)) {
        target = c->id;
    } else {
        for (const auto& other : cards)
            if (matches(other)) {
                target = other.id;
                break;
            }
    }
    if (target && onChoose) onChoose(*target);
}

void OverviewModel::selectByPointer(WindowID id) {
    // Pointer movement within the selected card stops here, so the observer is not told again.
    if (selected == id) return;
    write(selected, std::optional<WindowID>(id), Field::selected);
}

const OverviewModel::Card* OverviewModel::card(WindowID id) const {
    for (const auto& c : cards)
        if (c.id == id) return &c;
    return nullptr;
}

int OverviewModel::matchCount() const {
    return static_cast<int>(
        std::count_if(cards.begin(), cards.end(), [&](const Card& c) { return matches(c); }));
}

std::optional<int> OverviewModel::rowIndex(const StripKey& key) const {
    for (const auto& r : rows)
        if (r.key == key) return r.index;
    return std::nullopt;
}

} // namespace varandel::overview
