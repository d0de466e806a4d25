/*
 * Searches a folder for .ips reports of the app in force and renders the newest usable one as
 * text. latest() collects and sorts candidates, then passes them one by one to summary(), which
 * reads the file and hands its text to summaryOfText(). When that yields nothing, latest() moves
 * on to the next older file. summaryOfText() touches no files: it works from the text, the home
 * path and the current identity. The identity's name is part of the folder path, so
 * installHandler() and latest() meet in the same folder only while that name is unchanged.
 */
#include "BrevantCore/CrashReport.h"

#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/CrashHandler.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"
#include "Host/Foundation/Text.h"
#include "Host/Foundation/WallClock.h"
#include "Json/Json.h"

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>
#include <vector>

namespace brevant {
namespace {

using host::trimmed;

// A value of another type counts as missing, so a malformed field shows the fallback instead of
// spoiling the summary.
std::string stringOr(const json::Value& object, const char* key, const char* fallback) {
    const json::Value* v = json::member(object, key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

std::optional<std::int64_t> integerOf(const json::Value& object, const char* key) {
    const json::Value* v = json::member(object, key);
    return v ? json::readInteger<std::int64_t>(*v) : std::nullopt;
}

bool isTrue(const json::Value& object, const char* key) {
    const json::Value* v = json::member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// An empty array passes; one element that is not an object rejects the whole list. Callers may
// then index and look up members without checking each element.
bool isListOfObjects(const json::Value* v) {
    return v && v->is_array() &&
           std::all_of(v->begin(), v->end(), [](const auto& e) { return e.is_object(); });
}

std::string signedHex(std::int64_t value) {
    // Subtracting in unsigned arithmetic keeps the most negative value defined, where a plain
    // negation would overflow. For example, -255 gives magnitude 255 and the text "-ff".
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits;
    // The body runs at least once, so zero yields "0" and not an empty string.
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[magnitude & 15]);
        magnitude >>= 4;
    } while (magnitude);
    return value < 0 ? "-" + digits : digits;
}

// Characters are counted as code points, so a name is never cut inside one.
std::string fitted(const std::string& text, size_t width) {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < text.size() && count < width;) {
        // The lead byte tells how many bytes the code point takes: below 0xC0 one, from 0xC0 two,
        // from 0xE0 three, from 0xF0 four.
        size_t length = 1;
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        out.append(text, i, length);
        i += length;
        ++count;
    }
    // The loop stops at `width` characters, so this subtraction cannot wrap. "App" fitted to 24
    // gains 21 spaces; a longer name is cut and gains none.
    out.append(width - count, ' ');
    return out;
}

// `what` must not be empty, since an empty string matches at each position and the loop would
// never end. The search resumes after the inserted text, so a replacement is not itself searched.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::optional<double> modificationDate(const std::filesystem::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    // The nanoseconds are added as a fraction before the conversion from Unix time to the clock
    // that Summary::date uses.
    return host::WallClock::fromUnix(static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9);
}

// Empty when there is no home folder, which summaryOfText() takes as nothing to replace.
std::string homePath() {
    auto home = host::Folders::home();
    return home ? home->string() : std::string();
}

} // namespace

std::optional<std::filesystem::path> CrashReport::folder() {
    auto support = host::Folders::applicationSupport();
    if (!support) return std::nullopt;
    return *support / AppIdentity::current().name / "DiagnosticReports";
}

bool CrashReport::installHandler() {
    auto where = folder();
    if (!where) return false;
    AppIdentity identity = AppIdentity::current();
    std::string version = identity.version();
    return host::CrashHandler::install(
        host::CrashReportSetup{*where, identity.name, identity.name, identity.bundleID, version, version});
}

std::optional<CrashReport::Summary> CrashReport::latest(double since) {
    auto where = folder();
    if (!where) return std::nullopt;
    return latest(since, *where);
}

