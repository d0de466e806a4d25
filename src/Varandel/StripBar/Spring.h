#pragma once

#include <cmath>

namespace varandel::stripbar {

// A damped spring from rest at 0 to rest at 1, given as the bar's animations are: a response (the
// period of the undamped spring, in seconds) and a damping fraction (1 is critically damped, less
// overshoots). Unit mass: stiffness (2π / response)², damping 4π × fraction / response.
struct Spring {
    double response = 0.3;
    double dampingFraction = 0.85;

    // Position at t seconds after the start; 0 before it.
    double value(double t) const {
        if (!(t > 0)) return 0;
        if (!(response > 0)) return 1;
        const double omega = 2 * M_PI / response;
        const double zeta = dampingFraction;
        if (zeta < 1) {
            const double omegaD = omega * std::sqrt(1 - zeta * zeta);
            const double decay = std::exp(-zeta * omega * t);
            return 1 - decay * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
        }
        if (zeta == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
        return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
    }

    // When the spring has come to rest: the time after which it stays within `epsilon` of 1 (from
    // the envelope of its decay, so it is a bound, not the first crossing).
    double settleTime(double epsilon = 0.001) const {
        if (!(response > 0)) return 0;
        const double omega = 2 * M_PI / response;
        const double zeta = dampingFraction > 0.01 ? std::min(dampingFraction, 1.0) : 0.01;
        const double bound = zeta < 1 ? 1 / std::sqrt(1 - zeta * zeta) : 2;
        return std::log(bound / epsilon) / (zeta * omega);
    }

    // The largest overshoot past 1, as a fraction; 0 for a spring that does not overshoot.
    double overshoot() const {
        if (!(dampingFraction < 1) || !(dampingFraction >= 0)) return 0;
        return std::exp(-M_PI * dampingFraction / std::sqrt(1 - dampingFraction * dampingFraction));
    }
};

// The bar's three motions.
inline constexpr Spring tilesSpring{0.32, 0.82};
inline constexpr Spring expandSpring{0.3, 0.86};
inline constexpr double targetEaseDuration = 0.12;

// The ease-out curve of the drop marker: fast at first, slowing to rest.
inline double easeOut(double t) {
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

} // namespace varandel::stripbar
