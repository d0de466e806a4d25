/*
 * Turns a strip of columns into horizontal spans, and from those works out window frames, scroll
 * offsets and hit tests. Queries about position rebuild the spans from the column fractions, the
 * gap and the window minimums, so calls whose answers are used together need the same viewport
 * width, config and minimums. Span number j belongs to column number j throughout. Scroll is the
 * only link between strip and viewport coordinates: policies write it to the strip, while
 * placement and hit testing read it, taking a non-finite one as zero.
 */
#include "VarandelCore/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varandel {

namespace {

// Half a point of slack, so a column that ends a rounding error outside the view still counts as in it.
constexpr double kVisibleSlack = 0.5;
// A raised width within this of what a column needs is left alone.
constexpr double kMinWidthSlack = 0.0005;

double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0;
}

// The widest minimum any window of the column asks for; none when no window has a usable entry.
std::optional<double> columnNeed(const Column& column, const PointsByWindow& minWidths) {
    // With no minimums known, the windows need not be looked up at all.
    if (minWidths.empty()) return std::nullopt;
    std::optional<double> need;
    for (WindowID w : column.windows) {
        const auto it = minWidths.find(w);
        // One bad entry does not spoil the column: minimums of 300, infinity and 450 give 450.
        if (it == minWidths.end() || !std::isfinite(it->second)) continue;
        need = need ? std::max(*need, it->second) : it->second;
    }
    return need;
}

// The result is not clamped and may be negative. A span at 10 with width 400 in a viewport of 1000
// gives 10 + 200 - 500 = -290, which is the offset that puts the first column in the middle.
double centringScroll(const Span& span, double viewportWidth) {
    return span.x + span.width / 2 - viewportWidth / 2;
}

// Keeps the viewport inside the strip. With a total of 2430 and a viewport of 1000 the scroll
// stays within 0 to 1430. A strip that fits entirely has one valid offset, 0; without that early
// return the upper limit would be negative.
double edgeClamp(const std::vector<Span>& spans, double scroll, double viewportWidth, double gap) {
    const double total = Layout::totalWidth(spans, gap);
    if (viewportWidth >= total) return 0;
    return std::min(std::max(scroll, 0.0), total - viewportWidth);
}

// Limits the scroll to the range between centring the first column and centring the last. Unlike
// edgeClamp, this allows negative offsets and offsets past the strip's end, which the outer
// columns need to reach the middle.
double centreClamp(const std::vector<Span>& spans, double scroll, double viewportWidth) {
    if (spans.empty()) return 0;
    const double lo = centringScroll(spans.front(), viewportWidth);
    const double hi = centringScroll(spans.back(), viewportWidth);
    return std::min(hi, std::max(scroll, lo));
}

double modeClamp(const std::vector<Span>& spans, double scroll, double viewportWidth,
                 const LayoutConfig& config) {
    return config.centerMode == CenterMode::always ? centreClamp(spans, scroll, viewportWidth)
                                                   : edgeClamp(spans, scroll, viewportWidth, config.gap);
}

// The frames of one column, appended to `out`.
void placeColumn(const Column& column, int index, const Span& span, double scroll, const Rect& viewport,
                 const LayoutConfig& config, const PointsByWindow& heights, std::vector<Placement>& out) {
    // The scroll may hold half points, since centring halves widths, so the left edge is rounded
    // only after the scroll has been taken off.
    const double x = std::round(viewport.minX() + span.x - scroll);
    const double top = viewport.minY() + config.gap;
    const double height = viewport.height() - 2 * config.gap;
    const int n = static_cast<int>(column.windows.size());
    if (n == 0) return;

    // Tabs share one frame below the tab bar, so neither row weights nor height caps play a part
    // here.
    if (column.tabbed) {
        // The row shown is the one `activeWindow` reports, so a tabbed column always shows a tab.
        const int shown = column.active >= 0 && column.active < n ? column.active : 0;
        for (int k = 0; k < n; ++k)
            out.push_back({column.windows[k],
                           Rect(x, top + config.tabBarHeight, span.width, height - config.tabBarHeight),
                           index, k != shown});
        return;
    }

    // Between n rows lie n - 1 gaps; the gaps above and below the column are already out of
    // `height`.
    const double available = height - (n - 1) * config.gap;
    const bool usable = static_cast<int>(column.weights.size()) == n && weightsUsable(column.weights);
    // Unusable weights count as equal ones.
    double sum = usable ? 0 : n;
    if (usable)
        for (double w : column.weights)
            sum += w;
    double y = top;
    for (int k = 0; k < n; ++k) {
        double h;
        if (k < n - 1) {
            // Multiplied before dividing: a row that is exactly a half point (3 * 885.5 / 11) must
            // not land just below it and round the wrong way.
            const double weight = usable ? column.weights[k] : 1.0;
            double exact = weight * available / sum;
            // A weight near the largest double overflows the product; its share alone still fits.
            if (!std::isfinite(exact)) exact = weight / sum * available;
            h = std::round(exact);
        } else {
            // The last row takes what is left, so rounding in the rows above never moves the
            // column's bottom edge. Three equal rows sharing 100 points get 33, 33 and 34.
            h = top + height - y;
        }
        // A cap can only make a lone window shorter, and the window keeps its place at the top. In
        // a stack, caps are ignored because the rows must fill the height together.
        if (n == 1 && !heights.empty()) {
            const auto it = heights.find(column.windows[k]);
            if (it != heights.end() && std::isfinite(it->second)) h = std::min(it->second, h);
        }
        out.push_back({column.windows[k], Rect(x, y, span.width, h), index, false});
        y += h + config.gap;
    }
}

} // namespace

