/*
 * Turns a JSON value into text by walking it recursively and appending to one string. Each write
 * overload passes its value to writeValue, which owns that string and starts a Writer on it at
 * depth 0. Writer::value handles scalars itself and sends arrays and objects to array and object,
 * which call value again for their children. A false from any level goes straight up to
 * writeValue, which drops the partial text and returns nullopt, so a caller gets complete text or
 * none.
 */
#include "Json/Json.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace json {
namespace {

// Equal to the parser's default limit, so nesting that is accepted here can be read back by parse
// with its default maxDepth.
constexpr int maxWriteDepth = defaultMaxDepth;

void appendString(std::string& out, std::string_view raw, bool escapeSlash) {
    // Declared outside the if because text may point into it until the loop ends. Valid input is
    // viewed in place and not copied.
    std::string clean;
    std::string_view text = raw;
    if (!isValidUtf8(raw)) {
        clean = sanitizeUtf8(raw);
        text = clean;
    }
    out.push_back('"');
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            if (escapeSlash)
                out += "\\/";
            else
                out.push_back('/');
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[u >> 4]);
                out.push_back(hex[u & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

template <class J> class Writer {
  public:
    Writer(std::string& out, WriteOptions options) : out_(out), options_(options) {}

    // depth is the number of arrays and objects around v. Containers are passed depth + 1, so an
    // outermost array runs at depth 1.
    bool value(const J& v, int depth) {
        switch (v.type()) {
        case nlohmann::detail::value_t::null:
            out_ += "null";
            return true;
        case nlohmann::detail::value_t::boolean:
            out_ += v.template get<bool>() ? "true" : "false";
            return true;
        case nlohmann::detail::value_t::number_integer:
            integer(v.template get<std::int64_t>());
            return true;
        case nlohmann::detail::value_t::number_unsigned:
            integer(v.template get<std::uint64_t>());
            return true;
        case nlohmann::detail::value_t::number_float: {
            double d = v.template get<double>();
            if (!std::isfinite(d)) return false;
            out_ += formatDouble(d);
            return true;
        }
        case nlohmann::detail::value_t::string:
            appendString(out_, v.template get_ref<const std::string&>(), options_.escapeSlash);
            return true;
        case nlohmann::detail::value_t::array:
            return array(v, depth + 1);
        case nlohmann::detail::value_t::object:
            return object(v, depth + 1);
        case nlohmann::detail::value_t::binary:
        case nlohmann::detail::value_t::discarded:
            return false;
        }
        return false;
    }

  private:
    template <class Int> void integer(Int i) {
        // The longest 64-bit integers take 20 characters, sign included, so the conversion can't
        // run out of room.
        char buf[32];
        auto result = std::to_chars(buf, buf + sizeof buf, i);
        out_.append(buf, result.ptr);
    }

    void newline(int depth) {
        if (!options_.pretty) return;
        out_.push_back('\n');
        out_.append(static_cast<size_t>(depth) * 2, ' ');
    }

    bool array(const J& v, int depth) {
        // With a limit of 256, the 256th nested container is written and the 257th fails the whole
        // write.
        if (depth > maxWriteDepth) return false;
        if (v.empty()) {
            out_ += "[]";
            return true;
        }
        out_.push_back('[');
        bool first = true;
        for (const auto& element : v) {
            if (!first) out_.push_back(',');
            first = false;
            newline(depth);
            if (!value(element, depth)) return false;
        }
        // The closing bracket lines up with the line that opened it: in an outermost array the
        // elements are indented two spaces and the bracket none.
        newline(depth - 1);
        out_.push_back(']');
        return true;
    }

    bool object(const J& v, int depth) {
        if (depth > maxWriteDepth) return false;
        if (v.empty()) {
            out_ += "{}";
            return true;
        }
        // Iterators are collected rather than members, so sorting leaves v untouched and copies no
        // values.
        std::vector<typename J::const_iterator> members;
        members.reserve(v.size());
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            members.push_back(it);
        // This matters for Ordered, which iterates in insertion order; Value already iterates by
        // key.
        if (options_.sortKeys) {
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.key() < b.key(); });
        }
        out_.push_back('{');
        bool first = true;
        for (const auto& it : members) {
            if (!first) out_.push_back(',');
            first = false;
            newline(depth);
            appendString(out_, it.key(), options_.escapeSlash);
            out_ += options_.pretty ? " : " : ":";
            if (!value(it.value(), depth)) return false;
        }
        newline(depth - 1);
        out_.push_back('}');
        return true;
    }

    std::string& out_;
    WriteOptions options_;
};

template <class J> std::optional<std::string> writeValue(const J& value, WriteOptions options) {
    std::string out;
    Writer<J> writer(out, options);
    if (!writer.value(value, 0)) return std::nullopt;
    return out;
}

} // namespace

// Without a precision argument to_chars picks the shortest form that reads back to the same
// double. 3.0 becomes "3", which a parser then reads as an integer.
std::string formatDouble(double value) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

std::optional<std::string> write(const Value& value, WriteOptions options) {
    return writeValue(value, options);
}

std::optional<std::string> write(const Ordered& value, WriteOptions options) {
    return writeValue(value, options);
}

} // namespace json
