/*
 * Keeps what has been learned about each app in the user defaults and applies it when windows open
 * or refuse a size. Changes to widths, own sizes and dates read the whole stored map, alter it and
 * write it back, so no second copy has to be kept in step. Learning a width or a size also stamps
 * a date under a key made of kind and app, and forgetting removes value and date together. The
 * list of learned items joins the values with those dates, and forgetting goes through one switch
 * over the kinds.
 */
#include "Host/Foundation/UserDefaults.h"
#include "Host/Foundation/WallClock.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/LearnedData.h"
#include "VarandelEngine/NumberWords.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace varandel {

namespace {

// Two sizes within this many points in both width and height are the same size an app keeps.
constexpr double ownSizeTolerance = 40;
// learnOwnSize drops the oldest sizes beyond this number.
constexpr std::size_t ownSizesPerApp = 4;
// A width closer than this to the stored one teaches nothing new.
constexpr double widthTolerance = 0.001;

// The limit itself still matches: 800 × 600 equals 840 × 560 but not 841 × 600. Matching does not
// carry over: 800 and 880 wide are different sizes, yet both match 840, so learning 840 replaces
// the two of them.
bool sameOwnSize(Size a, Size b) {
    return std::fabs(a.width - b.width) <= ownSizeTolerance &&
           std::fabs(a.height - b.height) <= ownSizeTolerance;
}

// The form is shared: forgetWhenLearned matches on the kind and the space, and learned looks dates
// up by item.id(), which has to give the same text or the dates are not found.
std::string datesKey(LearnedKind kind, const std::string& bundleID) {
    return std::string(toString(kind)) + " " + bundleID;
}

// "800 × 600", "800 × 600 or 640 × 480", "a, b or c".
std::string sizesText(const std::vector<Size>& sizes) {
    std::string out;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) out += i + 1 == sizes.size() ? " or " : ", ";
        out += wholePoints(sizes[i].width) + " \u00d7 " + wholePoints(sizes[i].height);
    }
    return out;
}

} // namespace

// ---- Opening widths ---------------------------------------------------------------------------

learned::Widths WindowManager::learnedWidths() const {
    return learned::readWidths(defaults.get());
}

// A rule's width wins over a learned one, and a learned one over the default. A rule that matches
// but has no usable width does not end the search.
double WindowManager::openingWidth(const ManagedWindow& window) const {
    if (const AppRule* rule = config.rule(window.bundleID, window.title))
        if (auto width = rule->usableWidth()) return *width;
    if (config.learnWidths) {
        const auto widths = learnedWidths();
        if (auto it = widths.find(window.bundleID); it != widths.end())
            return Config::usableWidthFraction(it->second);
    }
    return config.usableDefaultWidth();
}

// Stores the width of the column holding the given window as the opening width of its app. Windows
// in the column that are not in the windows map are passed over, and if none is known nothing is
// learned.
void WindowManager::learnWidth(WindowID ofColumnHolding, const Strip& strip) {
    if (!config.learnWidths) return;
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
    if (!bundleID || learned::isStandIn(*bundleID) || !std::isfinite(column.width)) return;
    auto widths = learnedWidths();
    // With 0.5 stored, 0.5004 is skipped and 0.502 is written. Skipping also leaves the date as it
    // was.
    if (auto it = widths.find(*bundleID);
        it != widths.end() && std::fabs(it->second - column.width) <= widthTolerance)
        return;
    widths[*bundleID] = column.width;
    learned::writeWidths(defaults.get(), widths);
    noteLearned(LearnedKind::width, *bundleID);
    EngineLog::layout()([&] {
        return *bundleID + " opens " + std::to_string(std::llround(column.width * 100)) +
               "% wide from now on";
    });
}

// Without a bundle id the widths of all apps go, and the same argument clears the matching dates.
// Columns already open keep their width, since only the stored values change.
void WindowManager::forgetLearnedWidths(const std::optional<std::string>& bundleID) {
    auto widths = learnedWidths();
    if (bundleID)
        widths.erase(*bundleID);
    else
        widths.clear();
    learned::writeWidths(defaults.get(), widths);
    forgetWhenLearned(LearnedKind::width, bundleID);
    EngineLog::layout()(
        [&] { return (bundleID ? *bundleID + "'s" : std::string("learned")) + " widths forgotten"; });
}

// ---- Own sizes --------------------------------------------------------------------------------

