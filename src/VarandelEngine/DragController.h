#pragma once

#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/Windows/ManagedWindow.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>
#include <optional>

namespace varandel {

class WindowManager;

// Follows mouse drags of windows. Made by the manager on first use; holds it without owning it.
//
// Temporary: no drag is ever recognised yet. `drag` stays empty, presses and window moves are
// ignored, and cancel() only forgets state. The relayout already leaves a dragged window alone
// through `drag`, so the real controller slots in without changes to the manager.
class DragController {
  public:
    struct Drag {
        WindowID id = 0;
        StripKey key;
    };

    explicit DragController(WindowManager& manager) : manager(manager) {}
    DragController(const DragController&) = delete;
    DragController& operator=(const DragController&) = delete;

    std::optional<Drag> drag;
    std::shared_ptr<ScheduledTask> polling;
    std::shared_ptr<ScheduledTask> contentPolling;
    std::optional<WindowID> carrying;
    bool resizedFloating = false;
    std::optional<double> contentScrolled;
    std::optional<StripKey> scrolledForContent;

    void pressed();
    void windowMoved(ManagedWindow& window, bool resized);
    // Cancels both timers and forgets the drag, the carried window and the content scrolling.
    void cancel();

  private:
    WindowManager& manager;
};

} // namespace varandel
