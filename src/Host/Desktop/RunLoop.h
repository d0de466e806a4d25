#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace host {

class RunLoop;

// Something that delivers its work on the run loop it is added to (an observer's events, an
// input listener). Adding and removing are thread-safe; after `detach` returns, the source runs
// no more work on that loop.
class RunLoopSource {
  public:
    virtual ~RunLoopSource() = default;
    virtual void attach(RunLoop& loop) = 0;
    virtual void detach(RunLoop& loop) = 0;
};

// Monotonic seconds since an arbitrary start; only differences mean anything.
double monotonicSeconds();

// A poll(2) loop over file descriptors, timers and work posted from other threads; the main loop
// of code that has no other event loop, and the loop of every run-loop thread. Every member is
// thread-safe; work always runs on the thread that runs the loop, never inside the call that
// schedules it. Work that throws is logged with where it came from, and the loop goes on.
class RunLoop {
  public:
    using Work = std::function<void()>;
    using Id = std::uint64_t;

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop of the calling thread, made on first use.
    static RunLoop& current();
    // The loop the process's main thread runs (when it runs one of ours).
    static RunLoop& main();

    // Runs until stop(). Nested runs are not supported.
    void run();
    // One pass: waits at most `timeout` seconds for something to do, then runs what is ready.
    // Returns whether any work ran.
    bool runOnce(double timeout);
    // Runs until the predicate holds (checked after every pass) or the deadline passes; returns the
    // predicate's last answer.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    void stop();

    void post(Work work);
    // A timer firing after `delay` seconds, then every `interval` seconds when interval > 0.
    Id addTimer(double delay, double interval, Work work);
    void cancelTimer(Id id);
    // Calls `onReadable` whenever the descriptor has data (or hangs up).
    Id watchFd(int fd, Work onReadable);
    void unwatchFd(Id id);

    void addSource(const std::shared_ptr<RunLoopSource>& source);
    void removeSource(const std::shared_ptr<RunLoopSource>& source);

    // For a loop driven by another event loop (the app's toolkit): a descriptor that is readable
    // whenever this loop has work that is not a timer (posted work, a wake, a watched descriptor
    // with data), and the seconds until its earliest timer is due (none without timers). The
    // other loop calls runOnce(0) when either says so.
    int readinessFd() const { return readyFd_; }
    std::optional<double> secondsUntilNextTimer() const;

    // Whether the calling thread is the one running this loop now.
    bool isCurrentThread() const;
    // Pending timers and posts, for tests and diagnostics.
    size_t pendingCount() const;

  private:
    struct Timer {
        double due;
        double interval;
        Work work;
        bool firing = false;
    };
    void wake();
    void drainWake();

    mutable std::mutex mutex_;
    std::vector<Work> posted_;
    std::map<Id, Timer> timers_;
    std::map<Id, std::pair<int, std::shared_ptr<Work>>> fds_;
    std::vector<std::shared_ptr<RunLoopSource>> sources_;
    Id nextId_ = 1;
    bool stopped_ = false;
    int wakeFd_ = -1;
    // An epoll set of the wake descriptor and every watched one; each descriptor once, however
    // many watches it has.
    int readyFd_ = -1;
    std::map<int, int> readyWatches_;
    std::thread::id runner_;
};

// A named thread that runs its own RunLoop forever (or until destroyed). The constructor returns
// once the loop is running.
class RunLoopThread {
  public:
    explicit RunLoopThread(std::string name);
    ~RunLoopThread();
    RunLoopThread(const RunLoopThread&) = delete;
    RunLoopThread& operator=(const RunLoopThread&) = delete;

    RunLoop& runLoop() { return *loop_; }
    const std::string& name() const { return name_; }
    std::thread::id threadId() const { return thread_.get_id(); }

    // The two process-wide threads: observer callbacks arrive on the first, the input listener on
    // the second. Made once, on first use, and never stopped.
    static RunLoopThread& accessibility();
    static RunLoopThread& input();

  private:
    std::string name_;
    std::unique_ptr<RunLoop> loop_;
    std::thread thread_;
};

// The thread's name as the system knows it (at most 15 bytes), for tests and diagnostics.
std::string currentThreadName();

} // namespace host
