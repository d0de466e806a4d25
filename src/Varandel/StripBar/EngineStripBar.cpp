/*
 * Forwards the strip bar's queries and commands to the engine's window manager, turning its window
 * and tab bar records into the bar's own small structs on the way. The adapter holds a plain
 * pointer and does not check it, so it may be used only while the manager lives. The host guards
 * this: it locks its weak reference on each request and hands out an adapter only if that
 * succeeds.
 */
#include "Varandel/StripBar/EngineStripBar.h"

#include "VarandelEngine/WindowManager.h"

namespace varandel::stripbar {

bool EngineStripBarManager::running() const {
    return manager_->running;
}
const Config& EngineStripBarManager::config() const {
    return manager_->config;
}
const std::map<StripKey, Strip>& EngineStripBarManager::strips() const {
    return manager_->strips;
}
const PointsByWindow& EngineStripBarManager::minWidths() const {
    return manager_->minWidths;
}
double EngineStripBarManager::gap() const {
    return manager_->layoutConfig().gap;
}

std::optional<BarWindowInfo> EngineStripBarManager::window(WindowID id) const {
    auto it = manager_->windows.find(id);
    // A missing id and an entry holding a null window are both answered with nullopt, so the next
    // line can dereference the entry.
    if (it == manager_->windows.end() || !it->second) return std::nullopt;
    return BarWindowInfo{it->second->pid, it->second->appName, it->second->title};
}

const std::vector<Display>& EngineStripBarManager::displays() const {
    return manager_->displays;
}
std::optional<Display> EngineStripBarManager::display(const std::string& uuid) const {
    return manager_->display(uuid);
}
std::vector<StripKey> EngineStripBarManager::activeKeys() const {
    return manager_->activeKeys();
}
bool EngineStripBarManager::isActive(const StripKey& key) const {
    return manager_->isActive(key);
}
std::vector<StripKey> EngineStripBarManager::levels(const StripKey& key) const {
    return manager_->levels(key);
}

std::vector<TabBarInfo> EngineStripBarManager::tabBars() const {
    std::vector<TabBarInfo> out;
    for (const auto& bar : manager_->tabBars())
        out.push_back(TabBarInfo{bar.key, bar.column, bar.ids, bar.titles, bar.active});
    return out;
}

std::optional<Rect> EngineStripBarManager::shownFrame(WindowID id) const {
    return manager_->shownFrame(id);
}

void EngineStripBarManager::overlayClosed() {
    manager_->overlayClosed();
}
void EngineStripBarManager::resetChord() {
    manager_->resetChord();
}
void EngineStripBarManager::focusColumnIn(int column, const StripKey& key) {
    manager_->focusColumnIn(column, key);
}
void EngineStripBarManager::focusWindowIn(WindowID id, const StripKey& key) {
    manager_->focusWindowIn(id, key);
}
void EngineStripBarManager::drop(WindowID id, const DropTarget& target, const StripKey& key) {
    manager_->drop(id, target, key);
}
void EngineStripBarManager::moveColumnHolding(WindowID id, int by, const StripKey& key) {
    manager_->moveColumnHolding(id, by, key);
}
void EngineStripBarManager::goToStrip(int by) {
    manager_->goToStrip(by);
}
void EngineStripBarManager::goToStripAt(int index, const StripKey& on) {
    manager_->goToStripAt(index, on);
}
void EngineStripBarManager::sendToStripBy(WindowID id, int by) {
    manager_->sendToStripBy(id, by);
}
void EngineStripBarManager::selectTab(const StripKey& key, int column, int index) {
    manager_->selectTab(key, column, index);
}

// The locked reference ends with this call, so the returned adapter does not keep the manager
// alive and should be asked for afresh each time.
std::shared_ptr<StripBarManager> EngineStripBarHost::manager() const {
    auto manager = manager_.lock();
    if (!manager) {
        current_.reset();
        return nullptr;
    }
    // The adapter is reused while it points at the same manager and rebuilt once setManager() has
    // brought in another. Comparing addresses is enough, since the pointer is all it holds.
    if (!current_ || current_->target() != manager.get())
        current_ = std::make_shared<EngineStripBarManager>(manager.get());
    return current_;
}

} // namespace varandel::stripbar
