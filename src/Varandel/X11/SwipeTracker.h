#pragma once

#include "VarandelCore/Geometry.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varandel {

// Recognises a horizontal swipe with the configured number of fingers and follows it: when it
// begins, every horizontal movement while the fingers stay down, and the release speed. It only
// listens: the desktop's own gestures see every event unchanged.
//
// Distances are in trackpad units: 1.0 is the trackpad's whole width (y grows upward). The desktop
// reports a gesture as a finger count and movements of the fingers' centre; the tracker sums those
// movements into a centre that starts at (0, 0) with each gesture, measured against a nominal
// trackpad size, and runs the same rules on it as on touch positions.
//
// Everything runs on the main thread.
class SwipeTracker {
  public:
    int fingers = 3;
    std::function<void()> onBegin;
    std::function<void(double)> onChange; // horizontal distance
    std::function<void(double)> onEnd;    // release speed, trackpad units per second

    bool isTracking() const { return tracking_; }

    // The desktop's side of listening: started unless held (then true), false when the desktop
    // cannot give gestures; stopping ends a followed swipe with its speed.
    bool start(const std::function<bool()>& listen);
    void stop(const std::function<void()>& release, double now);
    bool hasTap() const { return tap_; }

    // One gesture frame: how many fingers rest on the trackpad (lifted ones left out) and their
    // centre in trackpad units.
    void handle(int touching, Point centre, double now);
    // Ends the current gesture; a followed swipe reports its release speed.
    void finish(double now);

    // The desktop's gesture reports. A gesture begins with its finger count; each update moves the
    // centre by a delta in the device's units (y down); its end lifts every finger unless it was
    // cancelled, which says only that the gesture stopped, not that the fingers left.
    void gestureBegan(int count, double now);
    void gestureMoved(int count, double dx, double dy, double now);
    void gestureEnded(bool cancelled, double now);

    static constexpr double decideAfter = 0.015; // travel on either axis that decides the direction
    static constexpr double alongRatio = 1.2;    // horizontal travel must beat vertical by this factor
    static constexpr double keptSamples = 0.1;
    static constexpr double releaseWindow = 0.08;
    static constexpr double shortestRelease = 0.03;
    // Device units across a nominal trackpad: the desktop reports finger movement in units normalised
    // to 1000 dots per inch, and a common trackpad is about 100 mm by 65 mm.
    static constexpr double padWidth = 3937;
    static constexpr double padHeight = 2559;

  private:
    bool tap_ = false;
    bool tracking_ = false;
    std::optional<Point> last_;
    Point accumulated_;
    bool decided_ = false;
    bool crowded_ = false;
    std::vector<std::pair<double, double>> samples_;
    Point centre_; // the centre of the desktop's current gesture
};

} // namespace varandel
