/*
 * Turns the window manager's strips into the rows and cards of the model, in canvas points.
 * buildOverview works in two passes: the first measures how far each strip and its viewport reach,
 * since the common scale depends on the widest of them; the second runs the tiling layout at full
 * size and multiplies the resulting frames by that scale. The model is written last, with the
 * cards before the previews, because pruning the previews looks windows up in the new cards.
 */
#include "Varandel/Overview/OverviewLayout.h"

#include "VarandelCore/Layout.h"

#include <algorithm>
#include <cmath>

namespace varandel::overview {

namespace {

// The label band and the row gap are canvas points added after scaling, while the tab bar goes
// into the full-size layout and shrinks with the cards: at scale 0.3 its 26 points become 7.8.
constexpr double kLabelBand = 26;
constexpr double kRowGap = 18;
constexpr double kTabBar = 26;

} // namespace

// With a 1440 by 900 screen, usable height 870, widest 5000, three rows, label 26 and gap 18, the
// height gives (900 - 192 - 78 - 36) / 2610 = 0.228 and the width 1328 / 5000 = 0.266, so 0.228 is
// used.
double overviewScale(Size screen, double usableHeight, double widest, int rows, double label, double rowGap) {
    const double floor = rows <= 1 ? 0.14 : 0.08;
    const double n = static_cast<double>(rows);
    const double height = std::isfinite(usableHeight) ? std::max(usableHeight, 1.0) : 1.0;
    const double across = std::isfinite(widest) ? std::max(widest, 1.0) : 1.0;
    const double vertical =
        (screen.height - 192 - label * n - (n - 1) * rowGap) / (height * std::max(n, 1.0));
    const double horizontal = (screen.width - 112) / across;
    double s = std::min(vertical, horizontal);
    if (!std::isfinite(s)) return floor;
    if (s > 0.3) return 0.3;
    // Many rows on a low screen can make the value tiny or negative; the floor then wins and the
    // canvas may outgrow the screen.
    return std::max(s, floor);
}

std::vector<StripKey> buildOverview(const WindowManager& manager, const StripKey& key, const Display& display,
                                    OverviewModel& model, const OverviewLayoutInputs& inputs) {
    using Field = OverviewModel::Field;
    const std::vector<StripKey> levels = manager.levels(key);

    // The first active level is the shown row; with none active the first level stands in, and
    // with no levels the requested key does.
    StripKey shownKey = key;
    if (!levels.empty()) {
        shownKey = levels.front();
        for (const auto& level : levels)
            if (manager.isActive(level)) {
                shownKey = level;
                break;
            }
    }

    // A level without a stored strip is laid out as an empty one instead of being dropped, which
    // keeps rows and levels index for index.
    auto stripOf = [&](const StripKey& k) {
        auto it = manager.strips.find(k);
        return it == manager.strips.end() ? Strip{} : it->second;
    };

    // The usable area is asked for with the shown strip's column count, and the other rows are
    // laid out in that same size.
    const int shownColumns = [&] {
        auto it = manager.strips.find(shownKey);
        return it == manager.strips.end() ? 0 : it->second.count();
    }();
    const Rect usable = manager.viewport(display, shownColumns);
    const double usableWidth = usable.width();
    const double usableHeight = usable.height();
    const LayoutConfig layout = manager.layoutConfig();
    const double gap = layout.gap;

    struct Level {
        StripKey key;
        Strip strip;
        double lo = 0;
        double hi = 0;
    };
    std::vector<Level> rowsIn;
    for (const auto& levelKey : levels) {
        Level level{levelKey, stripOf(levelKey)};
        const auto spans = Layout::spans(level.strip, usableWidth, gap, manager.minWidths);
        const double total = Layout::totalWidth(spans, gap);
        const double scroll = std::isfinite(level.strip.scroll) ? level.strip.scroll : 0;
        // The extent covers the strip and its viewport even when scrolled past an end: with usable
        // width 1000 and total 2400, scroll -100 gives -100 to 2400 and scroll 1600 gives 0 to
        // 2600.
        level.lo = scroll < 0 ? scroll : 0;
        level.hi = scroll + usableWidth >= total ? scroll + usableWidth : total;
        rowsIn.push_back(std::move(level));
    }

    const int n = static_cast<int>(rowsIn.size());
    double label = 0;
    double rowGap = 0;
    bool labeled = false;
    if (n >= 2) {
        label = kLabelBand;
        rowGap = kRowGap;
        labeled = true;
    } else if (n == 1 && rowsIn.front().strip.name) {
        label = kLabelBand;
        labeled = true;
    }

    double widest = n == 0 ? usableWidth : 0;
    for (const auto& level : rowsIn)
        widest = std::max(widest, level.hi - level.lo);

    const double s = overviewScale(display.frame.size, usableHeight, widest, n, label, rowGap);
    const double rowHeight = std::round(std::max(usableHeight, 0.0) * s);
    const double pitch = label + rowHeight + rowGap;

    std::vector<OverviewModel::Card> cards;
    std::vector<OverviewModel::Row> rows;
    LayoutConfig cardLayout{gap, layout.centerMode, kTabBar};
    for (int i = 0; i < n; ++i) {
        const Level& level = rowsIn[static_cast<std::size_t>(i)];
        const bool shown = level.key == shownKey;
        const double top = i * pitch + label;
        Strip atLo = level.strip;
        // Laying out from lo gives the cards the same origin as onScreen below, which is measured
        // as scroll minus lo.
        atLo.scroll = level.lo;
        const auto placements = Layout::placements(atLo, Rect{0, 0, usableWidth, usableHeight}, cardLayout,
                                                   manager.minWidths, {});
        const Column* focusedColumn = level.strip.focusedColumn();
        for (const auto& p : placements) {
            // Hidden tabs get no card of their own; the card that is drawn carries the column's
            // window count in tabs.
            if (p.hiddenTab) continue;
            auto tracked = manager.windows.find(p.id);
            if (tracked == manager.windows.end() || !tracked->second) continue;
            const Column& column = level.strip.columns[static_cast<std::size_t>(p.column)];
            OverviewModel::Card card;
            card.id = p.id;
            card.strip = i;
            card.column = p.column;
            if (!column.tabbed) {
                auto at = std::find(column.windows.begin(), column.windows.end(), p.id);
                card.row = at == column.windows.end() ? 0 : static_cast<int>(at - column.windows.begin());
            }
            card.frame = Rect{std::round(p.frame.minX() * s), std::round(p.frame.minY() * s) + top,
                              std::round(p.frame.width() * s), std::round(p.frame.height() * s)};
            card.app = tracked->second->appName;
            card.title = tracked->second->title;
            if (inputs.icon) card.icon = inputs.icon(tracked->second->pid);
            // A strip that is not shown can have a focused column too, but its cards are not
            // marked.
            card.focused = shown && focusedColumn && p.column == level.strip.focused &&
                           focusedColumn->activeWindow() == std::optional<WindowID>(p.id);
            card.tabs = column.tabbed ? static_cast<int>(column.windows.size()) : 1;
            cards.push_back(std::move(card));
        }
        const double scroll = std::isfinite(level.strip.scroll) ? level.strip.scroll : 0;
        OverviewModel::Row row;
        row.index = i;
        row.name = level.strip.name;
        row.top = top;
        row.height = rowHeight;
        row.onScreen = Rect{std::round((scroll - level.lo) * s), top, std::round(usableWidth * s), rowHeight};
        row.shown = shown;
        row.empty = level.strip.isEmpty();
        row.key = level.key;
        rows.push_back(std::move(row));
    }

    model.set(model.cards, cards, Field::cards);
    model.set(model.rows, rows, Field::rows);
    model.set(model.labeled, labeled, Field::labeled);

    bool stale = false;
    for (const auto& [id, image] : model.previews)
        if (!model.card(id)) stale = true;
    if (stale) {
        std::map<WindowID, OverviewImage> kept;
        for (const auto& [id, image] : model.previews)
            if (model.card(id)) kept.emplace(id, image);
        model.write(model.previews, std::move(kept), Field::previews);
    }

    model.set(model.size, Size{std::round(widest * s), n * (label + rowHeight) + std::max(n - 1, 0) * rowGap},
              Field::size);
    for (const auto& row : rows)
        if (row.shown) {
            model.set(model.viewport, row.onScreen, Field::viewport);
            break;
        }
    const auto& configured = manager.config.borderRadius;
    const double r = configured && std::isfinite(*configured) ? *configured : inputs.defaultRadius;
    // A radius of 10 at scale 0.3 gives 4.8, rounded to 5; at scale 0.2 it gives 3.2, rounded to 3
    // and raised to 4.
    model.set(model.radius, std::max(std::round(r * s * 1.6), 4.0), Field::radius);
    model.write(model.previewsWanted, manager.config.overviewPreviews, Field::previewsWanted);
    model.write(model.previewsAllowed, inputs.captureAllowed, Field::previewsAllowed);
    return levels;
}

} // namespace varandel::overview
