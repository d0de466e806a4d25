#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace varandel {

// Turns target frames into frame writes: at once, along a timed eased path, or (for gestures and
// drags) tracking a target that keeps moving. Knows nothing of strips or apps: window ids and
// frames only. Positions it produces are whole points; sizes are never animated. Main thread only.
class Animator : public std::enable_shared_from_this<Animator> {
  public:
    // Where every frame goes; writeSize false means move without resizing.
    using Send = std::function<void(WindowID window, Rect frame, bool writeSize)>;

    // The frame clock holds the animator weakly, so it only lives in a shared_ptr.
    static std::shared_ptr<Animator> create(std::shared_ptr<Scheduler> scheduler);

    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    ~Animator();

    Send send;
    std::function<void()> onFrame; // after every tick

    // Animated only when `animated` is true and the duration is a positive finite number.
    // `first`, when among the targets, is sent before the others: the window the user looks at
    // (a new window taking the focus) lands first, rather than after every window it pushes aside.
    void move(const std::map<WindowID, Rect>& targets, bool animated, double duration,
              std::optional<WindowID> first = std::nullopt);
    // Track moving targets with exponential smoothing; called again as a gesture goes on.
    void follow(const std::map<WindowID, Rect>& targets);

    // Where the window is now: its flight's frame at this moment, else the last frame sent.
    std::optional<Rect> current(WindowID window) const;
    // Where it is headed: the flight's end, else the followed target, else the last frame sent.
    std::optional<Rect> target(WindowID window) const;
    bool isMoving(WindowID window) const;

    // Forget the window entirely, so its next move is sent at once with its size.
    void invalidate(WindowID window);
    // The window was placed by other means: take the frame as sent, stop any motion, send nothing.
    void assume(WindowID window, Rect frame);
    // Tiling stopped: forget everything and stop the frame clock.
    void reset();

    bool clockRunning() const { return ticking != nullptr; }

    // Critically damped approach: 0 at x <= 0, 1 at x >= 1, 1 - e^(-7x)(1 + 7x) between.
    static double eased(double x);
    // The follow factor for a tick after dt seconds, capped as if a stall lasted 0.05 s.
    static double followFactor(double dt);

    static constexpr double followTime = 0.018;
    static constexpr double snapDistance = 0.75;

  private:
    struct Flight {
        Rect from;
        Rect to;
        double start = 0;
        double duration = 0;
        Rect frameAt(double time) const;
    };

    explicit Animator(std::shared_ptr<Scheduler> scheduler);

    std::optional<Rect> currentAt(WindowID window, double now) const;
    void emit(WindowID window, Rect frame, bool writeSize);
    void startClock();
    void tick();

    std::map<WindowID, Rect> sent;
    std::map<WindowID, Flight> flights;
    std::map<WindowID, Rect> followers;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<ScheduledTask> ticking;
    double lastTick = 0;
    // Seconds from a tick to the refresh that shows what it wrote, as the clock last said.
    double shownAfter = 1.0 / 60.0;
};

} // namespace varandel
