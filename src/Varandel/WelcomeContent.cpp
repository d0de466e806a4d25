#include "Varandel/WelcomeContent.h"

#include "Varandel/SettingsPane.h"

#include <algorithm>
#include <cmath>

namespace varandel {
namespace Welcome {

std::string setupStep() {
    return std::string(title(SettingsPane::setup));
}

WelcomeContent content(const WelcomeFacts& facts) {
    WelcomeContent c;
    c.controlGranted = facts.trusted;
    c.controlText = facts.trusted
                        ? "Control of the screen granted. Varandel is tiling."
                        : "X11 lets only one window manager move windows at a time. Varandel needs the "
                          "screen to itself; it's the only thing it asks for.";
    const std::string fingers = std::to_string(facts.swipeFingers);
    c.practiceText =
        facts.practiceDone
            ? "That's the basics. Swipe sideways with " + fingers +
                  " fingers to scroll, and tap Ctrl+Alt to open the timeline and drag windows around. Every "
                  "shortcut can be changed in Settings › Shortcuts."
            : "Each one ticks off as you do it. You can also swipe sideways with " + fingers +
                  " fingers, or drag a window onto another column to stack it. Every shortcut can be "
                  "changed in Settings › Shortcuts.";
    c.setupWarning = facts.warnings > 0;
    c.setupText = c.setupWarning ? std::to_string(facts.warnings) + " setting" +
                                       (facts.warnings == 1 ? "" : "s") + " could get in the way."
                                 : "Your desktop is set up well for Varandel.";
    c.setupButton = "Open " + setupStep();
    c.closeButton = facts.running ? "Done" : "Close";
    return c;
}

Illustration illustration(double width, double height) {
    Illustration picture;
    const double v = 0.56 * width;
    const double x0 = (width - v) * 0.5;
    constexpr double fractions[] = {0.3, 0.22, 0.3, 0.18, 0.3};
    constexpr double gap = 8;
    double x = x0 - 0.85 * 0.3 * v;
    for (double fraction : fractions) {
        picture.columns.push_back(Rect{x, 14, v * fraction, std::max(0.0, height - 28)});
        x += v * fraction + gap;
    }
    picture.viewport = Rect{x0, 0, v, height};
    return picture;
}

} // namespace Welcome

namespace AppWindowSizes {

double heightCap(const std::optional<double>& visibleScreenHeight) {
    if (!visibleScreenHeight || !std::isfinite(*visibleScreenHeight)) return noScreenCap;
    return std::max(0.0, *visibleScreenHeight - screenMargin);
}

double fittedHeight(double contentHeight, double titleBarHeight, double cap) {
    return std::min(cap, contentHeight + titleBarHeight);
}

} // namespace AppWindowSizes
} // namespace varandel
