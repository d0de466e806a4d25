// varandel: the scrolling window manager of the X display in $DISPLAY. It takes the screen as the
// window manager, tiles the windows of every app into strips of columns, and on SIGINT or SIGTERM
// stops tiling, gives every window back inside the screen, saves the session and exits. When the X
// server goes away it stops at once without saving (there is nothing left to read a session from)
// and exits with status 1.
#include "BrevantCore/LastRun.h"
#include "BrevantCore/Log.h"
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppReports.h"
#include "Varandel/CommandServer.h"
#include "Varandel/Live.h"
#include "Varandel/Mac/Hotkeys.h"
#include "Varandel/Mac/SkyLight.h"
#include "Varandel/MainLoop.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

void usage(std::ostream& out) {
    out << "usage: varandel\n"
           "Tiles the windows of the X display in $DISPLAY into scrolling strips of columns.\n"
           "SIGINT (Ctrl-C) or SIGTERM stops it: windows are given back and the session is saved.\n";
}

} // namespace

namespace varandel {
namespace {
// Main thread only.
std::function<void(const std::string&, const std::string&)> onDesktopLost;
void desktopLost(const std::string& displayName, const std::string& reason) {
    if (onDesktopLost) onDesktopLost(displayName, reason);
}
} // namespace
} // namespace varandel

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return 0;
        }
        std::cerr << "varandel: unknown argument \"" << arg << "\"\n";
        usage(std::cerr);
        return 2;
    }

    brevant::AppIdentity::setCurrent(varandel::varandelIdentity());

    // The stop signals are taken from a descriptor on the main run loop, so stopping runs on the
    // main thread like everything else. They are blocked before any thread starts, so every thread
    // inherits the mask and none of them is interrupted by them.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    const int signals = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) {
        std::cerr << "varandel: cannot watch for stop signals: " << std::strerror(errno) << "\n";
        return 1;
    }

    varandel::installMainQueueBridge();
    // Whichever thread finds the X server gone hands it to the main thread. Should the main thread
    // be held up in something that never returns, the process still ends within a second.
    host::XConnection::setLossHandler([](const std::string& displayName, const std::string& reason) {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            std::_Exit(1);
        }).detach();
        host::RunLoop::main().post([displayName, reason] { varandel::desktopLost(displayName, reason); });
    });
    std::string error;
    auto desktop = host::Desktop::open({}, &error);
    if (!desktop) {
        std::cerr << "varandel: cannot reach the X display: " << error << "\n";
        return 1;
    }
    host::Desktop::setShared(desktop);
    const char* displayVariable = std::getenv("DISPLAY");
    const std::string display = displayVariable ? displayVariable : "the display";

    brevant::LastRun::begin();
    varandel::Live live = varandel::Live::build(desktop, host::UserDefaults::standard());
    varandel::beginReports(live, desktop);
    varandel::startCommandServer(live);
    varandel::connectHotkeys(desktop, live.manager);
    auto& loop = host::RunLoop::main();
    int status = 0;

    auto startTiling = [&] {
        live.manager->start();
        if (live.manager->running) std::cerr << "varandel: tiling the windows of " << display << "\n";
    };
    // Control is ours once the window-manager role holds the screen; another window manager
    // keeps it, and then we wait and look again every second.
    if (auto server = desktop->windowServer()) server->waitUntilGranted(true, 2.0);
    std::shared_ptr<varandel::ScheduledTask> waiting;
    if (live.system->isTrusted()) {
        startTiling();
    } else {
        std::cerr << "varandel: another window manager holds " << display << "; waiting for it to leave\n";
        waiting = live.scheduler->every(1.0, [&] {
            if (!live.system->isTrusted() || live.manager->running) return;
            waiting->cancel();
            startTiling();
        });
    }

    const auto watch = loop.watchFd(signals, [&] {
        signalfd_siginfo info{};
        while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        if (waiting) waiting->cancel();
        const bool wasRunning = live.manager->running;
        live.manager->stop();
        if (live.sessionStore) live.sessionStore->flush();
        if (wasRunning) {
            std::cerr << "varandel: stopped";
            if (live.sessionStore && live.sessionStore->url) {
                if (live.sessionStore->lastWriteSucceeded() == true)
                    std::cerr << "; session saved to " << live.sessionStore->url->string();
                else
                    std::cerr << "; the session could not be saved, " << live.sessionStore->url->string()
                              << " keeps its last state";
            }
            std::cerr << "\n";
        }
        brevant::LastRun::end();
        loop.stop();
    });

    // The X server is gone: every read now fails, so tiling stops here. Its final save is refused
    // by the session store (the desktop cannot be read), which leaves the file as it was.
    varandel::onDesktopLost = [&](const std::string& displayName, const std::string& reason) {
        if (status != 0) return;
        status = 1;
        brevant::Log::lifecycle().error("Lost the connection to the X display " +
                                        (displayName.empty() ? display : displayName) + ": " + reason +
                                        "; tiling stops and the session file is left as it was.");
        if (waiting) waiting->cancel();
        live.manager->stop();
        brevant::LastRun::end();
        loop.stop();
    };

    loop.run();
    varandel::onDesktopLost = nullptr;
    loop.unwatchFd(watch);
    close(signals);
    varandel::endReports();
    // Delayed engine work still queued holds windows' elements, and with them the desktop; dropped
    // now, the desktop goes and its window-manager role gives the screen back in order.
    varandel::stopCommandServer();
    host::MainQueue::shared().clear();
    live = varandel::Live{};
    varandel::SkyLight::setDesktop(nullptr);
    host::Desktop::setShared(nullptr);
    desktop.reset();
    return status;
}
