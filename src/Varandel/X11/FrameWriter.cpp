#include "Varandel/X11/FrameWriter.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>

namespace varandel {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr std::string_view kEnhancedInterface = "enhancedUserInterface";

// A queue is released by whoever drops the last reference, which may be a job finishing on that
// very queue. A queue cannot join its own thread, so the release then goes to the main queue.
std::shared_ptr<host::SerialQueue> makeQueue(const std::string& label) {
    return std::shared_ptr<host::SerialQueue>(new host::SerialQueue(label), [](host::SerialQueue* queue) {
        if (queue->isCurrent())
            host::MainQueue::shared().async([queue] { delete queue; });
        else
            delete queue;
    });
}

// Every writer alive, for allQueues(). A writer may end on any thread (its last holder can be a
// job on one of its queues), so the list has a lock of its own.
std::mutex writersMutex;
std::vector<FrameWriter*>& writers() {
    static auto* list = new std::vector<FrameWriter*>();
    return *list;
}

} // namespace

std::shared_ptr<FrameWriter> FrameWriter::create(std::shared_ptr<ElementCalls> calls) {
    return create(std::move(calls), Timing{}, steadySeconds);
}

std::shared_ptr<FrameWriter> FrameWriter::create(std::shared_ptr<ElementCalls> calls, Timing timing, Clock clock) {
    return std::shared_ptr<FrameWriter>(
        new FrameWriter(std::move(calls), timing, clock ? std::move(clock) : steadySeconds));
}

FrameWriter::FrameWriter(std::shared_ptr<ElementCalls> calls, Timing timing, Clock clock)
    : calls_(std::move(calls)), timing_(timing), clock_(std::move(clock)) {
    std::lock_guard lock(writersMutex);
    writers().push_back(this);
}

FrameWriter::~FrameWriter() {
    std::lock_guard lock(writersMutex);
    std::erase(writers(), this);
}

std::vector<std::shared_ptr<host::SerialQueue>> FrameWriter::allQueues() {
    std::vector<std::shared_ptr<host::SerialQueue>> all;
    std::lock_guard lock(writersMutex);
    for (const FrameWriter* writer : writers()) {
        for (const auto& [pid, queue] : writer->queues_)
            if (queue) all.push_back(queue);
        if (writer->spare_) all.push_back(writer->spare_);
    }
    return all;
}

std::shared_ptr<host::SerialQueue> FrameWriter::queue(ProcessID pid) {
    auto& entry = queues_[pid];
    if (!entry) {
        // A new app's first job must not wait for a thread to start: it gets the queue started
        // earlier for whichever app came next, and another is started for the app after it once
        // that first job is on its way (see keepSpare).
        entry = spare_ ? std::move(spare_) : makeQueue("varandel.writer");
    }
    return entry;
}

void FrameWriter::keepSpare() {
    if (spare_ || spareComing_) return;
    // Started once the work in hand is done: starting a thread takes a while, and the work that
    // handed out the last one is usually a new window on its way to its place.
    spareComing_ = true;
    std::weak_ptr<FrameWriter> weak = weak_from_this();
    host::MainQueue::shared().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->spareComing_ = false;
        if (!self->spare_) self->spare_ = makeQueue("varandel.writer");
    });
}

void FrameWriter::async(ProcessID pid, std::function<void()> work) {
    queue(pid)->async(std::move(work));
    keepSpare();
}

void FrameWriter::schedule(const std::shared_ptr<host::SerialQueue>& queue, WindowID id, double delay) {
    std::weak_ptr<FrameWriter> weak = weak_from_this();
    auto work = [weak, id] {
        if (auto self = weak.lock()) self->flush(id);
    };
    if (delay > 0)
        queue->asyncAfter(delay, std::move(work));
    else
        queue->async(std::move(work));
}

