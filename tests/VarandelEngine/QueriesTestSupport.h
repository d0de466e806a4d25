#pragma once

#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/TrackerTestSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A running window manager whose windows a test writes in by hand: records in the window table,
// strips in the strip table, and (where the test needs the desktop to know them) windows of the
// test desktop. Nothing is discovered, so every window is exactly what the test made it.
namespace varandel::queriestest {

using State = ManagedWindow::State;

//
// The records are the test's own, often made odd on purpose (a tiled window without a strip key, a
// strip holding a window not yet tracked) to see the queries pass over them, so the promises of the
// manager's state are not checked here.
struct Desk : trackertest::Rig {
    explicit Desk(Config config = Config{}, std::vector<Display> displays = {TestPlatform::mainDisplay()})
        : Rig(std::move(config)) {
        checksInvariants = false;
        system().setDisplays(std::move(displays));
        startAndSettle();
    }

    // A tracked window with no window on the desktop behind it.
    std::shared_ptr<ManagedWindow> track(WindowID id, ProcessID pid, const std::string& bundleID,
                                         const std::string& app, State state,
                                         std::optional<StripKey> key = std::nullopt,
                                         const std::string& title = "") {
        auto record = std::make_shared<ManagedWindow>(id, pid, testHandle(id), bundleID, app, title);
        record->state = state;
        record->key = std::move(key);
        wm->windows[id] = record;
        // Focus reports are only followed up for apps the manager observes.
        if (system().testApp(pid) && !system().isConnected(pid)) {
            system().connect(pid, [](std::optional<std::vector<WindowFacts>>) {});
            platform.runDue();
        }
        return record;
    }

    // A tracked window that also stands on the desktop at a frame, in front of those added before.
    std::shared_ptr<ManagedWindow> place(WindowID id, ProcessID pid, Rect frame, State state,
                                         std::optional<StripKey> key = std::nullopt,
                                         const std::string& title = "") {
        if (!system().testApp(pid))
            system().addApp(pid, "com.example.app" + std::to_string(pid), "App" + std::to_string(pid));
        system().addWindow(TestWindow{.id = id, .pid = pid, .title = title, .frame = frame});
        return track(id, pid, "com.example.app" + std::to_string(pid), "App" + std::to_string(pid), state,
                     std::move(key), title);
    }
};

} // namespace varandel::queriestest
