#pragma once

#include "VarandelEngine/Platform/FrameWriting.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace varandel {

struct FrameWrite {
    WindowID window = 0;
    ProcessID pid = 0;
    Rect frame;
    bool writeSize = false;
    double time = 0; // scheduler time of the call, or of the application for applied writes
    bool operator==(const FrameWrite&) const = default;
};

// A frame writer that records every write and applies them as a slow app would: a write waits
// until the clock runs (or longer, see setApplyDelay), and a newer write for the same window
// replaces a waiting one. Apps can be made to refuse sizes; the refusal comes back through
// onResize as on the real system. When `onFrameApplied` is set (the test platform points it at the
// desktop), every applied frame is passed on so the desktop's windows follow.
class TestFrameWriter : public FrameWriting {
  public:
    explicit TestFrameWriter(std::shared_ptr<TestScheduler> scheduler);

    // ---- FrameWriting ----
    void write(WindowID id, ProcessID pid, const WindowHandle& window, Rect frame, bool writeSize) override;
    std::optional<Rect> appliedFrame(WindowID id) const override;
    void noteApplied(WindowID id, Rect frame) override;
    bool resizedRecently(WindowID id, double within) const override;
    bool isBusy(ProcessID pid) const override;
    bool wasSluggish(ProcessID pid, double within) const override;
    void forget(ProcessID pid) override;
    void forgetWindow(WindowID id) override;
    void drain() override;

    // ---- How apps take frames ----
    // Seconds between the first waiting write and the batch being applied (0: next run of the clock).
    void setApplyDelay(double seconds) { applyDelay_ = seconds; }
    // Off: writes wait until applyPending() is called.
    void setAutoApply(bool on) { autoApply_ = on; }
    // The app keeps this size whatever size is written.
    void keepSize(WindowID id, Size kept) { keptSizes_[id] = kept; }
    // The app refuses anything smaller than this, keeping the larger of the two on each axis.
    void setMinimumSize(WindowID id, Size minimum) { minimumSizes_[id] = minimum; }
    void clearSizeRules(WindowID id);
    // The app failed to answer a write just now (busy for 3 seconds).
    void markBusy(ProcessID pid);
    // One of the app's writes took long just now.
    void markSluggish(ProcessID pid);

    // Applies every waiting write now, in the order the windows were first written.
    void applyPending();

    std::function<void(WindowID, Rect)> onFrameApplied;

    // ---- What was written ----
    const std::vector<FrameWrite>& calls() const { return calls_; }
    const std::vector<FrameWrite>& applied() const { return applied_; }
    std::vector<FrameWrite> callsFor(WindowID id) const;
    std::vector<FrameWrite> appliedFor(WindowID id) const;
    std::optional<FrameWrite> lastCall(WindowID id) const;
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    int drainCount() const { return drains_; }
    const std::vector<ProcessID>& forgottenApps() const { return forgottenApps_; }
    const std::vector<WindowID>& forgottenWindows() const { return forgottenWindows_; }
    void clearRecords();

    static constexpr double busyFor = 3.0;

  private:
    struct Pending {
        FrameWrite write;
        std::uint64_t order = 0;
    };
    Size sizeKept(WindowID id, Size asked) const;

    std::shared_ptr<TestScheduler> scheduler_;
    std::map<WindowID, Pending> pending_;
    std::uint64_t order_ = 0;
    std::shared_ptr<ScheduledTask> applyTask_;
    std::map<WindowID, Rect> appliedFrames_;
    std::map<WindowID, double> lastResize_;
    std::map<ProcessID, double> busySince_;
    std::map<ProcessID, double> sluggishAt_;
    std::map<WindowID, Size> keptSizes_;
    std::map<WindowID, Size> minimumSizes_;
    std::vector<FrameWrite> calls_;
    std::vector<FrameWrite> applied_;
    std::vector<ProcessID> forgottenApps_;
    std::vector<WindowID> forgottenWindows_;
    double applyDelay_ = 0;
    bool autoApply_ = true;
    int drains_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varandel
