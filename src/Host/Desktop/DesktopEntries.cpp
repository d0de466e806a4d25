/*
 * Finds installed applications from their .desktop files, matches windows to them and starts their
 * programs. The constructor walks the folders in the order given, reads each file it keeps and
 * passes the text to the parser, so entries_ holds folder order and, within a folder, sorted path
 * order. Lookups scan that list from the front, which makes the order decide between entries that
 * match equally. An Exec value is stored as unescaped text and split into arguments only at
 * launch, so an entry with a malformed Exec is still listed and can still identify a window.
 */
#include "Host/Desktop/DesktopEntries.h"
#include "Host/Foundation/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace host {

namespace {

// Blank input gives an empty string. Carriage returns count as blank, so files with CRLF line ends
// parse like any other.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Values of string keys may carry the escapes \s \n \t \r \\ .
std::string unescape(const std::string& v) {
    // One pass from left to right, so an escaped backslash followed by n gives a backslash and an
    // n, not a newline. A lone backslash at the end is copied as it is.
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            switch (n) {
            case 's':
                out.push_back(' ');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case '\\':
                out.push_back('\\');
                break;
            default:
                // An unknown escape keeps its backslash: the quoting escapes of Exec, such as \"
                // or \$, must reach execArguments intact.
                out.push_back('\\');
                out.push_back(n);
            }
        } else {
            out.push_back(v[i]);
        }
    }
    return out;
}

} // namespace

std::optional<DesktopEntry> parseDesktopEntry(const std::string& id, const std::string& text) {
    DesktopEntry entry;
    entry.id = id;
    bool inGroup = false, sawGroup = false;
    std::string type;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches reading off, so the Name or Exec of an action group
            // cannot overwrite the application's own.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Only the first '=' separates: "Exec=env A=1 app" gives the value "env A=1 app". Trimming
        // comes before unescaping, so a blank written as \s at either end survives.
        std::string key = trim(line.substr(0, eq)), value = unescape(trim(line.substr(eq + 1)));
        if (key == "Name")
            entry.name = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "StartupWMClass")
            entry.startupWMClass = value;
        else if (key == "Icon")
            entry.icon = value;
        else if (key == "Type")
            type = value;
        else if ((key == "Hidden" || key == "NoDisplay") && value == "true")
            entry.hidden = true;
    }
    // Hidden entries are returned too, with their flag set; leaving them out is up to the caller.
    if (!sawGroup || type != "Application") return std::nullopt;
    return entry;
}

std::optional<std::vector<std::string>> execArguments(const std::string& exec) {
    // The arguments go to posix_spawn as C strings, where a NUL would cut one short unseen.
    if (exec.find('\0') != std::string::npos) return std::nullopt;
    std::vector<std::string> args;
    std::string current;
    // hasArg tells an empty quoted argument, which counts, from no argument at all, which a run of
    // blanks would otherwise produce.
    bool inQuotes = false, hasArg = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char ch = exec[i];
        if (inQuotes) {
            if (ch == '"') {
                inQuotes = false;
            } else if (ch == '\\' && i + 1 < exec.size() &&
                       std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                // Inside quotes a backslash escapes only the quote, backtick, dollar sign and
                // backslash; before anything else it stays in the argument.
                current.push_back(exec[++i]);
            } else {
                current.push_back(ch);
            }
            continue;
        }
        if (ch == '"') {
            inQuotes = true;
            hasArg = true;
        } else if (ch == ' ' || ch == '\t') {
            if (hasArg) args.push_back(current);
            current.clear();
            hasArg = false;
        } else if (ch == '%' && i + 1 < exec.size()) {
            // A dropped code leaves hasArg alone: a separate %f adds no argument, while
            // "--file=%f" becomes "--file=". For example, app "a b" %f 100%% gives app, a b and
            // 100%.
            char code = exec[++i];
            if (code == '%') {
                current.push_back('%');
                hasArg = true;
            }
            // Field codes stand for files, URLs, icons and names that a plain launch does not give.
        } else {
            current.push_back(ch);
            hasArg = true;
        }
    }
    if (inQuotes) return std::nullopt;
    if (hasArg) args.push_back(current);
    if (args.empty()) return std::nullopt;
    return args;
}

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/applications");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // A variable that is set but empty counts as unset.
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::istringstream in(dirs);
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty()) folders.push_back(dir + "/applications");
    return folders;
}

DesktopEntries::DesktopEntries(std::vector<std::string> folders) {
    namespace fs = std::filesystem;
    std::set<std::string> seen;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        std::vector<fs::path> files;
        for (auto it =
                 fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".desktop") files.push_back(it->path());
        }
        // Directory iteration has no defined order; sorting makes it repeatable which file wins
        // when two share an id, as a-b.desktop and a/b.desktop do.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string relative = fs::relative(file, folder, ec).string();
            // Cuts the 8 characters of ".desktop": "kde/foo.desktop" becomes "kde/foo", then
            // "kde-foo".
            std::string id = relative.substr(0, relative.size() - 8);
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is taken before the file is parsed, so even a file that yields no entry hides
            // a later one with the same id.
            if (!seen.insert(id).second) continue;
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            if (auto entry = parseDesktopEntry(id, text.str())) entries_.push_back(std::move(*entry));
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::byId(const std::string& id) const {
    for (const DesktopEntry& e : entries_)
        if (e.id == id) return e;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::byWMClass(const std::string& wmClass) const {
    // Many entries have no StartupWMClass, and an empty class must not match them.
    if (wmClass.empty()) return std::nullopt;
    std::string wanted = host::lowered(wmClass);
    for (const DesktopEntry& e : entries_)
        if (!e.startupWMClass.empty() && host::lowered(e.startupWMClass) == wanted) return e;
    return std::nullopt;
}

AppIdentity identifyApp(const DesktopEntries& entries, const std::string& gtkAppId,
                        const std::string& wmInstance, const std::string& wmClass) {
    AppIdentity identity;
    if (!gtkAppId.empty()) {
        // A GTK id settles the identity even when no entry has it: the window classes are then not
        // looked up, and the name falls back to wmClass.
        identity.bundleID = gtkAppId;
        identity.entry = entries.byId(gtkAppId);
    } else if (auto entry = entries.byWMClass(wmClass)) {
        identity.bundleID = entry->id;
        identity.entry = entry;
    } else if (auto byInstance = entries.byWMClass(wmInstance)) {
        identity.bundleID = byInstance->id;
        identity.entry = byInstance;
    } else {
        identity.bundleID = wmClass;
    }
    identity.name = identity.entry && !identity.entry->name.empty() ? identity.entry->name : wmClass;
    return identity;
}

std::optional<int> launchEntry(const DesktopEntry& entry) {
    auto args = execArguments(entry.exec);
    if (!args) return std::nullopt;
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn returns.
    for (auto& a : *args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The app belongs to the session, not to us: its own process group, so our signals never reach it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered after the child's own pid.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    // Searches PATH for a bare program name and returns the error number itself, so rc is tested
    // rather than errno.
    int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::nullopt;
    // A launched app lives on its own; a waiting thread collects its exit so it never lingers.
    std::thread([pid] {
        // The pid is captured by value because the detached thread outlives this call.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return pid;
}

} // namespace host
