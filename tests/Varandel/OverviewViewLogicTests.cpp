/*
 * Checks the drawing and input rules of the Overview without any widget: which row a position
 * falls in, texts, card looks and fades, frames on the canvas, dragging, renaming and search-field
 * commands. The tests build models by hand from row and card, mostly through Canvas, whose
 * callbacks record what would be sent or renamed. Free functions are checked on plain values,
 * while Interaction and CardTransitions hold state between calls, so the order of the calls on
 * them is part of what is tested.
 */
#include "Varandel/Overview/OverviewViewLogic.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varandel::overview::view {
namespace overview_view_logic_tests {
namespace {

using Card = OverviewModel::Card;
using Row = OverviewModel::Row;

// The screen area starts at x 0 and is 353 wide, about a quarter of the 1400-wide canvas; a test
// that needs it elsewhere moves onScreen afterwards.
Row row(int index, double top, double height, StripKey key, std::optional<std::string> name = std::nullopt) {
    Row r;
    r.index = index;
    r.top = top;
    r.height = height;
    r.onScreen = Rect{0, top, 353, height};
    r.key = std::move(key);
    r.name = std::move(name);
    return r;
}

Card card(WindowID id, int strip, Rect frame, std::string app = "Editor", std::string title = "") {
    Card c;
    c.id = id;
    c.strip = strip;
    c.frame = frame;
    c.app = std::move(app);
    c.title = std::move(title);
    return c;
}

// The two-row canvas of the layout's worked example: rows at 26 and 290, 220 high, 1400 wide.
struct Canvas {
    OverviewModel model;
    std::vector<std::pair<WindowID, int>> sent;
    std::vector<std::pair<int, std::optional<std::string>>> renamed;
    Canvas() {
        model.rows = {row(0, 26, 220, {"main", 0, 0}), row(1, 290, 220, {"main", 0, 1}, "Mail")};
        model.cards = {card(1, 0, {0, 26, 350, 220}), card(2, 1, {0, 290, 350, 220})};
        model.size = {1400, 510};
        model.radius = 4;
        // Both callbacks capture this, so a Canvas must stay where it was built: a copy's model
        // would still write into the first one's lists.
        model.onSend = [this](WindowID id, int target) { sent.emplace_back(id, target); };
        model.onRename = [this](int index, std::optional<std::string> name) {
            renamed.emplace_back(index, name);
        };
    }
};

TEST(OverviewView, TheRowUnderAPosition) {
    Canvas c;
    // The rows cover 26 to 246 and 290 to 510. The gap between them splits at its middle, 268,
    // which still belongs to the upper row, while 269 belongs to the lower. Above 0 the answer is
    // -1, one before the first row; beyond 519, which is 9 below the last row, it is 2, one past
    // the last. Both stand for a new strip.
    const std::vector<std::pair<double, int>> cases{
        {-1, -1}, {0, 0}, {136, 0}, {268, 0}, {269, 1}, {519, 1}, {519.5, 2}, {2000, 2},
    };
    for (const auto& [y, expected] : cases) {
        SCOPED_TRACE(y);
        EXPECT_EQ(stripAt(c.model, y), expected);
    }
    // With no rows there is nothing to be above, so even a far negative position gives 0 and not
    // -1.
    EXPECT_EQ(stripAt(OverviewModel{}, -500), 0);
}

TEST(OverviewView, AnchorAndWhetherTheCanvasScrolls) {
    // The anchor is the viewport's x over the slack, 1400 - 353 = 1047, held between 0 and 1:
    // 523.5 / 1047 = 0.5. A viewport as wide as the canvas leaves no slack to divide by and gives
    // 0.5.
    const std::vector<std::pair<Rect, double>> anchors{
        {{0, 26, 353, 220}, 0},    {{523.5, 26, 353, 220}, 0.5}, {{1047, 26, 353, 220}, 1},
        {{2000, 26, 353, 220}, 1}, {{-40, 26, 353, 220}, 0},     {{0, 26, 1400, 220}, 0.5},
    };
    for (const auto& [viewport, expected] : anchors) {
        SCOPED_TRACE(viewport.x());
        EXPECT_DOUBLE_EQ(anchor(Size{1400, 510}, viewport), expected);
    }
    // The canvas needs a margin of 56 on both sides: 1400 + 112 = 1512 just fits, 1401 does not.
    // With the last argument true it does not scroll, even in a width of 800.
    EXPECT_FALSE(scrolls(1512, Size{1400, 510}, false));
    EXPECT_TRUE(scrolls(1512, Size{1401, 510}, false));
    EXPECT_FALSE(scrolls(800, Size{1401, 510}, true));
}

TEST(OverviewView, Texts) {
    EXPECT_EQ(countText(0), "No windows");
    EXPECT_EQ(countText(1), "1 window · Return goes there");
    EXPECT_EQ(countText(5), "5 windows · Return goes to the first");
    EXPECT_EQ(hintText(1), "Or click a window. The arrow keys and Return work too; Esc closes.");
    EXPECT_EQ(hintText(2), "Or click a window, or drag it to another strip. Shift+Up and Shift+Down send the "
                           "one picked up or down; "
                           "click a strip's name to rename it.");
    // The first argument is whether previews are wanted, the second whether capture is allowed.
    // The setting is looked at first, so the permission is mentioned only once previews are
    // wanted; with both in place there is no button.
    EXPECT_EQ(previewsButtonTitle(false, false), std::optional<std::string>("Show window previews"));
    EXPECT_EQ(previewsButtonTitle(false, true), std::optional<std::string>("Show window previews"));
    EXPECT_EQ(previewsButtonTitle(true, false), std::optional<std::string>("Allow Screen Recording…"));
    EXPECT_EQ(previewsButtonTitle(true, true), std::nullopt);
    Canvas c;
    // An unnamed row is titled by its index plus one. The placeholder gives that default even for
    // a row with a name, as it shows once the name is emptied.
    EXPECT_EQ(rowTitle(c.model.rows[0]), "Strip 1");
    EXPECT_EQ(rowTitle(c.model.rows[1]), "Mail");
    EXPECT_EQ(namePlaceholder(c.model.rows[1]), "Strip 2");
    EXPECT_EQ(rowTitleOpacity(true), 0.9);
    EXPECT_EQ(rowTitleOpacity(false), 0.5);
    EXPECT_EQ(tabsText(1), std::nullopt);
    EXPECT_EQ(tabsText(3), std::optional<std::string>("3 tabs"));

    struct Case {
        const char* app;
        const char* title;
        const char* caption;
        const char* label;
    };
    // The caption is the title, or the app's name when the title is empty. The label joins the two
    // only when they differ, so that "Terminal" is not read out twice. Tags in a title stay plain
    // characters.
    for (const auto& t :
         std::vector<Case>{{"Terminal", "", "Terminal", "Terminal"},
                           {"Terminal", "Terminal", "Terminal", "Terminal"},
                           {"Terminal", "<b>ssh</b>", "<b>ssh</b>", "Terminal, <b>ssh</b>"}}) {
        const Card k = card(1, 0, {}, t.app, t.title);
        EXPECT_EQ(caption(k), t.caption);
        EXPECT_EQ(accessibilityLabel(k), t.label);
    }
}

TEST(OverviewView, CardCaptionIconAndBorders) {
    struct Case {
        Size size;
        bool caption;
        double icon;
        double lift;
    };
    // A caption needs a card of at least 70 by 56, and the icon is lifted by 9 just when there is
    // one. The icon sides agree with 0.36 of the card's shorter side, rounded and held between 20
    // and 72: 60 gives 21.6, so 22, and 300 gives 108, so 72.
    const std::vector<Case> cases{
        {{70, 56}, true, 20, 9},  {{69, 56}, false, 20, 0},  {{70, 55}, false, 20, 0},
        {{50, 80}, false, 20, 0}, {{100, 140}, true, 36, 9}, {{300, 400}, true, 72, 9},
        {{60, 60}, false, 22, 0}, {{0, 0}, false, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        EXPECT_EQ(showsCaption(c.size), c.caption);
        EXPECT_EQ(iconSide(c.size), c.icon);
        EXPECT_EQ(iconLift(c.size), c.lift);
    }
    using B = CardLook::Border;
    // The first argument is picked, the second focused. Picked wins, so a picked card looks the
    // same with or without the focus.
    EXPECT_EQ(cardLook(true, true), (CardLook{B::white, 0.9, 2, 0.5, 14, 1.025}));
    EXPECT_EQ(cardLook(true, false), (CardLook{B::white, 0.9, 2, 0.5, 14, 1.025}));
    EXPECT_EQ(cardLook(false, true), (CardLook{B::accent, 1.0, 2, 0.3, 8, 1.0}));
    EXPECT_EQ(cardLook(false, false), (CardLook{B::white, 0.14, 1, 0.3, 8, 1.0}));
}

TEST(OverviewView, CardsFadeAndEmphasiseOverATwelfthOfASecondEasingOut) {
    using B = CardLook::Border;
    const CardLook focused = cardLook(false, true), picked = cardLook(true, true);
    EXPECT_EQ(blend(focused, picked, 0), focused);
    EXPECT_EQ(blend(focused, picked, 1), picked);
    // Numbers mix linearly: the shadow radius half way from 8 to 14 is 11, the scale half way from
    // 1 to 1.025 is 1.0125. A border kind cannot be mixed, so it switches: still the old one at
    // 0.4, the new one at 0.5.
    const CardLook half = blend(focused, picked, 0.5);
    EXPECT_EQ(half.border, B::white);
    EXPECT_DOUBLE_EQ(half.shadowRadius, 11);
    EXPECT_DOUBLE_EQ(half.scale, 1.0125);
    EXPECT_EQ(blend(focused, picked, 0.4).border, B::accent);

    using Kind = CardTransitions::Kind;
    CardTransitions t;
    t.aim(Kind::dim, 1, 0, -1, true); // a card seen for the first time is shown as it is
    EXPECT_EQ(t.value(Kind::dim, 1, -1), 0);
    t.aim(Kind::dim, 1, 1, 0, true);
    EXPECT_DOUBLE_EQ(t.value(Kind::dim, 1, 0), 0);
    // Half of the 0.12 seconds has passed, and a cubic ease-out gives 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_DOUBLE_EQ(t.value(Kind::dim, 1, 0.06), 0.875);
    EXPECT_DOUBLE_EQ(t.value(Kind::dim, 1, 0.12), 1);
    EXPECT_TRUE(t.running(0.06));
    EXPECT_FALSE(t.running(0.2));
    // Turned back half way: from where it is shown.
    t.aim(Kind::dim, 1, 0, 0.06, true);
    EXPECT_DOUBLE_EQ(t.value(Kind::dim, 1, 0.06), 0.875);
    EXPECT_DOUBLE_EQ(t.value(Kind::dim, 1, 0.3), 0);
    // Without animation, at once; emphasis is kept apart from dimming.
    t.aim(Kind::emphasis, 1, 0, 11, false);
    // The call before this one made the card known for emphasis, so the jump to 1 comes from the
    // false flag and not from the rule for a card's first sight.
    t.aim(Kind::emphasis, 1, 1, 11, false);
    EXPECT_EQ(t.value(Kind::emphasis, 1, 11), 1);
    EXPECT_EQ(t.value(Kind::dim, 1, 11), 0);
    // Keeping no ids forgets the card, and a forgotten card reads as 0 although its emphasis was
    // 1.
    t.keepOnly({});
    EXPECT_EQ(t.value(Kind::emphasis, 1, 11), 0);
}

TEST(OverviewView, ShapesOfTheCanvas) {
    Canvas c;
    Row shifted = c.model.rows[1];
    shifted.onScreen = Rect{90, 290, 353, 220};
    // The placeholder follows the row's on-screen area, here moved to x 90, and not the full row.
    EXPECT_EQ(placeholderFrame(shifted), (Rect{90, 290, 353, 220}));
    // Both frames stand 6 points outside what they surround. The highlight spans the whole canvas,
    // 1400 + 12 wide, the outline only the given screen area, 353 + 12 = 365.
    EXPECT_EQ(dropHighlightFrame(c.model, c.model.rows[1]), (Rect{-6, 284, 1412, 232}));
    EXPECT_EQ(outlineFrame(Rect{0, 26, 353, 220}), (Rect{-6, 20, 365, 232}));
    // The new strip is 80 high. Above, it ends at -38 and so starts at -118; below, it starts 18
    // past the canvas, at 510 + 18 = 528.
    EXPECT_EQ(newStripFrame(c.model, true), (Rect{0, -118, 1400, 80}));
    EXPECT_EQ(newStripFrame(c.model, false), (Rect{0, 528, 1400, 80}));
    EXPECT_EQ(frameRadius(c.model), 9);
    OverviewModel low;
    low.rows = {row(0, 0, 50, {"main", 0, 0})};
    low.size = {300, 50};
    // Rows of 50 are lower than 80, so the new strip takes their height: -38 - 50 = -88.
    EXPECT_EQ(newStripFrame(low, true), (Rect{0, -88, 300, 50}));
    OverviewModel none;
    // Without rows there is no height to take over, so it stays 80.
    EXPECT_EQ(newStripFrame(none, false), (Rect{0, 18, 0, 80}));
}

TEST(OverviewView, DraggingACardToAnotherRowAboveOrBelow) {
    struct Case {
        const char* name;
        double releaseY;
        std::vector<std::pair<WindowID, int>> sent;
    };
    const std::vector<Case> cases{
        {"over its own row sends nothing", 100, {}},
        {"above the first label band: a new strip above", -1, {{1, -1}}},
        {"more than 9 points below the last row: a new strip below", 520, {{1, 2}}},
        {"between the rows: the nearer row", 300, {{1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        Interaction view;
        // Moving a card also selects it, but nothing is sent until the drag ends. The offset is
        // the way from a start at y 100, inside the card's own row.
        view.dragChanged(canvas.model, 1, Point{0, c.releaseY - 100}, c.releaseY);
        EXPECT_EQ(view.dragging, std::optional<WindowID>(1));
        EXPECT_EQ(canvas.model.selected, std::optional<WindowID>(1));
        view.dragEnded(canvas.model, 1, c.releaseY);
        EXPECT_EQ(canvas.sent, c.sent);
        EXPECT_EQ(view.dragging, std::nullopt);
        EXPECT_EQ(view.dropStrip, std::nullopt);
        EXPECT_EQ(view.dragOffset, (Point{}));
    }

    Canvas canvas;
    Interaction view;
    // The offset can stay zero here, because the target row comes from the position alone.
    view.dragChanged(canvas.model, 1, {}, 300);
    EXPECT_TRUE(view.highlights(canvas.model, canvas.model.rows[1]));
    EXPECT_FALSE(view.highlights(canvas.model, canvas.model.rows[0]));
    EXPECT_EQ(view.newStripAbove(canvas.model), std::nullopt);
    view.dragChanged(canvas.model, 1, {}, 100);
    EXPECT_FALSE(view.highlights(canvas.model, canvas.model.rows[0])); // its own row
    view.dragChanged(canvas.model, 1, {}, -50);
    // True means a new strip above and false one below; over an existing row there is no value.
    EXPECT_EQ(view.newStripAbove(canvas.model), std::optional<bool>(true));
    view.dragChanged(canvas.model, 1, {}, 900);
    EXPECT_EQ(view.newStripAbove(canvas.model), std::optional<bool>(false));
    // The model was rebuilt without the card: nothing highlighted, nothing sent.
    canvas.model.cards.erase(canvas.model.cards.begin());
    view.dragChanged(canvas.model, 1, {}, 300);
    EXPECT_FALSE(view.highlights(canvas.model, canvas.model.rows[1]));
    view.dragEnded(canvas.model, 1, 300);
    EXPECT_TRUE(canvas.sent.empty());
}

TEST(OverviewView, NamingRenamesTheStripItStartedOn) {
    {
        Canvas c;
        Interaction view;
        view.startNaming(c.model.rows[1]);
        EXPECT_EQ(view.naming, std::optional<int>(1));
        EXPECT_EQ(view.nameDraft, "Mail");
        view.nameDraft = "";
        // An emptied name is passed on as an empty string, not as a missing value. Finishing also
        // asks for the focus once.
        view.finishNaming(c.model);
        EXPECT_EQ(c.renamed, (std::vector<std::pair<int, std::optional<std::string>>>{{1, std::string()}}));
        EXPECT_EQ(view.naming, std::nullopt);
        EXPECT_EQ(c.model.focusRequests, 1);
    }
    {
        // A strip above appears while naming: the name goes to the same strip, now row 2.
        Canvas c;
        Interaction view;
        view.startNaming(c.model.rows[1]);
        view.nameDraft = "Post";
        // The strip is known by its key, not its index: the key ending in 1 moves from row 1 to
        // row 2, and naming has to follow it.
        c.model.rows = {row(0, 26, 220, {"main", 0, -1}), row(1, 290, 220, {"main", 0, 0}),
                        row(2, 554, 220, {"main", 0, 1}, "Mail")};
        view.rowsChanged(c.model);
        EXPECT_EQ(view.naming, std::optional<int>(2));
        view.finishNaming(c.model);
        EXPECT_EQ(c.renamed,
                  (std::vector<std::pair<int, std::optional<std::string>>>{{2, std::string("Post")}}));
    }
    {
        // The strip is gone: naming ends without a rename.
        Canvas c;
        Interaction view;
        view.startNaming(c.model.rows[1]);
        c.model.rows.pop_back();
        view.rowsChanged(c.model);
        EXPECT_EQ(view.naming, std::nullopt);
        // Finishing with no naming under way has to be harmless, as the field may still report its
        // end after the row has gone.
        view.finishNaming(c.model);
        EXPECT_TRUE(c.renamed.empty());
    }
    {
        Canvas c;
        Interaction view;
        view.startNaming(c.model.rows[0]);
        EXPECT_EQ(view.nameDraft, "");
        // Unlike finishing, cancelling neither renames nor asks for the focus.
        view.cancelNaming();
        EXPECT_EQ(view.naming, std::nullopt);
        EXPECT_TRUE(c.renamed.empty());
        EXPECT_EQ(c.model.focusRequests, 0);
    }
}

TEST(OverviewView, SearchFieldCommands) {
    struct Case {
        FieldCommand command;
        bool handled;
        std::optional<WindowID> selected;
        std::vector<std::pair<WindowID, int>> sent;
        int closes;
    };
    // Card 1 is picked, with card 3 to its right and card 2 in the row below. Left and up have
    // nowhere to go, so the pick stays, yet they count as handled. Sending up from row 0 targets
    // -1, a new strip above. Only the last command is refused, which leaves it to the caller.
    const std::vector<Case> cases{
        {FieldCommand::moveLeft, true, 1, {}, 0},
        {FieldCommand::moveRight, true, 3, {}, 0},
        {FieldCommand::moveDown, true, 2, {}, 0},
        {FieldCommand::moveUp, true, 1, {}, 0},
        {FieldCommand::moveUpAndModifySelection, true, 1, {{1, -1}}, 0},
        {FieldCommand::moveDownAndModifySelection, true, 1, {{1, 1}}, 0},
        {FieldCommand::cancelOperation, true, 1, {}, 1},
        {FieldCommand::other, false, 1, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        Canvas canvas;
        canvas.model.cards.push_back(card(3, 0, {360, 26, 350, 220}));
        // Puts card 3 a column further along, so that moving right from card 1 finds it.
        canvas.model.cards[2].column = 1;
        canvas.model.selected = 1;
        int closes = 0;
        canvas.model.onClose = [&] { ++closes; };
        EXPECT_EQ(perform(canvas.model, c.command), c.handled);
        EXPECT_EQ(canvas.model.selected, c.selected);
        EXPECT_EQ(canvas.sent, c.sent);
        EXPECT_EQ(closes, c.closes);
    }
    // Return with nothing selected does nothing, and is handled.
    Canvas canvas;
    std::vector<WindowID> chosen;
    canvas.model.onChoose = [&](WindowID id) { chosen.push_back(id); };
    EXPECT_TRUE(perform(canvas.model, FieldCommand::insertNewline));
    canvas.model.selected = 2;
    EXPECT_TRUE(perform(canvas.model, FieldCommand::insertNewline));
    EXPECT_EQ(chosen, (std::vector<WindowID>{2}));
}

} // namespace
} // namespace overview_view_logic_tests
} // namespace varandel::overview::view
