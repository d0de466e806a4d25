/*
 * Edits an ordered row of columns, each a stack of window numbers with parallel height weights, a
 * width and an active row, and keeps track of which column has focus. Edits take a window by
 * number or act on the focused column, and an edit that returns false has left the strip as it
 * was. Focus and the previous column are stored as plain indexes, so whatever inserts, removes or
 * reorders columns must shift or clear both in the same step. Focus moves record the old index as
 * previous, while moving, stacking and popping out clear it. Weights are relative, and
 * heightShares turns them into fractions that sum to 1.
 */
#include "VarandelCore/Strip.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace varandel {

namespace {

// Changes smaller than this are rounding noise, not user edits.
constexpr double kChangeEpsilon = 0.0001;
// A preset this close above the current width counts as the current width.
constexpr double kPresetSlack = 0.005;

// NaN passes through std::clamp unchanged, so insertColumn rejects a width that is not finite
// before it gets here.
double clampWidth(double width) {
    return std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
}

// When hi is below lo the result is lo, a case std::clamp does not allow. insertColumn and remove
// rely on plain clamping to a real index; removeAt raises its upper bound to 0 itself.
int clampIndex(int value, int lo, int hi) {
    return std::max(lo, std::min(value, hi));
}

// A new one-window column as splitting and popping out make it.
Column singleWindowColumn(WindowID window, double width) {
    Column column;
    column.windows = {window};
    column.weights = {1.0};
    column.width = width;
    return column;
}

} // namespace

std::string_view toString(CenterMode mode) {
    for (const auto& [value, text] : kCenterModeNames)
        if (value == mode) return text;
    return {};
}

std::optional<CenterMode> centerModeFromString(std::string_view text) {
    for (const auto& [value, name] : kCenterModeNames)
        if (name == text) return value;
    return std::nullopt;
}

// An empty list is not usable, because its sum stays 0. The last test also catches finite weights
// whose sum overflows to infinity.
bool weightsUsable(std::span<const double> weights) {
    double sum = 0;
    for (double w : weights) {
        if (!std::isfinite(w) || !(w > 0)) return false;
        sum += w;
    }
    return std::isfinite(sum) && sum > 0;
}

// Weights {1, 3} give {0.25, 0.75}. One bad weight discards them all, so {2, 0} gives {0.5, 0.5}.
std::vector<double> heightShares(std::span<const double> weights) {
    const auto n = weights.size();
    if (n == 0) return {};
    if (!weightsUsable(weights)) return std::vector<double>(n, 1.0 / static_cast<double>(n));
    double sum = 0;
    for (double w : weights)
        sum += w;
    std::vector<double> shares;
    shares.reserve(n);
    for (double w : weights)
        shares.push_back(w / sum);
    return shares;
}

// MARK: Column

Column::Column(std::vector<WindowID> windows_, double width_, bool tabbed_,
               std::optional<std::vector<double>> weights_)
    : windows(std::move(windows_)), width(width_), tabbed(tabbed_) {
    // The size is compared with the member, since windows_ has already been moved from. Weights of
    // the wrong length are dropped for equal ones.
    if (weights_ && weights_->size() == windows.size())
        weights = std::move(*weights_);
    else
        weights.assign(windows.size(), 1.0);
}

// An active row out of range falls back to the first window, so only an empty column gives
// nullopt.
std::optional<WindowID> Column::activeWindow() const {
    if (windows.empty()) return std::nullopt;
    if (active >= 0 && active < static_cast<int>(windows.size())) return windows[active];
    return windows.front();
}

// The active row is left alone even when the new window lands above it; stack and move set it
// themselves afterwards.
void Column::insert(WindowID window, int row, double weight) {
    const int at = clampIndex(row, 0, static_cast<int>(windows.size()));
    windows.insert(windows.begin() + at, window);
    // Keep the arrays in step even for a column built by hand with fewer weights.
    const int weightAt = clampIndex(at, 0, static_cast<int>(weights.size()));
    weights.insert(weights.begin() + weightAt, weight);
}

