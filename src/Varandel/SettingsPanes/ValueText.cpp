/*
 * Turns doubles into the short texts the panes show, and folds names for sorting without regard to
 * case. Each number is first cut or rounded as a double, then passes through clampedWhole, the one
 * place that converts it to an integer; a missing result becomes the dash. Names are decoded
 * scalar by scalar, so malformed text still folds and compares.
 */
#include "Varandel/SettingsPanes/ValueText.h"

#include "Host/Foundation/Text.h"

#include <cmath>
#include <limits>

namespace varandel {

namespace {

std::optional<long long> clampedWhole(double whole) {
    if (!std::isfinite(whole)) return std::nullopt;
    // 2^63 is the first double past the largest 64-bit integer; the largest double below it
    // converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (whole >= limit) return std::numeric_limits<long long>::max();
    // -2^63 itself fits, so this test is strict while the upper one is not.
    if (whole < -limit) return std::numeric_limits<long long>::min();
    return static_cast<long long>(whole);
}

std::string orDash(std::optional<long long> value, std::string_view suffix) {
    if (!value) return kNoValueText;
    return std::to_string(*value) + std::string(suffix);
}

// One scalar of UTF-8 text; a malformed byte reads as U+FFFD and is stepped over alone.
char32_t nextScalar(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xE  ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    if (extra <= 0) {
        ++i;
        return extra == 0 ? char32_t{lead} : char32_t{0xFFFD};
    }
    // Keeps the lead byte's payload bits: five, four or three for one, two or three further bytes.
    // C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, é.
    char32_t c = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(at) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

} // namespace

std::optional<long long> truncatedWhole(double value) {
    return clampedWhole(std::trunc(value));
}

std::optional<long long> roundedWhole(double value) {
    return clampedWhole(std::round(value));
}

std::string pointsText(double points) {
    return orDash(truncatedWhole(points), " pt");
}

std::string percentText(double fraction) {
    // 0.125 becomes 12.5 and shows as "13%".
    return orDash(roundedWhole(fraction * 100), "%");
}

std::string sizeText(double width, double height) {
    const auto w = truncatedWhole(width), h = truncatedWhole(height);
    return (w ? std::to_string(*w) : std::string(kNoValueText)) + " × " +
           (h ? std::to_string(*h) : std::string(kNoValueText));
}

std::u32string foldedName(std::string_view text) {
    std::u32string out;
    // nextScalar moves i on by at least one byte, so the loop ends on any input.
    for (std::size_t i = 0; i < text.size();)
        out.push_back(host::lowered(nextScalar(text, i)));
    return out;
}

bool nameLess(std::string_view a, std::string_view b) {
    // Folded code points are compared, so "apple" comes before "Zoo"; unfolded, Z (0x5A) would
    // come before a (0x61).
    return foldedName(a) < foldedName(b);
}

} // namespace varandel
