#pragma once

#include "FuzzCheck.h"
#include "Host/Foundation/LogSink.h"
#include "VarandelCore/Layout.h"
#include "VarandelEngine/Config.h"

#include <algorithm>
#include <cmath>

namespace fuzzcheck {

// The configuration logs every value it could not read; millions of runs need no such lines.
inline void quietLog() {
    static const bool quiet = [] {
        host::LogSink::shared().setStderrLevel(std::nullopt);
        return true;
    }();
    (void)quiet;
}

// What a decoded configuration must never do, whatever was stored: bring a number that is not
// finite into the layout. A strip of three columns opened at the default width, then cycled
// through the presets, is laid out after every step.
inline void checkConfig(const varandel::Config& config) {
    using namespace varandel;
    FUZZ_CHECK(std::isfinite(config.usableGap()) && config.usableGap() >= 0, "the usable gap");
    FUZZ_CHECK(std::isfinite(config.usableDefaultWidth()), "the usable default width");
    for (double w : config.usablePresetWidths())
        FUZZ_CHECK(std::isfinite(w), "a usable preset width");
    FUZZ_CHECK(std::isfinite(config.usableAnimationDuration()), "the usable animation duration");
    FUZZ_CHECK(std::isfinite(config.usableSwipeSensitivity()), "the usable swipe sensitivity");

    const LayoutConfig layout = config.layout();
    const Rect viewport{0, 25, 1440, 875};
    Strip strip;
    for (WindowID id = 1; id <= 3; ++id)
        strip.insertWindow(id, config.usableDefaultWidth(), std::nullopt, true);
    const auto check = [&] {
        Layout::ensureVisible(strip, viewport.width(), layout, {});
        FUZZ_CHECK(std::isfinite(strip.scroll), "a scroll that is not finite");
        for (const auto& p : Layout::placements(strip, viewport, layout, {}, {}))
            FUZZ_CHECK(p.frame.isFinite(), "a frame that is not finite");
    };
    check();
    const std::size_t steps = std::min<std::size_t>(config.presetWidths.size() + 1, 8);
    for (std::size_t i = 0; i < steps; ++i) {
        strip.focusColumn(static_cast<int>(i % 3));
        strip.cycleWidth(config.presetWidths);
        FUZZ_CHECK(std::isfinite(strip.columns[i % 3].width), "a cycled width that is not finite");
        check();
    }
}

} // namespace fuzzcheck
