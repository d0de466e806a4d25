#pragma once

#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"
#include "VarandelEngine/support/TestPlatform.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::eventstest {

// Overlays whose Overview answers as the real one does: closing it while it is open reports back
// to the manager before the call returns.
class AnsweringOverlays : public TestOverlays {
  public:
    std::function<void()> onOverviewClosed;
    void closeOverview() override {
        const bool wasOpen = overviewOpen();
        TestOverlays::closeOverview();
        if (wasOpen && onOverviewClosed) onOverviewClosed();
    }
};

// The test desktop, also counting the questions the resize and full-screen checks ask.
class QuestionDesk : public TestWindowSystem {
  public:
    explicit QuestionDesk(std::shared_ptr<TestScheduler> scheduler)
        : TestWindowSystem(std::move(scheduler)) {}

    void frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) override {
        if (auto id = testWindowID(window)) ++frames[*id];
        TestWindowSystem::frame(window, pid, std::move(completion));
    }
    void isFullScreen(const WindowHandle& window, ProcessID pid, FlagCompletion completion) override {
        if (auto id = testWindowID(window)) ++fullScreenQuestions[*id];
        TestWindowSystem::isFullScreen(window, pid, std::move(completion));
    }
    void facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) override {
        if (auto id = testWindowID(window)) ++factsQuestions[*id];
        TestWindowSystem::facts(window, pid, std::move(completion));
    }
    void title(const WindowHandle& window, ProcessID pid, TitleCompletion completion) override {
        if (auto id = testWindowID(window)) ++titleQuestions[*id];
        TestWindowSystem::title(window, pid, std::move(completion));
    }

    std::map<WindowID, int> frames, fullScreenQuestions, factsQuestions, titleQuestions;
};

// Collects what the engine logs from the moment it is made.
class Logged {
  public:
    Logged() {
        host::LogSink::shared().recent().clear();
        host::LogSink::shared().setDebugEnabled(true);
    }
    ~Logged() { host::LogSink::shared().setDebugEnabled(false); }
    Logged(const Logged&) = delete;
    Logged& operator=(const Logged&) = delete;

    std::vector<std::string> messages(const std::string& category) const {
        std::vector<std::string> out;
        for (const auto& record : host::LogSink::shared().recent().since(-1e300))
            if (record.category == category) out.push_back(record.message);
        return out;
    }
    int count(const std::string& category, const std::string& text) const {
        auto all = messages(category);
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
};

// One 1440 × 925 display, "main": its visible frame, below a 25-point bar, is 900 points tall.
inline Display tallDisplay() {
    return TestPlatform::display("main", {0, 0, 1440, 925}, 1, "Built-in");
}
inline const StripKey kMain{"main", 0, 0};

// A window manager over the in-memory platform, with an Overview that answers and spoken texts
// recorded.
struct Scene {
    TestPlatform platform;
    std::shared_ptr<QuestionDesk> desk;
    std::shared_ptr<AnsweringOverlays> overlays = std::make_shared<AnsweringOverlays>();
    std::shared_ptr<host::InMemoryDefaults> defaults = std::make_shared<host::InMemoryDefaults>();
    std::shared_ptr<SessionStore> store;
    std::shared_ptr<WindowManager> wm;
    std::vector<std::string> spoken;

    explicit Scene(Config config = Config{}, std::vector<Display> displays = {tallDisplay()}) {
        desk = std::make_shared<QuestionDesk>(platform.scheduler);
        platform.system = desk;
        platform.overlays = overlays;
        std::weak_ptr<TestWindowSystem> weakDesk = desk;
        platform.writer->onFrameApplied = [weakDesk](WindowID id, Rect frame) {
            if (auto d = weakDesk.lock()) d->applyWrittenFrame(id, frame);
        };
        desk->setDisplays(std::move(displays));
        store = SessionStore::create(std::nullopt, platform.scheduler);
        wm = WindowManager::create(std::move(config), desk, platform.writer, platform.input,
                                   platform.scheduler, overlays, store, defaults);
        wm->onAnnounce = [this](const std::string& text) { spoken.push_back(text); };
        std::weak_ptr<WindowManager> weak = wm;
        overlays->onOverviewClosed = [weak] {
            if (auto m = weak.lock()) m->overlayClosed();
        };
    }

    TestWindowSystem& system() { return *desk; }
    TestFrameWriter& writer() { return *platform.writer; }
    TestInputSource& input() { return *platform.input; }
    FocusController& focus() { return wm->focus(); }
    double now() const { return platform.scheduler->now(); }
    void advance(double seconds) { platform.advance(seconds); }

    // Starts tiling and lets discovery, the first layout and its writes finish.
    void startAndSettle() {
        wm->start();
        platform.advance(2.0);
    }
    std::shared_ptr<ManagedWindow> window(WindowID id) const {
        auto it = wm->windows.find(id);
        return it == wm->windows.end() ? nullptr : it->second;
    }
    const Strip* strip(const StripKey& key) const {
        auto it = wm->strips.find(key);
        return it == wm->strips.end() ? nullptr : &it->second;
    }
    std::vector<WindowID> stripWindows(const StripKey& key) const {
        const Strip* s = strip(key);
        return s ? s->windows() : std::vector<WindowID>{};
    }
    // Level numbers of a place that have a strip in the table, in order.
    std::vector<int> storedLevels(const StripKey& place) const {
        std::vector<int> out;
        for (const auto& [key, s] : wm->strips)
            if (key.display == place.display && key.space == place.space) out.push_back(key.level);
        return out;
    }
    // Desktop requests of one kind for one window.
    int requests(const std::string& what, WindowID id) const {
        int n = 0;
        for (const auto& r : desk->requests(what))
            if (r.window == id) ++n;
        return n;
    }
    // Where the layout puts a window of a shown strip at its full share, as the manager computes it.
    std::optional<Rect> slot(const StripKey& key, WindowID id) const {
        auto d = wm->display(key.display);
        const Strip* s = strip(key);
        if (!d || !s) return std::nullopt;
        for (const auto& p :
             Layout::placements(*s, wm->viewport(*d, s->count()), wm->layoutConfig(), wm->minWidths, {}))
            if (p.id == id) return p.frame;
        return std::nullopt;
    }

    // Lays out the place's levels from lists of one-window columns (an empty list makes an empty
    // level) and keys every window to its level. Windows must be tracked already.
    void setLevels(const StripKey& place, const std::vector<std::vector<WindowID>>& levels,
                   double width = 0.5) {
        std::erase_if(wm->strips, [&](const auto& item) {
            return item.first.display == place.display && item.first.space == place.space;
        });
        for (int n = 0; n < static_cast<int>(levels.size()); ++n) {
            Strip s;
            for (WindowID id : levels[static_cast<std::size_t>(n)]) {
                s.insertWindow(id, width, s.count(), true);
                if (auto w = window(id)) w->key = place.at(n);
            }
            wm->strips[place.at(n)] = s;
        }
    }
};

} // namespace varandel::eventstest
