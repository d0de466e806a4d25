/*
 * Connects the window manager, the desktop and the shortcut registry to the app's windows, tray
 * item and diagnostics reports, mostly by filling sets of callbacks. For the windows, the status
 * model, pane services and view factories are set first, then the windows are made, and last come
 * the release notes hooks that need them. The callbacks hold the live objects weakly and fall back
 * to false, an empty list or no action once those are gone.
 */
#include "Varandel/UI/AppShellQt.h"

#include "Brevant/UI/ShortcutViews.h"
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/XConnection.h"
#include "Varandel/ReleaseNotes.h"
#include "Varandel/Settings.h"
#include "Varandel/SettingsPanes/LivePaneServices.h"
#include "Varandel/StatusModel.h"
#include "Varandel/UI/DesktopAppearance.h"
#include "Varandel/UI/Overlays/PanelWindow.h"
#include "Varandel/UI/Settings/SettingsPanes.h"
#include "Varandel/UI/Windows/AppWindowsQt.h"
#include "Varandel/UI/Windows/StatusTray.h"
#include "Varandel/X11/DesktopSetupReader.h"
#include "Varandel/X11/Displays.h"
#include "Varandel/X11/SetupFactsReader.h"
#include "Varandel/X11/X11Input.h"

#include <QTimer>

#include <cstdlib>
#include <unistd.h>

