#include "Host/Foundation/UserDefaults.h"
#include "VarandelEngine/WindowManager.h"

#include <cmath>

namespace varandel {

namespace {
constexpr const char* learnedWidthsKey = "learnedWidths";
}

double WindowManager::openingWidth(const ManagedWindow& window) const {
    if (const AppRule* rule = config.rule(window.bundleID, window.title))
        if (auto width = rule->usableWidth()) return *width;
    if (config.learnWidths && defaults) {
        auto stored = defaults->value(learnedWidthsKey);
        if (stored && stored->is_object()) {
            auto it = stored->find(window.bundleID);
            if (it != stored->end() && it->is_number()) {
                double width = it->get<double>();
                if (std::isfinite(width)) return Config::usableWidthFraction(width);
            }
        }
    }
    return config.usableDefaultWidth();
}

void WindowManager::learnWidth(WindowID ofColumnHolding, const Strip& strip) {
    if (!config.learnWidths || !defaults) return;
    auto location = strip.locate(ofColumnHolding);
    if (!location) return;
    const Column& column = strip.columns[location->column];
    std::optional<std::string> bundleID;
    for (WindowID id : column.windows) {
        auto it = windows.find(id);
        if (it == windows.end()) continue;
        if (bundleID && *bundleID != it->second->bundleID) return; // a column of several apps teaches nothing
        bundleID = it->second->bundleID;
    }
    if (!bundleID || !std::isfinite(column.width)) return;
    json::Value stored = defaults->value(learnedWidthsKey).value_or(json::Value::object());
    if (!stored.is_object()) stored = json::Value::object();
    auto existing = stored.find(*bundleID);
    if (existing != stored.end() && existing->is_number() &&
        std::fabs(existing->get<double>() - column.width) <= 0.001)
        return;
    stored[*bundleID] = column.width;
    defaults->setValue(learnedWidthsKey, std::move(stored));
    noteLearned(LearnedKind::width, *bundleID);
    EngineLog::layout()(
        [&] { return *bundleID + " opens at width " + json::formatDouble(column.width) + " from now on"; });
}

bool WindowManager::floatsForOwnSize(ManagedWindow& window, std::optional<Size>, bool onTop) {
    // Temporary: sizes an app keeps on its own are not learned yet, so only windows kept on top
    // (and windows already set apart) float here.
    if (config.ownSizeWindows == OwnSizeWindows::tile) return false;
    if (window.apart) return true;
    if (onTop) {
        window.apart = ManagedWindow::Apart::onTop;
        return true;
    }
    return false;
}

void WindowManager::noteLearned(LearnedKind, const std::string&) {
    // Temporary: the dates on which things were learned are not recorded yet.
}

} // namespace varandel
