/*
 * Turns short path texts into drawing steps for the cup on the donation button, and gives the
 * button's colours and shadow. Text is first cut into command letters and numbers; the parser then
 * gathers numbers until the current command has enough and adds one step with absolute
 * coordinates. The two built-in drawings are parsed on first use and kept, and a separate
 * calculation scales their box into a given frame.
 */
#include "Brevant/CoffeeCup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace brevant {

namespace {

// A plain range test, so it depends on no locale and takes negative char values.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the number at `i`: -?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?; 0 when none starts there.
std::size_t numberLength(std::string_view s, std::size_t i) {
    std::size_t j = i;
    if (j < s.size() && s[j] == '-') ++j;
    // Marks the place after the sign, so that a lone "-" counts as no number.
    const std::size_t start = j;
    if (j < s.size() && isDigit(s[j])) {
        while (j < s.size() && isDigit(s[j]))
            ++j;
        if (j < s.size() && s[j] == '.') ++j;
        while (j < s.size() && isDigit(s[j]))
            ++j;
    } else if (j + 1 < s.size() && s[j] == '.' && isDigit(s[j + 1])) {
        ++j;
        while (j < s.size() && isDigit(s[j]))
            ++j;
    }
    if (j == start) return 0;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        // Looks ahead with a second index and moves on only if digits follow. In "2e" the number
        // is just "2", and the letter is left for the caller to skip.
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
        if (k < s.size() && isDigit(s[k])) {
            while (k < s.size() && isDigit(s[k]))
                ++k;
            j = k;
        }
    }
    return j - i;
}

// Numbers and command letters share one list, so their order in the text is kept.
struct Token {
    char command = 0; // 0 for a number
    double number = 0;
};

std::vector<Token> tokens(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == 'M' || c == 'L' || c == 'H' || c == 'V' || c == 'C' || c == 'Z') {
            out.push_back({c, 0});
            ++i;
            continue;
        }
        // Numbers need no separator between them: "10-5" gives 10 and -5, and "1.5.5" gives 1.5
        // and 0.5.
        if (std::size_t n = numberLength(s, i)) {
            double value = 0;
            auto [end, error] = std::from_chars(s.data() + i, s.data() + i + n, value);
            // A number that cannot be converted, such as 1e999, becomes 0 but still counts, so the
            // numbers after it keep their places in the command.
            if (error != std::errc() || end != s.data() + i + n) value = 0;
            out.push_back({0, value});
            i += n;
            continue;
        }
        ++i;
    }
    return out;
}

// The artwork. The outline: the lid's top, the lid's rim, the band under the rim, both walls and
// the base. The coffee fills the cup between the walls.
constexpr std::string_view outlineText =
    "M 150 40 L 734 40 C 760 40 780 60 784 86 L 800 170 H 84 L 100 86 C 104 60 124 40 150 40 Z "
    "M 40 200 H 844 C 866 200 884 218 884 240 V 280 C 884 302 866 320 844 320 H 40 "
    "C 18 320 0 302 0 280 V 240 C 0 218 18 200 40 200 Z "
    "M 70 350 H 814 V 385 H 70 Z "
    "M 70 350 L 130 350 L 220 1200 L 160 1200 Z "
    "M 754 350 L 814 350 L 724 1200 L 664 1200 Z "
    "M 160 1190 H 724 C 724 1240 700 1279 660 1279 H 224 C 184 1279 160 1240 160 1190 Z";
constexpr std::string_view coffeeText =
    "M 160 430 H 724 L 680 1000 C 670 1080 590 1120 442 1120 C 294 1120 214 1080 204 1000 Z";

} // namespace

// Keeps the current command, the current point and the numbers gathered so far. Numbers that come
// before any letter are read as a move.
CoffeeCup::Path CoffeeCup::parse(std::string_view text) {
    Path path;
    char command = 'M';
    Point current;
    std::vector<double> args;
    auto arity = [](char c) {
        switch (c) {
        case 'M':
        case 'L':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'C':
            return 6;
        default:
            return 0;
        }
    };
    for (const Token& token : tokens(text)) {
        if (token.command) {
            // A new letter drops an unfinished group: "L 5 M 1 2" gives a move and no line.
            args.clear();
            command = token.command;
            // The close step carries the last point reached: "M 70 350 H 814 V 385 H 70 Z" closes
            // with (70, 385).
            if (command == 'Z') path.push_back({Element::Kind::close, current, {}, {}});
            continue;
        }
        if (arity(command) == 0) continue; // numbers after Z have no command to feed
        args.push_back(token.number);
        // Waits until the group is full. The clear after the switch then lets the same command
        // start again with the next numbers.
        if (static_cast<int>(args.size()) < arity(command)) continue;
        switch (command) {
        case 'M':
            current = {args[0], args[1]};
            path.push_back({Element::Kind::move, current, {}, {}});
            // Further pairs after a move are lines: "M 0 0 5 5" moves to (0, 0) and draws to (5,
            // 5).
            command = 'L';
            break;
        case 'L':
            current = {args[0], args[1]};
            path.push_back({Element::Kind::line, current, {}, {}});
            break;
        case 'H':
            // Only x changes, y stays from the step before: "L 800 170 H 84" ends at (84, 170).
            current.x = args[0];
            path.push_back({Element::Kind::line, current, {}, {}});
            break;
        case 'V':
            current.y = args[0];
            path.push_back({Element::Kind::line, current, {}, {}});
            break;
        case 'C':
            // The numbers come as first control point, second control point, end point, so the end
            // is the last pair.
            current = {args[4], args[5]};
            path.push_back({Element::Kind::curve, current, {args[0], args[1]}, {args[2], args[3]}});
            break;
        default:
            break;
        }
        args.clear();
    }
    return path;
}

// Counts the moves, as each starts a subpath: the outline gives 6 and the coffee 1.
int CoffeeCup::subpaths(const Path& path) {
    return static_cast<int>(std::count_if(path.begin(), path.end(),
                                          [](const Element& e) { return e.kind == Element::Kind::move; }));
}

const CoffeeCup::Path& CoffeeCup::outline() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const Path path = parse(outlineText);
    return path;
}

const CoffeeCup::Path& CoffeeCup::coffee() {
    static const Path path = parse(coffeeText);
    return path;
}

CoffeeCup::Fit CoffeeCup::fit(double width, double height) {
    // The negated tests also catch NaN. The empty fit has scale 0, so nothing is drawn at a size.
    if (!(width > 0) || !(height > 0)) return {};
    // The smaller ratio makes both sides fit. A 442 × 1279 frame gives min(0.5, 1) = 0.5, so dx is
    // 0 and dy is (1279 - 639.5) / 2 = 319.75.
    const double s = std::min(width / boxWidth, height / boxHeight);
    return {s, (width - boxWidth * s) / 2, (height - boxHeight * s) / 2};
}

std::pair<CoffeeButtonLook::Rgb, CoffeeButtonLook::Rgb> CoffeeButtonLook::blues(bool dark) {
    if (dark) return {{106, 164, 255}, {61, 123, 255}};
    return {{79, 139, 255}, {47, 102, 240}};
}

// The values are opacity, radius and lift, in that order; hovering raises all three.
CoffeeButtonLook::Shadow CoffeeButtonLook::shadow(bool hovering) {
    if (hovering) return {0.55, 12, 1};
    return {0.4, 9, 0};
}

std::string CoffeeButtonLook::page() {
    return "https://www.buymeacoffee.com/varandel";
}

} // namespace brevant
