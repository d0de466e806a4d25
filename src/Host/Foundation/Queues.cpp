/*
 * Runs posted tasks in one of three places: on a serial queue's own thread, on whichever thread
 * drains the main queue, or on a small shared pool of workers. Serial and main queues keep their
 * tasks in a TaskList ordered by due time, while the pool is first in, first out. Tasks taken from
 * a queue run with its mutex released, so they may post more work, and an exception they throw is
 * logged instead of ending the thread. Delays are measured on the steady clock unless a test
 * supplies another.
 */
#include "Host/Foundation/Queues.h"

#include "Host/Foundation/LogSink.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <pthread.h>

namespace host {
namespace {

// Set once by each serial queue's thread and null on other threads, so isCurrent() needs no lock.
thread_local const SerialQueue* currentQueue = nullptr;

// Zero, negative and NaN delays all fail the comparison and mean now. The cap of 1e9 seconds,
// about 31 years, keeps the conversion in range: it is 1e18 nanoseconds, and a signed 64-bit count
// ends near 9.2e18.
TaskList::Clock::time_point dueIn(double seconds, TaskList::Clock::time_point now = TaskList::Clock::now()) {
    if (!(seconds > 0)) return now;
    seconds = std::min(seconds, 1e9);
    return now +
           std::chrono::duration_cast<TaskList::Clock::duration>(std::chrono::duration<double>(seconds));
}

// A task that throws must not take its thread down with it.
void runGuarded(const Task& task, const std::string& where) {
    try {
        task();
    } catch (const std::exception& e) {
        LogSink::shared().write(LogLevel::error, "host", "queues", where + ": task threw: " + e.what());
    } catch (...) {
        LogSink::shared().write(LogLevel::error, "host", "queues", where + ": task threw");
    }
}

void nameThread(const std::string& label) {
    // The kernel keeps 15 characters of a thread's name.
    std::string name = label.substr(0, 15);
    // A longer name would be refused outright, not shortened, hence the cut above.
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace

// ---- TaskList ----

void TaskList::add(Task task, Clock::time_point due) {
    // The rising number breaks ties between equal due times, which a priority queue alone would
    // return in no fixed order.
    items_.push(Item{due, next_++, std::make_shared<Task>(std::move(task))});
}

std::optional<Task> TaskList::takeDue(Clock::time_point now) {
    if (items_.empty() || items_.top().due > now) return std::nullopt;
    // top() gives only const access, but the task sits behind a shared pointer, so it can still be
    // moved out before the pop.
    Task task = std::move(*items_.top().task);
    items_.pop();
    return task;
}

std::optional<TaskList::Clock::time_point> TaskList::nextDue() const {
    if (items_.empty()) return std::nullopt;
    return items_.top().due;
}

void TaskList::clear() {
    items_ = {};
}

// ---- ManualClock ----

ManualClock::ManualClock(double start)
    : ticks_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(start)).count()) {}

ManualClock::Clock::time_point ManualClock::now() const {
    return Clock::time_point(Clock::duration(ticks_.load()));
}

double ManualClock::seconds() const {
    return std::chrono::duration<double>(Clock::duration(ticks_.load())).count();
}

// A step of zero or less leaves the time alone but still waits for the queues. For example, with
// tasks due at 3 and 5, advancing from 0 to 5 queues an empty task due at 5 with a later number,
// so both run before it.
void ManualClock::advance(double seconds) {
    if (seconds > 0)
        ticks_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)).count();
    // A task queued now falls due now, behind every task due by now: once it has run, so have they.
    std::lock_guard lock(queuesMutex_);
    for (SerialQueue* queue : queues_)
        queue->sync([] {});
}

void ManualClock::attach(SerialQueue* queue) {
    std::lock_guard lock(queuesMutex_);
    queues_.push_back(queue);
}

// Waits while advance() holds the list, so a queue cannot leave it in the middle of being synced.
void ManualClock::detach(SerialQueue* queue) {
    std::lock_guard lock(queuesMutex_);
    std::erase(queues_, queue);
}

// ---- SerialQueue ----

SerialQueue::SerialQueue(std::string label, std::shared_ptr<ManualClock> clock)
    : label_(std::move(label)), clock_(std::move(clock)) {
    if (clock_) clock_->attach(this);
    thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    if (clock_) clock_->detach(this);
    {
        // Set under the mutex, so the thread cannot miss it between checking the flag and starting
        // to wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

TaskList::Clock::time_point SerialQueue::now() const {
    return clock_ ? clock_->now() : TaskList::Clock::now();
}

void SerialQueue::async(Task task) {
    {
        // The clock is read under the same lock that numbers the task, so tasks posted from
        // several threads get due times in the order they are added.
        std::lock_guard lock(mutex_);
        tasks_.add(std::move(task), now());
    }
    wake_.notify_one();
}

void SerialQueue::asyncAfter(double seconds, Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.add(std::move(task), dueIn(seconds, now()));
    }
    wake_.notify_one();
}

// On the queue's own thread, waiting would block the very thread that has to run the task, so it
// is called directly and its exceptions reach the caller. From other threads an exception is
// logged, and the promise is still fulfilled. Capturing by reference works because the caller
// stays here until then.
void SerialQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    async([&] {
        runGuarded(task, label_);
        done.set_value();
    });
    done.get_future().wait();
}