// The column may be left empty here. Callers that can take its last window must erase the column
// themselves.
std::optional<std::pair<WindowID, double>> Column::removeAt(int row) {
    if (row < 0 || row >= static_cast<int>(windows.size())) return std::nullopt;
    const WindowID window = windows[row];
    windows.erase(windows.begin() + row);
    double weight = 1.0;
    if (row < static_cast<int>(weights.size())) {
        weight = weights[row];
        weights.erase(weights.begin() + row);
    }
    // Removing a row above the active one shifts it up, so the same window stays active: active 2
    // becomes 1 when row 0 goes. If the active row itself goes, the window that moves into its
    // place becomes active, or the new last one.
    if (row < active) active -= 1;
    active = clampIndex(active, 0, std::max(static_cast<int>(windows.size()) - 1, 0));
    return std::pair{window, weight};
}

// MARK: Strip queries

Strip::Strip(std::vector<Column> columns_, int focused_, double scroll_)
    : columns(std::move(columns_)), focused(focused_), scroll(scroll_) {}

std::vector<WindowID> Strip::windows() const {
    std::vector<WindowID> all;
    for (const auto& column : columns)
        all.insert(all.end(), column.windows.begin(), column.windows.end());
    return all;
}

// The pointer leads into columns, so it must not be used after a column has been inserted or
// erased.
const Column* Strip::focusedColumn() const {
    return focusValid() ? &columns[focused] : nullptr;
}

std::optional<WindowID> Strip::focusedWindow() const {
    const Column* column = focusedColumn();
    return column ? column->activeWindow() : std::nullopt;
}

// Columns are searched left to right and rows top to bottom; a number present twice is found only
// at its first place.
std::optional<WindowLocation> Strip::locate(WindowID window) const {
    for (int c = 0; c < count(); ++c) {
        const auto& ws = columns[c].windows;
        for (int r = 0; r < static_cast<int>(ws.size()); ++r)
            if (ws[r] == window) return WindowLocation{c, r};
    }
    return std::nullopt;
}

bool Strip::isNoOp(WindowID window, const DropTarget& target) const {
    const auto at = locate(window);
    if (!at) return true;
    const bool alone = columns[at->column].windows.size() == 1;
    if (const auto* stackInto = std::get_if<DropStack>(&target)) {
        if (stackInto->column < 0 || stackInto->column >= count()) return true;
        // The row counts positions after the window has been taken out, as move inserts it. In {A,
        // B, C}, dropping A at row 1 gives {B, A, C}, while row 0 puts it back where it was.
        return stackInto->column == at->column && (alone || stackInto->row == at->row);
    }
    const int index = std::get<DropNewColumn>(target).at;
    // A lone window in column 2 stays put for both 2 and 3, because taking its column out turns
    // gap 3 into gap 2.
    return alone && (index == at->column || index == at->column + 1);
}

// MARK: Focus

void Strip::setFocus(int target, bool recordPrevious) {
    // The target is not range-checked here; callers pass an index that is already valid.
    if (recordPrevious) previous = focused;
    focused = target;
}

bool Strip::focusColumn(int index) {
    if (isEmpty()) return false;
    const int target = clampIndex(index, 0, count() - 1);
    if (target == focused) return false;
    setFocus(target, true);
    return true;
}

bool Strip::focusWindow(WindowID window) {
    const auto at = locate(window);
    if (!at) return false;
    Column& column = columns[at->column];
    // Within the focused column only the active row changes, and previous keeps its value because
    // no column was left.
    if (at->column == focused) {
        if (column.active == at->row) return false;
        column.active = at->row;
        return true;
    }
    setFocus(at->column, true);
    column.active = at->row;
    return true;
}

bool Strip::focusLeft() {
    if (isEmpty() || focused <= 0) return false;
    // A focus past the end is first brought to count, so with 3 columns a focus of 7 lands on
    // column 2.
    setFocus(std::min(count(), focused) - 1, true);
    return true;
}

bool Strip::focusRight() {
    if (isEmpty() || focused >= count() - 1) return false;
    // A focus left negative by a hand-built strip still lands on a real column.
    setFocus(clampIndex(focused + 1, 0, count() - 1), true);
    return true;
}

bool Strip::focusFirst() {
    if (isEmpty() || focused == 0) return false;
    setFocus(0, true);
    return true;
}

