#include "Brevant/SpokenKeys.h"

#include <array>
#include <optional>
#include <vector>

namespace brevant {

namespace {

struct Word {
    std::string_view shown;
    std::string_view spoken;
};

constexpr std::array<Word, 4> kModifiers{{
    {"Ctrl", "Control"},
    {"Alt", "Alt"},
    {"Shift", "Shift"},
    {"Super", "Super"},
}};

// The keys a shortcut names by a word, as key names write them.
constexpr std::array<Word, 26> kKeys{{
    {"Left", "Left Arrow"}, {"Right", "Right Arrow"},
    {"Up", "Up Arrow"},     {"Down", "Down Arrow"},
    {"Return", "Return"},   {"Tab", "Tab"},
    {"Space", "Space"},     {"Backspace", "Backspace"},
    {"Delete", "Delete"},   {"Escape", "Escape"},
    {"Home", "Home"},       {"End", "End"},
    {"Page Up", "Page Up"}, {"Page Down", "Page Down"},
    {"F1", "F1"},           {"F2", "F2"},
    {"F3", "F3"},           {"F4", "F4"},
    {"F5", "F5"},           {"F6", "F6"},
    {"F7", "F7"},           {"F8", "F8"},
    {"F9", "F9"},           {"F10", "F10"},
    {"F11", "F11"},         {"F12", "F12"},
}};

// Letters, digits and any byte of a character beyond ASCII: what a word is made of.
bool inWord(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80;
}

// The word of the table that stands at `at` as a whole word (or, for a modifier, right before a
// "+"): its entry and where it ends.
std::optional<std::pair<Word, std::size_t>> wordAt(std::string_view text, std::size_t at, const auto& table,
                                                   bool beforePlus) {
    for (const Word& word : table) {
        if (text.substr(at, word.shown.size()) != word.shown) continue;
        const std::size_t end = at + word.shown.size();
        if (end == text.size() || !inWord(text[end]) || (beforePlus && text[end] == '+'))
            return std::pair{word, end};
    }
    return std::nullopt;
}

// The bytes of the one character at `at`, as UTF-8 counts them.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (at + length > text.size()) length = 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return length;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A shortcut starting at `at`: modifiers joined by "+", and after the last "+" a key (a named one
// or any one character). Its words and where it ends; nothing when no modifier stands there.
std::optional<std::pair<std::string, std::size_t>> shortcutAt(std::string_view text, std::size_t at) {
    std::vector<std::string_view> words;
    std::size_t end = at;
    while (true) {
        auto modifier = wordAt(text, end, kModifiers, true);
        if (!modifier) break;
        words.push_back(modifier->first.spoken);
        end = modifier->second;
        if (end >= text.size() || text[end] != '+') break;
        const std::size_t next = end + 1;
        if (next >= text.size() || blank(text[next])) break; // a "+" with nothing after it is text
        if (wordAt(text, next, kModifiers, true)) {
            end = next;
            continue;
        }
        if (auto key = wordAt(text, next, kKeys, false)) {
            words.push_back(key->first.spoken);
            end = key->second;
        } else {
            const std::size_t length = characterLength(text, next);
            words.push_back(text.substr(next, length));
            end = next + length;
        }
        break;
    }
    if (words.empty()) return std::nullopt;
    std::string spoken;
    for (auto word : words) {
        if (!spoken.empty()) spoken += ' ';
        spoken += word;
    }
    return std::pair{std::move(spoken), end};
}

} // namespace

std::string SpokenKeys::text(std::string_view input) {
    std::string result;
    for (std::size_t i = 0; i < input.size();) {
        if (i == 0 || !inWord(input[i - 1])) {
            if (auto shortcut = shortcutAt(input, i)) {
                result += shortcut->first;
                i = shortcut->second;
                continue;
            }
        }
        // Runs of spaces read as one.
        if (input[i] == ' ' && !result.empty() && result.back() == ' ') {
            ++i;
            continue;
        }
        result += input[i++];
    }
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    std::size_t begin = 0, end = result.size();
    while (begin < end && isBlank(result[begin]))
        ++begin;
    while (end > begin && isBlank(result[end - 1]))
        --end;
    return result.substr(begin, end - begin);
}

} // namespace brevant
