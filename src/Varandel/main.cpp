// varandel-app: the scrolling window manager of the X display in $DISPLAY. It takes the screen as
// the window manager (or waits while another one holds it), tiles the windows of every app into
// strips of columns, answers the command line over its control socket, and performs the global
// shortcuts. SIGTERM, SIGINT and SIGHUP (the session's end) go through the normal quit: tiling
// stops, every window is given back inside the screen, the session is saved, the run record ends
// cleanly. When the X server goes away it stops at once without saving (there is nothing left to
// read a session from) and exits with status 1.
#include "Brevant/Commands.h"
#include "Brevant/ControlSocket.h"
#include "Brevant/CrashNote.h"
#include "Brevant/HangWatch.h"
#include "Brevant/Hotkeys.h"
#include "Brevant/Updates.h"
#include "Brevant/WhatsNew.h"
#include "BrevantCore/LastRun.h"
#include "BrevantCore/Log.h"
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/Announcer.h"
#include "Varandel/AppDelegate.h"
#include "Varandel/AppDiagnostics.h"
#include "Varandel/AppReports.h"
#include "Varandel/CommandServer.h"
#include "Varandel/Live.h"
#include "Varandel/MainLoop.h"
#include "Varandel/Overlays/KeyClaimStack.h"
#include "Varandel/Practice.h"
#include "Varandel/ReleaseNotes.h"
#include "Varandel/Settings.h"
#include "Varandel/StatusModel.h"
#include "Varandel/SyncResponder.h"
#include "Varandel/UI/AppShellQt.h"
#include "Varandel/UI/DesktopAppearance.h"
#include "Varandel/UI/FaultHooks.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"
#include "Varandel/UI/QtMainLoop.h"
#include "Varandel/UI/ScreenReaderStatus.h"
#include "Varandel/X11/Desktops.h"
#include "Varandel/X11/Hotkeys.h"
#include "VarandelEngine/FocusController.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

void usage(std::ostream& out) {
    out << "usage: varandel\n"
           "Tiles the windows of the X display in $DISPLAY into scrolling strips of columns.\n"
           "SIGINT (Ctrl-C), SIGTERM or SIGHUP stops it: windows are given back and the session is saved.\n";
}

// The version the what's-new notes take as seen by someone who never recorded one.
constexpr const char* kAssumedSeenVersion = "0.4.4";

} // namespace

namespace varandel {
namespace {
// Main thread only.
std::function<void(const std::string&, const std::string&)> onDesktopLost;
void desktopLost(const std::string& displayName, const std::string& reason) {
    if (onDesktopLost) onDesktopLost(displayName, reason);
}

// Qt's own connection to the display may notice the server gone before ours does; it then says so
// and ends the process at once. Its message is the last moment to stop tiling and say what
// happened, so it is taken as the loss of the display.
QtMessageHandler qtMessages = nullptr;
void watchQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("The X11 connection broke"))) {
        // Marked lost first, so nothing read from the dead server is saved as the session.
        const std::string reason = "the X server closed the connection";
        host::XConnection::noteLost("", reason);
        desktopLost("", reason);
    }
    if (qtMessages) qtMessages(type, context, message);
}
} // namespace
} // namespace varandel

namespace varandel {
namespace {

// The command line: none when the app is to run, else the exit status (help asked).
std::optional<int> readArguments(int argc, char** argv) {
    // `varandel -x` starts the app like `varandel` does: an option it doesn't know is said and
    // left aside, never a reason not to start.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return 0;
        }
        std::cerr << "varandel: ignoring the unknown argument \"" << arg << "\"\n";
    }
    return std::nullopt;
}

// The stop signals are taken from a descriptor on the main run loop, so stopping runs on the main
// thread like everything else. They are blocked before any thread starts, so every thread inherits
// the mask and none of them is interrupted by them. -1 when they cannot be watched.
int watchStopSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    const int stopSignals = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopSignals < 0)
        std::cerr << "varandel: cannot watch for stop signals: " << std::strerror(errno) << "\n";
    return stopSignals;
}

