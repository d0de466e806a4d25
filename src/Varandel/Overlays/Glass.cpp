/*
 * Pure helpers for the glass look: they build or edit plain values and draw nothing.
 */
#include "Varandel/Overlays/Glass.h"

#include <cmath>

namespace varandel::Glass {

GlassLook frosted(double cornerRadius, std::optional<RGBA> tint, bool rim) {
    return {cornerRadius, tint, rim};
}

RoundedMask roundedMask(double radius) {
    // NaN and infinity count as 0 too, so radius 10 gives side 21 and NaN gives 1.
    double r = std::isfinite(radius) && radius > 0 ? radius : 0;
    return {2 * r + 1, r};
}

void update(GlassLook& look, std::optional<double> cornerRadius, std::optional<std::optional<RGBA>> tint) {
    if (cornerRadius) look.cornerRadius = *cornerRadius;
    if (tint) look.tint = *tint;
}

std::string report() {
    return "{}";
}

} // namespace varandel::Glass
