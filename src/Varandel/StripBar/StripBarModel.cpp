/*
 * Holds the strip bar's state and does its arithmetic: sizing the bar, moving the selection by
 * keyboard and finding where a dragged window would land. Sizes flow from metrics() through
 * setMetrics() into dropTarget(), which reads the stored metrics and tiles, so both must match
 * what is on screen for a drop to hit the right place. The setters report a change only when a
 * value really differs. Key presses either move the selection here or go out through callbacks.
 */
#include "Varandel/StripBar/StripBarModel.h"

#include <algorithm>
#include <cmath>

namespace varandel::stripbar {

namespace {

double nearest(double x) {
    return std::round(x);
}

// One source serves every model in the process. As a local static it is constructed on first use,
// whichever of the getter and the setter comes first.
std::function<std::optional<double>()>& iconSizeSource() {
    static std::function<std::optional<double>()> source;
    return source;
}

// The glass look's measures, all derived from one icon size.
struct GlassSteps {
    // `d` is the icon, `a` the gap between columns, `b` the gap between rows and the margin around
    // an icon, `t` the tile and `p` the bar's padding. An icon of 48 gives a = 7, b = 6, t = 48 +
    // 2 × 6 = 60 and p = 10.
    double d, a, b, t, p;
    static GlassSteps from(double d) {
        return {d, nearest(0.14 * d), nearest(0.12 * d), d + 2 * nearest(0.12 * d), nearest(0.2 * d)};
    }
};

} // namespace

std::string StripBarModel::Tile::label() const {
    if (windows.empty()) return "";
    if (windows.size() == 1) return windows.front().label;
    return windows.front().label + " +" + std::to_string(windows.size() - 1);
}

std::string StripBarModel::Tile::spokenName() const {
    std::string out;
    for (const auto& chip : windows) {
        if (!out.empty()) out += ", ";
        out += chip.name;
    }
    return out;
}

double StripBarModel::dockIconSize(std::optional<double> preference) {
    // A missing or non-finite preference becomes 48 before the clamp, because a NaN would pass
    // through std::clamp unchanged.
    double value = preference && std::isfinite(*preference) ? *preference : 48.0;
    return nearest(std::clamp(value, 32.0, 64.0));
}

double StripBarModel::dockIconSize() {
    auto& source = iconSizeSource();
    return dockIconSize(source ? source() : std::nullopt);
}

void StripBarModel::setDockIconSizeSource(std::function<std::optional<double>()> source) {
    iconSizeSource() = std::move(source);
}

StripBarModel::Metrics StripBarModel::metrics(int columns, int rows, bool expanded, bool labels,
                                              TimelineLook look, double maxWidth) {
    // The icon size source is asked only for the glass look; the classic branch does not use the
    // value passed here.
    return metrics(columns, rows, expanded, labels, look, maxWidth,
                   look == TimelineLook::glass ? dockIconSize() : 48.0);
}

StripBarModel::Metrics StripBarModel::metrics(int columns, int rows, bool expanded, bool labels,
                                              TimelineLook look, double maxWidth, double dockIcon) {
    Metrics m;
    m.look = look;
    const int n = std::max(columns, 1);
    m.columns = n;
    m.rows = std::max(rows, 1);
    // Any non-finite width, infinity included, counts as no room at all and gives the smallest
    // sizes.
    if (!std::isfinite(maxWidth)) maxWidth = 0;

    if (look == TimelineLook::classic) {
        // The 16 is the padding on both sides and the 6 the gap between columns. Five columns in
        // 600 points give floor((600 - 16 - 24) / 5) = 112, so the tile stops at its cap of 44, or
        // 52 when expanded, and a labelled cell at 84. Tiles do not go below 22, so many columns
        // can still exceed `maxWidth`.
        const double fit = std::floor((maxWidth - 16 - 6.0 * (n - 1)) / n);
        m.tile = std::min(std::max(fit, 22.0), expanded ? 52.0 : 44.0);
        m.label = labels ? 15 : 0;
        m.cell = labels ? std::max(m.tile, std::min(fit, 84.0)) : m.tile;
        m.icon = nearest(0.72 * m.tile);
        m.spacing = 6;
        m.rowSpacing = 4;
        m.padH = m.padTop = m.padBottom = 8;
        m.radius = 16;
        m.tileRadius = 0.24 * m.tile;
        return m;
    }

    const double label = labels ? 15 : 0;
    auto g = GlassSteps::from(dockIcon);
    double cell = labels ? std::max(84.0, g.t) : g.t;
    auto width = [&](const GlassSteps& s, double c) { return n * c + 2 * s.p + (n - 1) * s.a; };
    // Labelled cells give up width before the icons do. With an icon of 48, ten columns at 84 need
    // 923 points; in 800 the cell becomes floor(71.7) = 71 and the bar 793 wide.
    if (width(g, cell) > maxWidth && labels)
        cell = std::max(g.t, std::floor((maxWidth - 2 * g.p - (n - 1) * g.a) / n));
    if (width(g, cell) > maxWidth) {
        // The divisor is the bar's width per point of icon without rounding: n tiles of 1.24, n -
        // 1 gaps of 0.14 and two paddings of 0.2 add up to 1.38n + 0.26. Ten columns in 500 points
        // give an icon of 35 and a width of 489.
        double d = std::max(std::floor(maxWidth / (1.38 * n + 0.26)), 20.0);
        g = GlassSteps::from(d);
        // The guess above ignores how the spacings round, so it can still come out a few points too
        // wide; smaller icons are tried until the bar fits or the icon is as small as it gets.
        while (width(g, g.t) > maxWidth && d > 20) {
            d -= 1;
            g = GlassSteps::from(d);
        }
        cell = g.t;
    }
    m.label = label;
    m.padBottom = labels ? g.b : g.p;
    m.cell = cell;
    // The radius follows the height of a single-row bar, so adding rows does not make the corners
    // rounder.
    m.radius = nearest((g.p + g.t + label + m.padBottom) * 0.27);
    m.icon = g.d;
    m.tile = g.t;
    m.spacing = g.a;
    m.rowSpacing = g.b;
    m.padH = m.padTop = g.p;
    m.tileRadius = nearest(0.26 * g.t);
    return m;
}

Size StripBarModel::barSize(const Metrics& m) {
    return {m.columns * m.cell + (m.columns - 1) * m.spacing + 2 * m.padH,
            m.rows * (m.tile + m.label) + (m.rows - 1) * m.rowSpacing + m.padTop + m.padBottom};
}

// ---- Published state ----------------------------------------------------------------------------

#define STRIPBAR_SETTER(field, value)                                                                        \
    if (field == value) return false;                                                                        \
    field = std::move(value);                                                                                \
    changed();                                                                                               \
    return true;

// These setters store the value before calling changed(), so whatever that triggers reads the new
// state. An equal value returns false and triggers nothing.
bool StripBarModel::setTiles(std::vector<Tile> tiles) {
    STRIPBAR_SETTER(tiles_, tiles)
}
bool StripBarModel::setStrips(Strips strips) {
    STRIPBAR_SETTER(strips_, strips)
}
bool StripBarModel::setExpanded(bool on) {
    STRIPBAR_SETTER(expanded_, on)
}
bool StripBarModel::setLabels(bool on) {
    STRIPBAR_SETTER(labels_, on)
}
bool StripBarModel::setMetrics(const Metrics& metrics) {
    if (metrics_ == metrics) return false;
    metrics_ = metrics;
    changed();
    return true;
}
bool StripBarModel::setTakesKeys(bool on) {
    STRIPBAR_SETTER(takesKeys_, on)
}
bool StripBarModel::setSelected(std::optional<WindowID> id) {
    STRIPBAR_SETTER(selected_, id)
}

#undef STRIPBAR_SETTER

// ---- Selection ----------------------------------------------------------------------------------

std::optional<std::pair<int, int>> StripBarModel::place(std::optional<WindowID> id) const {
    // An id that is no longer in a tile gives nullopt, which is how selectionOrFocus() notices a
    // stale selection.
    if (!id) return std::nullopt;
    for (int t = 0; t < static_cast<int>(tiles_.size()); ++t) {
        const auto& chips = tiles_[t].windows;
        for (int r = 0; r < static_cast<int>(chips.size()); ++r)
            if (chips[r].id == *id) return std::pair{t, r};
    }
    return std::nullopt;
}

std::optional<WindowID> StripBarModel::selectionOrFocus() const {
    if (selected_ && place(selected_)) return selected_;
    for (const auto& tile : tiles_) {
        if (!tile.focused || tile.windows.empty()) continue;
        // An edited session can carry any `active`: the row is kept inside the column.
        int row = std::clamp(tile.active, 0, static_cast<int>(tile.windows.size()) - 1);
        return tile.windows[row].id;
    }
    if (!tiles_.empty() && !tiles_.front().windows.empty()) return tiles_.front().windows.front().id;
    return std::nullopt;
}

void StripBarModel::move(Direction direction) {
    // With nothing selected, the first arrow press starts from the focused window. The selection
    // does not wrap: a step past an edge or into an empty tile leaves it as it was.
    auto at = place(selectionOrFocus());
    if (!at) return;
    auto [t, r] = *at;
    switch (direction) {
    case Direction::up:
    case Direction::down: {
        int row = r + (direction == Direction::down ? 1 : -1);
        if (row < 0 || row >= static_cast<int>(tiles_[t].windows.size())) return;
        r = row;
        break;
    }
    case Direction::left:
    case Direction::right: {
        int tile = t + (direction == Direction::right ? 1 : -1);
        if (tile < 0 || tile >= static_cast<int>(tiles_.size()) || tiles_[tile].windows.empty()) return;
        t = tile;
        // Moving from the third row into a tile with one window lands on row 0, keeping the index
        // below valid.
        r = std::min(r, static_cast<int>(tiles_[t].windows.size()) - 1);
        break;
    }
    }
    setSelected(tiles_[t].windows[r].id);
}

bool StripBarModel::key(const KeyPress& press) {
    if (!takesKeys_) return false;
    const bool shift = press.shift, command = press.command;
    const auto sel = selectionOrFocus();
    auto withSel = [&](const host::Callback<void(WindowID, int)>& callback, int by) {
        // The key counts as handled even when there is no selection or no callback, so the caller
        // does not pass it on as unused.
        if (sel && callback) callback(*sel, by);
        return true;
    };
    auto strip = [&](int by) {
        if (onStrip) onStrip(by);
        return true;
    };
    switch (press.keyCode) {
    case keyDown:
        if (shift && command) return withSel(onSendToStrip, +1);
        if (command && !shift) return strip(+1);
        move(Direction::down);
        return true;
    case keyUp:
        if (shift && command) return withSel(onSendToStrip, -1);
        if (command && !shift) return strip(-1);
        move(Direction::up);
        return true;
    case keyLeft:
        if (shift && !command) return withSel(onMove, -1);
        move(Direction::left);
        return true;
    case keyRight:
        if (shift && !command) return withSel(onMove, +1);
        move(Direction::right);
        return true;
    case keyReturn:
    case keySpace:
    case keyKeypadEnter:
        if (sel && onSelectWindow) onSelectWindow(*sel);
        return true;
    default:
        return false;
    }
}

// ---- Dropping -----------------------------------------------------------------------------------

std::optional<DropTarget> StripBarModel::dropTarget(Point at, WindowID dragging) const {
    const auto& m = metrics_;
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
    // The window's own tile is needed to recognise drops that change nothing; a window that is not
    // in the bar has no target.
    int i = -1;
    for (int t = 0; t < static_cast<int>(tiles_.size()); ++t)
        for (const auto& chip : tiles_[t].windows)
            if (chip.id == dragging && i < 0) i = t;
    if (i < 0) return std::nullopt;

    const int count = static_cast<int>(tiles_.size());
    const double slot = m.cell + m.spacing;
    // Adding half the spacing splits each gap between its two neighbours. With cell 60, spacing 7
    // and padding 10, x = 175 gives floor(168.5 / 67) = 2. The result stays a double until it is
    // known to be within the tiles, so a far-off point cannot overflow the cast.
    const double raw = slot > 0 ? std::floor((at.x - m.padH + m.spacing / 2) / slot) : 0;
    DropTarget target;
    if (raw < 0) {
        target = DropNewColumn{0};
    } else if (raw >= count) {
        target = DropNewColumn{count};
    } else {
        const int pos = static_cast<int>(raw);
        // The outer quarters of a cell insert a column before or after it, and the middle half
        // stacks. For x = 175 above, (175 - 144) / 60 is about 0.52, so the window joins column 2.
        const double f = m.cell > 0 ? (at.x - (m.padH + slot * pos)) / m.cell : 0.5;
        if (f < 0.25) {
            target = DropNewColumn{pos};
        } else if (f > 0.75) {
            target = DropNewColumn{pos + 1};
        } else {
            // `k` counts the other windows whose centres lie above the pointer, so it is a row in
            // the column as it would be without the dragged window. `j` still counts that window,
            // because it keeps its place in the drawn layout.
            int k = 0;
            const auto& chips = tiles_[pos].windows;
            for (int j = 0; j < static_cast<int>(chips.size()); ++j) {
                if (chips[j].id == dragging) continue;
                double centre = m.padTop + j * (m.tile + m.label + m.rowSpacing) + m.tile / 2;
                if (at.y > centre) ++k;
            }
            target = DropStack{pos, k};
        }
    }

    const auto& own = tiles_[i].windows;
    const int c = static_cast<int>(own.size());
    int s = 0;
    for (int j = 0; j < c; ++j)
        if (own[j].id == dragging) s = j;
    if (auto* stack = std::get_if<DropStack>(&target)) {
        // Stacking a lone window on itself, or a window back at its own row, would change nothing.
        if (stack->column == i && (c == 1 || stack->row == s)) return std::nullopt;
    } else if (auto* column = std::get_if<DropNewColumn>(&target)) {
        // A lone window's column already sits between positions i and i + 1, so neither is a move.
        // From a shared column both remain valid, since they pull the window out into its own.
        if (c == 1 && (column->at == i || column->at == i + 1)) return std::nullopt;
    }
    return target;
}

} // namespace varandel::stripbar
