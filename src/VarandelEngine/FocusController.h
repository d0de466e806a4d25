#pragma once

#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace varandel {

class ManagedWindow;
class WindowManager;

// Turns the manager's wish to focus a window into a focus change in its app, and focus changes
// that apps report into the manager's state. Made by the manager on first use; holds it without
// owning it.
//
// Giving focus to another app's window is slow and unreliable: the app may take a second to
// answer, hand focus straight back to the window that had it, or be busy. So one request is kept
// pending with a deadline, confirmed after a while and asked again while the app is busy; a focus
// that bounces back is asked for once more; apps that stall when activated are learned and from
// then on focused only after the windows stop sliding.
class FocusController {
  public:
    struct PendingFocus {
        WindowID id = 0;
        ProcessID pid = 0;
        std::optional<WindowID> previous; // focused when asked; none when none or the same window
        double until = 0;                 // scheduler time after which the request no longer counts
        bool retried = false;             // a bounce-back was already answered once
        bool operator==(const PendingFocus&) const = default;
    };
    struct QuietFocus {
        WindowID id = 0;
        double until = 0;
        bool operator==(const QuietFocus&) const = default;
    };

    explicit FocusController(WindowManager& manager);
    FocusController(const FocusController&) = delete;
    FocusController& operator=(const FocusController&) = delete;

    int requests = 0; // numbers the reports passed on to apply, in the order they were asked for
    int applied = 0;  // number of the last report applied; older ones are stale
    std::optional<PendingFocus> pendingFocus;
    std::optional<QuietFocus> quietFocus;     // a focus that must not scroll its strip
    std::optional<WindowID> revealAfterClick; // scrolled to when the button comes up
    double lastPointerCheck = 0;
    std::optional<WindowID> logged;       // last window named in "focus is on"
    std::optional<WindowID> heldBack;     // a window on a hidden level whose focus was refused
    std::optional<double> holdNextUntil;  // until then, one automatic focus onto a hidden level is refused
    std::set<std::string> slowToActivate; // bundle identifiers, kept in the user defaults

    // Focuses a managed window; warp moves the pointer to it when the configuration asks for that.
    void request(WindowID id, bool warp);
    // An app reports a focus change. `activated`: the app itself became active; otherwise only a
    // report of the frontmost app counts. `reveal` lets the focused window's strip scroll to it.
    void focusChanged(ProcessID pid, bool activated, bool reveal);
    void mouseReleased();
    // Focus follows the mouse.
    void pointerMoved();
    // Forgets one app's slowness, or every app's when none is given.
    void forgetSlow(const std::optional<std::string>& bundleID);

    // Tiling stopped: no request, quiet focus, reveal after the click, held-back window or hold.
    // Counters and the slow apps stay.
    void clearPending();

    static constexpr const char* slowToActivateKey = "slowToActivate";

    // How long a request counts, and the rhythm of confirming it.
    static constexpr double requestLifetime = 1.2;
    static constexpr double confirmDelay = 1.3;
    static constexpr double busyRetryDelay = 1.0;
    static constexpr int busyRetries = 8;
    static constexpr double sluggishCheckDelay = 0.6;
    static constexpr double slowActivationMargin = 0.03;
    // A click this recent makes a focus change the user's own, never a bounce-back.
    static constexpr double clickWindow = 0.6;
    static constexpr double pointerCheckInterval = 0.08;
    static constexpr double quietFocusTime = 1.0;

  private:
    void apply(WindowID id, ProcessID pid, std::optional<WindowHandle> handle, bool activated, bool reveal,
               int report);
    void activate(const std::shared_ptr<ManagedWindow>& window, bool warp);
    void confirm(WindowID id, int attempt);
    bool windowsSliding() const;
    void writeSlow();

    WindowManager& manager;
};

} // namespace varandel
