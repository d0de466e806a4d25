#include "Json/Json.h"

namespace json {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is invalid; on failure *bad is
// the length of the maximal subpart to replace (at least 1).
int validSequence(std::string_view text, size_t i, int* bad) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    *bad = 1;
    if (b0 < 0x80) return 1;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0; // overlong
        if (b0 == 0xED) hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90; // overlong
        if (b0 == 0xF4) hi = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    for (int k = 1; k <= need; ++k) {
        if (i + k >= text.size()) return 0;
        unsigned char b = byte(i + k);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
        *bad = k + 1;
    }
    return need + 1;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    int bad;
    while (i < text.size()) {
        int n = validSequence(text, i, &bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    size_t i = 0;
    int bad;
    while (i < text.size()) {
        int n = validSequence(text, i, &bad);
        if (n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // The lead byte and the continuation bytes that fitted form one maximal subpart; the
            // byte that broke the sequence starts the next attempt.
            out.append("\xEF\xBF\xBD");
            i += static_cast<size_t>(bad);
        }
    }
    return out;
}

} // namespace json
