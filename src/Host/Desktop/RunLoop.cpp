/*
 * Runs posted work, timers and descriptor readers one after another on the thread that drives the
 * loop. Other threads add to the queues under one mutex and then write to an event descriptor,
 * which ends the poll a sleeping pass is in. Each runOnce() copies what it needs under the mutex,
 * polls without it, and then runs posts, due timers and readable descriptors in that order. Work
 * runs with the mutex released, so it may post, cancel or unwatch freely; timers and watches are
 * therefore looked up again just before they run.
 */
#include "Host/Desktop/RunLoop.h"

#include "Host/Foundation/LogSink.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <future>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace host {

namespace {
// The loop that current() answers with: set during a pass, and for good on a RunLoopThread's
// thread.
thread_local RunLoop* runningLoop = nullptr;
// Made by current() for a thread that has no running loop, and destroyed with that thread.
thread_local std::unique_ptr<RunLoop> ownedLoop;

// Work that throws must not end the thread that runs the loop (for the main loop, the app): what
// it threw is logged with where the work came from, and the loop goes on with the next.
void runGuarded(const RunLoop::Work& work, const char* source) {
    try {
        work();
    } catch (const std::exception& e) {
        LogSink::shared().write(LogLevel::error, "host", "runloop",
                                std::string(source) + " threw: " + e.what());
    } catch (...) {
        LogSink::shared().write(LogLevel::error, "host", "runloop",
                                std::string(source) + " threw something that is no exception");
    }
}

} // namespace

double monotonicSeconds() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so timer deadlines stay valid.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

RunLoop::RunLoop() {
    // Non-blocking, because drainWake() reads until nothing is left and would otherwise hang
    // there.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    readyFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (readyFd_ >= 0 && wakeFd_ >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wakeFd_;
        epoll_ctl(readyFd_, EPOLL_CTL_ADD, wakeFd_, &event);
    }
}

RunLoop::~RunLoop() {
    // The sources are taken out under the lock but detached without it, so detach() can call back
    // into the loop. It also comes before the descriptors are closed, as unwatchFd() still uses
    // both.
    std::vector<std::shared_ptr<RunLoopSource>> sources;
    {
        std::lock_guard lock(mutex_);
        sources.swap(sources_);
    }
    for (auto& s : sources)
        s->detach(*this);
    if (wakeFd_ >= 0) close(wakeFd_);
    if (readyFd_ >= 0) close(readyFd_);
}

RunLoop& RunLoop::current() {
    if (runningLoop) return *runningLoop;
    if (!ownedLoop) ownedLoop = std::make_unique<RunLoop>();
    return *ownedLoop;
}

RunLoop& RunLoop::main() {
    // Never destroyed: work may still be posted to it while the process exits.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

void RunLoop::wake() {
    std::uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n; // a full counter already means a wake is pending
}

void RunLoop::drainWake() {
    std::uint64_t value;
    while (read(wakeFd_, &value, sizeof value) > 0) {
    }
}

void RunLoop::post(Work work) {
    {
        std::lock_guard lock(mutex_);
        // Queued before the wake, so the pass that wakes up finds the work.
        posted_.push_back(std::move(work));
    }
    wake();
}

RunLoop::Id RunLoop::addTimer(double delay, double interval, Work work) {
    Id id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        // A negative delay counts as zero. An interval of zero or less makes a timer that fires
        // once.
        timers_[id] = Timer{monotonicSeconds() + std::max(0.0, delay), interval, std::move(work)};
    }
    // A poll already under way was given its timeout without this timer and has to be cut short.
    wake();
    return id;
}

