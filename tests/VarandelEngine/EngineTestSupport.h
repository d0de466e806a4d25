#pragma once

#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "Host/Foundation/WallClock.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/support/EngineInvariants.h"
#include "VarandelEngine/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Pieces the engine's test rigs share: the manager over the in-memory platform with its common
// accessors, a desktop that notes the questions it is asked, log capture and a fixed wall clock.
namespace varandel::enginetest {

inline const StripKey kMain{"main", 0, 0};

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
        for (const auto& record : host::LogSink::shared().recent().since(-1e300))
            if (category.empty() || record.category == category) out.push_back(record.message);
        return out;
    }
    std::vector<host::LogRecord> records() const { return host::LogSink::shared().recent().since(-1e300); }
    // How many messages of the category (every category when empty) read exactly `text`.
    int count(const std::string& text, const std::string& category = {}) const {
        auto m = messages(category);
        return static_cast<int>(std::count(m.begin(), m.end(), text));
    }
};

// A wall clock that stands still until the test moves it; the system clock comes back afterwards.
class FixedWallClock {
  public:
    explicit FixedWallClock(double since2001 = 760000000) : now_(since2001) {
        host::WallClock::setSourceForTesting([this] { return now_; });
    }
    ~FixedWallClock() { host::WallClock::setSourceForTesting({}); }
    FixedWallClock(const FixedWallClock&) = delete;
    FixedWallClock& operator=(const FixedWallClock&) = delete;

    double now() const { return now_; }
    void set(double since2001) { now_ = since2001; }
    void advance(double seconds) { now_ += seconds; }

  private:
    double now_;
};

// The test desktop, also noting when (in scheduler time) the engine asked it about a window:
// its facts, its frame, whether it is full screen, its title.
class CountingDesk : public TestWindowSystem {
  public:
    explicit CountingDesk(std::shared_ptr<TestScheduler> scheduler)
        : TestWindowSystem(scheduler), clock_(std::move(scheduler)) {}

    void facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) override {
        if (auto id = testWindowID(window)) factsAsked[*id].push_back(clock_->now());
        TestWindowSystem::facts(window, pid, std::move(completion));
    }
    void frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) override {
        if (auto id = testWindowID(window)) framesAsked[*id].push_back(clock_->now());
        TestWindowSystem::frame(window, pid, std::move(completion));
    }
    void isFullScreen(const WindowHandle& window, ProcessID pid, FlagCompletion completion) override {
        if (auto id = testWindowID(window)) fullScreenAsked[*id].push_back(clock_->now());
        TestWindowSystem::isFullScreen(window, pid, std::move(completion));
    }
    void title(const WindowHandle& window, ProcessID pid, TitleCompletion completion) override {
        if (auto id = testWindowID(window)) titlesAsked[*id].push_back(clock_->now());
        TestWindowSystem::title(window, pid, std::move(completion));
    }

    int factsCount(WindowID id) const { return countOf(factsAsked, id); }
    int framesCount(WindowID id) const { return countOf(framesAsked, id); }
    int fullScreenCount(WindowID id) const { return countOf(fullScreenAsked, id); }
    int titlesCount(WindowID id) const { return countOf(titlesAsked, id); }

    using Asked = std::map<WindowID, std::vector<double>>; // scheduler times of the questions
    Asked factsAsked, framesAsked, fullScreenAsked, titlesAsked;

  private:
    static int countOf(const Asked& asked, WindowID id) {
        auto it = asked.find(id);
        return it == asked.end() ? 0 : static_cast<int>(it->second.size());
    }
    std::shared_ptr<TestScheduler> clock_;
};

// The default settings with animations off, so a layout's first frame is its last.
inline Config stillConfig() {
    Config c;
    c.animate = false;
    return c;
}

// A window manager over the in-memory platform and what every rig reads of it. A rig puts its
// own desktop or overlays in `platform` first, if any, and then calls createManager().
//
// Every time the clock has run, the manager is held to every promise of its state (see
// EngineInvariants.h); a broken one fails the test once, with the clock's time. A test that puts
// a broken state in place on purpose, to see the manager cope, turns `checksInvariants` off.
struct EngineRig {
    TestPlatform platform;
    std::shared_ptr<host::InMemoryDefaults> defaults = std::make_shared<host::InMemoryDefaults>();
    std::shared_ptr<SessionStore> store;
    std::shared_ptr<WindowManager> wm;
    bool checksInvariants = true;

    explicit EngineRig(std::optional<std::filesystem::path> sessionFile = std::nullopt)
        : store(SessionStore::create(std::move(sessionFile), platform.scheduler)) {
        platform.scheduler->afterRunning = [this] { checkInvariants(); };
    }
    ~EngineRig() { platform.scheduler->afterRunning = nullptr; }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // The promises of the manager's state now; frames from the writer's calls not looked at yet.
    void checkInvariants() {
        if (!wm || !checksInvariants) return;
        const auto& calls = platform.writer->calls();
        if (framesChecked_ > calls.size()) framesChecked_ = 0; // the test cleared the records
        const auto faults = invariants::stateFaults(*wm, *platform.writer, *platform.system, framesChecked_);
        framesChecked_ = calls.size();
        for (const auto& fault : faults)
            if (reported_.insert(fault).second) ADD_FAILURE() << "at " << now() << ": " << fault;
    }

    TestWindowSystem& system() { return *platform.system; }
    TestFrameWriter& writer() { return *platform.writer; }
    TestInputSource& input() { return *platform.input; }
    TestOverlays& overlays() { return *platform.overlays; }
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
    // The strip under a key; strip() throws where there is none, findStrip() gives null.
    const Strip& strip(const StripKey& key) const { return wm->strips.at(key); }
    const Strip* findStrip(const StripKey& key) const {
        auto it = wm->strips.find(key);
        return it == wm->strips.end() ? nullptr : &it->second;
    }
    // The windows of the strip under a key, none where there is no strip.
    std::vector<WindowID> stripWindows(const StripKey& key) const {
        const Strip* s = findStrip(key);
        return s ? s->windows() : std::vector<WindowID>{};
    }
    // The last frame the engine handed the frame writer for a window.
    std::optional<Rect> written(WindowID id) const {
        auto last = platform.writer->lastCall(id);
        if (!last) return std::nullopt;
        return last->frame;
    }

  protected:
    std::size_t framesChecked_ = 0;
    std::set<std::string> reported_;

    void createManager(Config config) {
        wm = WindowManager::create(std::move(config), platform.system, platform.writer, platform.input,
                                   platform.scheduler, platform.overlays, store, defaults);
    }
};

} // namespace varandel::enginetest