// Taking one gap off the viewport and one off each share makes fractions that add up to 1 fill the
// view exactly. With a viewport of 1010 and a gap of 10, a half is 1000 * 0.5 - 10 = 490, and 10 +
// 490 + 10 + 490 + 10 is 1010 again.
double Layout::columnWidth(double fraction, double viewportWidth, double gap) {
    const double w = std::round((viewportWidth - gap) * fraction - gap);
    // A fraction that is not a number falls to the minimum rather than into every frame.
    if (!std::isfinite(w)) return minimumColumnWidth;
    return std::clamp(w, minimumColumnWidth, maximumColumnWidth);
}

// Inverse of columnWidth: 490 points in a viewport of 1010 with a gap of 10 give 500 / 1000 = 0.5.
// A viewport no wider than the gap has no share to give, so the answer is 1.0 instead of a
// division by zero or a negative fraction.
double Layout::fractionForWidth(double width, double viewportWidth, double gap) {
    return viewportWidth - gap > 0 ? (width + gap) / (viewportWidth - gap) : 1.0;
}

// Lays the columns out from left to right, each starting one gap after the previous one ends. The
// window minimum is applied last and moves all later columns: two columns of 490 with a gap of 10
// start at 10 and 510, but if the first needs 600, the second starts at 620.
std::vector<Span> Layout::spans(const Strip& strip, double viewportWidth, double gap,
                                const PointsByWindow& minWidths) {
    std::vector<Span> result;
    result.reserve(strip.columns.size());
    double x = gap;
    for (const auto& column : strip.columns) {
        double width = columnWidth(column.width, viewportWidth, gap);
        if (const auto need = columnNeed(column, minWidths)) width = std::max(width, *need);
        result.push_back({x, width});
        x += width + gap;
    }
    return result;
}

// Includes the outer gap on both sides, the left one through the first span's x. An empty strip
// counts as a single gap.
double Layout::totalWidth(const std::vector<Span>& spans, double gap) {
    return spans.empty() ? gap : gap + spans.back().maxX();
}

// Writes the minimums back into the stored fractions and reports whether any changed. Fractions
// are only raised: with a viewport of 1010 and a gap of 10, a need of 690 gives 700 / 1000 = 0.7,
// so 0.5 becomes 0.7, while 0.6996 is within the slack and stays. The slack keeps rounding noise
// from being reported as a change.
bool Layout::clampToMinimumWidths(Strip& strip, double viewportWidth, double gap,
                                  const PointsByWindow& minWidths) {
    bool changed = false;
    for (auto& column : strip.columns) {
        const auto need = columnNeed(column, minWidths);
        if (!need || !(*need > 0)) continue;
        const double target =
            viewportWidth - gap > 0 ? std::min(kMaxColumnWidth, (*need + gap) / (viewportWidth - gap)) : 1.0;
        if (target - kMinWidthSlack > column.width) {
            column.width = target;
            changed = true;
        }
    }
    return changed;
}

