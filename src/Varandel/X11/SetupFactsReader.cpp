#include "Varandel/X11/SetupFactsReader.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/XConnection.h"
#include "Varandel/X11/DesktopSetupReader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace varandel {

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isInterpreter(const std::string& name) {
    for (const char* prefix : {"python", "ruby", "perl", "node"})
        if (name.rfind(prefix, 0) == 0) return true;
    return name == "sh" || name == "bash" || name == "dash";
}

} // namespace

std::vector<std::string> runningExecutables(const std::filesystem::path& proc) {
    std::vector<std::pair<long, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string cmdline = readAll(entry.path() / "cmdline");
        if (cmdline.empty()) continue; // a kernel thread, or gone
        std::vector<std::string> args;
        std::size_t start = 0;
        while (start < cmdline.size()) {
            auto end = cmdline.find('\0', start);
            if (end == std::string::npos) end = cmdline.size();
            args.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        if (args.empty() || args[0].empty()) continue;
        std::string executable = baseName(args[0]);
        if (isInterpreter(executable)) {
            auto script = std::find_if(args.begin() + 1, args.end(),
                                       [](const std::string& a) { return !a.empty() && a[0] != '-'; });
            if (script != args.end()) executable = baseName(*script);
        }
        found.emplace_back(std::strtol(name.c_str(), nullptr, 10), std::move(executable));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [pid, executable] : found)
        names.push_back(std::move(executable));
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

SetupFacts readSetupFacts(const host::Desktop& desktop) {
    SetupFacts facts;
    facts.controlsScreen = desktop.isTrusted();
    if (!facts.controlsScreen) facts.screenManager = screenManagerName(desktop);
    facts.processes = runningExecutables();
    facts.compositing = readDesktopSetup(desktop).compositing;
    return facts;
}

std::vector<SetupCheck> readSetupChecks(const host::Desktop& desktop, const Config& config,
                                        std::function<void()> grantAccess) {
    return SetupChecks::checks(config, readSetupFacts(desktop), std::move(grantAccess));
}

} // namespace varandel
