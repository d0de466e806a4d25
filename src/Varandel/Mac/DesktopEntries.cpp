/*
 * Finds the desktop entry that belongs to an app identifier, parses it and turns its command into
 * an argument list for a launch. applicationFolders supplies the search order, findDesktopEntry
 * lists the files below those folders and parses candidates with readDesktopEntry, and
 * execArguments works on the entry that was found. Backslashes are undone in two layers, first the
 * string escapes while keys are read and then the quoting of the command, so that order has to
 * stay. Nothing is cached, so a search reads the folders again.
 */
#include "Varandel/Mac/DesktopEntries.h"

#include "Host/Foundation/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace varandel {

namespace {

// Carriage returns count as blanks, so a file with CRLF line endings still matches the exact group
// header and key comparisons below.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value escapes every string key has: \s \n \t \r \\.
std::string unescapedValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash in last place has no partner and is kept as it stands; the same test keeps
        // the read of the next character in range.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default:
            // Not a value escape: left for the command's own quoting rules.
            out.push_back('\\');
            out.push_back(next);
        }
    }
    // A command holding two backslashes before a dollar sign leaves here with one, and
    // execArguments then reads that one as the escape for the dollar sign inside quotes.
    return out;
}

bool isTrue(const std::string& value) { return value == "true"; }

// Every *.desktop file under the folder with its desktop id.
void collect(const std::filesystem::path& folder, std::vector<std::pair<std::string, std::filesystem::path>>& out) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    std::vector<std::pair<std::string, std::filesystem::path>> found;
    // An error while opening or advancing ends the walk but keeps what was found so far. An error
    // on a single entry only skips it, because the increment sets ec anew before it is tested.
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
        // Only the last extension goes: tools/org.example.Edit.desktop gives
        // tools/org.example.Edit, and the loop below makes it tools-org.example.Edit.
        std::string id = std::filesystem::relative(path, folder, ec).replace_extension().generic_string();
        if (ec || id.empty()) continue;
        for (auto& c : id)
            if (c == '/') c = '-';
        found.emplace_back(std::move(id), path);
    }
    // Directory order is arbitrary; sorted, the result is the same on every run.
    std::sort(found.begin(), found.end());
    // Each folder is sorted by itself and appended, never merged, so the folder order the caller
    // chose survives as the order of precedence.
    out.insert(out.end(), found.begin(), found.end());
}

} // namespace

std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders;
    // The user's own folder comes first, which lets an entry there hide a system one with the same
    // id.
    if (auto data = host::Folders::applicationSupport()) folders.push_back(*data / "applications");
    std::string dirs;
    // A variable that is set but empty counts as unset and gets the default list.
    if (const char* value = std::getenv("XDG_DATA_DIRS"); value && *value) dirs = value;
    else dirs = "/usr/local/share:/usr/share";
    std::stringstream list(dirs);
    for (std::string item; std::getline(list, item, ':');) {
        // Relative entries are not allowed there; skipping them keeps the search where it belongs.
        if (!item.empty() && item.front() == '/') folders.push_back(std::filesystem::path(item) / "applications");
    }
    return folders;
}

