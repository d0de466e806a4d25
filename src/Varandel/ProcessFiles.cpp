/*
 * Picks single facts out of the raw text of process files and compares display names. The
 * zero-separated inputs are first split into views of the caller's buffer, and results are copied
 * into strings before they leave. Input that doesn't have the expected form gives no value, or
 * false for a comparison, so callers need no checks of their own beforehand.
 */
#include "Varandel/ProcessFiles.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace varandel::procfiles {

namespace {

// The zero-separated fields of a command line or an environment.
std::vector<std::string_view> fields(std::string_view bytes) {
    // A closing zero adds no empty field at the end, but two zeros in a row do give an empty one
    // between them.
    std::vector<std::string_view> out;
    while (!bytes.empty()) {
        const auto end = bytes.find('\0');
        out.push_back(bytes.substr(0, end));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return out;
}

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isInterpreter(std::string_view name) {
    // Prefixes let versioned names such as "python3.11" match, while the shells below must match
    // exactly.
    for (std::string_view prefix : {"python", "ruby", "perl", "node"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return name == "sh" || name == "bash" || name == "dash";
}

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The server part of a display name, "host:number" without the screen; a "unix" host is the local
// one.
std::optional<std::pair<std::string_view, std::string_view>> server(std::string_view name) {
    // The last colon divides host from number, so "unix:0.1" becomes an empty host and "0", the
    // same pair as ":0".
    const auto colon = name.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = name.substr(0, colon);
    if (host == "unix") host = {};
    std::string_view number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (!digits(number)) return std::nullopt;
    return std::pair{host, number};
}

} // namespace

std::optional<uid_t> realUser(std::string_view status) {
    for (std::string_view line : {std::string_view("\nUid:"), std::string_view("Uid:")}) {
        const auto at = status.find(line);
        // The label counts only at the start of a line: after a newline, or at the very beginning
        // of the text. "Uid:" in the middle of another line is passed over.
        if (at == std::string_view::npos || (line[0] != '\n' && at != 0)) continue;
        std::string_view rest = status.substr(at + line.size());
        while (!rest.empty() && (rest.front() == '\t' || rest.front() == ' '))
            rest.remove_prefix(1);
        unsigned long value = 0;
        // Parsing stops at the first character that is no digit, so "1000\t1001" gives 1000, the
        // first column.
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        // Values too large for uid_t are refused, since the cast would wrap them into some other
        // user's id.
        if (error != std::errc() || end == rest.data() || value > static_cast<unsigned long>(uid_t(-1)))
            return std::nullopt;
        return static_cast<uid_t>(value);
    }
    return std::nullopt;
}

std::optional<std::string> display(std::string_view environment) {
    std::optional<std::string> found;
    for (std::string_view variable : fields(environment))
        if (variable.substr(0, 8) == "DISPLAY=") found = std::string(variable.substr(8));
    return found;
}

std::optional<std::string> programName(std::string_view cmdline) {
    const auto args = fields(cmdline);
    if (args.empty() || args[0].empty()) return std::nullopt;
    std::string_view name = baseName(args[0]);
    if (isInterpreter(name)) {
        // The first non-empty argument without a leading dash is taken as the script: "python3 -u
        // /opt/run.py" gives "run.py". Without one, the interpreter's own name stays.
        const auto script = std::find_if(args.begin() + 1, args.end(),
                                         [](std::string_view a) { return !a.empty() && a[0] != '-'; });
        if (script != args.end()) name = baseName(*script);
    }
    // A path that ends in a slash has no file name.
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

bool sameDisplay(std::string_view a, std::string_view b) {
    const auto first = server(a);
    const auto second = server(b);
    // Two malformed names are never the same, even when their texts are equal.
    return first && second && *first == *second;
}

} // namespace varandel::procfiles
