#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace varandel {

// A window is known to the model only by its window-server number.
using WindowID = std::uint32_t;

// The width range that inserting a column and adjusting a width keep to. Width presets and a saved
// width restored by toggling full width are taken as they are; the layout handles any fraction.
inline constexpr double kMinColumnWidth = 0.1;
inline constexpr double kMaxColumnWidth = 1.0;

// When the layout brings the focused column into view by centring it.
enum class CenterMode { never, onOverflow, always };

inline constexpr std::array<std::pair<CenterMode, std::string_view>, 3> kCenterModeNames{{
    {CenterMode::never, "never"},
    {CenterMode::onOverflow, "onOverflow"},
    {CenterMode::always, "always"},
}};
inline constexpr std::array<CenterMode, 3> kAllCenterModes{CenterMode::never, CenterMode::onOverflow,
                                                           CenterMode::always};
// The raw value used in settings and files.
std::string_view toString(CenterMode mode);
// Only the exact raw values are accepted.
std::optional<CenterMode> centerModeFromString(std::string_view text);

// The neighbour side for stacking into and popping out of a column.
enum class Direction { left, right };

// Where a moved or dropped window goes: a one-window column inserted at a column index...
struct DropNewColumn {
    int at = 0;
    bool operator==(const DropNewColumn&) const = default;
};
// ...or a row of an existing column.
struct DropStack {
    int column = 0;
    int row = 0;
    bool operator==(const DropStack&) const = default;
};
using DropTarget = std::variant<DropNewColumn, DropStack>;

// One column of a strip: windows stacked top to bottom, or tabbed so only the active one shows.
// Invariants every edit keeps: one weight per window, and `active` a row of a non-empty column.
struct Column {
    std::vector<WindowID> windows;
    // Height weights, one per window; only their ratios matter.
    std::vector<double> weights;
    // Fraction of the visible width; 1.0 is full width.
    double width = 1.0;
    int active = 0;
    bool tabbed = false;
    // Width to return to when full width is toggled off.
    std::optional<double> savedWidth;

    Column() = default;
    // `weights` is used only when it has exactly one entry per window; otherwise every weight is 1.0.
    Column(std::vector<WindowID> windows, double width, bool tabbed = false,
           std::optional<std::vector<double>> weights = std::nullopt);

    bool operator==(const Column&) const = default;

    // The window at `active`; the first window when `active` is outside the column.
    std::optional<WindowID> activeWindow() const;
    // Inserts at a row clamped into 0...count; `active` stays where it is.
    void insert(WindowID window, int row, double weight);
    // Removes the window at `row` with its weight, keeping `active` on the same window where it can.
    // A row outside the column changes nothing.
    std::optional<std::pair<WindowID, double>> removeAt(int row);
};

// Column and row of a window inside a strip.
struct WindowLocation {
    int column = 0;
    int row = 0;
    bool operator==(const WindowLocation&) const = default;
};

// One horizontal row of columns, wider than its display if need be, scrolled sideways.
// Every edit reports whether it changed anything, and a column is removed the moment it loses its
// last window, so a strip never keeps an empty column.
struct Strip {
    std::vector<Column> columns;
    // Index of the focused column; 0 when the strip is empty.
    int focused = 0;
    // Column focused before the last focus change, so closing a column can return to it.
    std::optional<int> previous;
    // The strip x shown at the viewport's left edge, in points.
    double scroll = 0;
    std::optional<std::string> name;

    Strip() = default;
    explicit Strip(std::vector<Column> columns, int focused = 0, double scroll = 0);

    bool operator==(const Strip&) const = default;

    // Queries.
    bool isEmpty() const { return columns.empty(); }
    int count() const { return static_cast<int>(columns.size()); }
    std::vector<WindowID> windows() const;
    // The column at `focused`, or null when `focused` is outside the columns. Points into the strip.
    const Column* focusedColumn() const;
    std::optional<WindowID> focusedWindow() const;
    std::optional<WindowLocation> locate(WindowID window) const;
    bool contains(WindowID window) const { return locate(window).has_value(); }
    // Whether moving the window to the target would leave the strip as it is.
    bool isNoOp(WindowID window, const DropTarget& target) const;

    // Focus edits.
    bool focusColumn(int index);
    bool focusWindow(WindowID window);
    bool focusLeft();
    bool focusRight();
    bool focusFirst();
    bool focusLast();
    bool focusUp();
    bool focusDown();

    // Insertion. A column without windows, with a window the strip already holds, or with a
    // non-finite width is refused (false, nothing changed); a finite width outside 0.1...1.0 is
    // brought into that range, and mismatched weights become equal ones. A null index means right
    // of the focused column.
    bool insertColumn(Column column, std::optional<int> at, bool focus);
    bool insertWindow(WindowID window, double width, std::optional<int> at, bool focus);

    // Structure edits.
    bool remove(WindowID window);
    // Moving the focused column onto the index it already has is no edit: it returns false and, like
    // the focus edits that change nothing, leaves `previous` alone.
    bool moveColumnTo(int index);
    bool moveColumnBy(int offset);
    bool moveWindowVertically(int offset);
    bool stack(Direction into);
    bool popOut(Direction to);
    bool move(WindowID window, const DropTarget& target);

    // Column shape edits.
    bool toggleTabbed();
    // Non-finite presets are ignored; the others are used as they are, even outside 0.1...1.0.
    bool cycleWidth(std::span<const double> presets);
    // Restores a saved width exactly as saved; a non-finite one is dropped and full width saves again.
    bool toggleFullWidth();
    // A non-finite delta is refused.
    bool adjustWidth(double delta);
    // A non-finite delta is refused; unusable weights count as equal shares.
    bool adjustHeight(double delta);
    bool equalizeHeights();

  private:
    bool focusValid() const { return focused >= 0 && focused < count(); }
    Column* focusedColumnMutable() { return focusValid() ? &columns[focused] : nullptr; }
    void setFocus(int target, bool recordPrevious);
};

// Height shares of a column's rows, summing to 1. Weights that are zero, negative or not finite
// (or whose sum is not finite) make every row an equal share, so no weight ever reaches a division.
std::vector<double> heightShares(std::span<const double> weights);
// Whether every weight is a positive finite number with a finite sum.
bool weightsUsable(std::span<const double> weights);

} // namespace varandel