bool Strip::focusLast() {
    if (isEmpty() || focused == count() - 1) return false;
    setFocus(count() - 1, true);
    return true;
}

bool Strip::focusUp() {
    Column* column = focusedColumnMutable();
    if (!column || column->active <= 0) return false;
    column->active -= 1;
    return true;
}

bool Strip::focusDown() {
    Column* column = focusedColumnMutable();
    // The size is made signed before subtracting, so an empty column gives -1 and returns false
    // instead of wrapping round.
    if (!column || column->active >= static_cast<int>(column->windows.size()) - 1) return false;
    column->active += 1;
    return true;
}

// MARK: Insertion

bool Strip::insertColumn(Column column, std::optional<int> at, bool focus) {
    if (column.windows.empty() || !std::isfinite(column.width)) return false;
    {
        // A window number may occur only once in a strip, since locate would never reach a second
        // copy. Both repeats inside the new column and windows already present are refused.
        std::unordered_set<WindowID> seen;
        for (WindowID w : column.windows)
            if (!seen.insert(w).second || contains(w)) return false;
    }
    column.width = clampWidth(column.width);
    if (column.savedWidth) {
        if (std::isfinite(*column.savedWidth))
            column.savedWidth = clampWidth(*column.savedWidth);
        else
            column.savedWidth.reset();
    }
    if (column.weights.size() != column.windows.size()) column.weights.assign(column.windows.size(), 1.0);
    column.active = clampIndex(column.active, 0, static_cast<int>(column.windows.size()) - 1);

    const int oldFocused = focused;
    // Without a position the column goes just right of the focused one.
    int index = at ? *at : (isEmpty() ? 0 : oldFocused + 1);
    index = clampIndex(index, 0, count());
    columns.insert(columns.begin() + index, std::move(column));

    if (previous && *previous >= index) *previous += 1;
    // The first column takes focus even when focus is false, as there is nothing else to hold it.
    if (count() == 1) {
        focused = 0;
        previous.reset();
        return true;
    }
    if (focus) {
        // The old focus is recorded at its shifted index. With focus on 1, inserting at 1 gives
        // previous 2 and focused 1; without taking focus, focused becomes 2 so the same column
        // keeps it.
        previous = oldFocused + (oldFocused >= index ? 1 : 0);
        focused = index;
    } else if (oldFocused >= index) {
        focused = oldFocused + 1;
    }
    return true;
}

bool Strip::insertWindow(WindowID window, double width, std::optional<int> at, bool focus) {
    return insertColumn(singleWindowColumn(window, width), at, focus);
}

// MARK: Structure

bool Strip::remove(WindowID window) {
    const auto at = locate(window);
    if (!at) return false;
    const int c = at->column;
    columns[c].removeAt(at->row);
    // While the column still holds windows no index shifts, so focus and previous stay valid.
    if (!columns[c].windows.empty()) return true;

    const int oldFocused = focused;
    const auto p = previous;
    columns.erase(columns.begin() + c);
    if (c == oldFocused) {
        // Focus returns to the previous column if there is one, otherwise to the left neighbour.
        // With focus on 1 and previous 3, erasing column 1 moves that previous column to 2, so
        // focus becomes 2.
        if (p && *p != c)
            focused = *p - (*p > c ? 1 : 0);
        else
            focused = oldFocused == 0 ? 0 : oldFocused - 1;
        previous.reset();
    } else {
        focused = oldFocused - (c < oldFocused ? 1 : 0);
        if (!p || *p == c)
            previous.reset();
        else
            previous = *p - (*p > c ? 1 : 0);
    }
    focused = isEmpty() ? 0 : clampIndex(focused, 0, count() - 1);
    return true;
}

bool Strip::moveColumnTo(int index) {
    if (!focusValid()) return false;
    // The index is the final position, as the column is taken out before it is put back: moving A
    // to 2 in {A, B, C} gives {B, C, A}.
    const int target = clampIndex(index, 0, count() - 1);
    if (target == focused) return false;
    Column column = std::move(columns[focused]);
    columns.erase(columns.begin() + focused);
    columns.insert(columns.begin() + target, std::move(column));
    focused = target;
    previous.reset();
    return true;
}