// Brings the focused column into view in the way the centre mode asks for. Without a valid focus,
// as in an empty strip, the scroll goes back to 0.
void Layout::ensureVisible(Strip& strip, double viewportWidth, const LayoutConfig& config,
                           const PointsByWindow& minWidths) {
    if (strip.focused < 0 || strip.focused >= strip.count()) {
        strip.scroll = 0;
        return;
    }
    const double gap = config.gap;
    const auto all = spans(strip, viewportWidth, gap, minWidths);
    const Span& span = all[strip.focused];
    const double s = finiteOrZero(strip.scroll);
    // The gaps on both sides count as part of the column, so one that touches the viewport's edge
    // is not yet visible.
    const double left = span.x - gap;
    const double right = span.maxX() + gap;
    const bool visible = right <= s + viewportWidth + kVisibleSlack && s - kVisibleSlack <= left;

    if (config.centerMode == CenterMode::always) {
        // No clamp is needed, as centring any column lies between centring the first and the last.
        // edgeClamp would be wrong here because it forbids the negative offsets that the first
        // column may need.
        strip.scroll = centringScroll(span, viewportWidth);
        return;
    }
    double scroll = s;
    if (!visible) {
        if (config.centerMode == CenterMode::onOverflow) {
            scroll = centringScroll(span, viewportWidth);
            const auto p = strip.previous;
            if (p && *p != strip.focused && *p >= 0 && *p < strip.count()) {
                // With columns of 490 at 510 and 1010, a gap of 10 and a viewport of 1010, going
                // from the first to the second spans 500 to 1510, which just fits. The scroll
                // becomes 1510 - 1010 = 500 and shows both.
                const Span& other = all[*p];
                const double together = std::max(right, other.maxX() + gap) - std::min(left, other.x - gap);
                // Both fit: keep the column we came from in view beside the new one.
                if (together <= viewportWidth + kVisibleSlack)
                    scroll = *p < strip.focused ? right - viewportWidth : left;
            }
        } else {
            // Scrolls just far enough to show the column. One wider than the viewport is aligned
            // at its left edge, since both edges cannot be shown.
            scroll = (left < s || right - left > viewportWidth) ? left : right - viewportWidth;
        }
    }
    // Runs even when the column was already visible, so an offset left too large by a shrunken
    // strip is pulled back as well.
    strip.scroll = edgeClamp(all, scroll, viewportWidth, gap);
}

void Layout::clampScroll(Strip& strip, double viewportWidth, const LayoutConfig& config,
                         const PointsByWindow& minWidths) {
    const auto all = spans(strip, viewportWidth, config.gap, minWidths);
    strip.scroll = modeClamp(all, finiteOrZero(strip.scroll), viewportWidth, config);
}

// Centres on request in every mode, but outside `always` the strip's edges win, so a column near
// an end may stay off centre. An invalid focus leaves the scroll alone, whereas ensureVisible
// resets it.
void Layout::centerFocused(Strip& strip, double viewportWidth, const LayoutConfig& config,
                           const PointsByWindow& minWidths) {
    if (strip.focused < 0 || strip.focused >= strip.count()) return;
    const auto all = spans(strip, viewportWidth, config.gap, minWidths);
    strip.scroll = modeClamp(all, centringScroll(all[strip.focused], viewportWidth), viewportWidth, config);
}

std::vector<Placement> Layout::placements(const Strip& strip, const Rect& viewport,
                                          const LayoutConfig& config, const PointsByWindow& minWidths,
                                          const PointsByWindow& heights) {
    const auto all = spans(strip, viewport.width(), config.gap, minWidths);
    const double scroll = finiteOrZero(strip.scroll);
    std::vector<Placement> result;
    std::size_t total = 0;
    for (const auto& column : strip.columns)
        total += column.windows.size();
    result.reserve(total);
    for (int j = 0; j < strip.count(); ++j)
        placeColumn(strip.columns[j], j, all[j], scroll, viewport, config, heights, result);
    return result;
}

// `x` is measured from the viewport's left edge, not the screen's. Each column owns the gap to its
// right, and positions beyond either end go to the nearest column. With a column from 10 to 500
// and a gap of 10, strip position 505 is still column 0 and 510 is column 1.
std::optional<int> Layout::columnAtViewportX(double x, const Strip& strip, double viewportWidth,
                                             const LayoutConfig& config, const PointsByWindow& minWidths) {
    if (strip.isEmpty()) return std::nullopt;
    const auto all = spans(strip, viewportWidth, config.gap, minWidths);
    const double sx = x + finiteOrZero(strip.scroll);
    for (int j = 0; j < static_cast<int>(all.size()); ++j)
        if (all[j].maxX() + config.gap > sx) return j;
    return strip.count() - 1;
}

