#include "Json/Json.h"

namespace json {
namespace {

std::string_view skipByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

template <class J> std::optional<J> parseAs(std::string_view text, int maxDepth) {
    text = skipByteOrderMark(text);
    // No JSON text holds a NUL byte (not even inside a string, where control characters must be
    // escaped), but the parser takes one for the end of input and would quietly drop whatever
    // follows it, a valid document followed by junk among it.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // Checked before nlohmann sees the text, so a hostile file never builds a value too deep for
    // the recursive code (copies, comparisons, our writer) that later walks it.
    if (nestingDepth(text, maxDepth) > maxDepth) return std::nullopt;
    std::string clean = sanitizeUtf8(text);
    try {
        J value = J::parse(clean, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return deepest;
            }
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

std::optional<Value> parse(std::string_view text, int maxDepth) {
    return parseAs<Value>(text, maxDepth);
}

std::optional<Ordered> parseOrdered(std::string_view text, int maxDepth) {
    return parseAs<Ordered>(text, maxDepth);
}

} // namespace json