bool Strip::moveColumnBy(int offset) {
    if (!focusValid()) return false;
    // Widened so a huge offset cannot overflow.
    const long long target = static_cast<long long>(focused) + offset;
    return moveColumnTo(static_cast<int>(std::clamp<long long>(target, 0, count() - 1)));
}

bool Strip::moveWindowVertically(int offset) {
    Column* column = focusedColumnMutable();
    if (!column) return false;
    const long long target = static_cast<long long>(column->active) + offset;
    const int n = static_cast<int>(column->windows.size());
    // A step past either end is refused, not clamped as in moveColumnBy.
    if (target < 0 || target >= n || column->active < 0 || column->active >= n) return false;
    const int row = static_cast<int>(target);
    std::swap(column->windows[column->active], column->windows[row]);
    // Weights travel with their windows, so each keeps its height; arrays of different lengths
    // cannot be paired and stay as they are.
    if (static_cast<int>(column->weights.size()) == n)
        std::swap(column->weights[column->active], column->weights[row]);
    column->active = row;
    return true;
}

bool Strip::stack(Direction into) {
    Column* source = focusedColumnMutable();
    if (!source) return false;
    const auto window = source->activeWindow();
    if (!window) return false;
    int target = into == Direction::left ? focused - 1 : focused + 1;
    if (target < 0 || target >= count()) return false;

    // The row is looked up instead of taken from active, because activeWindow may have fallen back
    // to the first row.
    const int row = static_cast<int>(std::find(source->windows.begin(), source->windows.end(), *window) -
                                     source->windows.begin());
    source->removeAt(row);
    if (source->windows.empty()) {
        columns.erase(columns.begin() + focused);
        // Erasing the source moves columns on its right one place left. From focus 1, stacking
        // right aims at 2, which is now 1. From here on source must not be used.
        if (target > focused) target -= 1;
    }
    Column& destination = columns[target];
    destination.insert(*window, static_cast<int>(destination.windows.size()), 1.0);
    destination.active = static_cast<int>(destination.windows.size()) - 1;
    focused = target;
    previous.reset();
    return true;
}

bool Strip::popOut(Direction to) {
    Column* source = focusedColumnMutable();
    // Two windows are needed so that the source column survives and activeWindow has a value.
    if (!source || source->windows.size() < 2) return false;
    const auto window = source->activeWindow();
    const int row = static_cast<int>(std::find(source->windows.begin(), source->windows.end(), *window) -
                                     source->windows.begin());
    source->removeAt(row);
    const int index = to == Direction::left ? focused : focused + 1;
    columns.insert(columns.begin() + index, singleWindowColumn(*window, source->width));
    focused = index;
    previous.reset();
    return true;
}

bool Strip::move(WindowID window, const DropTarget& target) {
    if (isNoOp(window, target)) return false;
    // isNoOp has already returned true for a window not in the strip and for a stack column out of
    // range, so both lookups below succeed.
    const auto at = *locate(window);
    const int c = at.column;
    const int n = static_cast<int>(columns[c].windows.size());
    const double oldWidth = columns[c].width;
    const double ownWeight = columns[c].removeAt(at.row)->second;
    if (n == 1) columns.erase(columns.begin() + c);
    // Maps an index from before the removal to one after it. If a lone window leaves column 1,
    // index 3 becomes 2, while 0 and 1 stay.
    const auto shifted = [&](int index) { return n == 1 && index > c ? index - 1 : index; };

    if (const auto* stackInto = std::get_if<DropStack>(&target)) {
        const int k = shifted(stackInto->column);
        Column& destination = columns[k];
        double weight = 1.0;
        // A reorder inside one column keeps the window's own weight. The n > 1 test matters
        // because, once a lone window's column is erased, a different column can sit at index c.
        if (k == c && n > 1) {
            weight = ownWeight;
        } else if (!destination.weights.empty()) {
            double sum = 0;
            for (double w : destination.weights)
                sum += w;
            // The mean gives the newcomer an average height: joining weights {1, 3} it gets 2, one
            // third of the column.
            weight = sum / static_cast<double>(destination.weights.size());
        }
        // A mean of weights built by hand may be unusable; a plain share keeps the column laid out.
        if (!std::isfinite(weight) || !(weight > 0)) weight = 1.0;
        const int row = clampIndex(stackInto->row, 0, static_cast<int>(destination.windows.size()));
        destination.insert(window, row, weight);
        destination.active = row;
        focused = k;
    } else {
        const int i = clampIndex(shifted(std::get<DropNewColumn>(target).at), 0, count());
        columns.insert(columns.begin() + i, singleWindowColumn(window, oldWidth));
        focused = i;
    }
    previous.reset();
    return true;
}

