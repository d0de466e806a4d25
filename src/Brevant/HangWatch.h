#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {
class ManualClock;
class SerialQueue;
} // namespace host

namespace brevant {

// The main thread's watchdog. Once a second a check on a background queue posts a heartbeat to
// the main queue and looks at when the last one ran; 2.5 s without one is a hang. A hang is
// sampled once (the main thread's stack, taken without stopping the app), logged, and put into
// the last-run record at once, so that a hang that ends with the app being killed is known at the
// next launch. When the main thread answers again its length is logged and the record archives it.
//
// A main thread that waits in its event loop cannot hang, and waking it every second for a
// heartbeat would cost an idle app its idleness: where the loop reports when the main thread works
// (mainThreadWorking), a check that finds it waiting puts the watch to sleep, and the next piece
// of work wakes it, counting the silence from then.
class HangWatch : public std::enable_shared_from_this<HangWatch> {
  public:
    static constexpr double threshold = 2.5; // seconds of silence that count as a hang
    static constexpr double interval = 1.0;  // between checks
    static constexpr double leeway = 0.5;    // a check may run this late
    static constexpr int maxFrames = 48;

    // The process's watch, made on first use and never destroyed.
    static std::shared_ptr<HangWatch> shared();
    // A watch of its own, for tests.
    static std::shared_ptr<HangWatch> make();
    ~HangWatch();

    // Begins watching the calling thread, which must be the main thread; a second call, or a call
    // from another thread, does nothing.
    void start();
    bool isStarted() const;

    // One check, as the timer runs it on the watch's queue; false when it put the watch to sleep.
    // Tests with their own clock call it directly.
    bool check();

    // The main thread has begun (true) or finished (false) a piece of work from its event loop.
    // Main thread only; cheap enough to call around every event. Until the first call the main
    // thread counts as working, so a loop that reports nothing is watched every second.
    void mainThreadWorking(bool working);
    // Whether the last check found the main thread waiting and nothing has woken the watch since.
    bool isAsleep() const { return asleep_.load(); }

    // The watch's time, for its gaps and its checks alike, and the sampler that gives the main
    // thread's frame lines. Tests put their own in place before start(): moving the clock on
    // runs the checks that fall due.
    void setClockForTesting(std::shared_ptr<host::ManualClock> clock);
    void setSamplerForTesting(std::function<std::vector<std::string>()> sampler);
    // The heartbeat as the main thread runs it.
    void beatForTesting();

    // The log lines, as the watch writes them.
    static std::string hangLine(double gap, const std::vector<std::string>& stack);
    static std::string answerLine(double seconds);

  private:
    HangWatch();
    void schedule(int tick);
    // Schedules the first tick after now.
    void scheduleNext();
    bool fallAsleep();
    void beat();
    std::vector<std::string> sampleMainThread() const;

    std::function<double()> uptime_;
    std::shared_ptr<host::ManualClock> clock_;
    std::function<std::vector<std::string>()> sampler_;
    std::unique_ptr<host::SerialQueue> queue_;
    double startedAt_ = 0;
    mutable std::mutex lock_; // guards lastBeat_
    double lastBeat_ = 0;
    std::optional<double> hangStart_; // on the watch's queue only
    std::atomic<bool> working_{true};
    std::atomic<bool> asleep_{false};
};

} // namespace brevant
