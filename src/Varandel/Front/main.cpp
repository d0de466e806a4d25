// varandel: the command line of the window manager, and the way it is started. With no arguments,
// or options that begin with "-", it becomes the window manager by running varandel-app, which is
// installed beside it. With a command it asks the running window manager over its control socket
// and prints the answer; `help` and `actions` are answered here. This process loads no toolkit and
// opens no X connection, so a command costs little more than starting a process.
#include "Brevant/Commands.h"
#include "BrevantCore/AppIdentity.h"
#include "Varandel/AppCommands.h"
#include "VarandelEngine/WindowManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

extern char** environ;

namespace {

// The window manager's own executable, beside this one.
std::filesystem::path appExecutable() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "varandel-app";
    return self.parent_path() / "varandel-app";
}

// Starts the window manager in the background, in a session of its own, so it outlives this
// command; true once it runs.
bool launchApp() {
    const std::string path = appExecutable().string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> arguments{const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &files, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return failed == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    brevant::AppIdentity::setCurrent(varandel::varandelIdentity());

    if (brevant::Commands::becomesApp(arguments)) {
        // Opened again while it runs: the running app shows its settings, as reopening an app
        // does, and no second instance sits waiting for a screen the first one holds.
        if (arguments.size() == 1) {
            const brevant::Commands::Request reopen{"settings", {"general"}, std::nullopt, std::nullopt};
            if (std::holds_alternative<brevant::Commands::Reply>(brevant::Commands::send(reopen, 5.0)))
                return 0;
        }
        const std::string path = appExecutable().string();
        execv(path.c_str(), argv);
        std::fprintf(stderr, "varandel: couldn't start %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }

    varandel::AppCommands::runLocalIfAsked(arguments);
    varandel::AppCommands::add();
    brevant::Commands::setLauncher(launchApp);
    brevant::Commands::runIfAsked(arguments);
    return 0;
}