// Whichever thread finds the X server gone hands it to the main thread. Should the main thread be
// held up in something that never returns, the process still ends within a second.
void handServerLossToMainThread() {
    host::XConnection::setLossHandler([](const std::string& displayName, const std::string& reason) {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            std::_Exit(1);
        }).detach();
        host::RunLoop::main().post([displayName, reason] { desktopLost(displayName, reason); });
    });
}

// The composed app over the desktop, its overlays claiming Escape through the global hot keys.
Live buildApp(const std::shared_ptr<host::Desktop>& desktop) {
    return Live::build(
        desktop, host::UserDefaults::standard(), SessionStore::defaultURL(), [](const Live& l) {
            return ui::makeOverlays(
                l.desktop, l.input, l.scheduler,
                std::make_shared<RegistryClaims<brevant::Hotkeys>>(brevant::Hotkeys::shared()));
        });
}

// The global hot keys as the windows and panes reach them: suspended while a shortcut is recorded,
// and asked which combinations are taken.
ui::ShortcutRegistry shortcutRegistry(brevant::Hotkeys& hotkeys) {
    ui::ShortcutRegistry shortcuts;
    shortcuts.suspend = [&hotkeys] { hotkeys.suspend(); };
    shortcuts.resume = [&hotkeys] { hotkeys.resume(); };
    shortcuts.taken = [&hotkeys](const brevant::KeyCombo& combo) { return hotkeys.taken().count(combo) > 0; };
    shortcuts.observeTaken = [&hotkeys](std::function<void()> changed) {
        return hotkeys.observeTaken([changed](const brevant::KeyComboSet&) { changed(); });
    };
    return shortcuts;
}

// What the launch sequence runs, over the composed app. `quit` is the orderly quit, set later.
LaunchParts launchParts(Live& live, const std::shared_ptr<host::Desktop>& desktop,
                        const std::shared_ptr<AppWindows>& windows, brevant::Hotkeys& hotkeys,
                        std::function<void()>& quit) {
    std::weak_ptr<AppWindows> weakWindows = windows;
    LaunchParts parts;
    parts.beginRunRecord = beginRunRecord;
    parts.startHangWatch = [] { brevant::HangWatch::shared()->start(); };
    parts.configureCrashNotes = [weakWindows] {
        brevant::CrashNote::configure(AppDiagnostics::crashNoteWording(),
                                      [weakWindows](const brevant::CrashNote::Model& model) {
                                          if (auto w = weakWindows.lock()) w->showCrashNote(model);
                                      });
    };
    parts.configureDiagnostics = [&live, desktop] {
        configureDiagnostics(live, desktop, ui::reportAppearance());
    };
    parts.configureWhatsNew = [weakWindows] {
        brevant::WhatsNew::configure(
            ReleaseNotes::releases(), kAssumedSeenVersion,
            [] { return Settings::shared().config().hasCompletedOnboarding; },
            [weakWindows](const std::vector<brevant::WhatsNew::Release>& releases) {
                if (auto w = weakWindows.lock()) w->showWhatsNew(releases);
            });
    };
    parts.manager = [&live] { return live.manager; };
    parts.setHotkeyHandler = [&hotkeys](std::function<void(const std::string&)> handler) {
        hotkeys.handler = std::move(handler);
    };
    parts.registerShortcuts = [&hotkeys](const Bindings& bindings) { hotkeys.registerBindings(bindings); };
    parts.makeStatusMenu = [&live, windows, &quit]() -> std::shared_ptr<StatusItem> {
        return ui::makeLiveStatusItem(live, *windows, "", [&quit] { quit(); });
    };
    parts.updateStatusModel = [] { StatusModel::shared().update(); };
    parts.listen = [] {
        if (!listenForCommands())
            brevant::Log::lifecycle().error(
                "The control socket could not be opened; the command line can't reach "
                "this app.");
    };
    parts.practiceTried = [](Action action) { Practice::shared().tried(action); };
    parts.announce = Announcer::say;
    parts.windows = windows;
    parts.setUpdatesOnChange = [](std::function<void()> onChange) {
        brevant::Updates::shared().onChange = std::move(onChange);
    };
    parts.startUpdates = [] { brevant::Updates::shared().start(); };
    parts.isTrusted = [&live] { return live.system->isTrusted(); };
    parts.showWhatsNewIfUpdated = brevant::WhatsNew::showIfUpdated;
    parts.showCrashNoteIfNeeded = brevant::CrashNote::showIfNeeded;
    parts.endRunRecord = brevant::LastRun::end;
    parts.scheduler = live.scheduler;
    return parts;
}

