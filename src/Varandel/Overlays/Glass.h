#pragma once

#include "VarandelEngine/Config.h"

#include <optional>
#include <string>

namespace varandel {

// The translucent rounded surface most overlays sit on. X11 has no backdrop blur a window can ask
// for, so the surface is a tinted translucent fill (a dark frosted base, then the tint wash) with
// an optional thin rim, clipped to its rounded corners.
struct GlassLook {
    double cornerRadius = 0;
    std::optional<RGBA> tint; // the wash over the base; none: no wash
    bool rim = false;         // 1 point of white at 0.14 along the edge
    bool operator==(const GlassLook&) const = default;
};

namespace Glass {
// Marks the tint wash of a frosted surface, so it can be found again.
inline constexpr const char* washID = "varandel.glass.tint";
// The frosted base under the wash: the dark translucent fill that stands in for the material.
inline constexpr RGBA base{0.12, 0.12, 0.13, 0.62};
inline constexpr RGBA rimColor{1, 1, 1, 0.14};

GlassLook frosted(double cornerRadius, std::optional<RGBA> tint, bool rim);

// A mask that stretches to any size keeping corners of the radius: its side is 2r + 1 and its
// cap insets r (nothing below 0, so radius 0 gives a 1 × 1 mask with no insets: square corners).
struct RoundedMask {
    double side = 1;
    double capInsets = 0;
    bool operator==(const RoundedMask&) const = default;
};
RoundedMask roundedMask(double radius);

// A radius of none leaves the radius; a tint of none leaves the tint, while a tint holding none
// removes the wash.
void update(GlassLook& look, std::optional<double> cornerRadius, std::optional<std::optional<RGBA>> tint);

// The glass report of the command line: the highlight of a system glass material, which this
// surface does not have.
std::string report();
} // namespace Glass

} // namespace varandel
