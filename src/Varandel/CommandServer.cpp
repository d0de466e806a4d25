#include "Varandel/CommandServer.h"

#include "Brevant/Commands.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/AppCommands.h"
#include "Varandel/Mac/MacInput.h"
#include "Varandel/Settings.h"
#include "Varandel/WindowManagerCommands.h"

#include <memory>
#include <optional>

namespace varandel {

namespace {

std::optional<brevant::Subscription>& settingsSubscription() {
    static std::optional<brevant::Subscription> subscription;
    return subscription;
}

} // namespace

void startCommandServer(Live& live) {
    AppCommands::add();
    // The app is the one process that writes settings; what a command changes reaches the
    // window manager at once.
    Settings& settings = Settings::makeShared(live.defaults, brevant::SettingsAccess::readWrite);
    std::weak_ptr<WindowManager> manager = live.manager;
    settingsSubscription() = settings.subscribe([manager](const Config& config) {
        if (auto m = manager.lock()) m->apply(config);
    });
    std::weak_ptr<MacInput> input = std::dynamic_pointer_cast<MacInput>(live.input);
    AppCommands::setTarget(std::make_shared<WindowManagerCommands>(live.manager, [input] {
        auto held = input.lock();
        return held && held->swipeAvailable();
    }));
    brevant::Commands::listen(
        [](std::function<void()> task) { host::MainQueue::shared().async(std::move(task)); });
}

void stopCommandServer() {
    brevant::Commands::stopListening();
    AppCommands::setTarget(nullptr);
    settingsSubscription().reset();
}

} // namespace varandel