std::optional<CrashReport::Summary> CrashReport::latest(double since, const std::filesystem::path& inFolder) {
    std::error_code error;
    std::filesystem::directory_iterator listing(inFolder, error);
    // A folder that is missing or cannot be opened is treated like one without reports.
    if (error) return std::nullopt;
    const std::string prefix = AppIdentity::current().name;
    struct Candidate {
        std::filesystem::path path;
        double date;
    };
    std::vector<Candidate> candidates;
    for (const auto& entry : listing) {
        const std::string name = entry.path().filename().string();
        // The prefix is only a cheap first filter: with the name "App", a file "Apple-1.ips"
        // passes too. The header check in summaryOfText() decides whether the report belongs to
        // this app.
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".ips") continue;
        auto date = modificationDate(entry.path());
        // With `since` at 100, a file dated 99 is kept and one dated 98.9 is skipped.
        if (!date || *date < since - 1) continue;
        candidates.push_back({entry.path(), *date});
    }
    // The directory's own order varies between file systems; name order makes ties predictable.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    // This sort must be stable, or files of equal date would lose the path order set just before.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.date > b.date; });
    // Files are read here, newest first, and only until one can be summarised, so a damaged or
    // foreign report does not hide an older good one.
    for (const auto& c : candidates) {
        if (auto text = summary(c.path)) return Summary{c.path, c.date, std::move(*text)};
    }
    return std::nullopt;
}

std::optional<std::string> CrashReport::summary(const std::filesystem::path& file) {
    auto text = host::readFile(file, maxReportSize);
    if (!text) return std::nullopt;
    return summaryOfText(*text, homePath());
}