void FrameWriter::write(WindowID id, ProcessID pid, const WindowHandle& window, Rect frame, bool writeSize) {
    auto& app = apps_[pid];
    if (!app) app = calls_->application(pid);
    auto appQueue = queue(pid);

    bool wasPending = false;
    {
        std::lock_guard guard(lock_);
        auto it = pending_.find(id);
        wasPending = it != pending_.end();
        Job job = wasPending ? it->second : Job{pid, appQueue, window.object, app, {}, false, 0, run_};
        job.frame = frame;
        job.attempts = 0;
        // A move-only write never takes back a size still waiting to be written.
        if (writeSize) job.writeSize = true;
        pending_[id] = std::move(job);
    }
    if (wasPending) return;
    // A new window waiting to be shown goes to its place before the app queues get round to it.
    calls_->placeAhead(window.object, frame, writeSize);
    schedule(appQueue, id, 0);
    keepSpare();
}

void FrameWriter::flush(WindowID id) {
    Job job;
    {
        std::lock_guard guard(lock_);
        auto it = pending_.find(id);
        if (it == pending_.end()) return; // written by an earlier flush, or dropped by drain()
        job = std::move(it->second);
        pending_.erase(it);
        if (job.run != run_) return;
    }

    const bool enhanced = isEnhanced(job);
    // Apps with the enhanced interface on animate every change themselves, slowly; it is turned
    // off for the write and back on afterwards.
    if (enhanced) calls_->setBoolAttribute(job.app, kEnhancedInterface, false);
    auto restoreEnhanced = [&] {
        if (enhanced) calls_->setBoolAttribute(job.app, kEnhancedInterface, true);
    };

    const double start = clock_();
    std::optional<Size> previous;
    {
        std::lock_guard guard(lock_);
        if (auto it = applied_.find(id); it != applied_.end()) previous = it->second.size;
    }

    if (job.writeSize) {
        std::lock_guard guard(lock_);
        sizedAt_[id] = start;
    }

    const ElementCalls::FrameResult written = calls_->writeFrame(job.element, job.frame, job.writeSize);
    if (!written.placed) {
        if (!written.gone) retry(id, job);
        restoreEnhanced();
        return;
    }

    Size recordedSize = job.frame.size;
    if (job.writeSize) {
        if (auto kept = written.kept) {
            recordedSize = *kept;
            std::weak_ptr<FrameWriter> weak = weak_from_this();
            const Size asked = job.frame.size;
            const std::uint64_t run = job.run;
            host::MainQueue::shared().async([weak, id, asked, kept = *kept, previous, run] {
                auto self = weak.lock();
                if (!self || !self->onResize) return;
                {
                    // A write of a drained run says nothing about the windows of the run now on.
                    std::lock_guard guard(self->lock_);
                    if (run != self->run_) return;
                }
                self->onResize(id, asked, kept, previous);
            });
        }
    } else if (previous) {
        recordedSize = *previous;
    } else if (auto read = calls_->size(job.element)) {
        recordedSize = *read;
    }

    Point recordedOrigin = job.frame.origin;
    // A window that kept another height may have been moved to keep its bottom edge in place.
    if (std::fabs(recordedSize.height - job.frame.height()) > timing_.heightSlack) {
        if (auto read = calls_->position(job.element)) recordedOrigin = *read;
    }

    bool postNotice = false;
    {
        std::lock_guard guard(lock_);
        applied_[id] = Rect(recordedOrigin, recordedSize);
        const double now = clock_();
        if (now - start > timing_.sluggishAfter) sluggish_[job.pid] = now;
        if (!appliedNoticePending_) {
            appliedNoticePending_ = true;
            postNotice = true;
        }
    }
    if (postNotice) {
        // One notice per turn of the main queue however many windows were written; when it runs,
        // every frame written before it was posted is recorded.
        std::weak_ptr<FrameWriter> weak = weak_from_this();
        host::MainQueue::shared().async([weak] {
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard guard(self->lock_);
                self->appliedNoticePending_ = false;
            }
            if (self->onApplied) self->onApplied();
        });
    }
    restoreEnhanced();
}

