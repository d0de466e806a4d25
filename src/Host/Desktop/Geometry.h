#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace host {

// Desktop geometry in points (one point is one X pixel), origin at the top left of the root
// window, y growing downwards. The accessibility-style API speaks in these.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }
    // Min edges inside, max edges outside.
    bool contains(Point p) const { return p.x >= x() && p.x < maxX() && p.y >= y() && p.y < maxY(); }
    Rect intersection(const Rect& o) const {
        double x0 = std::max(x(), o.x()), y0 = std::max(y(), o.y());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (!(x1 > x0) || !(y1 > y0)) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    double overlapArea(const Rect& o) const {
        Rect i = intersection(o);
        return i.width() * i.height();
    }
};

// X keeps positions in 16 signed bits and sizes in 16 unsigned bits. A value that is not finite
// or does not fit is refused rather than wrapped, so a bad frame can never fling a window away.
inline std::optional<std::int16_t> toXPosition(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    double r = std::round(v);
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

// Sizes below one pixel are raised to one (X has no empty windows); too large is refused.
inline std::optional<std::uint16_t> toXSize(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    double r = std::round(v);
    if (r > 32767.0) return std::nullopt;
    return static_cast<std::uint16_t>(std::max(1.0, r));
}

} // namespace host
