/*
 * Decides when the swipe warning shows, finds gesture tools among running processes, and picks the
 * desktop's touchpad settings program. The output of runningCommandLines has the form
 * gestureToolsAmong takes, and the names that one finds are what gestureToolsNote turns into text.
 * The functions share no state; the proc folder and the installed test come in as arguments, so
 * they can be replaced by made-up input.
 */
#include "Varandel/SettingsPanes/TrackpadPaneModel.h"

#include "Host/Foundation/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace varandel::trackpad_pane {

bool showsSwipeWarning(const Config& config, const PaneStatus& status) {
    return config.swipeEnabled && status.running && !status.swipeAvailable;
}

namespace {

std::string programName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<std::string> gestureToolsAmong(const std::vector<std::vector<std::string>>& commandLines) {
    std::vector<std::string> found;
    for (std::string_view tool : kGestureTools) {
        const bool running = std::any_of(commandLines.begin(), commandLines.end(), [&](const auto& line) {
            // An interpreter (python, ruby, sh) runs the tool as its first argument that is not an option.
            for (std::size_t i = 0; i < line.size() && i < 3; ++i) {
                // At most three words are looked at: in "python3 -u /usr/bin/fusuma" word 1 is
                // skipped as an option and word 2 matches by its file name.
                if (i > 0 && !line[i].empty() && line[i][0] == '-') continue;
                if (programName(line[i]) == tool) return true;
            }
            return false;
        });
        if (running) found.emplace_back(tool);
    }
    return found;
}

std::vector<std::vector<std::string>> runningCommandLines(const std::filesystem::path& proc) {
    std::vector<std::vector<std::string>> lines;
    std::error_code error;
    // Opening and advancing report failure through error instead of throwing: an unreadable folder
    // gives an empty list, and a failure midway ends the walk with the lines read so far.
    for (std::filesystem::directory_iterator it(proc, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        auto bytes = host::readFile(it->path() / "cmdline", 1 << 16);
        // Kernel threads have an empty cmdline, and a process can exit between the listing and
        // this read.
        if (!bytes || bytes->empty()) continue;
        std::vector<std::string> arguments;
        std::string current;
        for (char c : *bytes) {
            // Each argument ends with a NUL, so an empty argument is kept as an empty string and
            // the later ones keep their positions.
            if (c == '\0') {
                arguments.push_back(std::move(current));
                current.clear();
            } else {
                current += c;
            }
        }
        // A last argument without its closing NUL still counts.
        if (!current.empty()) arguments.push_back(std::move(current));
        lines.push_back(std::move(arguments));
    }
    return lines;
}

std::string gestureToolsNote(const std::vector<std::string>& tools) {
    if (tools.empty())
        return "No other gesture tool is running. If one starts and uses the same swipe, both will happen.";
    std::string names;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (i > 0) names += ", ";
        names += tools[i];
    }
    return "Also listening to trackpad gestures: " + names +
           ". If it uses the same swipe, both will happen. Give it the other finger count, or quit it.";
}

std::optional<std::vector<std::string>>
touchpadSettingsCommand(const std::function<bool(const std::string& program)>& isInstalled) {
    static const std::vector<std::vector<std::string>> known{
        {"gnome-control-center", "mouse"}, {"systemsettings", "kcm_touchpad"}, {"kcmshell5", "kcm_touchpad"},
        {"xfce4-mouse-settings"},          {"cinnamon-settings", "mouse"},     {"mate-mouse-properties"},
    };
    // Calling an empty std::function would throw.
    if (!isInstalled) return std::nullopt;
    for (const auto& command : known)
        if (isInstalled(command.front())) return command;
    return std::nullopt;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        // Without a further colon the folder runs to the end. For "/a:/b" the starts are 0 and 3,
        // then 6, past the size of 5, which ends the loop.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && ::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace varandel::trackpad_pane
