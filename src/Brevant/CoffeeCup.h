#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevant {

// The donation button's artwork and looks, without a toolkit: the cup is two paths given as path
// text in a drawing box 884 wide and 1279 high (y pointing down), read by a small parser.
class CoffeeCup {
  public:
    static constexpr double boxWidth = 884;
    static constexpr double boxHeight = 1279;

    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    // One step of a path: move starts a subpath, line and curve draw to `to`, close ends the
    // subpath.
    struct Element {
        enum class Kind { move, line, curve, close };
        Kind kind = Kind::move;
        Point to;
        Point control1; // curves only
        Point control2;
        bool operator==(const Element&) const = default;
    };
    using Path = std::vector<Element>;

    // Absolute commands M, L, H, V, C and Z; numbers repeat the current command (after M, as
    // lines). Anything else only separates tokens. Numbers run out: the command is left undone.
    static Path parse(std::string_view text);
    static int subpaths(const Path& path);

    // The cup's outline (drawn white) and the coffee in it (drawn yellow), parsed once.
    static const Path& outline();
    static const Path& coffee();

    // Fitting the box into a w × h frame: one scale for both directions, centred.
    struct Fit {
        double scale = 0;
        double dx = 0;
        double dy = 0;
        bool operator==(const Fit&) const = default;
    };
    static Fit fit(double width, double height);
};

// The donation button around the cup.
class CoffeeButtonLook {
  public:
    struct Rgb {
        int red = 0;
        int green = 0;
        int blue = 0;
        bool operator==(const Rgb&) const = default;
    };
    // Top and bottom of the gradient; brighter in the dark look.
    static std::pair<Rgb, Rgb> blues(bool dark);
    static constexpr Rgb coffeeColour{255, 221, 0};

    static constexpr const char* label = "Buy me a coffee";
    static constexpr const char* fontFamily = "Cookie";
    static constexpr double fontSize = 24;
    static constexpr double height = 46;
    static constexpr double cornerRadius = 10;
    static constexpr double sideInset = 20;
    static constexpr double spacing = 7;
    static constexpr double cupWidth = 18;
    static constexpr double cupHeight = 26;

    struct Shadow {
        double opacity = 0;
        double radius = 0;
        double lift = 0; // points upward
        bool operator==(const Shadow&) const = default;
    };
    static Shadow shadow(bool hovering);

    // The maker's page on the donation service.
    static std::string page();
};

} // namespace brevant
