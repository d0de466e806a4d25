/*
 * Caches a few facts about the running system, polled from caller-supplied functions, and tells
 * observers which of them changed. setSources() refreshes part of the cache silently, while
 * update() reads every source, compares and notifies.
 */
#include "Varandel/StatusModel.h"

namespace varandel {

namespace {
// An unset source reads as false or an empty list.
template <class T> T read(const std::function<T()>& source) {
    return source ? source() : T{};
}
} // namespace

StatusModel::StatusModel(Sources sources) {
    setSources(std::move(sources));
}

void StatusModel::setSources(Sources sources) {
    sources_ = std::move(sources);
    trusted_ = read(sources_.trusted);
    displays_ = read(sources_.systemDisplays);
}

StatusModel& StatusModel::shared() {
    static StatusModel model;
    return model;
}

void StatusModel::update() {
    const bool running = read(sources_.running);
    const bool trusted = read(sources_.trusted);
    auto displays = read(sources_.managerDisplays);
    if (displays.empty()) displays = read(sources_.systemDisplays);
    const bool swipe = read(sources_.swipeAvailable);

    // Changes are collected and told only after all fields are stored, so an observer of one
    // property already reads the new values of the others.
    std::vector<Property> changed;
    if (running != running_) {
        running_ = running;
        changed.push_back(Property::running);
    }
    if (trusted != trusted_) {
        trusted_ = trusted;
        changed.push_back(Property::trusted);
    }
    if (displays != displays_) {
        displays_ = std::move(displays);
        changed.push_back(Property::displays);
    }
    if (swipe != swipeAvailable_) {
        swipeAvailable_ = swipe;
        changed.push_back(Property::swipeAvailable);
    }
    for (auto property : changed)
        changes_.notify(property);
}

} // namespace varandel
