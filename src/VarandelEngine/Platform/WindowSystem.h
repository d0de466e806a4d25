#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Platform/Events.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// Apps, windows, displays and Spaces. Called on the main thread only. Every completion runs on
// the main thread and later than the call; nil or empty answers mean a failed read, and a read
// from an app that does not answer gives up after a short time-out. Only releaseAll may block.
class WindowSystem {
  public:
    using EventHandler = std::function<void(const SystemEvent&)>;
    using ConnectCompletion = std::function<void(std::optional<std::vector<WindowFacts>>)>;
    using WindowsCompletion = std::function<void(std::vector<WindowFacts>)>;
    using FactsCompletion = std::function<void(std::optional<WindowFacts>)>;
    using FrameCompletion = std::function<void(std::optional<Rect>)>;
    using TitleCompletion = std::function<void(std::optional<std::string>)>;
    using FlagCompletion = std::function<void(bool)>;
    using FocusedCompletion = std::function<void(std::optional<WindowHandle>, std::optional<WindowID>)>;

    virtual ~WindowSystem() = default;

    // Control of other apps' windows is granted; tiling does not start without it.
    virtual bool isTrusted() const = 0;
    // While true, frames are applied at once instead of animated.
    virtual bool reduceMotion() const = 0;

    // Deliver every system event to the handler until stop(). A new start after stop() must work.
    virtual void start(EventHandler handler) = 0;
    // No more events; every app disconnected; handler released.
    virtual void stop() = 0;

    virtual std::vector<AppInfo> runningApps() = 0;
    virtual std::optional<AppInfo> app(ProcessID pid) = 0;
    virtual std::optional<ProcessID> frontmostApp() const = 0;
    virtual void activate(ProcessID pid) = 0;
    virtual void setHidden(ProcessID pid, bool hidden) = 0;
    // Nothing happens when no such app is installed.
    virtual void launch(const std::string& bundleID) = 0;

    // The system's order, main display first.
    virtual std::vector<Display> displays() = 0;
    virtual bool supportsSpaces() const = 0;
    // 0 when unknown.
    virtual SpaceID currentSpace(const std::string& displayUUID) = 0;
    // Empty when unknown.
    virtual std::vector<SpaceID> spaces(WindowID window) = 0;

    // The app's frontmost on-screen normal-layer window.
    virtual std::optional<WindowID> frontWindow(ProcessID pid) = 0;
    // The frontmost on-screen normal-layer window containing the point, never one of our own.
    virtual std::optional<WindowID> topWindow(Point at) = 0;
    // Normal-layer windows, front to back.
    virtual std::vector<WindowID> stackingOrder() = 0;
    // On-screen normal-layer windows with their frames, front to back.
    virtual std::vector<WindowFrame> onScreenFrames() = 0;

    // Key window and frontmost app without raising the app's other windows; false when impossible.
    virtual bool focus(WindowID window, ProcessID pid) = 0;

    virtual bool isConnected(ProcessID pid) = 0;
    // Observe the app's window notifications and complete with all its windows; none when the app
    // could not be observed or the system is stopped.
    virtual void connect(ProcessID pid, ConnectCompletion completion) = 0;
    virtual void disconnect(ProcessID pid) = 0;
    // All windows of a connected app; an empty list at once for one that is not connected.
    virtual void windows(ProcessID pid, WindowsCompletion completion) = 0;
    // Start the per-window notifications (destroyed, minimized, restored, moved, resized, title).
    virtual void watch(const WindowHandle& window, ProcessID pid) = 0;

    virtual void facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) = 0;
    virtual void frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) = 0;
    // Where the window stands as the system last wrote or was told, at once and without asking the
    // app or the display server: for reports on many windows at a time. None where the system
    // keeps no such record (then frame() asks).
    virtual std::optional<Rect> recordedFrame(const WindowHandle& window) const {
        (void)window;
        return std::nullopt;
    }
    virtual void title(const WindowHandle& window, ProcessID pid, TitleCompletion completion) = 0;
    // False when unreadable.
    virtual void isFullScreen(const WindowHandle& window, ProcessID pid, FlagCompletion completion) = 0;
    // (none, none) at once for an app that is not connected.
    virtual void focusedWindow(ProcessID pid, FocusedCompletion completion) = 0;

    // Front of its app and the app's main window.
    virtual void raise(const WindowHandle& window, ProcessID pid) = 0;
    // Size, then position, once: no animation, read-back or retry. For floating windows only.
    virtual void setFrame(const WindowHandle& window, ProcessID pid, Rect frame) = 0;
    // Fit each window into its area and write it back when it changed; returns when all are done
    // or the time-out has passed.
    virtual void releaseAll(const std::vector<WindowRelease>& windows, double timeout) = 0;
};

} // namespace varandel
