// The state dump: displays, strips and windows as the engine sees them, with each tiled window's
// planned frame beside the frame its app reports, for whoever debugs a layout.
#include "VarandelEngine/WindowManager.h"

#include <cmath>

namespace varandel {

namespace {

// How long the dump waits for apps to tell their windows' frames.
constexpr double dumpTimeout = 1.5;

// "<x>,<y> <w>×<h>", each number truncated toward zero; "?" for no frame, and for a frame whose
// numbers are not finite or too large to write as whole numbers.
std::string describe(const std::optional<Rect>& rect) {
    if (!rect) return "?";
    const double numbers[] = {rect->minX(), rect->minY(), rect->width(), rect->height()};
    std::string parts[4];
    for (int i = 0; i < 4; ++i) {
        const double t = std::trunc(numbers[i]);
        if (!std::isfinite(t) || std::fabs(t) >= 1e15) return "?";
        parts[i] = std::to_string(static_cast<long long>(t));
    }
    return parts[0] + "," + parts[1] + " " + parts[2] + "\u00D7" + parts[3];
}

std::string name(const WindowManager& wm, WindowID id, bool titles) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return "? #" + std::to_string(id);
    const ManagedWindow& window = *it->second;
    if (titles) return window.appName + " \u2014 " + window.title;
    return window.appName + " #" + std::to_string(id);
}

// The dump of the manager as it stands, with the frames the apps reported.
StateDictionary dump(const WindowManager& wm, const std::map<WindowID, Rect>& actual, bool titles) {
    StateDictionary top;
    top.emplace("running", wm.running);
    top.emplace("trusted", wm.system->isTrusted());
    top.emplace("spacesSupported", wm.system->supportsSpaces());

    StateValue::Dictionaries displays;
    for (const Display& d : wm.displays) {
        const StripKey shown = wm.keyOn(d);
        StateDictionary entry;
        entry.emplace("uuid", d.uuid);
        entry.emplace("name", d.name);
        entry.emplace("visible", describe(d.visible));
        entry.emplace("space", static_cast<std::uint64_t>(wm.spaceOf(d.uuid)));
        entry.emplace("strip", shown.level);
        entry.emplace("strips", static_cast<std::int64_t>(wm.levels(shown).size()));
        displays.push_back(std::move(entry));
    }
    top.emplace("displays", std::move(displays));

    StateValue::Dictionaries strips;
    for (const auto& [key, strip] : wm.strips) {
        StateValue::Dictionaries columns;
        for (const Column& column : strip.columns) {
            StateValue::Strings lines;
            for (WindowID id : column.windows) {
                auto frame = actual.find(id);
                lines.push_back(
                    name(wm, id, titles) + " | target " + describe(wm.animator->target(id)) + " | actual " +
                    describe(frame == actual.end() ? std::nullopt : std::optional(frame->second)));
            }
            StateDictionary entry;
            entry.emplace("width", column.width);
            entry.emplace("tabbed", column.tabbed);
            entry.emplace("windows", std::move(lines));
            columns.push_back(std::move(entry));
        }
        StateDictionary entry;
        entry.emplace("display", key.display);
        entry.emplace("space", static_cast<std::uint64_t>(key.space));
        entry.emplace("level", key.level);
        entry.emplace("name", strip.name.value_or(""));
        entry.emplace("active", wm.isActive(key));
        entry.emplace("focused", strip.focused);
        entry.emplace("scroll", strip.scroll);
        entry.emplace("columns", std::move(columns));
        strips.push_back(std::move(entry));
    }
    top.emplace("strips", std::move(strips));

    StateValue::Strings untiled;
    for (const auto& [id, window] : wm.windows)
        if (window->state != ManagedWindow::State::tiled)
            untiled.push_back(std::string(toString(window->state)) + ": " + name(wm, id, titles));
    top.emplace("untiled", std::move(untiled));
    return top;
}

} // namespace

void WindowManager::debugState(bool titles, std::function<void(StateDictionary)> completion) {
    // Shared by the frame answers and the time-out; whichever finishes first delivers the dump.
    struct Pending {
        std::map<WindowID, Rect> actual;
        std::set<WindowID> waiting;
        bool done = false;
        std::function<void(StateDictionary)> completion;
        bool titles = false;
    };
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    pending->titles = titles;
    // Frames the window system keeps a record of are taken from it; only the others are asked of
    // their apps, so a dump of many windows costs no trip to the display server for each.
    for (const auto& [id, window] : windows) {
        if (auto frame = system->recordedFrame(window->handle))
            pending->actual[id] = *frame;
        else
            pending->waiting.insert(id);
    }

    std::weak_ptr<WindowManager> weak = weak_from_this();
    auto finish = [weak, pending] {
        auto self = weak.lock();
        if (!self || pending->done) return;
        pending->done = true;
        auto done = std::move(pending->completion);
        done(dump(*self, pending->actual, pending->titles));
    };

    if (pending->waiting.empty()) {
        finish();
        return;
    }
    for (const auto& [id, window] : windows) {
        if (!pending->waiting.count(id)) continue;
        system->frame(window->handle, window->pid, [pending, finish, id](std::optional<Rect> frame) {
            if (frame) pending->actual[id] = *frame;
            pending->waiting.erase(id);
            if (pending->waiting.empty()) finish();
        });
    }
    scheduler->after(dumpTimeout, finish);
}

} // namespace varandel
