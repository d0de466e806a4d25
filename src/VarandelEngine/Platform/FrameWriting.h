#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <functional>
#include <optional>

namespace varandel {

// The asynchronous writer of window frames, with feedback. write() returns at once and is called
// for every animation step; a pending frame for the same window is replaced, so a slow app gets
// only the latest frame instead of a backlog.
class FrameWriting {
  public:
    // (window, size asked, size the app kept, size of the previously applied frame when known)
    using ResizeHandler =
        std::function<void(WindowID window, Size asked, Size kept, std::optional<Size> previous)>;

    virtual ~FrameWriting() = default;

    // Called on the main thread when an app did not take the size written.
    ResizeHandler onResize;
    // Called on the main thread after written frames were applied; at most one notice pending.
    std::function<void()> onApplied;

    // writeSize false moves the window without resizing it.
    virtual void write(WindowID id, ProcessID pid, const WindowHandle& window, Rect frame,
                       bool writeSize) = 0;
    // The last frame written or noted for the window.
    virtual std::optional<Rect> appliedFrame(WindowID id) const = 0;
    // Record the window's real frame without writing it.
    virtual void noteApplied(WindowID id, Rect frame) = 0;
    // A size was written to the window less than `within` seconds ago.
    virtual bool resizedRecently(WindowID id, double within) const = 0;
    // The app failed to answer a write or a raise within the last 3 seconds.
    virtual bool isBusy(ProcessID pid) const = 0;
    // One of the app's writes or raises took longer than 0.12 s less than `within` seconds ago.
    virtual bool wasSluggish(ProcessID pid, double within) const = 0;
    // Drop everything kept about the app: queue, pending writes, busy and sluggish records.
    virtual void forget(ProcessID pid) = 0;
    // Drop the window's applied frame and last resize time.
    virtual void forgetWindow(WindowID id) = 0;
    // Drop every pending write, then wait for writes already under way. Used when tiling stops.
    virtual void drain() = 0;
};

} // namespace varandel