namespace varandel::ui {

namespace {

std::function<bool()> swipeHeard(const Live& live) {
    // An input of another kind, or none, casts to null; the weak pointer then stays empty and the
    // answer is false.
    std::weak_ptr<X11Input> input = std::dynamic_pointer_cast<X11Input>(live.input);
    return [input] {
        auto held = input.lock();
        return held && held->swipeAvailable();
    };
}

// The display the app manages: the one named, else its desktop's, else $DISPLAY.
std::string displayOf(const Live& live, const std::string& displayName) {
    if (!displayName.empty()) return displayName;
    if (live.desktop && !live.desktop->x().displayName().empty()) return live.desktop->x().displayName();
    const char* variable = std::getenv("DISPLAY");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return variable ? variable : "";
}

} // namespace

std::shared_ptr<AppWindows> makeLiveAppWindows(Live& live, const std::string& displayName,
                                               ShortcutRegistry shortcuts) {
    // The callbacks below go into shared objects and factories that can outlast live, so strong
    // pointers here could keep the manager, window system or desktop alive past their owner.
    std::weak_ptr<WindowManager> manager = live.manager;
    std::weak_ptr<X11WindowSystem> system = live.system;
    std::weak_ptr<host::Desktop> desktop = live.desktop;
    const auto swipes = swipeHeard(live);

    // The sources are matched by position. The third is the displays as the manager holds them,
    // the fourth the displays read afresh from the desktop; both have the same type, so swapping
    // them would still compile.
    StatusModel::shared().setSources({
        [manager] {
            auto m = manager.lock();
            return m && m->running;
        },
        [system] {
            auto s = system.lock();
            return s && s->isTrusted();
        },
        [manager] {
            auto m = manager.lock();
            return m ? m->displays : std::vector<Display>{};
        },
        [desktop] {
            auto d = desktop.lock();
            return d ? Displays::all(*d) : std::vector<Display>{};
        },
        swipes,
    });

    auto grant = makeGrantAccess(displayName);
    // This user's programs on the display the app manages; read while a window shows the checks.
    auto programs = std::make_shared<RunningPrograms>(displayOf(live, displayName), getuid());
    ProgramList programList = [programs] { return programs->names(); };
    // One reader of the checks serves both the settings panes and the app windows. The config is a
    // parameter, so each caller decides which settings are judged.
    auto setupChecks = [desktop, grant, programList](const Config& config) {
        auto d = desktop.lock();
        return d ? readSetupChecks(*d, programList, config, grant) : std::vector<SetupCheck>{};
    };

    // Starts from the services the manager and the swipe test provide, then sets the ones that
    // need the shortcuts, the grant action or the desktop. All must be set before the move into
    // the shared instance.
    PaneServices services = livePaneServices(live.manager, swipes);
    services.requestControl = grant;
    services.setupChecks = setupChecks;
    services.suspendShortcuts = shortcuts.suspend;
    services.resumeShortcuts = shortcuts.resume;
    services.shortcutTaken = shortcuts.taken;
    services.observeTaken = shortcuts.observeTaken;
    PaneServices::shared() = std::move(services);

    // The recorder uses the same suspend and resume pair as the panes, which is why the services
    // above took copies and did not move them out.
    setRecorderHotkeys({shortcuts.suspend, shortcuts.resume});
    setShortcutRecorderFactory([](std::function<void(brevant::KeyCombo)> record, std::function<void()> cancel,
                                  QWidget* parent) -> QWidget* {
        return new brevant::ui::ShortcutRecorder(std::move(record), std::move(cancel), parent);
    });
    // Compositing is read once, here, and captured by value: About panes made later get this
    // answer even if the compositor has changed since.
    const bool compositing = [&] {
        auto d = desktop.lock();
        return d && readDesktopSetup(*d).compositing;
    }();
    setAboutPaneFactory([compositing](const AboutTexts&, FieldBinding<bool>, QWidget* parent) {
        return makeAboutPane(compositing, parent);
    });

    AppWindowsOptions options;
    options.settingsPane = [](SettingsPane pane, QWidget* parent) { return makeSettingsPane(pane, parent); };
    // The config is fetched on each call, so the checks follow settings changed after the windows
    // were made.
    options.setupChecks = [setupChecks] { return setupChecks(Settings::shared().config()); };
    options.onSetupChange = [](std::function<void()> changed) {
        // The new compositing state is dropped, since the listener only needs to know that the
        // checks should be read again.
        onCompositorChange([changed = std::move(changed)](bool) { changed(); });
    };
    options.grantAccess = grant;
    options.returnFocus = [manager] {
        auto m = manager.lock();
        return m && m->returnFocus();
    };
    std::weak_ptr<OverlayPresenter> overlays = live.overlays;
    options.refreshOverlays = [overlays] {
        if (auto o = overlays.lock()) o->refresh();
    };
    options.defaults = live.defaults;
    std::shared_ptr<AppWindowsQt> windows = makeAppWindows(std::move(options));
    // The opener is stored outside the windows, so it must not own them; once they are gone,
    // opening a pane does nothing.
    std::weak_ptr<AppWindowsQt> weakWindows = windows;
    ReleaseNotes::setPaneOpener([weakWindows](SettingsPane pane) {
        if (auto w = weakWindows.lock()) w->showSettings(pane);
    });
    // "Try It" does what the feature's shortcut does, through the same window manager.
    ReleaseNotes::setActionPerformer([manager](Action action) {
        if (auto m = manager.lock()) m->perform(action);
    });
    return windows;
}

ReportAppearance reportAppearance() {
    ReportAppearance appearance;
    appearance.refresh = [](std::function<void()> done) {
        // The reader is kept until its answers are in, and let go on a later turn of the loop,
        // never from inside the handler of one of its own calls.
        auto kept = std::make_shared<std::shared_ptr<DesktopAppearance>>(sharedDesktopAppearance());
        (*kept)->read(
            [kept, done] {
                // The report goes first, while the reader is still held, so settings asked for
                // inside done come from the reader that just got the answers. Every copy of this
                // callback shares the one inner pointer, so a single reset releases the reader for
                // all of them. Without it, the reader's pending calls would hold the callback and
                // the callback the reader.
                done();
                QTimer::singleShot(0, [kept] { kept->reset(); });
            },
            1000);
    };
    appearance.settings = [] {
        // If nobody holds the reader any more, this makes a new one whose answers have not
        // arrived, so it should be called while refresh's reader is still held.
        auto reader = sharedDesktopAppearance();
        return brevant::Diagnostics::Accessibility{reader->reduceMotion(), reader->increaseContrast()};
    };
    return appearance;
}

std::shared_ptr<StatusItem> makeLiveStatusItem(Live& live, AppWindows& windows,
                                               const std::string& displayName, std::function<void()> quit) {
    std::weak_ptr<X11WindowSystem> system = live.system;
    StatusItemOptions options;
    options.manager = live.manager;
    options.trusted = [system] {
        auto s = system.lock();
        return s && s->isTrusted();
    };
    // Only the address is passed, so the caller must keep the windows alive for as long as the
    // item uses them.
    options.windows = &windows;
    options.grantAccess = makeGrantAccess(displayName);
    options.quit = std::move(quit);
    return makeStatusItem(std::move(options));
}

} // namespace varandel::ui
