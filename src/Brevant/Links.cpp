/*
 * Turns links with this app's scheme into commands and runs them. Parsing cuts a link into scheme,
 * path and query while it is still escaped, decodes each piece, and makes the first component the
 * command name and the rest its arguments. Opening takes the links one by one: parse, look up the
 * command, check that links may run it, run it. A failure is logged and doesn't stop the links
 * after it.
 */
#include "Brevant/Commands.h"

#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/Log.h"
#include "Host/Foundation/Text.h"
#include "Json/Json.h"

#include <algorithm>
#include <cctype>

namespace brevant {

namespace {

using host::lowered;

// Gives -1 for anything that isn't a hex digit, which decoded() tests before it combines the two
// values.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-escapes decoded; nothing for a malformed escape or a result that is not UTF-8, as such
// a link is no valid address.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "a%4" has its % at index 1 and size 3, so 1 + 2 >= 3 refuses
        // it.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, an "A". A plus sign is not an escape here and stays a plus.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked once over the whole result, because one character may span several escapes, as in
    // "%C3%A9".
    if (!json::isValidUtf8(out)) return std::nullopt;
    return out;
}

// Empty pieces are kept, so "a//b" gives three parts and an empty text gives one empty part;
// callers skip those themselves. The parts are views and live only as long as the text behind
// them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

bool validScheme(std::string_view scheme) {
    // The cast matters: passing a negative char to the cctype functions is undefined behaviour.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Whether a link is one of this app's (its scheme, something after it), however it goes on.
bool oursWithContent(std::string_view url) {
    // Uses the same scheme test as Commands::parse; the two have to stay alike, or a link that
    // can't be read would be dropped without a log line.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0, colon);
    if (!validScheme(scheme) || lowered(std::string(scheme)) != lowered(AppIdentity::current().name))
        return false;
    const std::string_view rest = url.substr(colon + 1);
    return rest.find_first_not_of('/') != std::string_view::npos;
}

// A link as the log shows it: blanks, control bytes and everything beyond ASCII as %-escapes, so
// a line of the log stays one line of plain text whatever the link held.
std::string shown(std::string_view url) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // A % already in the link is left alone, so a broken escape shows up in the log just as it
        // was written.
        if (u <= 0x20 || u >= 0x7F) {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::optional<Commands::LinkCommand> Commands::parse(const std::string& url) {
    // Blanks and control characters are never part of an address.
    if (std::any_of(url.begin(), url.end(), [](char c) {
            auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u == 0x7F;
        }))
        return std::nullopt;
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string_view whole(url);
    const std::string_view scheme = whole.substr(0, colon);
    if (!validScheme(scheme) || lowered(std::string(scheme)) != lowered(AppIdentity::current().name))
        return std::nullopt;

    // The fragment is cut off before the query is looked for, since a ? after the # belongs to the
    // fragment.
    std::string_view rest = whole.substr(colon + 1);
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::optional<std::string_view> query;
    if (auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }

    std::vector<std::string> components;
    if (rest.substr(0, 2) == "//") {
        std::string_view authority = rest.substr(2);
        const std::size_t slash = authority.find('/');
        std::string_view path =
            slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
        authority = authority.substr(0, slash);
        if (auto at = authority.rfind('@'); at != std::string_view::npos)
            authority = authority.substr(at + 1);
        if (auto port = authority.rfind(':');
            port != std::string_view::npos && authority.find(']') == std::string_view::npos)
            authority = authority.substr(0, port);
        auto host = decoded(authority);
        if (!host) return std::nullopt;
        if (!host->empty()) components.push_back(*host);
        rest = path;
    }
    // Splitting comes before decoding, so an escaped slash can't split a component: "a%2Fb" stays
    // one argument, "a/b".
    for (auto piece : split(rest, '/')) {
        if (piece.empty()) continue;
        auto component = decoded(piece);
        if (!component) return std::nullopt;
        if (*component == "/") continue;
        components.push_back(std::move(*component));
    }
    if (components.empty()) return std::nullopt;

    LinkCommand link;
    // Only the command name is lowered; arguments keep their case.
    link.name = lowered(components.front());
    link.arguments.assign(components.begin() + 1, components.end());
    if (query && !query->empty()) {
        // Query items follow the path arguments in order, as command-line options: "x=1&y" gives
        // "--x", "1", "--y". An item with "=" and nothing after it still adds an empty value.
        for (auto item : split(*query, '&')) {
            if (item.empty()) continue;
            const std::size_t equals = item.find('=');
            auto name = decoded(item.substr(0, equals));
            if (!name) return std::nullopt;
            link.arguments.push_back("--" + *name);
            if (equals != std::string_view::npos) {
                // The split is at the first "=", so "x=a=b" has the value "a=b".
                auto value = decoded(item.substr(equals + 1));
                if (!value) return std::nullopt;
                link.arguments.push_back(std::move(*value));
            }
        }
    }
    return link;
}

void Commands::open(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        auto link = parse(url);
        if (!link) {
            // Other apps' links and empty ones are none of ours; one of ours that can't be read
            // is said so, or it would vanish without a trace.
            if (oursWithContent(url))
                Log::lifecycle().error("link " + shown(url) +
                                       ": it can't be read (a %-escape that is broken or gives no UTF-8 "
                                       "text, or a blank in it), so it ran nothing.");
            continue;
        }
        const std::string prefix = "link " + link->name + ": ";
        auto found = command(link->name);
        if (!found) {
            Log::lifecycle().error(prefix + unknownCommandMessage(link->name));
            continue;
        }
        if (!found->fromLinks) {
            Log::lifecycle().error(prefix + "'" + found->name +
                                   "' only works from the command line, not as a link.");
            continue;
        }
        // The prefix is captured by copy, so the callback doesn't depend on this loop's variables.
        // Only failures are logged; other replies are dropped.
        run(link->name, std::move(link->arguments), Caller{true, std::nullopt}, [prefix](Reply reply) {
            if (auto* failure = std::get_if<Failure>(&reply))
                Log::lifecycle().error(prefix + failure->message);
        });
    }
}

} // namespace brevant
