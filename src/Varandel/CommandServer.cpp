/*
 * Joins the command table to the window manager and serves it over the control socket, handing
 * each received task to the main queue. The target is set before listening starts and dropped
 * after it stops.
 */
#include "Varandel/CommandServer.h"

#include "Brevant/Commands.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/AppCommands.h"
#include "Varandel/Settings.h"
#include "Varandel/WindowManagerCommands.h"
#include "Varandel/X11/X11Input.h"

#include <memory>

namespace varandel {

void prepareCommands(Live& live, std::weak_ptr<AppWindows> windows) {
    AppCommands::add();
    // A weak hold: once the input is gone, or if it was never an X11Input, the check below answers
    // false.
    std::weak_ptr<X11Input> input = std::dynamic_pointer_cast<X11Input>(live.input);
    AppCommands::setTarget(std::make_shared<WindowManagerCommands>(
        live.manager,
        [input] {
            auto held = input.lock();
            return held && held->swipeAvailable();
        },
        std::move(windows)));
}

bool listenForCommands() {
    return brevant::Commands::listen(
        [](std::function<void()> task) { host::MainQueue::shared().async(std::move(task)); });
}

void startCommandServer(Live& live) {
    Settings::makeShared(live.defaults, brevant::SettingsAccess::readWrite);
    prepareCommands(live);
    live.settings = followSettings(Settings::shared(), live.manager, nullptr);
    listenForCommands();
}

void stopCommandServer() {
    brevant::Commands::stopListening();
    AppCommands::setTarget(nullptr);
}

} // namespace varandel
