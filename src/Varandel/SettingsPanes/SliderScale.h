#pragma once

#include <algorithm>
#include <cmath>

namespace varandel {

// A slider over a range of doubles, drawn by a control that moves in whole positions. A
// continuous slider has many positions whose two ends are exactly the range's ends; a stepped
// one has one position per step. A stored value outside the range (or not finite) sits at the
// nearer end without being rewritten.
struct SliderScale {
    double minimum = 0;
    double maximum = 1;
    double step = 0; // 0: continuous
    static constexpr int kContinuousPositions = 1000;

    int positions() const {
        return step > 0 ? static_cast<int>(std::lround((maximum - minimum) / step)) : kContinuousPositions;
    }
    double value(int position) const {
        const int last = positions();
        position = std::clamp(position, 0, last);
        if (position == 0) return minimum;
        if (position == last) return maximum;
        return step > 0 ? minimum + position * step : minimum + (maximum - minimum) * position / last;
    }
    int position(double value) const {
        if (std::isnan(value) || value <= minimum) return 0;
        if (value >= maximum) return positions();
        const double exact = (value - minimum) / (maximum - minimum) * positions();
        return std::clamp(static_cast<int>(std::lround(exact)), 0, positions());
    }
};

} // namespace varandel
