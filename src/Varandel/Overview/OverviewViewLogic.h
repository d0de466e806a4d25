#pragma once

#include "Varandel/Overview/OverviewModel.h"
#include "VarandelCore/Geometry.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The geometry, texts and small state machines the Overview's widgets draw and act on; the
// widgets themselves only paint these and forward input.
namespace varandel::overview::view {

inline constexpr double labelBand = 26;
inline constexpr double sidePadding = 56;
inline constexpr double canvasPadding = 12; // above and below the canvas
inline constexpr double areaSpacing = 28;   // between the strips and the search line
inline constexpr double searchFieldWidth = 260;
inline constexpr double dragDistance = 6;
inline constexpr double dimmedOpacity = 0.25;
inline constexpr double backdropOpacity = 0.25;

// The row under a vertical position of the canvas: −1 above the first row's label band, the row
// count more than 9 points below the last row, else the row whose middle is nearest (the earlier
// on a tie); 0 without rows.
int stripAt(const OverviewModel& model, double y);

// The horizontal unit position the scroll view starts at, so the shown strip's screen area is in
// view: its left edge over the scrollable width, within 0 to 1; 0.5 when nothing scrolls.
double anchor(Size size, const Rect& viewport);

// Whether the canvas sits in a sideways scroll view: it is wider than the panel allows and the
// model is live.
bool scrolls(double panelWidth, Size size, bool still);

// "No windows", "1 window · Return goes there" or "n windows · Return goes to the first".
std::string countText(int matching);
std::string hintText(int rows);
// "Show window previews", "Allow Screen Recording…", or none when previews show.
std::optional<std::string> previewsButtonTitle(bool wanted, bool allowed);
// A row's label: its name, or "Strip " and its number.
std::string rowTitle(const OverviewModel::Row& row);
std::string namePlaceholder(const OverviewModel::Row& row);
// The label's text brightness (white opacity) and whether the accent dot is lit.
double rowTitleOpacity(bool shown);

// The card's caption: its title when it has one that is not the app's name, else the app's name.
std::string caption(const OverviewModel::Card& card);
// The accessibility label: the app's name, then ", " and the title when it says more.
std::string accessibilityLabel(const OverviewModel::Card& card);
bool showsCaption(Size card);
// The side of the icon square on a tile without preview.
double iconSide(Size card);
// How far the icon sits above the centre.
double iconLift(Size card);
// "3 tabs"; none below two.
std::optional<std::string> tabsText(int tabs);

struct CardLook {
    enum class Border { white, accent };
    Border border = Border::white;
    double borderOpacity = 0.14;
    double borderWidth = 1;
    double shadowOpacity = 0.3;
    double shadowRadius = 8;
    double scale = 1.0;
    bool operator==(const CardLook&) const = default;
};
CardLook cardLook(bool selected, bool focused);
// A look part way from one to another (0 the first, 1 the second); the border's colour switches
// half way.
CardLook blend(const CardLook& from, const CardLook& to, double t);

// The cards' short transitions: fading to grey when the query stops matching them (and back), and
// the selected card's emphasis, each 0.12 s with an ease-out curve. Times are seconds on any
// steady clock; a transition starts from what is shown at that moment.
class CardTransitions {
  public:
    static constexpr double duration = 0.12;
    enum class Kind { dim, emphasis };
    // Sets where a card is heading; `animated` false jumps there at once.
    void aim(Kind kind, WindowID card, double target, double now, bool animated);
    // 0 to 1: how dimmed or how emphasised the card is shown at `now`.
    double value(Kind kind, WindowID card, double now) const;
    bool running(double now) const;
    // Cards that are gone are forgotten.
    void keepOnly(const std::vector<OverviewModel::Card>& cards);

  private:
    struct Track {
        double from = 0;
        double to = 0;
        double start = 0;
        bool animated = false;
        double at(double now) const;
    };
    std::map<WindowID, Track>& tracks(Kind kind) { return kind == Kind::dim ? dim_ : emphasis_; }
    const std::map<WindowID, Track>& tracks(Kind kind) const { return kind == Kind::dim ? dim_ : emphasis_; }
    std::map<WindowID, Track> dim_;
    std::map<WindowID, Track> emphasis_;
};

// The dashed placeholder of an empty row, the drop highlight of a row, the outline of the area on
// the screen now, and the new-strip target above or below all rows.
Rect placeholderFrame(const OverviewModel::Row& row);
Rect dropHighlightFrame(const OverviewModel& model, const OverviewModel::Row& row);
Rect outlineFrame(const Rect& viewport);
Rect newStripFrame(const OverviewModel& model, bool above);
// Shapes with continuous corners share one radius: the cards' plus 5.
double frameRadius(const OverviewModel& model);

// The search field's editing commands, by the keys that usually give them.
enum class FieldCommand {
    moveLeft,                   // Left Arrow
    moveRight,                  // Right Arrow
    moveUp,                     // Up Arrow
    moveDown,                   // Down Arrow
    moveUpAndModifySelection,   // Shift and Up Arrow
    moveDownAndModifySelection, // Shift and Down Arrow
    insertNewline,              // Return
    cancelOperation,            // Escape
    other,                      // anything else: the field edits its text as usual
};
// Carries a command out on the model; true when it was one of the Overview's (the field then does
// nothing with it), false for `other`.
bool perform(OverviewModel& model, FieldCommand command);

// Dragging a card to another row and naming a row in place: the view's short-lived state.
class Interaction {
  public:
    // ---- Drag ----
    std::optional<WindowID> dragging;
    Point dragOffset;
    std::optional<int> dropStrip;

    // The pointer moved while a card is held; `y` in canvas coordinates. Selects the card.
    void dragChanged(OverviewModel& model, WindowID card, Point translation, double y);
    // Released at canvas y: the card goes to the row under it when that differs from the card's
    // row now (the card looked up afresh, so a rebuild during the drag cannot misdirect it).
    void dragEnded(OverviewModel& model, WindowID card, double y);
    // The row to highlight: the drop row when the dragged card still exists and lies in another row.
    bool highlights(const OverviewModel& model, const OverviewModel::Row& row) const;
    // The new-strip target is shown above (true), below (false) or not at all.
    std::optional<bool> newStripAbove(const OverviewModel& model) const;

    // ---- Naming ----
    std::optional<int> naming; // the row index being named
    std::string nameDraft;
    // Starts naming a row: the draft is its name, and its strip is remembered.
    void startNaming(const OverviewModel::Row& row);
    // Return in the name field: renames the strip the naming started on, wherever its row is now;
    // when that strip is no longer a row, nothing is renamed. Asks the search field back either way.
    void finishNaming(OverviewModel& model);
    void cancelNaming();
    // The rows were rebuilt: naming follows its strip to its new row, or ends when it is gone.
    void rowsChanged(const OverviewModel& model);

  private:
    std::optional<StripKey> namingKey_;
};

} // namespace varandel::overview::view
