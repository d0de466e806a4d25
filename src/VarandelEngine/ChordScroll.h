#pragma once

#include <variant>
#include <vector>

namespace varandel {

// The direction lock of one trackpad scroll made while the chord is held: the gesture either
// scrolls along the strip or makes one step to the strip level above or below, never both. The
// input source keeps one per gesture and turns its outputs into input events.
class ChordScroll {
  public:
    // Move the strip by this horizontal distance in points.
    struct Moved {
        double dx = 0;
        bool operator==(const Moved&) const = default;
    };
    // Step to the strip level above (-1) or below (+1).
    struct StripStep {
        int by = 0;
        bool operator==(const StripStep&) const = default;
    };
    // A scroll along the strip starts.
    struct Began {
        bool operator==(const Began&) const = default;
    };
    using Output = std::variant<Moved, StripStep, Began>;

    ChordScroll() = default;

    // One delta of the gesture, in points; what it produces, in order (often nothing).
    std::vector<Output> moved(double dx, double dy);
    bool isAlong() const { return std::holds_alternative<Along>(mode); }

    // Summed absolute travel after which the direction is decided.
    static constexpr double decideAfter = 6;
    // Vertical travel must exceed the horizontal one by this factor to count as a strip step.
    static constexpr double acrossRatio = 1.2;
    // Vertical travel, once locked across, that makes the one strip step.
    static constexpr double stepAfter = 40;

  private:
    struct Undecided {
        double dx = 0;
        double dy = 0;
    };
    struct Across {
        double travel = 0;
        bool stepped = false;
    };
    struct Along {};

    std::vector<Output> across(Across state, double dy);

    std::variant<Undecided, Across, Along> mode = Undecided{};
};

} // namespace varandel
