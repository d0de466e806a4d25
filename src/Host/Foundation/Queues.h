#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace host {

using Task = std::function<void()>;

// Tasks kept in the order they are due: by time, then by submission.
class TaskList {
  public:
    using Clock = std::chrono::steady_clock;

    void add(Task task, Clock::time_point due);
    // The earliest task due at or before `now`, taken out of the list.
    std::optional<Task> takeDue(Clock::time_point now);
    std::optional<Clock::time_point> nextDue() const;
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    void clear();

  private:
    struct Item {
        Clock::time_point due;
        std::uint64_t order;
        std::shared_ptr<Task> task;
        bool operator>(const Item& other) const {
            return due != other.due ? due > other.due : order > other.order;
        }
    };
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> items_;
    std::uint64_t next_ = 0;
};

class SerialQueue;

// A clock for tests that stands still until the test moves it. Serial queues made over it take
// their delays from it, so a delayed task falls due when the test says and never by waiting.
class ManualClock {
  public:
    using Clock = TaskList::Clock;

    // Starts at `start` seconds past the clock's zero.
    explicit ManualClock(double start = 0);
    Clock::time_point now() const;
    // Seconds past the clock's zero.
    double seconds() const;
    // Moves the time on, then returns once every serial queue over this clock has run every task
    // that had fallen due by then. Not to be called from a task of such a queue, nor while one of
    // them makes or ends another queue over this clock.
    void advance(double seconds);

  private:
    friend class SerialQueue;
    void attach(SerialQueue* queue);
    void detach(SerialQueue* queue);

    std::atomic<Clock::rep> ticks_;
    std::mutex queuesMutex_;
    std::vector<SerialQueue*> queues_;
};

// One background thread that runs tasks one at a time, in the order they were queued (delayed
// tasks when they fall due). The thread carries the label as its name, so it shows in crash
// reports. Destroying the queue runs what is due already, drops delayed tasks and joins.
class SerialQueue {
  public:
    // Over the steady clock, or over a test's manual clock.
    explicit SerialQueue(std::string label, std::shared_ptr<ManualClock> clock = nullptr);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    void async(Task task);
    void asyncAfter(double seconds, Task task);
    // Runs the task on the queue and waits for it. Called from the queue itself, it runs at once.
    void sync(const Task& task);
    bool isCurrent() const;
    // Tasks queued and not yet started (delayed ones included).
    std::size_t pending() const;
    // How many tasks have begun to run since the queue was made.
    std::uint64_t started() const { return started_.load(); }

  private:
    void run();
    TaskList::Clock::time_point now() const;

    std::string label_;
    const std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    TaskList tasks_;
    bool stopping_ = false;
    std::atomic<std::uint64_t> started_{0};
    std::thread thread_;
};

// Work for the main thread. Nothing runs it by itself: the event loop drains it when woken (see
// setWakeHandler), and tests drain it by hand, so they decide when main-thread work happens.
class MainQueue {
  public:
    using Clock = TaskList::Clock;

    static MainQueue& shared();

    void async(Task task);
    void asyncAfter(double seconds, Task task);

    // Runs every task due now, including ones queued meanwhile that are due; returns how many ran.
    int drain();
    // Runs the earliest due task, if any.
    bool runOne();
    // Waits up to `timeout` for a task to fall due; true when one is due.
    bool waitForWork(std::chrono::milliseconds timeout);
    std::optional<Clock::time_point> nextDue() const;
    std::size_t pending() const;
    // How many tasks have begun to run since the process started.
    std::uint64_t started() const { return started_.load(); }
    // Forgets every queued task (between tests).
    void clear();

    // Called from the queuing thread whenever a task is added, so an event loop can schedule a
    // drain on the main thread.
    void setWakeHandler(Task handler);

    // The thread that counts as main: the one that first asked for the shared queue, unless set.
    void setMainThread(std::thread::id id);
    bool isMainThread() const;

    // Replaces the clock that delays are measured on, so tests decide when a delayed task falls
    // due; an empty function restores the steady clock.
    void setClockForTesting(std::function<Clock::time_point()> clock);

  private:
    MainQueue();
    void added();
    // Reads the clock; call with the mutex held.
    Clock::time_point now() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TaskList tasks_;
    Task wake_;
    std::thread::id mainThread_;
    std::function<Clock::time_point()> clock_;
    std::atomic<std::uint64_t> started_{0};
};

// Shared background workers for slow, independent jobs (searching crash reports, assembling a
// report). Tasks may run in any order and at the same time.
class GlobalQueue {
  public:
    static void async(Task task);
};

} // namespace host
