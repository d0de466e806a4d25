#pragma once

#include "VarandelEngine/Windows/WindowRecords.h"

#include <optional>
#include <set>
#include <string>

namespace varandel {

class WindowManager;

// Turns the manager's wish to focus a window into a focus change in its app, and focus changes
// that apps report into the manager's state. Made by the manager on first use; holds it without
// owning it.
class FocusController {
  public:
    struct PendingFocus {
        WindowID id = 0;
        ProcessID pid = 0;
        std::optional<WindowID> previous;
        double until = 0;
        bool retried = false;
    };
    struct QuietFocus {
        WindowID id = 0;
        double until = 0;
    };

    explicit FocusController(WindowManager& manager);
    FocusController(const FocusController&) = delete;
    FocusController& operator=(const FocusController&) = delete;

    int requests = 0;
    int applied = 0;
    std::optional<PendingFocus> pendingFocus;
    std::optional<QuietFocus> quietFocus;
    std::optional<WindowID> revealAfterClick;
    double lastPointerCheck = 0;
    std::optional<WindowID> logged;
    std::optional<WindowID> heldBack;
    std::optional<double> holdNextUntil;
    std::set<std::string> slowToActivate; // bundle identifiers, kept in the user defaults

    void request(WindowID id, bool warp);
    void focusChanged(ProcessID pid, bool activated, bool reveal);
    void mouseReleased();
    void pointerMoved();
    void forgetSlow(const std::optional<std::string>& bundleID);

    // Tiling stopped: no request, quiet focus, reveal after the click, held-back window or hold.
    // Counters and the slow apps stay.
    void clearPending();

    static constexpr const char* slowToActivateKey = "slowToActivate";

  private:
    void apply(WindowID id, ProcessID pid, bool reveal, int report);
    void writeSlow();

    WindowManager& manager;
};

} // namespace varandel
