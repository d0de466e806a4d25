#pragma once

#include "BrevantCore/Log.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "Host/Foundation/WallClock.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"
#include "VarandelEngine/support/TestPlatform.h"
#include "Json/Json.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::trackertest {

// Collects what the engine logs from the moment it is made (the recent-log store is emptied
// first, so a full store cannot hide new records): ordinary messages are recorded at debug level,
// so debug recording is on while it lives (nothing more reaches standard error).
class LogCapture {
  public:
    LogCapture() {
        host::LogSink::shared().recent().clear();
        host::LogSink::shared().setDebugEnabled(true);
    }
    ~LogCapture() { host::LogSink::shared().setDebugEnabled(false); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Messages of one category (every category when empty), oldest first.
    std::vector<std::string> messages(const std::string& category = {}) const {
        std::vector<std::string> out;
        auto all = host::LogSink::shared().recent().since(-1e300);
        for (std::size_t i = std::min(start_, all.size()); i < all.size(); ++i)
            if (category.empty() || all[i].category == category) out.push_back(all[i].message);
        return out;
    }
    std::vector<host::LogRecord> records() const {
        auto all = host::LogSink::shared().recent().since(-1e300);
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(start_, all.size())), all.end()};
    }
    int count(const std::string& text, const std::string& category = {}) const {
        auto m = messages(category);
        return static_cast<int>(std::count(m.begin(), m.end(), text));
    }

  private:
    std::size_t start_ = 0;
};

// A wall clock that stands still until the test moves it; the system clock comes back afterwards.
class FixedWallClock {
  public:
    explicit FixedWallClock(double since2001 = 760000000) : now_(since2001) { install(); }
    ~FixedWallClock() { host::WallClock::setSourceForTesting({}); }
    FixedWallClock(const FixedWallClock&) = delete;
    FixedWallClock& operator=(const FixedWallClock&) = delete;

    double now() const { return now_; }
    void set(double since2001) { now_ = since2001; }
    void advance(double seconds) { now_ += seconds; }

  private:
    void install() {
        host::WallClock::setSourceForTesting([this] { return now_; });
    }
    double now_;
};

// The test desktop, also noting when the engine asked for a window's facts.
class CountingDesk : public TestWindowSystem {
  public:
    using TestWindowSystem::TestWindowSystem;

    void facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) override {
        if (auto id = testWindowID(window)) factsAsked[*id].push_back(clock->now());
        TestWindowSystem::facts(window, pid, std::move(completion));
    }
    void frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) override {
        if (auto id = testWindowID(window)) framesAsked[*id].push_back(clock->now());
        TestWindowSystem::frame(window, pid, std::move(completion));
    }

    int factsCount(WindowID id) const {
        auto it = factsAsked.find(id);
        return it == factsAsked.end() ? 0 : static_cast<int>(it->second.size());
    }
    int framesCount(WindowID id) const {
        auto it = framesAsked.find(id);
        return it == framesAsked.end() ? 0 : static_cast<int>(it->second.size());
    }

    std::shared_ptr<TestScheduler> clock;
    std::map<WindowID, std::vector<double>> factsAsked; // scheduler times of the questions
    std::map<WindowID, std::vector<double>> framesAsked;
};

// A window manager over the in-memory platform whose desktop counts questions. One display,
// "main" (1440 x 900 with a 25-point bar), unless the test sets others before starting.
struct Rig {
    TestPlatform platform;
    std::shared_ptr<CountingDesk> desk;
    std::shared_ptr<host::InMemoryDefaults> defaults = std::make_shared<host::InMemoryDefaults>();
    std::shared_ptr<SessionStore> store;
    std::shared_ptr<WindowManager> wm;

    explicit Rig(Config config = Config{}) {
        desk = std::make_shared<CountingDesk>(platform.scheduler);
        desk->clock = platform.scheduler;
        platform.system = desk;
        std::weak_ptr<TestWindowSystem> weakDesk = desk;
        platform.writer->onFrameApplied = [weakDesk](WindowID id, Rect frame) {
            if (auto d = weakDesk.lock()) d->applyWrittenFrame(id, frame);
        };
        desk->setDisplays({TestPlatform::mainDisplay()});
        store = SessionStore::create(std::nullopt, platform.scheduler);
        wm = WindowManager::create(std::move(config), desk, platform.writer, platform.input,
                                   platform.scheduler, platform.overlays, store, defaults);
    }

    TestWindowSystem& system() { return *desk; }
    TestFrameWriter& writer() { return *platform.writer; }
    TestInputSource& input() { return *platform.input; }
    TestOverlays& overlays() { return *platform.overlays; }
    WindowTracker& tracker() { return wm->tracker(); }
    double now() const { return platform.scheduler->now(); }
    void advance(double seconds) { platform.advance(seconds); }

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
    // The last frame the engine handed the frame writer for a window.
    std::optional<Rect> written(WindowID id) const {
        auto last = platform.writer->lastCall(id);
        if (!last) return std::nullopt;
        return last->frame;
    }
    std::vector<Rect> setFrames(WindowID id) const {
        std::vector<Rect> out;
        for (const auto& r : desk->requests("setFrame"))
            if (r.window == id && r.frame) out.push_back(*r.frame);
        return out;
    }
    int requestsFor(const std::string& what, ProcessID pid) const {
        int n = 0;
        for (const auto& r : desk->requests(what))
            if (r.pid == pid) ++n;
        return n;
    }
};

inline const StripKey kMain{"main", 0, 0};

// The JSON stored under a key, or null when nothing (or bytes) is stored.
inline json::Value stored(const host::UserDefaults& defaults, const std::string& key) {
    return defaults.value(key).value_or(json::Value());
}

} // namespace varandel::trackertest
