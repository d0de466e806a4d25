#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelCore/Strip.h"
#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/Windows/ManagedWindow.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>
#include <optional>
#include <vector>

namespace varandel {

class WindowManager;

// Turns what the user does with the mouse to other apps' windows into strip edits. The platform
// never says that a window is being dragged, only that it moved or resized, so a drag is inferred
// from such reports while the left button is held; the window's frame is then polled 60 times a
// second until the release. While a tiled window is dragged a gap opens where it would land, the
// strip scrolls when the pointer rests at the screen edge, and a change of size becomes a column
// width or row height; the release commits the drop. Independently, from every press until its
// release, content or a floating window carried to a screen edge scrolls the strip under it.
//
// Made by the manager on first use; holds it without owning it. Timers and frame reads hold the
// manager weakly and do nothing once it is gone.
class DragController {
  public:
    // A pointer x range on screen, both ends included.
    struct Range {
        double lower = 0;
        double upper = 0;
        bool contains(double x) const { return x >= lower && x <= upper; }
        bool operator==(const Range&) const = default;
    };

    // One window drag.
    struct Drag {
        WindowID id = 0;
        StripKey key;                // the strip the window was in when the drag began
        Rect origin;                 // the window's target frame when the drag began
        std::vector<double> weights; // its column's height weights then
        Strip base;                  // the whole strip then
        bool resizing = false;       // an edge grab, or the size changed during the drag
        bool fromLeft = false;       // the grab was on the left edge
        bool reading = false;        // a frame read is in flight
        std::optional<Size> startSize;
        std::optional<Point> startOrigin;
        bool moving = false;       // the origin travelled more than 3 pt from startOrigin
        std::optional<Range> hold; // while the pointer stays in here the drop target stands
        std::optional<double> edgeScrolled;
    };

    // Where the pointer stands in a display's edge zone: -1 left, +1 right, and how deep, 0 at the
    // zone's inner border and 1 at the visible frame's edge.
    struct Edge {
        double direction = 0;
        double depth = 0;
        bool operator==(const Edge&) const = default;
    };

    explicit DragController(WindowManager& manager) : manager(manager) {}
    DragController(const DragController&) = delete;
    DragController& operator=(const DragController&) = delete;

    std::optional<Drag> drag;
    std::shared_ptr<ScheduledTask> polling;
    std::shared_ptr<ScheduledTask> contentPolling;
    std::optional<WindowID> carrying; // the floating window carried during this press
    bool resizedFloating = false;     // a floating window resized during this press
    std::optional<double> contentScrolled;
    std::optional<StripKey> scrolledForContent;

    // Every mouse-down, after the manager noted the click point.
    void pressed();
    // Every moved (false) or resized (true) report of a managed window.
    void windowMoved(ManagedWindow& window, bool resized);
    // Cancels both timers and forgets the drag, the carried window and the content scrolling;
    // `resizedFloating` keeps its value.
    void cancel();

    // The edge zone of a display under a point; none outside the display, away from its edges, or
    // on an edge shared with another display (so windows can be dragged across).
    std::optional<Edge> edge(const Display& display, Point at) const;

    static constexpr double pollInterval = 1.0 / 60.0;
    static constexpr double edgeZone = 40;
    static constexpr double slowEdgeSpeed = 300;   // points per second at the zone's inner border
    static constexpr double extraEdgeSpeed = 1500; // added at full depth
    static constexpr double longestTick = 0.05;    // a stall scrolls no further than this
    static constexpr double grabReach = 8;         // a press this far outside a frame still grabs it
    static constexpr double travel = 3;            // movement and size change below this is jitter
    static constexpr double dropTravel = 8;        // a drop this far from the origin is a move

  private:
    void begin(ManagedWindow& window, bool onEdge, bool fromLeft);
    void poll();
    void scrollAtEdge();
    bool hasNeighbor(const Display& display, bool beyondLeft, Point at) const;
    void moved(WindowID id, std::optional<Rect> frame);
    void applyResize(const Drag& drag, Strip& strip, Rect frame, const Display& display);
    void keepRightEdge(const Drag& drag, Strip& strip, const Display& display) const;
    void openGap(const Display& display);
    std::vector<Range> screenRanges(const Strip& strip, const Rect& viewport) const;
    void end(const Drag& drag, std::optional<Rect> frame);
    void pollContent();
    void endContentDrag();

    WindowManager& manager;
};

} // namespace varandel
