#pragma once

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/EventHub.h"
#include "Varandel/X11/FrameWriter.h"
#include "VarandelEngine/Platform/WindowSystem.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace varandel {

class AppObserver;

// The desktop's answer to the engine's window system: apps, their windows, displays and desktops
// (Spaces), events delivered on the main thread. Every call to an app goes through the frame
// writer's serial queue for that app, so reads, writes and raises to one app are strictly ordered
// and a hung app holds up only its own answers; questions to the window list run at once.
//
// Everything is called on the main thread; completions and events arrive there, through the main
// queue (host::MainQueue) or the main run loop.
class X11WindowSystem final : public WindowSystem, public std::enable_shared_from_this<X11WindowSystem> {
  public:
    static std::shared_ptr<X11WindowSystem> create(std::shared_ptr<FrameWriter> writer,
                                                   std::shared_ptr<host::Desktop> desktop);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    bool isTrusted() const override;
    bool reduceMotion() const override;
    // The desktop's reduce-motion setting, as its settings portal gives it (read by the app's Qt
    // side, which the window system does not link). A change is reported to the engine. Main thread.
    void setReduceMotion(bool on);
    void start(EventHandler handler) override;
    void stop() override;

    std::vector<AppInfo> runningApps() override;
    std::optional<AppInfo> app(ProcessID pid) override;
    std::optional<ProcessID> frontmostApp() const override;
    void activate(ProcessID pid) override;
    void setHidden(ProcessID pid, bool hidden) override;
    void launch(const std::string& bundleID) override;

    std::vector<Display> displays() override;
    bool supportsSpaces() const override;
    SpaceID currentSpace(const std::string& displayUUID) override;
    std::vector<SpaceID> spaces(WindowID window) override;

    std::optional<WindowID> frontWindow(ProcessID pid) override;
    std::optional<WindowID> topWindow(Point at) override;
    std::vector<WindowID> stackingOrder() override;
    std::vector<WindowFrame> onScreenFrames() override;
    bool focus(WindowID window, ProcessID pid) override;

    bool isConnected(ProcessID pid) override;
    void connect(ProcessID pid, ConnectCompletion completion) override;
    void disconnect(ProcessID pid) override;
    void windows(ProcessID pid, WindowsCompletion completion) override;
    void watch(const WindowHandle& window, ProcessID pid) override;

    void facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) override;
    void frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) override;
    std::optional<Rect> recordedFrame(const WindowHandle& window) const override;
    void title(const WindowHandle& window, ProcessID pid, TitleCompletion completion) override;
    void isFullScreen(const WindowHandle& window, ProcessID pid, FlagCompletion completion) override;
    void focusedWindow(ProcessID pid, FocusedCompletion completion) override;

    void raise(const WindowHandle& window, ProcessID pid) override;
    void setFrame(const WindowHandle& window, ProcessID pid, Rect frame) override;
    void releaseAll(const std::vector<WindowRelease>& windows, double timeout) override;

    // Every message to an app waits at most this long for an answer.
    static constexpr double messagingTimeout = 0.5;

    const std::shared_ptr<FrameWriter>& writer() const { return writer_; }
    const std::shared_ptr<host::Desktop>& desktop() const { return desktop_; }
    bool isStarted() const { return static_cast<bool>(events_); }

  private:
    X11WindowSystem(std::shared_ptr<FrameWriter> writer, std::shared_ptr<host::Desktop> desktop);

    // Read from the frame clock's and the writers' threads as well.
    std::atomic<bool> reduceMotion_{false};

    void deliver(const SystemEvent& event);
    // A window has gone: the engine is told, and answers read about it before then no longer count.
    void windowGone(WindowID window, ProcessID pid);
    // Work for one app, on its queue; at once on this thread when it asks nobody anything.
    void runForApp(ProcessID pid, std::function<void()> work);
    void watchQuit(ProcessID pid);
    void unwatchQuit(ProcessID pid);
    template <class Answer>
    void ask(ProcessID pid, std::function<Answer()> work, std::function<void(Answer)> completion);

    const std::shared_ptr<FrameWriter> writer_;
    const std::shared_ptr<host::Desktop> desktop_;
    // The windows that went while questions were out (see GoneWindows in the source).
    struct GoneWindows;
    const std::shared_ptr<GoneWindows> gone_;

    // Main thread only.
    std::map<ProcessID, std::shared_ptr<AppObserver>> observers_;
    struct QuitWatch {
        int pidfd = -1;
        std::uint64_t watch = 0;
    };
    std::map<ProcessID, QuitWatch> quits_;
    EventHandler events_;
    std::vector<host::EventHub::Id> tokens_;
};

} // namespace varandel
