#include "Varandel/Live.h"

#include "BrevantCore/Log.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/Overlays/EdgeTabPointerTaps.h"
#include "Varandel/Overlays/Overlays.h"
#include "Varandel/PointerInput.h"
#include "Varandel/Settings.h"
#include "Varandel/X11/DesktopElementCalls.h"
#include "Varandel/X11/Desktops.h"
#include "Varandel/X11/Hotkeys.h"
#include "Varandel/X11/X11Input.h"
#include "Varandel/X11/X11Scheduler.h"
#include "VarandelEngine/Platform/QuietOverlays.h"

namespace varandel {

Config storedConfig(const host::UserDefaults& defaults, std::vector<std::string>* fellBack) {
    std::optional<ConfigDecoding> decoded;
    bool stored = false;
    // Kept as encoded data by the settings store; a plain JSON object is read too.
    if (auto data = defaults.data(kConfigKey)) {
        stored = true;
        decoded = Config::decode(std::string_view(*data));
    } else if (auto value = defaults.value(kConfigKey)) {
        stored = true;
        decoded = Config::decode(*value);
    }
    if (!decoded) {
        // Something is stored that is no configuration at all: said so now, and kept for the user
        // before anything could write over it.
        if (stored) {
            brevant::Log::lifecycle().error(std::string("The stored settings (\"") + kConfigKey +
                                            "\") could not be decoded; the defaults are used.");
            defaults.keepUnreadableCopy();
        }
        return Config{};
    }
    if (fellBack) *fellBack = decoded->fellBack;
    return std::move(decoded->config);
}

brevant::Subscription followSettings(Settings& settings, std::weak_ptr<WindowManager> manager,
                                     std::function<void(const Bindings&)> registerShortcuts) {
    return settings.subscribe([manager, registerShortcuts](const Config& config) {
        auto m = manager.lock();
        if (!m) return;
        // Same names, and under each the same combinations in the same order.
        if (config.bindings != m->config.bindings && registerShortcuts)
            registerShortcuts(actionBindings(config.bindings));
        m->apply(config);
    });
}

Live Live::build(std::shared_ptr<host::Desktop> desktop, std::shared_ptr<host::UserDefaults> defaults,
                 std::optional<std::filesystem::path> sessionFile, OverlaysMaker makeOverlays) {
    Live live;
    live.desktop = desktop;
    live.writer = FrameWriter::create(std::make_shared<DesktopElementCalls>(desktop));
    live.scheduler =
        std::make_shared<X11Scheduler>(host::MainQueue::shared(), host::RunLoop::main(), desktop);
    Config config = storedConfig(*defaults);
    // The Space and focus calls ask this desktop.
    Desktops::setDesktop(desktop);
    live.system = X11WindowSystem::create(live.writer, desktop);
    // Input is heard on its own thread over a connection of its own; a server without XInput 2
    // leaves the pointer readable and warpable but delivers no events. The edge tabs hear the
    // pointer's moves through the same taps, without taking them from the engine.
    if (auto listener =
            host::InputListener::open(desktop->x().displayName(), host::RunLoopThread::input().runLoop())) {
        auto taps = EdgeTabPointerTaps::create(desktopInputTaps(std::move(listener)));
        live.edgePointer = taps;
        live.input = X11Input::create(taps);
    } else {
        live.input = std::make_shared<PointerInput>(desktop);
    }
    if (makeOverlays) live.overlays = makeOverlays(live);
    if (!live.overlays) live.overlays = std::make_shared<QuietOverlays>();
    live.sessionStore = SessionStore::create(std::move(sessionFile), live.scheduler);
    // What is read from a desktop whose server is gone is no session: such saves are refused.
    live.sessionStore->setDesktopCheck([weak = std::weak_ptr<host::Desktop>(desktop)] {
        auto d = weak.lock();
        return d && !d->isLost();
    });
    live.defaults = std::move(defaults);
    live.manager = WindowManager::create(std::move(config), live.system, live.writer, live.input,
                                         live.scheduler, live.overlays, live.sessionStore, live.defaults);
    // The controller holds the manager weakly: the manager holds it strongly as its presenter.
    if (auto overlays = std::dynamic_pointer_cast<Overlays>(live.overlays)) {
        overlays->manager = live.manager;
        overlays->edgePointer = live.edgePointer;
    }
    return live;
}

} // namespace varandel