void RunLoop::cancelTimer(Id id) {
    // No wake is needed: at worst the poll ends early and finds nothing due. A timer already
    // picked in the current pass is still stopped, as long as its work has not begun.
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

RunLoop::Id RunLoop::watchFd(int fd, Work onReadable) {
    Id id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        // Shared, so a reader that unwatches itself while running does not destroy the function it
        // is in.
        fds_[id] = {fd, std::make_shared<Work>(std::move(onReadable))};
        // An epoll set takes a descriptor only once, so watches are counted. Two watches on one
        // descriptor add it at the first, and it leaves when the second is removed.
        if (readyFd_ >= 0 && readyWatches_[fd]++ == 0) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            epoll_ctl(readyFd_, EPOLL_CTL_ADD, fd, &event);
        }
    }
    wake();
    return id;
}

void RunLoop::unwatchFd(Id id) {
    {
        std::lock_guard lock(mutex_);
        auto it = fds_.find(id);
        if (it == fds_.end()) return;
        const int fd = it->second.first;
        fds_.erase(it);
        auto watch = readyWatches_.find(fd);
        if (watch != readyWatches_.end() && --watch->second == 0) {
            readyWatches_.erase(watch);
            // A descriptor closed before it was unwatched has already left the set by itself.
            if (readyFd_ >= 0) epoll_ctl(readyFd_, EPOLL_CTL_DEL, fd, nullptr);
        }
    }
    // Makes a sleeping pass return, so that the next one polls without this descriptor.
    wake();
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source) {
    if (!source) return;
    {
        std::lock_guard lock(mutex_);
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) return;
        sources_.push_back(source);
    }
    // Called after the lock is released, since attach() may well call watchFd(), which takes the
    // same mutex. A source added twice is attached once.
    source->attach(*this);
}

void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(sources_.begin(), sources_.end(), source);
        if (it == sources_.end()) return;
        sources_.erase(it);
    }
    source->detach(*this);
}

bool RunLoop::isCurrentThread() const {
    std::lock_guard lock(mutex_);
    // The runner is the thread that last began a pass, and it stays recorded between passes.
    return runner_ == std::this_thread::get_id();
}

size_t RunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return posted_.size() + timers_.size();
}

std::optional<double> RunLoop::secondsUntilNextTimer() const {
    std::lock_guard lock(mutex_);
    std::optional<double> earliest;
    const double now = monotonicSeconds();
    for (const auto& [id, t] : timers_) {
        // Already picked by a pass that is about to run it, so there is nothing left to wait for.
        if (t.firing) continue;
        const double left = std::max(0.0, t.due - now);
        if (!earliest || left < *earliest) earliest = left;
    }
    return earliest;
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake();
}