learned::OwnSizes WindowManager::ownSizes() const {
    return learned::readOwnSizes(defaults.get());
}

// Decides whether a window should float and notes the reason in apart. It leaves the window's
// state and strip alone, so acting on the answer is up to the caller; floatForOwnSize is the one
// that also takes a window out of its strip.
bool WindowManager::floatsForOwnSize(ManagedWindow& window, std::optional<Size> size, bool onTop) {
    // This setting comes before the mark, so a window marked earlier is no longer reported as
    // floating once windows are to be tiled.
    if (config.ownSizeWindows == OwnSizeWindows::tile) return false;
    if (window.apart) return true;
    // Tested before the tiled state, so a window kept on top floats even if it already sits in a
    // strip.
    if (onTop) {
        window.apart = ManagedWindow::Apart::onTop;
        EngineLog::layout()([&] { return window.logName() + " is kept above other windows: it floats"; });
        return true;
    }
    // A window already in a strip keeps its place here.
    if (window.state == ManagedWindow::State::tiled || !size) return false;
    const auto all = ownSizes();
    auto it = all.find(window.bundleID);
    if (it == all.end()) return false;
    for (const Size& kept : it->second) {
        if (!sameOwnSize(kept, *size)) continue;
        window.apart = ManagedWindow::Apart::appsSize;
        EngineLog::layout()([&] {
            return window.logName() + " opens at a size " + window.appName + " keeps windows at: it floats";
        });
        return true;
    }
    return false;
}

// Takes a tiled window that insists on its size out of its strip and lets it float. Returns true
// only if that happened.
bool WindowManager::floatForOwnSize(ManagedWindow& window, Rect frame) {
    // The size is learned before the tests below, so it is remembered even when this window stays
    // tiled.
    learnOwnSize(window.bundleID, frame.size);
    if (config.ownSizeWindows == OwnSizeWindows::tile) return false;
    // manualFloat has three states, and only an explicit false stops here; an unset one goes on.
    if (window.manualFloat == false) return false; // tiled by hand: it stays
    if (window.state != ManagedWindow::State::tiled) return false;

    EngineLog::layout()([&] { return window.logName() + " keeps a size of its own: it floats"; });
    window.apart = ManagedWindow::Apart::keptItsSize;
    ownHeights.erase(window.id);
    const auto left = removeFromStrip(window);
    window.state = ManagedWindow::State::floating;
    animator->invalidate(window.id);

    std::optional<Display> d;
    // The display of the window's strip is preferred, and the one found from its frame is used
    // only if that display is gone.
    if (window.key) d = display(window.key->display);
    if (!d && frame.isFinite()) d = displayFor(frame);
    if (d && frame.isFinite() && !d->visible.isEmpty()) {
        const Rect fitted = Parking::fit(frame, d->visible);
        // The frame is sent only if fitting changed it, so a window already inside the visible
        // area is not touched.
        if (fitted != frame) system->setFrame(window.handle, window.pid, fitted);
    }
    // Runs after the window has left its strip, so the columns that remain are laid out without
    // it.
    if (left) relayout({*left}, true, ScrollPolicy::clamp, true, false);
    overlays->refresh();
    return true;
}

void WindowManager::learnOwnSize(const std::string& bundleID, Size size) {
    if (learned::isStandIn(bundleID) || !std::isfinite(size.width) || !std::isfinite(size.height)) return;
    auto all = ownSizes();
    auto& sizes = all[bundleID];
    // A size seen again replaces its near twin and becomes the newest.
    std::erase_if(sizes, [&](const Size& kept) { return sameOwnSize(kept, size); });
    sizes.push_back(size);
    // The newest are at the end, so the surplus comes off the front: with four sizes stored, a
    // fifth that matches none of them pushes out the first.
    if (sizes.size() > ownSizesPerApp) sizes.erase(sizes.begin(), sizes.end() - ownSizesPerApp);
    learned::writeOwnSizes(defaults.get(), all);
    noteLearned(LearnedKind::ownSize, bundleID);
}