std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, const std::string& id) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::map<std::string, std::string> keys;
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other header switches reading off again, so the Name and Exec of an additional
            // group cannot be taken for those of the app.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        // The first equals sign splits the line; later ones stay in the value, as in a command
        // with --mode=fast.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, eq));
        // Localised keys ("Name[de]") are not needed to start an app.
        if (key.find('[') != std::string::npos) continue;
        // emplace keeps the value already there, so the first of two duplicate keys wins.
        keys.emplace(key, trimmed(line.substr(eq + 1)));
    }
    // A missing key and an empty one look the same to the checks below.
    auto get = [&](const char* key) {
        auto it = keys.find(key);
        return it == keys.end() ? std::string() : unescapedValue(it->second);
    };
    if (get("Type") != "Application" || isTrue(get("Hidden"))) return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.file = file;
    entry.name = get("Name");
    entry.exec = get("Exec");
    entry.icon = get("Icon");
    entry.startupWMClass = get("StartupWMClass");
    entry.tryExec = get("TryExec");
    if (entry.exec.empty()) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> findDesktopEntry(const std::string& bundleID,
                                             const std::vector<std::filesystem::path>& folders) {
    if (bundleID.empty()) return std::nullopt;
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    for (const auto& folder : folders) collect(folder, files);
    std::set<std::string> seen;
    std::optional<DesktopEntry> byClass;
    for (const auto& [id, path] : files) {
        // The id is noted before the file is parsed, so an entry that is hidden or unusable in an
        // earlier folder still blocks a later one with the same id.
        if (!seen.insert(id).second) continue; // hidden by an earlier folder
        // Once a class match is held, only a file with the exact id can change the result, so the
        // others are not opened.
        if (id != bundleID && byClass) continue;
        auto entry = readDesktopEntry(path, id);
        if (!entry) continue;
        if (id == bundleID) return entry;
        // A class match is only a fallback: the loop goes on, since an exact id further down the
        // list still takes precedence.
        if (!byClass && entry->startupWMClass == bundleID) byClass = std::move(entry);
    }
    return byClass;
}

std::optional<std::vector<std::string>> execArguments(const DesktopEntry& entry) {
    // Split into arguments: spaces separate, double quotes group, and inside quotes a backslash
    // escapes one of " ` $ \.
    std::vector<std::pair<std::string, bool>> words; // (text, was quoted)
    std::string current;
    bool inWord = false, quoted = false, inQuotes = false;
    const std::string& exec = entry.exec;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\') {
                if (i + 1 == exec.size()) return std::nullopt;
                const char next = exec[++i];
                if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
                current.push_back(next);
            } else {
                // Blanks and percent signs are ordinary text at this stage, so a"b c"d becomes the
                // single word ab cd.
                current.push_back(c);
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord) words.emplace_back(std::move(current), quoted);
            current.clear();
            // The flags belong to one word and must be cleared with it, or a later bare field code
            // would pass for a quoted one.
            inWord = quoted = false;
            continue;
        }
        // Set before the quote is looked at, so an empty pair of quotes still yields an empty
        // argument.
        inWord = true;
        if (c == '"') {
            inQuotes = quoted = true;
            continue;
        }
        current.push_back(c);
    }
    if (inQuotes) return std::nullopt;
    if (inWord) words.emplace_back(std::move(current), quoted);

    std::vector<std::string> arguments;
    for (const auto& [word, wasQuoted] : words) {
        // A field code standing alone may become no argument, or two.
        if (!wasQuoted && word.size() == 2 && word[0] == '%') {
            switch (word[1]) {
            case 'f': case 'F': case 'u': case 'U': case 'd': case 'D': case 'n': case 'N': case 'v': case 'm':
                // This continues the loop over the words, so the code leaves no argument behind,
                // not even an empty one.
                continue;
            case 'i':
                if (!entry.icon.empty()) {
                    arguments.push_back("--icon");
                    arguments.push_back(entry.icon);
                }
                continue;
            default: break;
            }
        }
        // Codes inside a longer word are replaced in place: with the name Edit, --title=%c becomes
        // --title=Edit.
        std::string out;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%') {
                out.push_back(word[i]);
                continue;
            }
            if (i + 1 == word.size()) return std::nullopt;
            switch (word[++i]) {
            case '%': out.push_back('%'); break;
            // Splitting is already done, so a name or path with spaces stays within this one
            // argument.
            case 'c': out += entry.name; break;
            case 'k': out += entry.file.string(); break;
            case 'f': case 'F': case 'u': case 'U': case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': case 'i':
                break;
            default: return std::nullopt;
            }
        }
        arguments.push_back(std::move(out));
    }
    // The first argument is the program to run, so an empty one makes the whole command unusable.
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;
    return arguments;
}

} // namespace varandel
