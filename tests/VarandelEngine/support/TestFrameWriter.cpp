/*
 * Keeps at most one waiting write per window in `pending_`, and applies the waiting ones as a
 * batch on the test scheduler's clock. `write` records the call, merges it into the queue and
 * makes sure one task is scheduled; `applyPending` then settles the size each window ends up with
 * and reports it through the callbacks. The time questions compare stamps in per-window and
 * per-app maps with that same clock, so their answers change only as the test advances it.
 */
#include "VarandelEngine/support/TestFrameWriter.h"

#include <algorithm>

namespace varandel {

TestFrameWriter::TestFrameWriter(std::shared_ptr<TestScheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

void TestFrameWriter::write(WindowID id, ProcessID pid, const WindowHandle&, Rect frame, bool writeSize) {
    FrameWrite w{id, pid, frame, writeSize, scheduler_->now()};
    // Recorded before merging, so `calls()` shows `writeSize` as the caller asked for it, even
    // when the queued write gains it below.
    calls_.push_back(w);
    auto it = pending_.find(id);
    if (it != pending_.end()) {
        // The latest frame wins, but a size asked by the replaced write must still be written.
        w.writeSize = w.writeSize || it->second.write.writeSize;
        // Only the write is replaced and `order` stays: writes for A, B, then A again are applied
        // as A, B.
        it->second.write = w;
    } else {
        pending_[id] = {w, order_++};
    }
    // One task serves the whole batch, so the delay counts from the first waiting write and later
    // ones don't extend it.
    if (autoApply_ && !applyTask_) {
        std::weak_ptr<bool> alive = alive_;
        applyTask_ = scheduler_->after(applyDelay_, [this, alive] {
            // `alive_` dies with the writer, so a task that outlives it returns before touching
            // `this`.
            if (!alive.lock()) return;
            applyTask_.reset();
            applyPending();
        });
    }
}

Size TestFrameWriter::sizeKept(WindowID id, Size asked) const {
    // A kept size wins over a minimum. With only a minimum of 400x200, asking for 300x500 gives
    // 400x500.
    if (auto k = keptSizes_.find(id); k != keptSizes_.end()) return k->second;
    if (auto m = minimumSizes_.find(id); m != minimumSizes_.end())
        return {std::max(asked.width, m->second.width), std::max(asked.height, m->second.height)};
    return asked;
}

void TestFrameWriter::applyPending() {
    if (applyTask_) {
        applyTask_->cancel();
        applyTask_.reset();
    }
    if (pending_.empty()) return;
    std::vector<Pending> batch;
    for (auto& [id, p] : pending_)
        batch.push_back(p);
    // Emptied before any callback runs, so a write made from a callback joins a new batch instead
    // of this one.
    pending_.clear();
    // The map iterates by window id; sorting restores the order of first writes.
    std::sort(batch.begin(), batch.end(),
              [](const Pending& a, const Pending& b) { return a.order < b.order; });

    const double now = scheduler_->now();
    for (const auto& p : batch) {
        FrameWrite w = p.write;
        std::optional<Rect> before = appliedFrame(w.window);
        Rect result = w.frame;
        // With no earlier frame known, a move takes the size it was given.
        if (!w.writeSize) {
            // A move keeps whatever size the window has.
            if (before) result.size = before->size;
        } else {
            result.size = sizeKept(w.window, w.frame.size);
            lastResize_[w.window] = now;
        }
        appliedFrames_[w.window] = result;
        w.time = now;
        w.frame = result;
        applied_.push_back(w);
        if (onFrameApplied) onFrameApplied(w.window, result);
        // `w.frame` already holds the result, so the size asked for is read from `p.write`. Asking
        // for width 300 against a minimum of 400 reports 300 asked, 400 kept.
        if (w.writeSize && result.size != p.write.frame.size && onResize) {
            std::optional<Size> previous;
            if (before) previous = before->size;
            onResize(w.window, p.write.frame.size, result.size, previous);
        }
    }
    if (onApplied) onApplied();
}

std::optional<Rect> TestFrameWriter::appliedFrame(WindowID id) const {
    auto it = appliedFrames_.find(id);
    if (it == appliedFrames_.end()) return std::nullopt;
    return it->second;
}

// Changes the known frame only: no entry in `applied_`, no resize stamp, no callback.
void TestFrameWriter::noteApplied(WindowID id, Rect frame) {
    appliedFrames_[id] = frame;
}

bool TestFrameWriter::resizedRecently(WindowID id, double within) const {
    auto it = lastResize_.find(id);
    return it != lastResize_.end() && scheduler_->now() - it->second < within;
}

bool TestFrameWriter::isBusy(ProcessID pid) const {
    auto it = busySince_.find(pid);
    return it != busySince_.end() && scheduler_->now() - it->second < busyFor;
}

bool TestFrameWriter::wasSluggish(ProcessID pid, double within) const {
    auto it = sluggishAt_.find(pid);
    return it != sluggishAt_.end() && scheduler_->now() - it->second < within;
}

void TestFrameWriter::forget(ProcessID pid) {
    forgottenApps_.push_back(pid);
    // A task already scheduled stays; if it finds the queue empty, it returns without calling
    // `onApplied`.
    std::erase_if(pending_, [pid](const auto& entry) { return entry.second.write.pid == pid; });
    busySince_.erase(pid);
    sluggishAt_.erase(pid);
}

void TestFrameWriter::forgetWindow(WindowID id) {
    forgottenWindows_.push_back(id);
    appliedFrames_.erase(id);
    lastResize_.erase(id);
}

// Waiting writes are dropped, not applied, though `calls_` still lists them.
void TestFrameWriter::drain() {
    ++drains_;
    pending_.clear();
    if (applyTask_) {
        applyTask_->cancel();
        applyTask_.reset();
    }
}

void TestFrameWriter::clearSizeRules(WindowID id) {
    keptSizes_.erase(id);
    minimumSizes_.erase(id);
}

void TestFrameWriter::markBusy(ProcessID pid) {
    busySince_[pid] = scheduler_->now();
}
void TestFrameWriter::markSluggish(ProcessID pid) {
    sluggishAt_[pid] = scheduler_->now();
}

std::vector<FrameWrite> TestFrameWriter::callsFor(WindowID id) const {
    std::vector<FrameWrite> out;
    for (const auto& w : calls_)
        if (w.window == id) out.push_back(w);
    return out;
}

std::vector<FrameWrite> TestFrameWriter::appliedFor(WindowID id) const {
    std::vector<FrameWrite> out;
    for (const auto& w : applied_)
        if (w.window == id) out.push_back(w);
    return out;
}

std::optional<FrameWrite> TestFrameWriter::lastCall(WindowID id) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->window == id) return *it;
    return std::nullopt;
}

// Clears the history only; waiting writes, known frames, size rules and the drain count remain.
void TestFrameWriter::clearRecords() {
    calls_.clear();
    applied_.clear();
    forgottenApps_.clear();
    forgottenWindows_.clear();
}

} // namespace varandel
