/*
 * Holds the view's decisions apart from its drawing: where a drag would drop, which texts and
 * sizes a card gets, how its look changes over time, and what the field's commands do to the
 * model. The functions compute from the model and plain values. CardTransitions keeps a value
 * track per card and takes the current time from its caller, and Interaction keeps the state of a
 * drag and of a strip being renamed, passing the outcome to the model's callbacks.
 */
#include "Varandel/Overview/OverviewViewLogic.h"

#include <algorithm>
#include <cmath>

namespace varandel::overview::view {

// Gives the row whose middle is nearest, -1 above the rows and the row count below them. With rows
// at 26 and 268, both 198 high, the middles are 125 and 367: y 240 gives row 0, y 246 is a tie
// that the earlier row wins, and y 480 lies past 466 + 9 and gives 2.
int stripAt(const OverviewModel& model, double y) {
    const auto& rows = model.rows;
    if (rows.empty()) return 0;
    if (rows.front().top - labelBand > y) return -1;
    if (y > rows.back().top + rows.back().height + 9) return static_cast<int>(rows.size());
    int best = rows.front().index;
    double bestDistance = std::abs(rows.front().top + rows.front().height * 0.5 - y);
    for (const auto& row : rows) {
        const double d = std::abs(row.top + row.height * 0.5 - y);
        if (d < bestDistance) {
            best = row.index;
            bestDistance = d;
        }
    }
    return best;
}

// The position of the viewport's left edge within the range it can travel, from 0 to 1: a canvas
// 1000 wide with a viewport 400 wide at 150 gives 150 / 600 = 0.25. A canvas no wider than the
// viewport gives the middle.
double anchor(Size size, const Rect& viewport) {
    if (!(size.width > viewport.width())) return 0.5;
    const double x = viewport.minX() / (size.width - viewport.width());
    if (!(x > 0)) return 0;
    if (x > 1) return 1;
    return x;
}

bool scrolls(double panelWidth, Size size, bool still) {
    return !still && !(panelWidth >= size.width + 2 * sidePadding);
}

std::string countText(int matching) {
    if (matching == 0) return "No windows";
    if (matching == 1) return "1 window · Return goes there";
    return std::to_string(matching) + " windows · Return goes to the first";
}

std::string hintText(int rows) {
    if (rows < 2) return "Or click a window. The arrow keys and Return work too; Esc closes.";
    return "Or click a window, or drag it to another strip. Shift+Up and Shift+Down send the one picked up "
           "or down; click a strip's name to rename it.";
}

std::optional<std::string> previewsButtonTitle(bool wanted, bool allowed) {
    if (!wanted) return "Show window previews";
    if (!allowed) return "Allow Screen Recording…";
    return std::nullopt;
}

std::string rowTitle(const OverviewModel::Row& row) {
    if (row.name) return *row.name;
    return "Strip " + std::to_string(row.index + 1);
}

std::string namePlaceholder(const OverviewModel::Row& row) {
    return "Strip " + std::to_string(row.index + 1);
}

double rowTitleOpacity(bool shown) {
    return shown ? 0.9 : 0.5;
}

std::string caption(const OverviewModel::Card& card) {
    if (!card.title.empty() && card.title != card.app) return card.title;
    return card.app;
}

std::string accessibilityLabel(const OverviewModel::Card& card) {
    if (!card.title.empty() && card.title != card.app) return card.app + ", " + card.title;
    return card.app;
}

bool showsCaption(Size card) {
    return card.height >= 56 && card.width >= 70;
}

double iconSide(Size card) {
    // The icon takes 36 percent of the shorter side, kept between 20 and 72: a 200 by 120 card
    // gives 43.2, rounded to 43. The negated test also sends a value that is not a number to 20.
    const double x = 0.36 * std::min(card.width, card.height);
    if (!(x > 20)) return 20;
    if (x > 72) return 72;
    return std::round(x);
}

double iconLift(Size card) {
    return showsCaption(card) ? 9 : 0;
}

std::optional<std::string> tabsText(int tabs) {
    if (tabs < 2) return std::nullopt;
    return std::to_string(tabs) + " tabs";
}

CardLook cardLook(bool selected, bool focused) {
    if (selected) return {CardLook::Border::white, 0.9, 2, 0.5, 14, 1.025};
    if (focused) return {CardLook::Border::accent, 1.0, 2, 0.3, 8, 1.0};
    return {CardLook::Border::white, 0.14, 1, 0.3, 8, 1.0};
}

CardLook blend(const CardLook& from, const CardLook& to, double t) {
    // A progress that is not finite counts as finished. The border kind cannot be mixed, so it
    // switches at the halfway point while the numbers change gradually.
    const double u = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
    auto mix = [u](double a, double b) { return a + (b - a) * u; };
    CardLook out;
    out.border = u < 0.5 ? from.border : to.border;
    out.borderOpacity = mix(from.borderOpacity, to.borderOpacity);
    out.borderWidth = mix(from.borderWidth, to.borderWidth);
    out.shadowOpacity = mix(from.shadowOpacity, to.shadowOpacity);
    out.shadowRadius = mix(from.shadowRadius, to.shadowRadius);
    out.scale = mix(from.scale, to.scale);
    return out;
}

double CardTransitions::Track::at(double now) const {
    if (!animated) return to;
    const double u = std::clamp((now - start) / duration, 0.0, 1.0);
    if (!std::isfinite(u)) return to;
    // A cubic ease-out, quick at first and slow at the end: halfway through the time, 1 - 0.125 =
    // 0.875 of the way is done.
    const double eased = 1 - (1 - u) * (1 - u) * (1 - u);
    return from + (to - from) * eased;
}

void CardTransitions::aim(Kind kind, WindowID card, double target, double now, bool animated) {
    auto& all = tracks(kind);
    auto it = all.find(card);
    if (it == all.end()) {
        // A card seen for the first time starts at its target, so it appears in its final state
        // instead of animating towards it.
        all[card] = Track{target, target, now, false};
        return;
    }
    if (it->second.to == target) return;
    // A changed target starts from the value reached so far, so a transition reversed midway does
    // not jump.
    it->second = Track{it->second.at(now), target, now, animated};
}

double CardTransitions::value(Kind kind, WindowID card, double now) const {
    const auto& all = tracks(kind);
    auto it = all.find(card);
    return it == all.end() ? 0 : it->second.at(now);
}

bool CardTransitions::running(double now) const {
    for (const auto* all : {&dim_, &emphasis_})
        for (const auto& [id, track] : *all)
            if (track.animated && now - track.start < duration) return true;
    return false;
}

void CardTransitions::keepOnly(const std::vector<OverviewModel::Card>& cards) {
    for (auto* all : {&dim_, &emphasis_})
        std::erase_if(*all, [&](const auto& item) {
            return std::none_of(cards.begin(), cards.end(),
                                [&](const auto& c) { return c.id == item.first; });
        });
}

Rect placeholderFrame(const OverviewModel::Row& row) {
    return {row.onScreen.minX(), row.top, row.onScreen.width(), row.height};
}

Rect dropHighlightFrame(const OverviewModel& model, const OverviewModel::Row& row) {
    return {-6, row.top - 6, model.size.width + 12, row.height + 12};
}

Rect outlineFrame(const Rect& viewport) {
    return {viewport.minX() - 6, viewport.minY() - 6, viewport.width() + 12, viewport.height() + 12};
}

Rect newStripFrame(const OverviewModel& model, bool above) {
    // The new strip's area is as high as the first row but at most 80; the one above the rows lies
    // at negative y.
    const double h = model.rows.empty() ? 80 : std::min(model.rows.front().height, 80.0);
    if (above) return {0, -labelBand - h - 12, model.size.width, h};
    const double y = model.rows.empty() ? 18 : model.rows.back().top + model.rows.back().height + 18;
    return {0, y, model.size.width, h};
}

double frameRadius(const OverviewModel& model) {
    return model.radius + 5;
}

// Returns true for a command handled here even if the model had nothing to change, and false for
// other, which is left to the caller.
bool perform(OverviewModel& model, FieldCommand command) {
    using Direction = OverviewModel::Direction;
    switch (command) {
    case FieldCommand::moveLeft:
        model.move(Direction::left);
        return true;
    case FieldCommand::moveRight:
        model.move(Direction::right);
        return true;
    case FieldCommand::moveUp:
        model.move(Direction::up);
        return true;
    case FieldCommand::moveDown:
        model.move(Direction::down);
        return true;
    case FieldCommand::moveUpAndModifySelection:
        model.sendSelected(-1);
        return true;
    case FieldCommand::moveDownAndModifySelection:
        model.sendSelected(1);
        return true;
    case FieldCommand::insertNewline:
        model.choose();
        return true;
    case FieldCommand::cancelOperation:
        model.escape();
        return true;
    case FieldCommand::other:
        return false;
    }
    return false;
}

void Interaction::dragChanged(OverviewModel& model, WindowID card, Point translation, double y) {
    dragging = card;
    model.selectByPointer(card);
    dragOffset = translation;
    dropStrip = stripAt(model, y);
}

void Interaction::dragEnded(OverviewModel& model, WindowID card, double y) {
    const int target = stripAt(model, y);
    // The drag state is cleared before onSend runs, since that callback may change the rows. The
    // card is looked up again because its window may have gone during the drag, and a drop on its
    // own strip sends nothing.
    dragging.reset();
    dragOffset = {};
    dropStrip.reset();
    const OverviewModel::Card* now = model.card(card);
    if (!now || target == now->strip) return;
    if (model.onSend) model.onSend(card, target);
}

bool Interaction::highlights(const OverviewModel& model, const OverviewModel::Row& row) const {
    if (!dragging || dropStrip != row.index) return false;
    const OverviewModel::Card* held = model.card(*dragging);
    return held && held->strip != row.index;
}

// True means a new strip above, false one below, and none means the drop falls on an existing row
// or there is no drag.
std::optional<bool> Interaction::newStripAbove(const OverviewModel& model) const {
    if (!dropStrip) return std::nullopt;
    if (*dropStrip < 0) return true;
    if (*dropStrip >= static_cast<int>(model.rows.size())) return false;
    return std::nullopt;
}

void Interaction::startNaming(const OverviewModel::Row& row) {
    nameDraft = row.name.value_or("");
    naming = row.index;
    namingKey_ = row.key;
}

void Interaction::finishNaming(OverviewModel& model) {
    // The row is found by its strip key, as its index may have changed since naming began, and
    // before the key is reset. If the strip is gone nothing is renamed, but the search field still
    // gets the keyboard back.
    std::optional<int> row = namingKey_ ? model.rowIndex(*namingKey_) : std::nullopt;
    naming.reset();
    namingKey_.reset();
    if (row && model.onRename) model.onRename(*row, nameDraft);
    model.requestFocus();
}

void Interaction::cancelNaming() {
    naming.reset();
    namingKey_.reset();
}

void Interaction::rowsChanged(const OverviewModel& model) {
    if (!naming || !namingKey_) return;
    // Keeps the name editor on its strip: when a new strip appears above row 1, naming becomes 2.
    // A strip that has gone ends the naming without a rename.
    if (auto row = model.rowIndex(*namingKey_))
        naming = *row;
    else
        cancelNaming();
}

} // namespace varandel::overview::view
