#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Config.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace varandel {

// One window of the window server's stacking list.
struct ListedWindow {
    std::uint32_t number = 0;
    int layer = 0; // 0: ordinary windows (and the panels ordered among them)
    Rect bounds;   // top-left coordinates
    bool onScreen = false;
    bool desktopElement = false; // the desktop's own background windows
    bool operator==(const ListedWindow&) const = default;
};

// The window server's list of windows on screen, front to back.
class WindowList {
  public:
    virtual ~WindowList() = default;
    virtual std::vector<ListedWindow> onScreen() const = 0;
    // One window's entry, also when it is not on screen; none when there is no such window.
    virtual std::optional<ListedWindow> window(std::uint32_t number) const = 0;
};

// The answers the overlays read from the stacking list.
namespace stacking {
// Whether one of `own` lies in front of window `id`: false when `own` is empty or `id` comes first.
bool ownWindowInFront(const std::vector<ListedWindow>& frontToBack, std::uint32_t id,
                      const std::set<std::uint32_t>& own);
// The window's bounds when it is on screen.
std::optional<Rect> drawnFrame(const std::optional<ListedWindow>& entry);
// Among the windows below `number`, the first at the ordinary layer; none when there is none or
// `number` is not in the list.
std::optional<std::uint32_t> justBelow(const std::vector<ListedWindow>& frontToBack, std::uint32_t number);
} // namespace stacking

// What the overlays need of the app and the desktop's preferences.
class OverlayEnvironment {
  public:
    virtual ~OverlayEnvironment() = default;
    // One of the app's own windows has the focus.
    virtual bool isAppActive() const = 0;
    // The app's own visible, titled, ordinary windows (not its overlay panels).
    virtual std::set<std::uint32_t> ownWindows() const = 0;
    virtual bool reduceMotion() const = 0;
    virtual bool increaseContrast() const = 0;
    virtual RGBA accentColor() const = 0;
    // Translucent windows are blended with what lies below them (a compositing manager runs).
    // Without it a veil would be an opaque black box, so there is no dimming.
    virtual bool blendsWindows() const = 0;
};

} // namespace varandel
