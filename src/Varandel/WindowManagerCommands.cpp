#include "Varandel/WindowManagerCommands.h"

#include "Host/Foundation/DateText.h"
#include "Varandel/Overlays/FocusOverlay.h"
#include "Varandel/Overlays/Overlays.h"
#include "Varandel/ServerKeyNames.h"
#include "Varandel/SettingsPanes/PaneList.h"
#include "Json/Json.h"

#include <map>
#include <system_error>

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

void WindowManagerCommands::debugState(std::function<void(json::Value)> done) {
    auto swipe = swipeAvailable_ ? swipeAvailable_() : false;
    std::weak_ptr<Overlays> overlays = std::dynamic_pointer_cast<Overlays>(manager().overlays);
    manager().debugState(true, [done = std::move(done), swipe, overlays](StateDictionary state) {
        state.insert_or_assign("swipe", StateValue(swipe));
        // What the overlays show, each child in its own words; without an overlay layer every key
        // is still there, saying that nothing is shown.
        std::map<std::string, std::string> timeline;
        std::map<std::string, double> glass;
        std::string focusOverlay = "none", jumpLabels = "closed", overview = "closed";
        std::vector<std::string> edgeTabs;
        if (auto o = overlays.lock()) {
            timeline = o->indicator().report();
            glass = o->glassReport();
            focusOverlay = o->focus().report();
            edgeTabs = o->edges().report();
            jumpLabels = o->jump().report();
            overview = o->overview().debugDescription();
        }
        state.insert_or_assign("focusOverlay", StateValue(focusOverlay));
        state.insert_or_assign("edgeTabs", StateValue(edgeTabs));
        state.insert_or_assign("jumpLabels", StateValue(jumpLabels));
        state.insert_or_assign("overview", StateValue(overview));
        json::Value dump = toJson(state);
        json::Value readings = json::Value::object();
        for (const auto& [label, opacity] : glass)
            readings[label] = opacity;
        dump["glass"] = std::move(readings);
        json::Value bars = json::Value::object();
        for (const auto& [display, line] : timeline)
            bars[display] = line;
        dump["timeline"] = std::move(bars);
        done(std::move(dump));
    });
}

namespace {

// The executable a process runs: the nearest thing here to the bundle of a running application.
std::string executablePath(ProcessID pid) {
    if (pid <= 0) return {};
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::string() : path.string();
}

} // namespace

void WindowManagerCommands::catchUpWithKeyboard() {
    catchUpWithServerKeyNames();
}

json::Value WindowManagerCommands::windowList() {
    json::Value rows = json::Value::array();
    // Each process is looked up once per listing.
    std::map<ProcessID, std::string> paths;
    for (const auto& entry : manager().windowEntries()) {
        auto [found, added] = paths.try_emplace(entry.pid);
        if (added) found->second = executablePath(entry.pid);
        json::Value row = {{"id", entry.id},           {"app", entry.app},
                           {"title", entry.title},     {"bundleID", entry.bundleID},
                           {"appPath", found->second}, {"visible", entry.visible},
                           {"focused", entry.focused}, {"floating", entry.floating}};
        if (entry.column) row["column"] = *entry.column;
        if (entry.row) row["row"] = *entry.row;
        if (entry.display) row["display"] = *entry.display;
        rows.push_back(std::move(row));
    }
    return rows;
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
void WindowManagerCommands::setWidth(double width) {
    manager().setWidth(width);
}
void WindowManagerCommands::goToStrip(const std::string& named) {
    manager().goToStripNamed(named);
}

void WindowManagerCommands::nameStripHere(const std::optional<std::string>& name) {
    manager().nameStripHere(name);
}

std::vector<AppCommandTarget::LearnedFact> WindowManagerCommands::learned() {
    std::vector<LearnedFact> facts;
    for (const auto& item : manager().learned()) {
        LearnedFact fact{item.app, item.kind, item.detail, std::nullopt};
        if (item.since) fact.date = host::abbreviatedDate(*item.since);
        facts.push_back(std::move(fact));
    }
    return facts;
}
void WindowManagerCommands::forget(const LearnedFact& fact) {
    // The engine finds a fact by its kind and app; the words and the date only describe it.
    auto& m = manager();
    for (const auto& item : m.learned())
        if (item.kind == fact.kind && item.app == fact.bundleID) m.forget(item);
}
void WindowManagerCommands::explain(WindowID id,
                                    std::function<void(std::optional<std::vector<std::string>>)> done) {
    manager().explain(id, std::move(done));
}
void WindowManagerCommands::perform(Action action) {
    manager().perform(action);
}
void WindowManagerCommands::showSettings(const std::string& pane) {
    auto windows = windows_.lock();
    if (!windows) unavailable();
    windows->showSettings(
        settingsPaneForCommand(pane.empty() ? std::nullopt : std::optional<std::string_view>(pane)));
}
void WindowManagerCommands::showWelcome() {
    auto windows = windows_.lock();
    if (!windows) unavailable();
    windows->showWelcome();
}

std::vector<std::string> WindowManagerCommands::snapshot(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    // Without the app's overlay layer there is nothing drawn to render.
    auto overlays = std::dynamic_pointer_cast<Overlays>(manager().overlays);
    if (!overlays) return paths;
    for (const auto& file : overlays->debugSnapshot(folder))
        paths.push_back(file.string());
    return paths;
}

// No lookup of installed apps by identifier here: the identifier stands for the app.
std::optional<std::string> WindowManagerCommands::displayName(const std::string&) {
    return std::nullopt;
}

} // namespace varandel
