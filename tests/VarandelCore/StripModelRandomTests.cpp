/*
 * Drives a strip through long seeded sequences of random edits, many with absent windows,
 * out-of-range positions or odd numbers, and checks it after each one. Every step copies the
 * strip, applies one edit, and compares the reported result with what really changed. The step
 * then checks the structural invariants against a separately kept set of window ids, and lays out
 * a copy of the strip. Since the strip carries over from step to step, a later edit meets whatever
 * state the earlier ones left.
 */
#include "StripBuilders.h"
#include "VarandelCore/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

namespace varandel {
namespace strip_model_random_tests {
namespace {

// The widths the runs below bring in: insertion and adjusting keep 0.1...1.0, but width presets are
// used as they are and a saved width comes back as saved, so the odd presets' range is reachable.
constexpr double kLowestWidth = -0.2;
// These bounds match the smallest and largest finite entries of the odd table in the test, so a
// wider preset there needs a wider bound here.
constexpr double kHighestWidth = 3.0;

// Everything the model promises after any edit, whatever came before.
void expectInvariants(const Strip& s, const std::set<WindowID>& expected, const std::string& where) {
    // A multiset keeps repeats, which the two checks after the loop need: windows 1, 2, 2 reduce
    // to the expected set {1, 2}, but the sizes 3 and 2 differ and expose the duplicate.
    std::multiset<WindowID> seen;
    for (const auto& c : s.columns) {
        ASSERT_FALSE(c.windows.empty()) << where << ": empty column kept";
        ASSERT_EQ(c.weights.size(), c.windows.size()) << where;
        ASSERT_GE(c.active, 0) << where;
        ASSERT_LT(c.active, static_cast<int>(c.windows.size())) << where;
        ASSERT_TRUE(std::isfinite(c.width)) << where;
        ASSERT_GE(c.width, kLowestWidth) << where;
        ASSERT_LE(c.width, kHighestWidth) << where;
        if (c.savedWidth) {
            // Both comparisons are false for NaN, so this refuses a NaN saved width as well as one
            // out of range.
            ASSERT_TRUE(*c.savedWidth >= kLowestWidth && *c.savedWidth <= kHighestWidth) << where;
        }
        seen.insert(c.windows.begin(), c.windows.end());
    }
    ASSERT_EQ(std::set<WindowID>(seen.begin(), seen.end()), expected) << where << ": windows lost or gained";
    ASSERT_EQ(seen.size(), expected.size()) << where << ": a window appears twice";
    if (s.isEmpty()) {
        // With no columns there is no valid index, so focused must rest at 0 and previous must be
        // cleared.
        ASSERT_EQ(s.focused, 0) << where;
        ASSERT_EQ(s.previous, std::nullopt) << where;
    } else {
        ASSERT_GE(s.focused, 0) << where;
        ASSERT_LT(s.focused, s.count()) << where;
        if (s.previous) {
            ASSERT_TRUE(*s.previous >= 0 && *s.previous < s.count()) << where << ": stale previous";
        }
    }
}

// Equality that counts two NaN weights as the same, since weights from elsewhere may be NaN.
bool same(const Strip& a, const Strip& b) {
    if (a.columns.size() != b.columns.size()) return false;
    // The NaN pairs are overwritten in copies, leaving the caller's strips alone. Only weights get
    // this treatment: a NaN width or scroll still makes the strips unequal.
    Strip x = a, y = b;
    for (std::size_t i = 0; i < x.columns.size(); ++i) {
        auto& wx = x.columns[i].weights;
        auto& wy = y.columns[i].weights;
        if (wx.size() != wy.size()) return false;
        for (std::size_t k = 0; k < wx.size(); ++k)
            if (std::isnan(wx[k]) && std::isnan(wy[k])) wx[k] = wy[k] = 0;
    }
    return x == y;
}

// Layout of any reachable strip gives one finite frame per window.
void expectFiniteLayout(Strip s, const std::string& where) {
    // The strip comes in by value, so the width and scroll changes made here never reach the
    // sequence of edits being tested.
    const LayoutConfig config{10, CenterMode::onOverflow, 26};
    const Rect viewport{0, 25, 1440, 875};
    // Window 8 asks for 2000 points, more than the 1440 the viewport has, so the layout also meets
    // a minimum that cannot fit.
    const PointsByWindow minWidths{{3, 700}, {8, 2000}};
    // Widths are settled before the scroll is worked out from them, and placements then reads
    // both.
    Layout::clampToMinimumWidths(s, viewport.width(), config.gap, minWidths);
    Layout::ensureVisible(s, viewport.width(), config, minWidths);
    ASSERT_TRUE(std::isfinite(s.scroll)) << where;
    const auto placed = Layout::placements(s, viewport, config, minWidths, {{5, 300}});
    ASSERT_EQ(placed.size(), s.windows().size()) << where;
    for (const auto& p : placed)
        ASSERT_TRUE(p.frame.isFinite()) << where;
}

class StripModelRandom : public testing::TestWithParam<unsigned> {};

TEST_P(StripModelRandom, EditsKeepInvariantsAndRefusalsChangeNothing) {
    // The seed fixes the sequence for a given standard library; the distribution's algorithm is
    // not standardized, so another library may draw different edits from the same seed.
    const unsigned seed = GetParam();
    std::mt19937 rng(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Order matters: the general draw uses indices 0 to 9, while the weight edit takes only 5 to
    // 9, which are 3.0, NaN, infinity, -0.2 and 0.0. Adding or moving entries means adjusting both
    // ranges.
    const double odd[] = {0.5,
                          0.333,
                          0.667,
                          1.0,
                          0.05,
                          3.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -0.2,
                          0.0};

    Strip s;
    // The windows the strip should hold, updated only when an insert or remove reports a change. A
    // wrong report therefore surfaces as lost or gained windows.
    std::set<WindowID> present;
    WindowID next = 1;
    for (int step = 0; step < 400; ++step) {
        const Strip before = s;
        // The range must follow the case labels: 21 is the one value that reaches the default
        // branch, and insertion owns two values so that strips tend to fill up.
        const int op = pick(0, 21);
        // With next at 4 this draws 1 to 5, where 4 and 5 were never inserted and lower ids may
        // have been removed.
        const WindowID some = WindowID(pick(1, static_cast<int>(next) + 1)); // sometimes absent
        const double value = odd[pick(0, 9)];
        bool changed = false;
        std::string what;
        switch (op) {
        case 0:
        case 1: {
            what = "insertWindow";
            // One draw in three gives no position; the others reach two past either end of the
            // strip.
            const auto at = pick(0, 2) == 0 ? std::nullopt : std::optional<int>(pick(-2, s.count() + 2));
            // About one time in ten an id already present is offered again. It differs from next,
            // so next does not advance, and a second copy in the strip would fail the duplicate
            // check.
            const WindowID w = pick(0, 9) == 0 && !present.empty() ? *present.begin() : next;
            changed = s.insertWindow(w, value, at, pick(0, 1) == 1);
            if (changed) {
                present.insert(w);
                if (w == next) ++next;
            }
            break;
        }
        case 2:
            what = "remove";
            changed = s.remove(some);
            if (changed) present.erase(some);
            break;
        case 3:
            what = "focusColumn";
            changed = s.focusColumn(pick(-2, s.count() + 2));
            break;
        case 4:
            what = "focusWindow";
            changed = s.focusWindow(some);
            break;
        case 5:
            what = "focusLeft";
            changed = s.focusLeft();
            break;
        case 6:
            what = "focusRight";
            changed = s.focusRight();
            break;
        case 7:
            what = "focusFirstOrLast";
            changed = pick(0, 1) ? s.focusFirst() : s.focusLast();
            break;
        case 8:
            what = "focusUpOrDown";
            changed = pick(0, 1) ? s.focusUp() : s.focusDown();
            break;
        case 9:
            what = "moveColumnTo";
            changed = s.moveColumnTo(pick(-1, s.count() + 1));
            break;
        case 10:
            what = "moveColumnBy";
            changed = s.moveColumnBy(pick(-3, 3));
            break;
        case 11: {
            const int offset = pick(-2, 2);
            // Moving by no rows reports true like any move inside the column, and changes nothing.
            what = offset == 0 ? "moveWindowVerticallyByZero" : "moveWindowVertically";
            changed = s.moveWindowVertically(offset);
            break;
        }
        case 12:
            what = "stack";
            changed = s.stack(pick(0, 1) ? Direction::left : Direction::right);
            break;
        case 13:
            what = "popOut";
            changed = s.popOut(pick(0, 1) ? Direction::left : Direction::right);
            break;
        case 14: {
            what = "move";
            const DropTarget target = pick(0, 1) ? DropTarget{DropNewColumn{pick(-1, s.count() + 1)}}
                                                 : DropTarget{DropStack{pick(-1, s.count()), pick(-1, 4)}};
            // Asked before the move, because the answer depends on the arrangement that the move
            // is about to alter. The two must agree exactly: a move is refused if and only if it
            // was predicted to do nothing.
            const bool noOp = s.isNoOp(some, target);
            changed = s.move(some, target);
            ASSERT_EQ(changed, !noOp) << "seed " << seed << " step " << step;
            break;
        }
        case 15:
            what = "toggleTabbed";
            changed = s.toggleTabbed();
            break;
        case 16: {
            what = "cycleWidth";
            // The list may hold NaN, infinity or the same width twice. The invariants still demand
            // a finite column width afterwards, so a preset that is not finite must never be taken
            // on.
            const double presets[] = {value, 0.5, odd[pick(0, 9)]};
            changed = s.cycleWidth(presets);
            break;
        }
        case 17:
            what = "toggleFullWidth";
            changed = s.toggleFullWidth();
            break;
        case 18:
            what = "adjustWidth";
            // Subtracting 0.5 supplies shrinking steps too; 0.05, for example, becomes -0.45.
            changed = s.adjustWidth(pick(0, 1) ? value : value - 0.5);
            break;
        case 19:
            what = "adjustHeight";
            changed = s.adjustHeight(pick(0, 1) ? value / 4 : -value / 4);
            break;
        case 20:
            what = "equalizeHeights";
            changed = s.equalizeHeights();
            break;
        default: {
            // Weights from elsewhere need not be sane; the layout and height edits must cope.
            what = "oddWeights";
            // An empty strip would give pick the range 0 to -1, which the distribution does not
            // allow. The weights need no such guard, since the previous step's invariants ensure
            // at least one per column.
            if (!s.isEmpty()) {
                auto& c = s.columns[pick(0, s.count() - 1)];
                c.weights[pick(0, static_cast<int>(c.weights.size()) - 1)] = odd[pick(5, 9)];
            }
            break;
        }
        }
        const std::string where =
            "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what;
        // The weight edit writes to the strip directly and leaves changed false, so it must be
        // exempt here.
        if (!changed && what != "oddWeights") {
            ASSERT_TRUE(same(s, before)) << where << ": refused but changed\n" << s << "\n" << before;
        }
        // An edit that reports a change made one. cycleWidth reports true when the width it lands on
        // is the one it had, and a vertical move by zero rows when the column is there.
        if (changed && what != "cycleWidth" && what != "moveWindowVerticallyByZero") {
            ASSERT_FALSE(same(s, before)) << where << ": reported a change but changed nothing\n" << s;
        }
        // A fatal assertion inside a helper only returns from that helper, so this wrapper is what
        // ends the run at the first broken step.
        ASSERT_NO_FATAL_FAILURE(expectInvariants(s, present, where));
        ASSERT_NO_FATAL_FAILURE(expectFiniteLayout(s, where));
    }
}

// Each seed is its own test of 400 edits, 2400 in all, and starts from an empty strip.
INSTANTIATE_TEST_SUITE_P(Seeds, StripModelRandom, testing::Values(1u, 2u, 3u, 42u, 1234u, 99991u));

} // namespace
} // namespace strip_model_random_tests
} // namespace varandel
