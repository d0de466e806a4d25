#pragma once

#include "Brevant/SettingsStore.h"
#include "Host/Desktop/Desktop.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/X11/FrameWriter.h"
#include "Varandel/X11/X11WindowSystem.h"
#include "VarandelEngine/Config.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowManager.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace varandel {

class EdgeTabPointer;

// The app's long-lived objects, built in one place and in this order: the frame writer, the
// scheduler, the configuration, the window system writing through that same frame writer, the input
// source, the overlays, the session store on that same scheduler, the user defaults, and the one
// window manager over them. Nothing is started here.
struct Live {
    std::shared_ptr<host::Desktop> desktop;
    std::shared_ptr<FrameWriter> writer;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<X11WindowSystem> system;
    std::shared_ptr<InputSource> input;
    // The pointer's moves for the edge tabs, over the input source's own taps; none without them.
    std::shared_ptr<EdgeTabPointer> edgePointer;
    std::shared_ptr<OverlayPresenter> overlays;
    std::shared_ptr<SessionStore> sessionStore;
    std::shared_ptr<host::UserDefaults> defaults;
    std::shared_ptr<WindowManager> manager;
    // Carries every later settings change to the window manager and the hot keys.
    brevant::Subscription settings;

    // Makes the overlay layer from the parts built before it (desktop, input, scheduler).
    using OverlaysMaker = std::function<std::shared_ptr<OverlayPresenter>(const Live&)>;

    // The session file is "Varandel/session.json" in the Application Support folder unless given.
    // Without an overlay maker nothing is drawn on the desktop. An overlay controller made by it
    // is given the window manager as soon as that exists.
    static Live build(std::shared_ptr<host::Desktop> desktop, std::shared_ptr<host::UserDefaults> defaults,
                      std::optional<std::filesystem::path> sessionFile = SessionStore::defaultURL(),
                      OverlaysMaker makeOverlays = {});
};

class Settings;

// Every configuration the settings store takes from now on reaches the running app: the global
// hot keys are registered again only when the shortcuts differ from those of the configuration the
// window manager holds (any other change leaves the system's grabs alone), then the window manager
// applies the configuration, in every case. The value in force when this is called is the one the
// manager was built with and is not applied again.
brevant::Subscription followSettings(Settings& settings, std::weak_ptr<WindowManager> manager,
                                     std::function<void(const Bindings&)> registerShortcuts);

// The user-defaults key the configuration is kept under.
inline constexpr const char* kConfigKey = "config";

// The configuration kept in the user defaults: every setting that is missing or cannot be read
// takes its default, and so does the whole when nothing readable is stored. What is stored is
// left as it is.
Config storedConfig(const host::UserDefaults& defaults, std::vector<std::string>* fellBack = nullptr);

} // namespace varandel
