/*
 * Builds the panes' services as closures over a weak pointer to the window manager. Each call
 * locks the pointer for its own duration, so the closures do not keep the manager alive between
 * calls.
 */
#include "Varandel/SettingsPanes/LivePaneServices.h"

#include "VarandelEngine/Platform/WindowSystem.h"

namespace varandel {

PaneServices livePaneServices(const std::shared_ptr<WindowManager>& manager,
                              std::function<bool()> swipeAvailable) {
    std::weak_ptr<WindowManager> weak = manager;
    PaneServices services;
    services.status = [weak, swipeAvailable] {
        PaneStatus status;
        auto wm = weak.lock();
        if (!wm) return status;
        status.running = wm->running;
        status.trusted = wm->system->isTrusted();
        // The system is asked for displays only while the manager's own list is empty.
        status.displays = wm->displays.empty() ? wm->system->displays() : wm->displays;
        // An empty std::function throws when called, so it is tested first and reads as false.
        status.swipeAvailable = swipeAvailable && swipeAvailable();
        return status;
    };
    services.setTiling = [weak](bool on) {
        // This is the free function, which toggles only when the wanted state differs from the
        // running one.
        if (auto wm = weak.lock()) setTiling(*wm, on);
    };
    services.learned = [weak] {
        auto wm = weak.lock();
        return wm ? wm->learned() : std::vector<LearnedItem>{};
    };
    services.forget = [weak](const LearnedItem& item) {
        if (auto wm = weak.lock()) wm->forget(item);
    };
    services.forgetEverything = [weak] {
        if (auto wm = weak.lock()) wm->forgetEverything(std::nullopt);
    };
    services.stripNames = [weak] {
        auto wm = weak.lock();
        return wm ? wm->stripNames() : std::vector<std::string>{};
    };
    services.runningApps = [weak] {
        std::vector<RunningApp> apps;
        auto wm = weak.lock();
        if (!wm) return apps;
        // A missing bundle ID becomes the empty string, which is how RunningApp marks an app
        // without one.
        for (const auto& app : wm->system->runningApps())
            apps.push_back({static_cast<int>(app.pid), app.bundleID.value_or(""), app.name, app.isRegular});
        return apps;
    };
    services.reduceMotion = [weak] {
        auto wm = weak.lock();
        return wm && wm->system->reduceMotion();
    };
    return services;
}

} // namespace varandel