bool FrameWriter::isEnhanced(const Job& job) {
    {
        std::lock_guard guard(lock_);
        auto it = enhanced_.find(job.pid);
        if (it != enhanced_.end() && clock_() - it->second.checked < timing_.enhancedFor)
            return it->second.on;
    }
    const bool on = calls_->boolAttribute(job.app, kEnhancedInterface).value_or(false);
    std::lock_guard guard(lock_);
    enhanced_[job.pid] = Enhanced{on, clock_()};
    return on;
}

void FrameWriter::retry(WindowID id, Job job) {
    {
        std::lock_guard guard(lock_);
        unanswered_[job.pid] = clock_();
        if (job.attempts >= timing_.retries) return; // the first try and every retry failed
        if (job.run != run_) return;                 // stopped meanwhile
        if (pending_.count(id)) return;              // a newer frame arrived; it has its own flush
        job.attempts += 1;
        pending_[id] = job;
    }
    schedule(job.queue, id, timing_.retryDelay);
}

std::optional<Rect> FrameWriter::appliedFrame(WindowID id) const {
    std::lock_guard guard(lock_);
    auto it = applied_.find(id);
    if (it == applied_.end()) return std::nullopt;
    return it->second;
}

void FrameWriter::noteApplied(WindowID id, Rect frame) {
    std::lock_guard guard(lock_);
    applied_[id] = frame;
}

bool FrameWriter::resizedRecently(WindowID id, double within) const {
    std::lock_guard guard(lock_);
    auto it = sizedAt_.find(id);
    return it != sizedAt_.end() && clock_() - it->second < within;
}

bool FrameWriter::isBusy(ProcessID pid) const {
    std::lock_guard guard(lock_);
    auto it = unanswered_.find(pid);
    return it != unanswered_.end() && clock_() - it->second < timing_.busyFor;
}

bool FrameWriter::wasSluggish(ProcessID pid, double within) const {
    std::lock_guard guard(lock_);
    auto it = sluggish_.find(pid);
    return it != sluggish_.end() && clock_() - it->second < within;
}

void FrameWriter::noteUnanswered(ProcessID pid) {
    std::lock_guard guard(lock_);
    unanswered_[pid] = clock_();
}

void FrameWriter::noteSluggish(ProcessID pid) {
    std::lock_guard guard(lock_);
    sluggish_[pid] = clock_();
}

void FrameWriter::forget(ProcessID pid) {
    queues_.erase(pid);
    apps_.erase(pid);
    std::lock_guard guard(lock_);
    enhanced_.erase(pid);
    unanswered_.erase(pid);
    sluggish_.erase(pid);
}

void FrameWriter::forgetWindow(WindowID id) {
    std::lock_guard guard(lock_);
    applied_.erase(id);
    sizedAt_.erase(id);
}

int FrameWriter::pendingCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(pending_.size());
}

void FrameWriter::drain() {
    std::map<WindowID, Job> dropped;
    {
        std::lock_guard guard(lock_);
        dropped.swap(pending_);
        ++run_;
    }
    // Let go outside the lock: a job may hold the last reference to the queue of an app that has
    // quit, and releasing a queue waits for its thread, which may be waiting for this very lock to
    // flush that job.
    dropped.clear();
    // Every queue is asked at once and waited for together, against one deadline: a hung app
    // answers each message only after its time-out, and stopping must not wait for it.
    struct Latch {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t left = 0;
    };
    auto latch = std::make_shared<Latch>();
    latch->left = queues_.size();
    for (auto& [pid, queue] : queues_) {
        queue->async([latch] {
            std::lock_guard guard(latch->mutex);
            if (--latch->left == 0) latch->done.notify_all();
        });
    }
    std::unique_lock wait(latch->mutex);
    latch->done.wait_for(wait, std::chrono::duration<double>(timing_.drainLimit),
                         [&] { return latch->left == 0; });
}

} // namespace varandel