bool RunLoop::runOnce(double timeout) {
    // Work may run the loop again from inside a pass; the outer loop is put back at the end.
    RunLoop* previous = runningLoop;
    runningLoop = this;
    std::vector<pollfd> pfds;
    std::vector<std::shared_ptr<Work>> fdWork;
    std::vector<Id> fdIds;
    int waitMs;
    {
        std::lock_guard lock(mutex_);
        runner_ = std::this_thread::get_id();
        // The wait is the shortest of the timeout, the next timer and one hour, or zero when work
        // is already queued.
        double wait = std::max(0.0, timeout);
        if (!posted_.empty()) wait = 0;
        double now = monotonicSeconds();
        for (auto& [id, t] : timers_)
            if (!t.firing) wait = std::min(wait, std::max(0.0, t.due - now));
        // Round up so a timer due in 0.3 ms does not turn into a busy loop of zero-length polls.
        waitMs = static_cast<int>(std::min(wait * 1000.0 + 0.999, 3600000.0));
        // Slot 0 is the wake descriptor, so the watches start at 1 and pfds[i] belongs to fdIds[i
        // - 1].
        pfds.push_back({wakeFd_, POLLIN, 0});
        for (auto& [id, entry] : fds_) {
            pfds.push_back({entry.first, POLLIN, 0});
            fdIds.push_back(id);
            fdWork.push_back(entry.second);
        }
    }
    int ready = poll(pfds.data(), pfds.size(), waitMs);
    if (ready < 0 && errno != EINTR) ready = 0;
    // Emptied before the queues are taken: a post that arrives after the swap leaves the
    // descriptor readable and the next poll returns at once.
    drainWake();

    bool ran = false;
    std::vector<Work> posts;
    std::vector<std::pair<Id, std::shared_ptr<Work>>> dueTimers;
    {
        std::lock_guard lock(mutex_);
        // Work posted from here on waits for the next pass, so work that keeps posting itself
        // cannot starve timers and readers.
        posts.swap(posted_);
        double now = monotonicSeconds();
        for (auto& [id, timer] : timers_) {
            if (timer.firing || timer.due > now) continue;
            dueTimers.emplace_back(id, std::make_shared<Work>(timer.work));
            if (timer.interval > 0) {
                // Keeps the rhythm when slightly late and drops missed turns when far behind. With
                // an interval of 1 due at 10, running at 10.2 sets 11, while running at 12.5 sets
                // 13.5.
                timer.due += timer.interval;
                if (timer.due <= now) timer.due = now + timer.interval;
            } else {
                // Kept in the map so that cancelTimer() can still reach it; the mark stops a
                // nested pass from picking it a second time.
                timer.firing = true; // removed after it ran, unless cancelled first
            }
        }
    }
    for (auto& work : posts) {
        runGuarded(work, "work posted to the run loop");
        ran = true;
    }
    for (auto& [id, work] : dueTimers) {
        {
            // Work earlier in this pass may have cancelled the timer: then it does not run.
            std::lock_guard lock(mutex_);
            auto it = timers_.find(id);
            if (it == timers_.end()) continue;
            // A one-shot timer leaves just before its work runs, so cancelling it from inside that
            // work does nothing.
            if (it->second.firing) timers_.erase(it);
        }
        runGuarded(*work, "a run-loop timer");
        ran = true;
    }
    if (ready > 0) {
        for (size_t i = 1; i < pfds.size(); ++i) {
            // Hang-ups and errors count as readable, so the reader gets to notice that the other
            // end is gone.
            if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            bool live;
            {
                std::lock_guard lock(mutex_);
                // Checked by id, not by descriptor: a number closed and reused during this pass
                // has a new id and is not mistaken for the old watch.
                live = fds_.count(fdIds[i - 1]) > 0;
            }
            if (!live) continue;
            runGuarded(*fdWork[i - 1], "the reader of a watched descriptor");
            ran = true;
        }
    }
    runningLoop = previous;
    return ran;
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) break;
        }
        // The timeout is only an upper bound, as posts, new timers and stop() cut the poll short.
        // A stop takes effect between passes, so the current one finishes first.
        runOnce(3600);
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const double deadline = monotonicSeconds() + timeoutSeconds;
    for (;;) {
        if (done()) return true;
        double left = deadline - monotonicSeconds();
        if (left <= 0) return done();
        // Short slices, so a condition changed by another thread without a wake is noticed within
        // about 50 ms.
        runOnce(std::min(left, 0.05));
    }
}

RunLoopThread::RunLoopThread(std::string name) : name_(std::move(name)), loop_(std::make_unique<RunLoop>()) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] {
        // Linux allows 15 characters and a NUL, and refuses longer names outright:
        // "varandel.app-events" shows as "varandel.app-ev".
        pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
        runningLoop = loop_.get();
        ready.set_value();
        loop_->run();
    });
    // The thread refers to the local promise, so the constructor must not return before it is set.
    // By then current() on that thread gives this loop.
    started.wait();
}

RunLoopThread::~RunLoopThread() {
    loop_->stop();
    if (thread_.joinable()) thread_.join();
}

RunLoopThread& RunLoopThread::accessibility() {
    // Started on first use and never deleted, so no destructor stops the thread while the process
    // exits.
    static RunLoopThread* thread = new RunLoopThread("varandel.app-events");
    return *thread;
}

RunLoopThread& RunLoopThread::input() {
    static RunLoopThread* thread = new RunLoopThread("varandel.input");
    return *thread;
}

std::string currentThreadName() {
    // Zeroed, so a failed call gives an empty name.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace host
