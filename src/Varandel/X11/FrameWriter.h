#pragma once

#include "Host/Foundation/Queues.h"
#include "Varandel/X11/ElementCalls.h"
#include "VarandelEngine/Platform/FrameWriting.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace varandel {

// Writes window frames to apps on one serial queue per app, so a slow app holds up only its own
// windows. Animation steps arrive faster than slow apps apply them, so each window has at most one
// pending frame and one scheduled flush: the latest frame wins. Every write sets the size (when
// asked) before the position and reads the result back; the size an app kept is reported through
// onResize, and the frame read back is what appliedFrame gives.
//
// The main thread calls every public member. Flushes run on the app queues; results reach the
// engine on the main queue. The lock guards the tables flushes update and is never held across a
// call to an app.
class FrameWriter final : public FrameWriting, public std::enable_shared_from_this<FrameWriter> {
  public:
    // The writer's delays and limits. The defaults are the product's; tests shorten the delays.
    struct Timing {
        double retryDelay = 0.25;    // between a failed position write and the next try
        int retries = 8;             // after the first try
        double busyFor = 3.0;        // an app counts as busy this long after a failure
        double sluggishAfter = 0.12; // a write or raise longer than this marks the app sluggish
        double enhancedFor = 5.0;    // how long the enhanced-interface reading is trusted
        double drainLimit = 1.5;     // longest drain() waits for writes under way
        double heightSlack = 2.0;    // a height further off than this makes the position be read back
    };

    using Clock = std::function<double()>; // seconds; only differences count

    static std::shared_ptr<FrameWriter> create(std::shared_ptr<ElementCalls> calls);
    static std::shared_ptr<FrameWriter> create(std::shared_ptr<ElementCalls> calls, Timing timing,
                                               Clock clock);
    ~FrameWriter() override;
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // ---- FrameWriting ----
    void write(WindowID id, ProcessID pid, const WindowHandle& window, Rect frame, bool writeSize) override;
    std::optional<Rect> appliedFrame(WindowID id) const override;
    void noteApplied(WindowID id, Rect frame) override;
    bool resizedRecently(WindowID id, double within) const override;
    bool isBusy(ProcessID pid) const override;
    bool wasSluggish(ProcessID pid, double within) const override;
    void forget(ProcessID pid) override;
    void forgetWindow(WindowID id) override;
    // Drops every pending write and waits for writes under way, at most Timing::drainLimit in all,
    // so a hung app cannot hold up stopping. Nothing queued before the drain is written after it:
    // a retry or a flush of an earlier write finds its job belongs to a drained run and drops it.
    void drain() override;

    // ---- For the window system ----
    // The app's serial queue ("varandel.writer"), given on first use; one is kept started ahead.
    std::shared_ptr<host::SerialQueue> queue(ProcessID pid);
    void async(ProcessID pid, std::function<void()> work);
    // No queue was started for the app yet: nothing for it can be waiting or under way.
    bool hasQueue(ProcessID pid) const { return queues_.count(pid) > 0; }
    // A raise to the app failed, or took long: recorded as a failed or slow write would be.
    void noteUnanswered(ProcessID pid);
    void noteSluggish(ProcessID pid);

    const std::shared_ptr<ElementCalls>& calls() const { return calls_; }
    const Timing& timing() const { return timing_; }
    double now() const { return clock_(); }

    // For tests and diagnostics: windows with a frame waiting to be written.
    int pendingCount() const;

    // The app queues of every frame writer alive, those started ahead included. Main thread.
    static std::vector<std::shared_ptr<host::SerialQueue>> allQueues();

  private:
    struct Job {
        ProcessID pid = 0;
        std::shared_ptr<host::SerialQueue> queue;
        ElementCalls::Element element;
        ElementCalls::Element app;
        Rect frame;
        bool writeSize = false;
        int attempts = 0;
        std::uint64_t run = 0; // the drain generation the job was made in
    };
    struct Enhanced {
        bool on = false;
        double checked = 0;
    };

    FrameWriter(std::shared_ptr<ElementCalls> calls, Timing timing, Clock clock);
    void flush(WindowID id);
    bool isEnhanced(const Job& job);
    void retry(WindowID id, Job job);
    void schedule(const std::shared_ptr<host::SerialQueue>& queue, WindowID id, double delay);
    // Starts the queue for the next new app, if the last one was handed out.
    void keepSpare();

    const std::shared_ptr<ElementCalls> calls_;
    const Timing timing_;
    const Clock clock_;

    // Main thread only.
    std::map<ProcessID, std::shared_ptr<host::SerialQueue>> queues_;
    std::shared_ptr<host::SerialQueue> spare_; // started ahead for the next app that needs one
    bool spareComing_ = false;                 // its start is waiting on the main queue
    std::map<ProcessID, ElementCalls::Element> apps_;

    mutable std::mutex lock_;
    std::map<WindowID, Job> pending_;
    std::map<ProcessID, Enhanced> enhanced_;
    std::map<ProcessID, double> unanswered_;
    std::map<ProcessID, double> sluggish_;
    std::map<WindowID, Rect> applied_;
    std::map<WindowID, double> sizedAt_;
    bool appliedNoticePending_ = false;
    std::uint64_t run_ = 0;
};

} // namespace varandel