bool SerialQueue::isCurrent() const {
    return currentQueue == this;
}

std::size_t SerialQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void SerialQueue::run() {
    nameThread(label_);
    currentQueue = this;
    std::unique_lock lock(mutex_);
    while (true) {
        // Due tasks are taken before the stop flag is looked at, so a stopping queue first
        // finishes what is due, including due tasks that those tasks add. Delayed ones still
        // waiting are dropped after the loop.
        if (auto task = tasks_.takeDue(now())) {
            ++started_;
            lock.unlock();
            runGuarded(*task, label_);
            lock.lock();
            continue;
        }
        if (stopping_) break;
        // A manual clock moves only when its test says, and that wakes the queue with a task.
        if (auto due = tasks_.nextDue(); due && !clock_)
            wake_.wait_until(lock, *due);
        else
            wake_.wait(lock);
    }
    tasks_.clear();
}

// ---- MainQueue ----

MainQueue::MainQueue() : mainThread_(std::this_thread::get_id()) {}

MainQueue& MainQueue::shared() {
    static MainQueue* queue = new MainQueue(); // never destroyed: other threads may still post
    return *queue;
}

// Call without the mutex held. The handler is copied under the lock but called outside it, so it
// may use this queue itself without deadlocking.
void MainQueue::added() {
    Task wake;
    {
        std::lock_guard lock(mutex_);
        wake = wake_;
    }
    changed_.notify_all();
    if (wake) wake();
}

void MainQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.add(std::move(task), now());
    }
    added();
}

void MainQueue::asyncAfter(double seconds, Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.add(std::move(task), dueIn(seconds, now()));
    }
    added();
}

// A replacement clock is called under the queue's mutex, so it must not call back into the queue.
MainQueue::Clock::time_point MainQueue::now() const {
    return clock_ ? clock_() : Clock::now();
}

void MainQueue::setClockForTesting(std::function<Clock::time_point()> clock) {
    {
        std::lock_guard lock(mutex_);
        clock_ = std::move(clock);
    }
    // Waiters worked out their wake-up time from the old clock, so they have to look again.
    changed_.notify_all();
}

bool MainQueue::runOne() {
    std::optional<Task> task;
    {
        std::lock_guard lock(mutex_);
        task = tasks_.takeDue(now());
    }
    if (!task) return false;
    ++started_;
    runGuarded(*task, "main");
    return true;
}

// Does not return while the tasks it runs keep adding others that are already due.
int MainQueue::drain() {
    int ran = 0;
    while (runOne())
        ++ran;
    return ran;
}

bool MainQueue::waitForWork(std::chrono::milliseconds timeout) {
    // The timeout is real time; when a task falls due is asked of the queue's clock, which a test
    // may move by hand, so then the wait looks again every millisecond.
    auto deadline = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    while (true) {
        auto due = tasks_.nextDue();
        if (due && *due <= now()) return true;
        const auto real = Clock::now();
        if (real >= deadline) return false;
        // On the steady clock, a task due in 40 ms with a 100 ms timeout gives a 40 ms wait. A
        // task added earlier than that wakes the wait through changed_, and the loop works the
        // time out afresh.
        auto until = clock_ ? std::min(real + std::chrono::milliseconds(1), deadline)
                            : (due ? std::min(*due, deadline) : deadline);
        changed_.wait_until(lock, until);
    }
}

std::optional<MainQueue::Clock::time_point> MainQueue::nextDue() const {
    std::lock_guard lock(mutex_);
    return tasks_.nextDue();
}

std::size_t MainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void MainQueue::clear() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

void MainQueue::setWakeHandler(Task handler) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(handler);
}

void MainQueue::setMainThread(std::thread::id id) {
    std::lock_guard lock(mutex_);
    mainThread_ = id;
}

bool MainQueue::isMainThread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == mainThread_;
}

// ---- GlobalQueue ----

namespace {

// A fixed set of detached threads sharing one list. They hold a pointer to the pool and never exit
// their loop, so the pool must never be destroyed.
class WorkerPool {
  public:
    WorkerPool() {
        // hardware_concurrency() may return 0 when the count is unknown, which becomes 2 workers;
        // 16 cores give 4.
        unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        for (unsigned i = 0; i < count; ++i) {
            std::thread([this] {
                nameThread("global");
                std::unique_lock lock(mutex_);
                while (true) {
                    // The condition covers spurious wake-ups and tasks added while no worker was
                    // waiting. The lock is then held through the pop, so no two workers take the
                    // same task.
                    wake_.wait(lock, [&] { return !tasks_.empty(); });
                    Task task = std::move(tasks_.front());
                    tasks_.pop_front();
                    lock.unlock();
                    runGuarded(task, "global");
                    lock.lock();
                }
            }).detach();
        }
    }
    void add(Task task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
};

} // namespace

void GlobalQueue::async(Task task) {
    static WorkerPool* pool = new WorkerPool(); // workers live as long as the process
    pool->add(std::move(task));
}

} // namespace host
