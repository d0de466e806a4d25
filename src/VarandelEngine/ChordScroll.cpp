#include "VarandelEngine/ChordScroll.h"

#include <cmath>

namespace varandel {

std::vector<ChordScroll::Output> ChordScroll::moved(double dx, double dy) {
    // A delta that is not a number would poison the sums for the rest of the gesture.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return {};
    if (std::holds_alternative<Along>(mode)) return {Moved{dx}};
    if (auto* state = std::get_if<Across>(&mode)) return across(*state, dy);

    const auto& sums = std::get<Undecided>(mode);
    const double x = sums.dx + dx;
    const double y = sums.dy + dy;
    if (std::fabs(x) + std::fabs(y) < decideAfter) {
        mode = Undecided{x, y};
        return {};
    }
    if (std::fabs(y) > acrossRatio * std::fabs(x)) return across(Across{}, y);
    mode = Along{};
    return {Began{}, Moved{x}};
}

std::vector<ChordScroll::Output> ChordScroll::across(Across state, double dy) {
    state.travel += dy;
    std::vector<Output> out;
    if (!state.stepped && std::fabs(state.travel) >= stepAfter) {
        state.stepped = true;
        // Pushing the content up (negative travel) goes to the level below.
        out.push_back(StripStep{state.travel < 0 ? 1 : -1});
    }
    mode = state;
    return out;
}

} // namespace varandel
