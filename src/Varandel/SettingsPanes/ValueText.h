#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varandel {

// Texts the panes show for numbers. A value never reaches an integer conversion unless it is
// finite, and it is clamped first, so a hand-edited settings file cannot stop the program.
inline constexpr const char* kNoValueText = "–"; // U+2013

// The value cut toward zero to a whole number; none when it is not finite. Values beyond what a
// 64-bit integer holds are clamped to it.
std::optional<long long> truncatedWhole(double value);
// The value rounded half away from zero to a whole number, with the same rules.
std::optional<long long> roundedWhole(double value);

// "10 pt": the value cut to a whole number.
std::string pointsText(double points);
// "20%": the fraction times 100, rounded half away from zero.
std::string percentText(double fraction);
// "1512 × 982": both cut to whole numbers.
std::string sizeText(double width, double height);

// Names compared as people sort them: letter case does not count (Latin, Greek and Cyrillic
// letters fold to lower case); equal folded names are told apart by nothing, so a stable sort
// keeps their order.
std::u32string foldedName(std::string_view text);
bool nameLess(std::string_view a, std::string_view b);

} // namespace varandel