// MARK: Column shape

bool Strip::toggleTabbed() {
    Column* column = focusedColumnMutable();
    if (!column) return false;
    column->tabbed = !column->tabbed;
    return true;
}

bool Strip::cycleWidth(std::span<const double> presets) {
    Column* column = focusedColumnMutable();
    if (!column) return false;
    // Presets are taken as they are: the layout lays out any fraction, and the settings do not
    // range-check them.
    std::vector<double> sorted;
    sorted.reserve(presets.size());
    for (double p : presets)
        if (std::isfinite(p)) sorted.push_back(p);
    if (sorted.empty()) return false;
    std::sort(sorted.begin(), sorted.end());
    // The smallest preset is the default, so the cycle wraps when none is wider. With presets
    // 0.33, 0.5 and 0.67, a width of 0.498 counts as 0.5 and goes to 0.67, and 0.67 goes back to
    // 0.33.
    double next = sorted.front();
    for (double p : sorted) {
        if (p > column->width + kPresetSlack) {
            next = p;
            break;
        }
    }
    column->width = next;
    // Forgetting the saved width makes the next toggleFullWidth start from this width instead of
    // restoring an older one.
    column->savedWidth.reset();
    return true;
}

bool Strip::toggleFullWidth() {
    Column* column = focusedColumnMutable();
    if (!column) return false;
    // A finite savedWidth is itself the sign that the column is at full width; no separate flag
    // exists.
    if (column->savedWidth && std::isfinite(*column->savedWidth)) {
        // Restored exactly as it was saved.
        column->width = *column->savedWidth;
        column->savedWidth.reset();
    } else {
        column->savedWidth = column->width;
        column->width = kMaxColumnWidth;
    }
    return true;
}

bool Strip::adjustWidth(double delta) {
    Column* column = focusedColumnMutable();
    if (!column || !std::isfinite(delta)) return false;
    const double next = clampWidth(column->width + delta);
    // Written as a negation so a NaN difference also counts as no change. A column already at the
    // limit returns false too.
    if (!(std::abs(next - column->width) > kChangeEpsilon)) return false;
    column->width = next;
    column->savedWidth.reset();
    return true;
}

bool Strip::adjustHeight(double delta) {
    Column* column = focusedColumnMutable();
    if (!column || column->tabbed || column->windows.size() < 2 || !std::isfinite(delta)) return false;
    const int n = static_cast<int>(column->windows.size());
    if (column->active < 0 || column->active >= n) return false;
    std::vector<double> shares = heightShares(column->weights);
    if (static_cast<int>(shares.size()) != n) shares.assign(n, 1.0 / n);

    const double old = shares[column->active];
    const double next = std::clamp(old + delta, 0.1, 0.9);
    if (!(std::abs(next - old) > kChangeEpsilon)) return false;
    const double rest = 1 - old;
    for (int k = 0; k < n; ++k) {
        if (k == column->active) continue;
        // The other rows share what is left in their old proportions. Shares {0.5, 0.25, 0.25}
        // with the first grown by 0.1 become {0.6, 0.2, 0.2}. If the active row held everything,
        // the remainder is split evenly, avoiding a division by zero.
        shares[k] = rest > 0 ? shares[k] / rest * (1 - next) : (1 - next) / (n - 1);
    }
    shares[column->active] = next;
    column->weights = std::move(shares);
    return true;
}

bool Strip::equalizeHeights() {
    Column* column = focusedColumnMutable();
    if (!column) return false;
    const std::vector<double> equal(column->windows.size(), 1.0);
    // Vector equality includes the length, so weights out of step with the windows are replaced as
    // well.
    if (column->weights == equal) return false;
    column->weights = equal;
    return true;
}

} // namespace varandel
