#include "Varandel/WindowManagerCommands.h"

namespace varandel {

namespace {

// What this build's window manager cannot yet do from the command line.
[[noreturn]] void unavailable() {
    throw AppCommandTarget::Unavailable("Varandel can't do that in this build yet.");
}

} // namespace

WindowManager& WindowManagerCommands::manager() {
    auto held = manager_.lock();
    if (!held) throw Unavailable("Varandel isn't ready for that yet.");
    // The app keeps its one window manager for as long as it serves commands.
    return *held;
}

void WindowManagerCommands::debugState(std::function<void(json::Value)>) {
    unavailable();
}
json::Value WindowManagerCommands::windowList() {
    unavailable();
}
void WindowManagerCommands::retile() {
    manager().retile();
}
void WindowManagerCommands::start() {
    manager().start();
}
void WindowManagerCommands::stop() {
    manager().stop();
}
bool WindowManagerCommands::tracks(WindowID id) {
    return manager().windows.count(id) > 0;
}
std::optional<WindowID> WindowManagerCommands::focusedWindow() {
    return manager().focusedID();
}

std::string WindowManagerCommands::appName(WindowID id) {
    auto& windows = manager().windows;
    auto it = windows.find(id);
    return it == windows.end() ? std::string() : it->second->appName;
}

std::string WindowManagerCommands::bundleID(WindowID id) {
    auto& windows = manager().windows;
    auto it = windows.find(id);
    return it == windows.end() ? std::string() : it->second->bundleID;
}

void WindowManagerCommands::focusWindow(WindowID id) {
    manager().focusWindow(id);
}
void WindowManagerCommands::setWidth(double) {
    unavailable();
}
void WindowManagerCommands::goToStrip(const std::string&) {
    unavailable();
}

void WindowManagerCommands::nameStripHere(const std::optional<std::string>& name) {
    auto& m = manager();
    if (auto key = m.workingKey()) m.name(*key, name);
}

std::vector<AppCommandTarget::LearnedFact> WindowManagerCommands::learned() {
    unavailable();
}
void WindowManagerCommands::forget(const LearnedFact&) {
    unavailable();
}
void WindowManagerCommands::explain(WindowID, std::function<void(std::optional<std::vector<std::string>>)>) {
    unavailable();
}
void WindowManagerCommands::perform(Action action) {
    manager().perform(action);
}
void WindowManagerCommands::showSettings(const std::string&) {
    unavailable();
}
void WindowManagerCommands::showWelcome() {
    unavailable();
}

// The overlays of this build draw nothing that could be rendered to a file.
std::vector<std::string> WindowManagerCommands::snapshot(const std::filesystem::path&) {
    return {};
}

// No lookup of installed apps by identifier here: the identifier stands for the app.
std::optional<std::string> WindowManagerCommands::displayName(const std::string&) {
    return std::nullopt;
}

} // namespace varandel
