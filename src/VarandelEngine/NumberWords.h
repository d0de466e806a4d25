#pragma once

#include <cmath>
#include <string>

namespace varandel {

// Numbers as the engine's messages and log lines write them. A value that is not a number (or too
// large for a whole number) reads as a question mark rather than a made-up figure.

// Whole points, cut toward zero: "800".
inline std::string wholePoints(double value) {
    const double t = std::trunc(value);
    if (!std::isfinite(t) || std::fabs(t) > 1e15) return "?";
    return std::to_string(static_cast<long long>(t));
}

// A fraction as people read it: times 100, rounded half away from zero: "50%".
inline std::string percent(double fraction) {
    const double value = std::round(fraction * 100);
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return "?%";
    return std::to_string(static_cast<long long>(value)) + "%";
}

} // namespace varandel