std::optional<DropTarget> Layout::dropTarget(Point point, WindowID dragging, const Strip& strip,
                                             const Rect& viewport, const LayoutConfig& config,
                                             const PointsByWindow& minWidths, bool stacking) {
    if (strip.isEmpty()) return std::nullopt;
    const double gap = config.gap;
    const auto all = spans(strip, viewport.width(), gap, minWidths);
    const double scroll = finiteOrZero(strip.scroll);
    // From screen to strip coordinates, the reverse of the shift in placeColumn.
    const double d = point.x - viewport.minX() + scroll;

    DropTarget target = DropNewColumn{strip.count()};
    if (d < all.front().x) {
        target = DropNewColumn{0};
    } else {
        for (int i = 0; i < static_cast<int>(all.size()); ++i) {
            const Span& span = all[i];
            // The gap is split in the middle. In its right half the next column is hit with a
            // negative `f`, which means insertion before it, so both halves of a gap lead to the
            // same new column position.
            if (!(d < span.maxX() + gap / 2)) continue;
            const double f = (d - span.x) / span.width;
            // With stacking, the outer quarters insert a column before or after and the middle
            // half joins this one. Without it, the column is split at its centre.
            if (f < 0.25) {
                target = DropNewColumn{i};
            } else if (!stacking) {
                target = f < 0.5 ? DropTarget{DropNewColumn{i}} : DropTarget{DropNewColumn{i + 1}};
            } else if (f <= 0.75) {
                const Column& column = strip.columns[i];
                int row = 0;
                if (column.tabbed) {
                    // Joins as the last tab.
                    for (WindowID w : column.windows)
                        if (w != dragging) ++row;
                } else {
                    std::vector<Placement> frames;
                    placeColumn(column, i, span, scroll, viewport, config, {}, frames);
                    // The row is counted without the dragged window, as if it had already left the
                    // column. With row centres at 200, 500 and 800, a drop at 600 gives row 2, or
                    // row 1 if the first row is the one being dragged.
                    for (const auto& p : frames)
                        if (p.id != dragging && !p.hiddenTab && p.frame.midY() < point.y) ++row;
                }
                target = DropStack{i, row};
            } else {
                target = DropNewColumn{i + 1};
            }
            break;
        }
    }
    if (strip.isNoOp(dragging, target)) return std::nullopt;
    return target;
}

// Picks the nearest resting offset among those that centre a column or, in the other modes, align
// one with either viewport edge. The clamp comes last because some candidates lie outside the
// strip: in a viewport of 1010, right-aligning a first column that ends at 500 with a gap of 10
// gives -500, which becomes 0.
double Layout::snapScroll(const Strip& strip, double projected, double viewportWidth,
                          const LayoutConfig& config, const PointsByWindow& minWidths) {
    if (strip.isEmpty()) return 0;
    const double gap = config.gap;
    const auto all = spans(strip, viewportWidth, gap, minWidths);
    double best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    bool found = false;
    const auto consider = [&](double candidate) {
        const double distance = std::abs(candidate - projected);
        // Strictly nearer only, so ties go to the candidate listed first.
        if (!found || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
            found = true;
        }
    };
    for (const auto& span : all) {
        if (config.centerMode == CenterMode::always) {
            consider(centringScroll(span, viewportWidth));
        } else {
            consider(span.x - gap);
            consider(span.maxX() + gap - viewportWidth);
        }
    }
    return modeClamp(all, best, viewportWidth, config);
}

// The focused column wins if it is wholly in view, gaps not counted. Otherwise the column showing
// the most width wins.
std::optional<int> Layout::settledColumn(const Strip& strip, double viewportWidth, const LayoutConfig& config,
                                         const PointsByWindow& minWidths) {
    if (strip.isEmpty()) return std::nullopt;
    const auto all = spans(strip, viewportWidth, config.gap, minWidths);
    const double s = finiteOrZero(strip.scroll);
    if (strip.focused >= 0 && strip.focused < strip.count()) {
        const Span& span = all[strip.focused];
        if (span.x >= s - kVisibleSlack && span.maxX() <= s + viewportWidth + kVisibleSlack)
            return strip.focused;
    }
    if (strip.count() == 1) return 0;

    const auto visibleWidth = [&](const Span& span) {
        return std::max(0.0, std::min(s + viewportWidth, span.maxX()) - std::max(span.x, s));
    };
    const double centre = s + viewportWidth / 2;
    int best = 0;
    for (int j = 1; j < static_cast<int>(all.size()); ++j) {
        const double mine = visibleWidth(all[j]);
        const double theirs = visibleWidth(all[best]);
        // Widths within half a point of each other count as equal, and the column nearer the
        // viewport's centre is taken; if that ties too, the earlier one stays.
        if (mine - theirs > kVisibleSlack ||
            (std::abs(mine - theirs) <= kVisibleSlack &&
             std::abs(all[j].midX() - centre) < std::abs(all[best].midX() - centre)))
            best = j;
    }
    return best;
}

} // namespace varandel
