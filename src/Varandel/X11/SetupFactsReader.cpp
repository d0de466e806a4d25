#include "Varandel/X11/SetupFactsReader.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Foundation/Files.h"
#include "Varandel/ProcessFiles.h"
#include "Varandel/X11/DesktopSetupReader.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>

namespace varandel {

RunningPrograms::RunningPrograms(std::string display, uid_t user, std::filesystem::path proc)
    : display_(std::move(display)), user_(user), proc_(std::move(proc)) {}

std::optional<std::string> RunningPrograms::read(const std::string& pid) {
    const std::filesystem::path folder = proc_ / pid;
    // Whatever is missing or unreadable (the process has ended meanwhile) leaves the process out.
    ++filesRead_;
    const auto status = host::readFile(folder / "status", 1 << 16);
    if (!status || procfiles::realUser(*status) != user_) return std::nullopt;
    ++filesRead_;
    const auto environment = host::readFile(folder / "environ", 1 << 20);
    const auto display = environment ? procfiles::display(*environment) : std::nullopt;
    if (!display || !procfiles::sameDisplay(*display, display_)) return std::nullopt;
    ++filesRead_;
    const auto cmdline = host::readFile(folder / "cmdline", 1 << 16);
    return cmdline ? procfiles::programName(*cmdline) : std::nullopt;
}

std::vector<std::string> RunningPrograms::names() {
    std::map<long, Known> now;
    if (DIR* folder = ::opendir(proc_.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.empty() ||
                !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const long pid = std::strtol(name.c_str(), nullptr, 10);
            const std::uint64_t inode = entry->d_ino;
            auto old = known_.find(pid);
            if (old != known_.end() && old->second.inode == inode && old->second.settled) {
                now.emplace(pid, std::move(old->second));
                continue;
            }
            Known known;
            known.inode = inode;
            known.name = read(name);
            // Seen for the second time with the same folder: its program is the one it runs.
            known.settled = old != known_.end() && old->second.inode == inode;
            now.emplace(pid, std::move(known));
        }
        ::closedir(folder);
    }
    known_ = std::move(now);
    std::vector<std::string> names;
    for (const auto& [pid, known] : known_)
        if (known.name) names.push_back(*known.name);
    return names;
}

std::optional<std::string> screenManagerName(const host::Desktop& desktop) {
    const host::XConnection& x = desktop.x();
    const auto& atoms = x.atoms();
    auto check = host::propertyWord(x, x.root(), atoms._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
    if (!check || *check == XCB_WINDOW_NONE) return std::nullopt;
    auto name = host::propertyText(x, *check, atoms._NET_WM_NAME);
    if (!name || name->empty()) return std::nullopt;
    return name;
}

SetupFacts readSetupFacts(const host::Desktop& desktop, const ProgramList& programs) {
    SetupFacts facts;
    facts.controlsScreen = desktop.isTrusted();
    if (!facts.controlsScreen) facts.screenManager = screenManagerName(desktop);
    if (programs) facts.processes = programs();
    facts.compositing = readDesktopSetup(desktop).compositing;
    return facts;
}

std::vector<SetupCheck> readSetupChecks(const host::Desktop& desktop, const ProgramList& programs,
                                        const Config& config, std::function<void()> grantAccess) {
    return SetupChecks::checks(config, readSetupFacts(desktop, programs), std::move(grantAccess));
}

} // namespace varandel
