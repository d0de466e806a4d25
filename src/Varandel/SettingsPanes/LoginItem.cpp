/*
 * Reads, writes and removes the desktop entry that starts the app at login. The command goes into
 * the entry through two layers: each argument is quoted for Exec, then the joined line is escaped
 * as a value. LoginSwitch passes a change to LoginItem and reads the file again afterwards, so its
 * state comes from the disk and not from the request.
 */
#include "Varandel/SettingsPanes/LoginItem.h"

#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace varandel {

namespace {

constexpr const char* kEntryName = "varandel.desktop";

// Carriage returns count as blanks, so an entry with CRLF line endings reads like any other. Text
// made only of blanks gives an empty string.
std::string trim(std::string text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// A value written into an entry: backslashes and line breaks escaped so it stays one value.
std::string escapedValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// The /proc/self/exe link leads to the running binary. If it can't be read the path is empty, and
// forThisApp then keeps the bare program name.
std::filesystem::path executableFolder() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path();
}

} // namespace

// An argument stays bare only if all its bytes are in the list below or at 0x80 and up, as in
// non-ASCII UTF-8; an empty one is quoted so that it still counts as an argument. The text a b$
// becomes "a b\$", and 50% becomes "50%%".
std::string quotedExecArgument(const std::string& argument) {
    bool plain = !argument.empty();
    // The bytes are taken as unsigned because isalnum is undefined for negative values other than
    // EOF.
    for (unsigned char c : argument)
        if (!(std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' ||
              c == ':' || c == '@' || c == '=' || c >= 0x80))
            plain = false;
    std::string out;
    if (!plain) out += '"';
    for (char c : argument) {
        if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%'; // a field code otherwise, which sessions expand even inside quotes
        out += c;
    }
    if (!plain) out += '"';
    return out;
}

LoginItem::LoginItem(std::optional<std::filesystem::path> configFolder, std::vector<std::string> command)
    : configFolder_(std::move(configFolder)), command_(std::move(command)) {}

LoginItem LoginItem::forThisApp() {
    std::string program = "varandel";
    const auto folder = executableFolder();
    // The full path is used only when this user may execute the file there; otherwise the bare
    // name leaves the session to search its PATH.
    if (!folder.empty() && ::access((folder / "varandel").c_str(), X_OK) == 0) program = folder / "varandel";
    return LoginItem(host::Folders::config(), {program});
}

std::optional<std::filesystem::path> LoginItem::file() const {
    if (!configFolder_) return std::nullopt;
    return *configFolder_ / "autostart" / kEntryName;
}

bool LoginItem::enabled() const {
    const auto path = file();
    if (!path) return false;
    const auto text = host::readFile(*path, 1 << 20);
    if (!text) return false;
    std::istringstream lines(*text);
    std::string line;
    // An entry with neither switch-off key counts as on, so this starts true. Nothing sets it back
    // to true: one disabling key in the group decides, wherever it stands.
    bool inGroup = false, sawGroup = false, on = true;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Any other group header ends the main group, so a Hidden key in an action's group has
            // no effect. A file without the main group reads as off.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            on = false;
    }
    return sawGroup && on;
}

std::string LoginItem::entryText() const {
    std::string exec;
    for (const auto& argument : command_) {
        if (!exec.empty()) exec += ' ';
        exec += quotedExecArgument(argument);
    }
    // Backslashes added by the quoting are doubled by escapedValue: the argument a$ is quoted as
    // "a\$" and written as "a\\$". A reader undoes the value escapes first and the quoting second,
    // so the two layers must keep this order.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Varandel\n"
           "Comment=Scrolling window manager\n"
           "Exec=" +
           escapedValue(exec) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> LoginItem::setEnabled(bool on) {
    const auto path = file();
    if (!path) return std::string("There's no home folder to keep the login item in.");
    if (on) {
        // The autostart folder may not exist yet, so it is made before the write.
        if (!host::Folders::ensureFolder(path->parent_path()))
            return "Couldn't make the folder " + path->parent_path().string() + ".";
        // Others may read an autostart entry, as the session does.
        if (!host::writeFileAtomically(*path, entryText(), 0644))
            return "Couldn't write " + path->string() + ".";
        return std::nullopt;
    }
    // No folder, or a file where the folder would be, holds no entry either.
    if (::unlink(path->c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return "Couldn't remove " + path->string() + ": " + std::strerror(errno) + ".";
    return std::nullopt;
}

// item_ is declared before on_ and so is initialised first; on_ depends on that order when it
// calls enabled().
LoginSwitch::LoginSwitch(LoginItem item) : item_(std::move(item)), on_(item_.enabled()) {}

void LoginSwitch::userSet(bool on) {
    auto failure = item_.setEnabled(on);
    if (failure)
        error_ = std::move(failure);
    else
        error_.reset();
    // The switch follows what the desktop holds now, so a failed change does not leave it
    // claiming a state that is not in force.
    on_ = item_.enabled();
}

} // namespace varandel
