#pragma once

#include "VarandelEngine/ChordScroll.h"
#include "VarandelEngine/Platform/Events.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace varandel {

// One scroll event as the tap reads it. Wheel deltas are in lines and positive upward (axis 1) and
// leftward (axis 2); a phased gesture's deltas are in points.
struct ScrollEventFields {
    double lineX = 0; // horizontal wheel lines
    double lineY = 0; // vertical wheel lines
    double pointX = 0;
    double pointY = 0;
    int phase = 0;         // 0 none (a plain wheel), 1 began, 2 changed, 4 ended, 8 cancelled, 128 may begin
    int momentumPhase = 0; // 0 none, 3 end, any other value momentum under way
    bool chord = false;    // Control and Option (Alt) both held, whatever else is
    bool shift = false;
};

// Scrolling strips with the wheel or the trackpad while Control and Option are held, without the
// app under the pointer scrolling too. The decision runs on the input thread for every scroll event
// ahead of the apps: an event of a chord gesture is kept (swallowed) and what it means is handed
// to the main thread; any other event passes. Which direction a phased gesture scrolls (along the
// strip or one strip up or down) is the engine's ChordScroll's decision.
//
// The desktop's side of the tap (what makes the events arrive and what swallows them) is started
// and stopped through the two functions the input adapter gives; the tap only remembers whether it
// holds it.
class ScrollTap : public std::enable_shared_from_this<ScrollTap> {
  public:
    using MainPoster = std::function<void(std::function<void()>)>;
    // `toMain` hands work to the main thread asynchronously, in order.
    static std::shared_ptr<ScrollTap> create(MainPoster toMain);

    // Set once by the input adapter: the events the tap produces, on the main thread.
    std::function<void(const InputEvent&)> onEvent;

    // Starts the desktop's side unless it is held already (then true and nothing changes); clears
    // `owning` and the wheel lines first. False when the desktop refuses; nothing is held then.
    bool start(const std::function<bool()>& listen);
    // Lets the desktop's side go when it is held. The gesture state stays for the next start.
    void stop(const std::function<void()>& release);
    bool hasTap() const;

    // Decides one event: true keeps (swallows) it. Reports what a kept event means through the main
    // thread. `now` is the monotonic time in seconds.
    bool keeps(const ScrollEventFields& event, double now);

    // Wheel lines gathered but not yet whole steps; the phased gesture's release speed.
    double pendingLines() const;
    bool owning() const;

    static constexpr double sampleWindow = 0.08; // seconds of movement the release speed looks at
    static constexpr double shortestSpan = 1.0 / 120.0;
    static constexpr double stripStepInterval = 0.3; // Shift and the wheel: at most one strip step per this
    static constexpr int mostSteps = 1000; // a wheel delta beyond any real device is cut to this many steps

  private:
    explicit ScrollTap(MainPoster toMain) : toMain_(std::move(toMain)) {}
    void send(InputEvent event);
    void record(double now, double delta);
    double velocity() const;
    bool wheel(const ScrollEventFields& event, double now);

    MainPoster toMain_;
    mutable std::mutex mutex_;
    bool tap_ = false;
    bool owning_ = false;
    ChordScroll gesture_;
    double lines_ = 0;
    std::optional<double> lastStripStep_; // none before the first strip step of the tap's life
    std::vector<std::pair<double, double>> samples_;
};

} // namespace varandel