void WindowManager::forgetOwnSizes(const std::optional<std::string>& bundleID) {
    auto all = ownSizes();
    if (bundleID)
        all.erase(*bundleID);
    else
        all.clear();
    learned::writeOwnSizes(defaults.get(), all);
    forgetWhenLearned(LearnedKind::ownSize, bundleID);
    // The reasons are cleared before the windows are classified again, because floatsForOwnSize
    // answers yes for as long as apart is set. The stored sizes are already gone by then, so they
    // cannot bring a reason back.
    for (const auto& [id, window] : windows)
        if (!bundleID || window->bundleID == *bundleID) window->apart.reset();
    // Windows kept on top get their reason back from their facts.
    tracker().reclassify();
    EngineLog::layout()(
        [&] { return (bundleID ? *bundleID + "'s" : std::string("windows'")) + " own sizes forgotten"; });
}

// ---- Dates ------------------------------------------------------------------------------------

learned::Dates WindowManager::learnedDates() const {
    return learned::readDates(defaults.get());
}

// An earlier date under the same key is overwritten, so the date tells when something was last
// learned, not when it was first.
void WindowManager::noteLearned(LearnedKind kind, const std::string& bundleID) {
    if (learned::isStandIn(bundleID)) return;
    auto dates = learnedDates();
    dates[datesKey(kind, bundleID)] = host::WallClock::now();
    learned::writeDates(defaults.get(), dates);
}

void WindowManager::forgetWhenLearned(LearnedKind kind, const std::optional<std::string>& bundleID) {
    auto dates = learnedDates();
    // The space belongs to the prefix, so that a kind whose name merely begins with this kind's
    // name keeps its dates.
    const std::string prefix = std::string(toString(kind)) + " ";
    std::erase_if(dates, [&](const auto& entry) {
        const std::string& key = entry.first;
        if (!key.starts_with(prefix)) return false;
        return !bundleID || key == prefix + *bundleID;
    });
    learned::writeDates(defaults.get(), dates);
}

// ---- The list of what was learned, and forgetting -----------------------------------------------

std::vector<LearnedItem> WindowManager::learned() {
    const learned::Dates dates = learnedDates();
    std::vector<LearnedItem> items;
    auto add = [&](LearnedKind kind, const std::string& app, std::string detail) {
        LearnedItem item{kind, app, std::move(detail), std::nullopt};
        // An item without a stored date is still listed, with since left empty.
        if (auto date = dates.find(item.id()); date != dates.end()) item.since = date->second;
        items.push_back(std::move(item));
    };
    for (const auto& [app, fraction] : learnedWidths())
        add(LearnedKind::width, app, "New windows open " + percent(fraction) + " wide");
    // An app whose list of sizes is empty has nothing to show or forget, so it gets no item.
    for (const auto& [app, sizes] : ownSizes())
        if (!sizes.empty()) add(LearnedKind::ownSize, app, "Windows of " + sizesText(sizes) + " sit apart");
    for (const auto& [app, place] : floatPlaces())
        add(LearnedKind::floatPlace, app, "New windows open where you last put one");
    for (const auto& app : focus().slowToActivate)
        add(LearnedKind::slowToActivate, app,
            "Slow to become active: focus waits for windows to stop moving");
    // Apps in plain text order (upper case before lower case), an app's kinds in their own order.
    std::stable_sort(items.begin(), items.end(), [](const LearnedItem& a, const LearnedItem& b) {
        if (a.app != b.app) return a.app < b.app;
        return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    return items;
}

void WindowManager::forget(const LearnedItem& item) {
    forget(item.kind, item.app);
}

// Without a bundle id the kind is forgotten for all apps.
void WindowManager::forget(LearnedKind kind, const std::optional<std::string>& bundleID) {
    switch (kind) {
    case LearnedKind::width:
        forgetLearnedWidths(bundleID);
        break;
    case LearnedKind::ownSize:
        forgetOwnSizes(bundleID);
        break;
    case LearnedKind::floatPlace:
        forgetFloatPlaces(bundleID);
        break;
    case LearnedKind::slowToActivate:
        focus().forgetSlow(bundleID);
        // The date is removed here because forgetSlow belongs to the focus controller; the width
        // and own size methods above remove theirs themselves.
        forgetWhenLearned(LearnedKind::slowToActivate, bundleID);
        EngineLog::focus()((bundleID ? *bundleID : std::string("every app")) +
                           " no longer counted as slow to become active");
        break;
    }
}

void WindowManager::forgetEverything(const std::optional<std::string>& bundleID) {
    // The kinds come from the table of names, so a new kind is reached here once it is listed
    // there, but it also needs its own case in the switch above.
    for (LearnedKind kind : kLearnedKindNames.allCases())
        forget(kind, bundleID);
}

} // namespace varandel
