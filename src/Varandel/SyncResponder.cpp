#include "Varandel/SyncResponder.h"

#include "Host/Desktop/RunLoop.h"
#include "Varandel/X11/FrameWriter.h"
#include "Varandel/X11/X11Scheduler.h"

#include <atomic>

namespace varandel {

std::shared_ptr<SyncResponder> SyncResponder::listen(std::shared_ptr<host::Desktop> desktop,
                                                     Toolkit toolkit) {
    std::shared_ptr<SyncResponder> responder(new SyncResponder(std::move(desktop), std::move(toolkit)));
    std::weak_ptr<SyncResponder> weak = responder;
    // The handler holds the inbox, not the responder: it runs on the window server's thread, which
    // must never be the one to end the responder.
    responder->desktop_->setSyncHandler([inbox = responder->inbox_, weak](const host::SyncRequest& request) {
        std::lock_guard lock(inbox->mutex);
        if (inbox->waiting.size() >= maxWaiting) inbox->waiting.erase(inbox->waiting.begin());
        inbox->waiting.push_back(request);
        if (inbox->scheduled) return;
        inbox->scheduled = true;
        host::MainQueue::shared().async([weak] {
            if (auto self = weak.lock()) self->begin();
        });
    });
    return responder;
}

SyncResponder::SyncResponder(std::shared_ptr<host::Desktop> desktop, Toolkit toolkit)
    : desktop_(std::move(desktop)), toolkit_(std::move(toolkit)) {}

SyncResponder::~SyncResponder() {
    desktop_->setSyncHandler(nullptr);
}

void SyncResponder::begin() {
    if (busy_) return; // the passes under way look at the inbox again when they finish
    {
        std::lock_guard lock(inbox_->mutex);
        inbox_->scheduled = false;
        answering_.swap(inbox_->waiting);
        inbox_->waiting.clear();
    }
    if (answering_.empty()) return;
    busy_ = true;
    passes_ = 0;
    started_ = host::monotonicSeconds();
    startPass();
}

std::map<const host::SerialQueue*, std::uint64_t>
SyncResponder::queueTasks(const std::vector<std::shared_ptr<host::SerialQueue>>& queues) {
    std::map<const host::SerialQueue*, std::uint64_t> tasks;
    for (const auto& queue : queues)
        tasks[queue.get()] = queue->started();
    return tasks;
}

void SyncResponder::startPass() {
    ++passes_;
    marks_.events = host::EventReaders::handled();
    // This task has begun already: only the ones after it count.
    marks_.mainTasks = host::MainQueue::shared().started();
    marks_.queueTasks = queueTasks(FrameWriter::allQueues());
    std::weak_ptr<SyncResponder> weak = weak_from_this();
    host::EventReaders::catchUpAll([weak] {
        host::MainQueue::shared().async([weak] {
            if (auto self = weak.lock()) self->afterReaders();
        });
    });
}

void SyncResponder::afterReaders() {
    // A reader hands some of what it heard to listeners on the main run loop (a change of displays,
    // an app that quit), not to the main queue: the two run in no set order, so this waits for
    // whatever the run loop was handed before it.
    std::weak_ptr<SyncResponder> weak = weak_from_this();
    host::RunLoop::main().post([weak] {
        host::MainQueue::shared().async([weak] {
            if (auto self = weak.lock()) self->afterMainLoop();
        });
    });
}

void SyncResponder::afterMainLoop() {
    // Everything the readers handed the main queue before this ran before it. Now the app queues:
    // a task queued on each behind what it holds.
    const auto queues = FrameWriter::allQueues();
    struct Left {
        std::atomic<std::size_t> count;
    };
    auto left = std::make_shared<Left>();
    left->count = queues.size() + 1;
    std::weak_ptr<SyncResponder> weak = weak_from_this();
    auto one = [left, weak] {
        if (--left->count != 0) return;
        host::MainQueue::shared().async([weak] {
            if (auto self = weak.lock()) self->afterQueues();
        });
    };
    for (const auto& queue : queues)
        queue->async(one);
    one();
}

void SyncResponder::afterQueues() {
    std::weak_ptr<SyncResponder> weak = weak_from_this();
    auto next = [weak](bool moving) {
        host::MainQueue::shared().async([weak, moving] {
            if (auto self = weak.lock()) self->afterToolkit(moving);
        });
    };
    if (toolkit_)
        toolkit_(next);
    else
        next(false);
}

void SyncResponder::afterToolkit(bool toolkitMoving) {
    bool quiet = host::EventReaders::handled() == marks_.events;
    // Besides this one, only the tasks after the readers, the run loop and the app queues: anything
    // else is the app at work.
    quiet = quiet && host::MainQueue::shared().started() == marks_.mainTasks + 4;
    const auto now = queueTasks(FrameWriter::allQueues());
    for (const auto& [queue, tasks] : now) {
        // A queue new since the pass began, or one that ran more than the task put behind its work,
        // was at work.
        auto before = marks_.queueTasks.find(queue);
        if (before == marks_.queueTasks.end() || tasks != before->second + 1) quiet = false;
    }
    if (now.size() != marks_.queueTasks.size()) quiet = false;
    const host::WindowServer* server = desktop_->windowServer();
    const bool moving = toolkitMoving || X11Scheduler::framesRunning() > 0 ||
                        (server && server->holdsAnyWindow()) || (settling_ && settling_());
    if ((quiet && !moving) || host::monotonicSeconds() - started_ > maxSeconds) {
        finish();
        return;
    }
    if (!quiet) {
        startPass();
        return;
    }
    // Nothing was done, but something moves: the next pass comes with its next frame.
    std::weak_ptr<SyncResponder> weak = weak_from_this();
    host::MainQueue::shared().asyncAfter(movingPause, [weak] {
        if (auto self = weak.lock()) self->startPass();
    });
}

void SyncResponder::finish() {
    for (const host::SyncRequest& request : answering_)
        desktop_->answerSync(request);
    lastPasses_ = passes_;
    lastAnswered_ = answering_.size();
    answering_.clear();
    busy_ = false;
    // Requests that came during these passes start passes of their own.
    begin();
}

} // namespace varandel