// The orderly quit: the delegate's termination, the session written out, a line saying where it
// went, and the end of the event loop.
void quitInOrder(Live& live, AppDelegate& delegate) {
    const bool wasRunning = live.manager->running;
    delegate.applicationWillTerminate();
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
    QCoreApplication::quit();
}

} // namespace
} // namespace varandel

int main(int argc, char** argv) {
    if (auto status = varandel::readArguments(argc, argv)) return *status;
    brevant::AppIdentity::setCurrent(varandel::varandelIdentity());

    // One app per user: the first start holds the lock beside the control socket for its whole
    // life; a start that finds it held leaves the screen and the socket to that one.
    std::string instanceError;
    switch (brevant::Commands::claimInstance(&instanceError)) {
    case brevant::controlsocket::Instance::first:
        break;
    case brevant::controlsocket::Instance::another:
        std::cerr << "varandel: Varandel is already running.\n";
        return 0;
    case brevant::controlsocket::Instance::unknown:
        std::cerr << "varandel: can't tell whether Varandel is already running (" << instanceError
                  << "); starting anyway, without the command line\n";
        break;
    }

    const int stopSignals = varandel::watchStopSignals();
    if (stopSignals < 0) return 1;

    varandel::installMainQueueBridge();
    varandel::handServerLossToMainThread();
    const char* displayVariable = std::getenv("DISPLAY");
    if (!displayVariable || !*displayVariable) {
        std::cerr << "varandel: cannot reach the X display: DISPLAY is unset\n";
        return 1;
    }
    const std::string display = displayVariable;
    std::string error;
    host::Desktop::Options desktopOptions;
    desktopOptions.displayName = display;
    auto desktop = host::Desktop::open(desktopOptions, &error);
    if (!desktop) {
        std::cerr << "varandel: cannot reach the X display " << display << ": " << error << "\n";
        return 1;
    }
    host::Desktop::setShared(desktop);

    // Qt's event loop is the main loop from here on; the engine's queue and timers run inside it.
    // The app lives in the tray and in its overlays: closing its last window does not end it.
    // Qt is given none of the arguments: an option meant for it (-display, -platform) would part
    // its windows from the display the app manages.
    int qtArgc = 1;
    varandel::ui::GuardedApplication application(qtArgc, argv);
    varandel::qtMessages = qInstallMessageHandler(varandel::watchQtMessages);
    QApplication::setQuitOnLastWindowClosed(false);
    auto mainLoop = std::make_unique<varandel::ui::QtMainLoop>();

    varandel::Live live = varandel::buildApp(desktop);
    // The windows' own animations follow the desktop's reduce-motion setting, as the app's views do.
    auto reducedMotion = varandel::ui::followReduceMotion(
        [system = std::weak_ptr<varandel::X11WindowSystem>(live.system)](bool on) {
            if (auto s = system.lock()) s->setReduceMotion(on);
        });
    // This is the one process that writes the settings; everything made from here on reads them
    // from this store.
    varandel::Settings::makeShared(live.defaults, brevant::SettingsAccess::readWrite);
    // The global hot keys, as the launch registers them and the windows and panes reach them.
    varandel::installHotkeyService(desktop);
    auto& hotkeys = brevant::Hotkeys::shared();
    std::shared_ptr<varandel::AppWindows> windows =
        varandel::ui::makeLiveAppWindows(live, "", varandel::shortcutRegistry(hotkeys));
    varandel::prepareCommands(live, windows);
    varandel::ui::addFaultHooks();
    live.settings = varandel::followSettings(
        varandel::Settings::shared(), live.manager,
        [&hotkeys](const varandel::Bindings& bindings) { hotkeys.registerBindings(bindings); });

    auto screenReader = std::make_unique<varandel::ui::ScreenReaderStatus>();
    varandel::Announcer::configure([reader = screenReader.get()] { return reader->running(); },
                                   varandel::makeSpeechDispatcherSpeaker());

    // The orderly quit, whichever way it is asked for (a signal, the status menu's Quit).
    std::function<void()> quit;
    varandel::AppDelegate delegate(varandel::launchParts(live, desktop, windows, hotkeys, quit));

    // Control is ours once the window-manager role holds the screen; another window manager
    // keeps it, and then the launch waits and looks again every second.
    if (auto server = desktop->windowServer()) server->waitUntilGranted(true, 2.0);
    if (!live.system->isTrusted())
        std::cerr << "varandel: another window manager holds " << display << "; waiting for it to leave\n";

    int status = 0;
    auto& loop = host::RunLoop::main();
    quit = [&] { varandel::quitInOrder(live, delegate); };
    const auto watch = loop.watchFd(stopSignals, [&] {
        signalfd_siginfo info{};
        while (read(stopSignals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        quit();
    });

    // The X server is gone: every read now fails, so tiling stops here. Its final save is refused
    // by the session store (the desktop cannot be read), which leaves the file as it was.
    varandel::onDesktopLost = [&](const std::string& displayName, const std::string& reason) {
        if (status != 0) return;
        status = 1;
        brevant::Log::lifecycle().error("Lost the connection to the X display " +
                                        (displayName.empty() ? display : displayName) + ": " + reason +
                                        "; tiling stops and the session file is left as it was.");
        delegate.applicationWillTerminate();
        QCoreApplication::quit();
    };

    // The launch sequence runs on the first turn of the event loop, as a finished launch does;
    // commands that arrive meanwhile wait on the main queue until it has returned. So do sync
    // requests: a client's first answer comes once the launch has done its part.
    std::shared_ptr<varandel::SyncResponder> syncResponder;
    QTimer::singleShot(0, [&] {
        delegate.applicationDidFinishLaunching();
        if (live.manager->running) std::cerr << "varandel: tiling the windows of " << display << "\n";
        syncResponder = varandel::SyncResponder::listen(desktop, varandel::ui::syncToolkit);
        // A focus asked for settles when the server has it on that window. Asked again for the
        // window that has it, the server reports no change, and the request would wait out its
        // confirmation though nothing is left to happen.
        syncResponder->setSettling([&live, &desktop] {
            if (!live.manager) return false;
            const auto& pending = live.manager->focus().pendingFocus;
            return pending && desktop->activeWindow() != std::optional<xcb_window_t>(pending->id);
        });
    });
    QApplication::exec();
    qInstallMessageHandler(varandel::qtMessages);

    varandel::onDesktopLost = nullptr;
    syncResponder.reset();
    loop.unwatchFd(watch);
    close(stopSignals);
    // Delayed engine work still queued holds windows' elements, and with them the desktop; dropped
    // now, the desktop goes and its window-manager role gives the screen back in order.
    varandel::stopCommandServer();
    varandel::disconnectHotkeys();
    host::MainQueue::shared().clear();
    varandel::Announcer::configure(nullptr, nullptr);
    screenReader.reset();
    reducedMotion.reset();
    live = varandel::Live{};
    mainLoop.reset();
    varandel::Desktops::setDesktop(nullptr);
    host::Desktop::setShared(nullptr);
    desktop.reset();
    return status;
}
