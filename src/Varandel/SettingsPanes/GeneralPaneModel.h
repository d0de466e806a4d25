#pragma once

#include "VarandelCore/Strip.h"

#include <array>
#include <string_view>
#include <utility>

namespace varandel::general_pane {

inline constexpr std::array<std::pair<CenterMode, std::string_view>, 3> kCenterModes{{
    {CenterMode::never, "Never"},
    {CenterMode::onOverflow, "When it overflows"},
    {CenterMode::always, "Always"},
}};

// The animation speed slider: the duration of window moves, Fast to Slow.
inline constexpr double kFastestDuration = 0.08;
inline constexpr double kSlowestDuration = 0.45;

inline constexpr std::string_view kReduceMotionFooter =
    "Reduce motion is on in Accessibility settings, so windows move straight into place. Swipes and "
    "drags still follow your fingers.";
inline constexpr std::string_view kBackupFooter =
    "Saves your settings, shortcuts and app rules to a file, for a backup, another computer or your "
    "dotfiles. "
    "In a terminal, `varandel export` and `varandel import` do the same.";

// The Animation footer: the reduce-motion note while the desktop asks for reduced motion.
inline std::string_view animationFooter(bool reduceMotion) {
    return reduceMotion ? kReduceMotionFooter : std::string_view();
}

} // namespace varandel::general_pane