std::optional<std::string> CrashReport::summaryOfText(std::string_view text, std::string_view home) {
    if (!json::isValidUtf8(text)) return std::nullopt;
    auto newline = text.find('\n');
    // Header and body are parsed separately, split at the first line break. A text without one has
    // no body and is refused.
    if (newline == std::string_view::npos) return std::nullopt;
    auto header = json::parse(text.substr(0, newline));
    if (!header || !header->is_object()) return std::nullopt;
    const AppIdentity identity = AppIdentity::current();
    const json::Value* bundleID = json::member(*header, "bundleID");
    const json::Value* appName = json::member(*header, "app_name");
    // Either match is enough, so a report that lacks one of the two fields, or holds a different
    // value there, is still accepted.
    bool ours = (bundleID && bundleID->is_string() && bundleID->get<std::string>() == identity.bundleID) ||
                (appName && appName->is_string() && appName->get<std::string>() == identity.name);
    if (!ours) return std::nullopt;
    auto body = json::parse(text.substr(newline + 1));
    if (!body || !body->is_object()) return std::nullopt;

    std::vector<std::string> lines;
    lines.push_back(identity.name + " " + stringOr(*header, "app_version", "?") + " (" +
                    stringOr(*header, "build_version", "?") + ") crashed at " +
                    stringOr(*header, "timestamp", "?"));
    lines.push_back(stringOr(*header, "os_version", "?") +
                    (isTrue(*body, "translated") ? ", under Rosetta" : ""));

    if (const json::Value* exception = json::member(*body, "exception");
        exception && exception->is_object()) {
        std::string line =
            stringOr(*exception, "type", "?") + " (" + stringOr(*exception, "signal", "?") + ")";
        if (const json::Value* subtype = json::member(*exception, "subtype"); subtype && subtype->is_string())
            line += ", " + subtype->get<std::string>();
        lines.push_back(line);
    }

    if (const json::Value* asi = json::member(*body, "asi"); asi && asi->is_object()) {
        // The groups are used only if each is a list of strings; a single other value drops this
        // whole section, while the rest of the summary is still built.
        bool allLists = std::all_of(asi->begin(), asi->end(), [](const json::Value& group) {
            return group.is_array() && std::all_of(group.begin(), group.end(),
                                                   [](const json::Value& s) { return s.is_string(); });
        });
        // json::Value keeps keys in byte order, which is the order the groups are written in.
        if (allLists) {
            for (const auto& group : *asi)
                for (const auto& s : group)
                    lines.push_back("  " + trimmed(s.get<std::string>()));
        }
    }

    // Frames refer to images by position, so an unnamed image still gets an entry, "?", to keep
    // later positions right. Without a usable list this stays empty and the frames show "?" as
    // their image.
    std::vector<std::string> imageNames;
    if (const json::Value* images = json::member(*body, "usedImages"); isListOfObjects(images)) {
        for (const auto& image : *images)
            imageNames.push_back(stringOr(image, "name", "?"));
    }

    const json::Value* threads = json::member(*body, "threads");
    if (isListOfObjects(threads)) {
        std::optional<std::int64_t> index;
        if (auto faulting = integerOf(*body, "faultingThread")) {
            // A negative number leaves `index` empty, and the thread section is left out with no
            // search for another thread.
            if (*faulting >= 0) index = *faulting;
        } else {
            // Reached when the number is missing or not an integer: the first thread marked as
            // triggered is taken, or thread 0 if none is.
            index = 0;
            for (size_t i = 0; i < threads->size(); ++i) {
                if (isTrue((*threads)[i], "triggered")) {
                    index = static_cast<std::int64_t>(i);
                    break;
                }
            }
        }
        // Also covers an empty thread list, where even the default index 0 is out of range.
        if (index && *index < static_cast<std::int64_t>(threads->size())) {
            const json::Value& thread = (*threads)[static_cast<size_t>(*index)];
            lines.push_back("");
            std::string title = "Thread " + std::to_string(*index) + " crashed";
            if (const json::Value* queue = json::member(thread, "queue"); queue && queue->is_string())
                title += " (" + queue->get<std::string>() + ")";
            lines.push_back(title + ":");
            if (const json::Value* frames = json::member(thread, "frames"); isListOfObjects(frames)) {
                // At most maxFrameLines frames are listed, here numbered 0 to 39; deeper ones are
                // dropped without a note.
                int count = std::min(static_cast<int>(frames->size()), maxFrameLines);
                for (int i = 0; i < count; ++i) {
                    const json::Value& frame = (*frames)[static_cast<size_t>(i)];
                    std::string image = "?";
                    auto imageIndex = integerOf(frame, "imageIndex");
                    // The index comes from the file, so both bounds are checked before it is used.
                    if (imageIndex && *imageIndex >= 0 &&
                        *imageIndex < static_cast<std::int64_t>(imageNames.size()))
                        image = imageNames[static_cast<size_t>(*imageIndex)];
                    // A frame with a symbol reads like "main + 12". One without shows its offset
                    // in the image, so 4096 becomes "0x1000".
                    std::string location;
                    if (const json::Value* symbol = json::member(frame, "symbol");
                        symbol && symbol->is_string())
                        location = symbol->get<std::string>() + " + " +
                                   std::to_string(integerOf(frame, "symbolLocation").value_or(0));
                    else
                        location = "0x" + signedHex(integerOf(frame, "imageOffset").value_or(0));
                    // Fixed widths line up the columns: three characters for the number, 24 for
                    // the image, with a space after each.
                    lines.push_back(fitted(std::to_string(i), 3) + " " + fitted(image, 24) + " " + location);
                }
            }
        }
    }

    std::string summary;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines only, so the summary does not end with one.
        if (i) summary.push_back('\n');
        summary += lines[i];
    }
    // Replacing "/" would mangle every path, and an empty home would match everywhere.
    std::string_view homeText = home;
    // With the slash kept, "/Users/me/" would turn "/Users/me/x" into "~x"; without it the result
    // is "~/x". The size test stops at a lone "/".
    while (homeText.size() > 1 && homeText.back() == '/')
        homeText.remove_suffix(1);
    if (!homeText.empty() && homeText != "/") replaceAll(summary, homeText, "~");
    return summary;
}

} // namespace brevant
