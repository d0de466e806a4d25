#pragma once

#include "Varandel/Overlays/OverlayPanel.h"
#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace varandel {

class Overlays;
class WindowManager;

// The corner radius of the border and the veil's hole when the settings name none.
inline constexpr double kDefaultBorderRadius = 10;

// A glowing border around the focused tiled window and, optionally, a veil dimming the rest of
// its display with a window-shaped hole. Both are click-through panels stacked directly below the
// focused window, so windows in front of it cover them. One pair of panels per Space: switching
// Spaces leaves the other Space's decorations where they were. Main thread only.
class FocusOverlay {
  public:
    struct Pair {
        std::unique_ptr<BorderPanel> border;
        std::unique_ptr<ShadePanel> dim;
    };

    explicit FocusOverlay(Overlays& host);
    ~FocusOverlay();
    FocusOverlay(const FocusOverlay&) = delete;
    FocusOverlay& operator=(const FocusOverlay&) = delete;

    // Re-evaluates the target and the stacking.
    void refresh();
    // Moves the decorations to the target's current frame.
    void follow();
    // Refreshes now and 0.3 s later, once the desktop has settled on the new Space.
    void spaceChanged();
    // Restacks 0.25 s after a click elsewhere.
    void clicked();
    // Orders out the panels of every Space; pairs and target stay.
    void hide();
    // "none", or "around #N" with ", border" and ", dimming" for what shows.
    std::string report() const;

    std::optional<WindowID> target() const { return target_; }
    SpaceID space() const { return space_; }
    // The pair of a Space, when made.
    const Pair* pairOf(SpaceID space) const;
    bool isFollowingLive() const { return live_ != nullptr; }

  private:
    Pair& pair();
    void chooseTarget();
    bool leftAlone() const;
    void stack();
    void place(const std::optional<Rect>& frame);
    void updateDim();
    void cutDimHole(const std::optional<Rect>& frame);
    void startLive();
    void liveTick();
    void stopLive();
    bool ownWindowInFront(WindowID id) const;
    std::optional<Rect> drawnFrame(WindowID id) const;
    std::optional<std::uint32_t> justBelow(std::uint32_t number) const;
    double radius(const WindowManager& m) const;
    // Work scheduled later holds this weakly: it runs only while the overlay still exists.
    Scheduler::Work weakly(void (FocusOverlay::*step)());

    Overlays& host_;
    std::map<SpaceID, Pair> pairs_;
    SpaceID space_ = 0;
    std::optional<WindowID> target_;
    std::shared_ptr<ScheduledTask> recheck_;
    std::shared_ptr<ScheduledTask> restack_;
    std::shared_ptr<ScheduledTask> live_;
    std::shared_ptr<FocusOverlay*> self_;
};

} // namespace varandel
