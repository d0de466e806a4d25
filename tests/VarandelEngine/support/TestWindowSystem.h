#pragma once

#include "VarandelEngine/Platform/WindowSystem.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varandel {

// A window of the test desktop. Handles made for it separately compare equal, as the platform's do.
class TestWindowElement : public WindowElement {
  public:
    explicit TestWindowElement(WindowID id) : id(id) {}
    bool sameElement(const WindowElement& other) const override;
    std::size_t hashValue() const override;
    const WindowID id;
};

// A fresh handle for a test window (a new object every time, equal to every other for that id).
WindowHandle testHandle(WindowID id);
// The window a test handle stands for; none for a null or foreign handle.
std::optional<WindowID> testWindowID(const WindowHandle& handle);

struct TestApp {
    ProcessID pid = 0;
    std::optional<std::string> bundleID = std::nullopt;
    std::string name = {};
    bool isRegular = true;
    bool isHidden = false;
};

struct TestWindow {
    WindowID id = 0;
    ProcessID pid = 0;
    std::string title = {};
    Rect frame{100, 100, 800, 600};
    bool isWindow = true;
    bool standard = true;
    bool minimized = false;
    bool fullScreen = false;
    bool fixedSize = false;
    bool onTop = false;
    std::vector<SpaceID> spaces = {};
    bool unreadable = false; // every read of it fails, as for a window that vanished mid-read
};

// One recorded request of the engine to the desktop.
struct DesktopRequest {
    std::string what; // "focus", "activate", "raise", "setFrame", "setHidden", "launch", "connect", …
    ProcessID pid = 0;
    std::optional<WindowID> window = std::nullopt;
    std::optional<Rect> frame = std::nullopt;
    std::optional<bool> flag = std::nullopt;
    std::string text = {};
};

// A scripted desktop of apps, windows and displays. The test builds the world, decides how apps
// answer (delays, silence, refusals) and produces the events the real system would send. Every
// completion is delivered through the scheduler, so it always comes later than the call and in
// virtual time; answers are read when they are delivered, so a window closed meanwhile reads as
// gone. Events reach the engine only between start() and stop().
class TestWindowSystem : public WindowSystem {
  public:
    explicit TestWindowSystem(std::shared_ptr<TestScheduler> scheduler);

    // ---- WindowSystem ----
    bool isTrusted() const override { return trusted_; }
    bool reduceMotion() const override { return reduceMotion_; }
    void start(EventHandler handler) override;
    void stop() override;
    std::vector<AppInfo> runningApps() override;
    std::optional<AppInfo> app(ProcessID pid) override;
    std::optional<ProcessID> frontmostApp() const override { return frontmost_; }
    void activate(ProcessID pid) override;
    void setHidden(ProcessID pid, bool hidden) override;
    void launch(const std::string& bundleID) override;
    std::vector<Display> displays() override { return displays_; }
    bool supportsSpaces() const override { return supportsSpaces_; }
    SpaceID currentSpace(const std::string& displayUUID) override;
    std::vector<SpaceID> spaces(WindowID window) override;
    std::optional<WindowID> frontWindow(ProcessID pid) override;
    std::optional<WindowID> topWindow(Point at) override;
    std::vector<WindowID> stackingOrder() override;
    std::vector<WindowFrame> onScreenFrames() override;
    bool focus(WindowID window, ProcessID pid) override;
    bool isConnected(ProcessID pid) override { return connected_.contains(pid); }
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

    // ---- Building the world (no events) ----
    TestApp& addApp(TestApp app);
    TestApp& addApp(ProcessID pid, std::string bundleID, std::string name);
    // Placed in front of the other windows. The id must be new; 0 picks the next free number.
    TestWindow& addWindow(TestWindow window);
    TestWindow& addWindow(ProcessID pid, std::string title, Rect frame);
    void setDisplays(std::vector<Display> displays) { displays_ = std::move(displays); }
    void addDisplay(Display display) { displays_.push_back(std::move(display)); }
    void setTrusted(bool on) { trusted_ = on; }
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    void setFrontmost(std::optional<ProcessID> pid) { frontmost_ = pid; }
    void setSupportsSpaces(bool on) { supportsSpaces_ = on; }
    void setCurrentSpace(const std::string& displayUUID, SpaceID space) {
        currentSpaces_[displayUUID] = space;
    }
    // An app launch(bundleID:) can start: it launches (and announces itself) a moment later.
    void install(TestApp app);

    TestApp* testApp(ProcessID pid);
    TestWindow* window(WindowID id);
    std::vector<WindowID> windowsOf(ProcessID pid) const;
    // The window with the input focus: the front app's focused window, if it has one.
    std::optional<WindowID> focusedWindowNow() const;

    // ---- How apps answer ----
    // Seconds before completions arrive (0: on the next run of the clock).
    void setAnswerDelay(double seconds) { answerDelay_ = seconds; }
    void setAnswerDelay(ProcessID pid, double seconds) { appAnswerDelay_[pid] = seconds; }
    // An app that does not answer: reads fail after the messaging time-out, focus fails.
    void setUnresponsive(ProcessID pid, bool on);
    // connect completes with none for this app.
    void setRefusesConnection(ProcessID pid, bool on);
    // focus() answers false for every window.
    void setFocusFails(bool on) { focusFails_ = on; }
    // The system keeps a record of where these windows stand (recordedFrame answers with their
    // frame); none is kept for the others.
    void setRecordedFrames(std::set<WindowID> windows) { recorded_ = std::move(windows); }
    // Focus and activation requests come back as the notifications the real system sends.
    void setEchoesFocus(bool on) { echoesFocus_ = on; }
    // Frames written by the engine (setFrame, release, frame writer) come back as moved/resized.
    void setEchoesFrames(bool on) { echoesFrames_ = on; }
    // Closing or minimizing the window with the input focus gives the focus to the front-most
    // window left, as an X window server does on its own, before anyone asks it to focus another.
    void setFocusesFrontOnClose(bool on) { focusesFrontOnClose_ = on; }

    static constexpr double messagingTimeout = 0.5;

    // ---- Things happening on the desktop (each sends what the real system would) ----
    void emit(const SystemEvent& event); // delivered at once while started; dropped otherwise
    void launchApp(TestApp app);
    void terminateApp(ProcessID pid);
    void activateApp(ProcessID pid);
    void hideApp(ProcessID pid, bool hidden);
    WindowID openWindow(TestWindow window); // created, when its app is connected
    void closeWindow(WindowID id);          // destroyed, when watched
    void userMoveWindow(WindowID id, Rect frame);
    void userMinimize(WindowID id, bool minimized);
    void userSetFullScreen(WindowID id, bool fullScreen);
    void retitle(WindowID id, std::string title);
    void userFocus(WindowID id); // activation of its app when needed, then focusChanged
    void switchSpace(const std::string& displayUUID, SpaceID space);
    void changeDisplays(std::vector<Display> displays);
    void changeReduceMotion(bool on);

    // Called by the frame writer when a written frame reaches the app.
    void applyWrittenFrame(WindowID id, Rect frame);

    // ---- What the engine asked ----
    bool started() const { return handler_ != nullptr; }
    int startCount() const { return startCount_; }
    int stopCount() const { return stopCount_; }
    const std::vector<DesktopRequest>& requests() const { return requests_; }
    std::vector<DesktopRequest> requests(const std::string& what) const;
    int count(const std::string& what) const;
    void clearRequests() { requests_.clear(); }
    bool isWatched(WindowID id) const { return watched_.contains(id); }
    const std::vector<SystemEvent>& deliveredEvents() const { return delivered_; }

  private:
    double delayFor(ProcessID pid) const;
    bool answers(ProcessID pid) const;
    void later(ProcessID pid, std::function<void()> work);
    std::optional<WindowFacts> factsNow(WindowID id) const;
    void raiseInStack(WindowID id);
    void focusFront(); // the front-most window that is not minimized, when there is one
    void setFrameNow(WindowID id, Rect frame, bool echo);
    void emitWindow(WindowEvent event, WindowID id);
    void record(DesktopRequest r) { requests_.push_back(std::move(r)); }

    std::shared_ptr<TestScheduler> scheduler_;
    EventHandler handler_;
    std::map<ProcessID, TestApp> apps_;
    std::map<std::string, TestApp> installed_;
    std::map<WindowID, TestWindow> windows_;
    std::vector<WindowID> stacking_; // front to back
    std::map<ProcessID, WindowID> focusedByApp_;
    std::vector<Display> displays_;
    std::map<std::string, SpaceID> currentSpaces_;
    std::set<ProcessID> connected_;
    std::set<WindowID> watched_;
    std::set<WindowID> recorded_;
    std::set<ProcessID> unresponsive_;
    std::set<ProcessID> refusesConnection_;
    std::map<ProcessID, double> appAnswerDelay_;
    std::optional<ProcessID> frontmost_;
    std::vector<DesktopRequest> requests_;
    std::vector<SystemEvent> delivered_;
    double answerDelay_ = 0;
    bool trusted_ = true;
    bool reduceMotion_ = false;
    bool supportsSpaces_ = false;
    bool focusFails_ = false;
    bool echoesFocus_ = true;
    bool echoesFrames_ = false;
    bool focusesFrontOnClose_ = false;
    int startCount_ = 0;
    int stopCount_ = 0;
    WindowID nextID_ = 1001;
    // Completions still queued when the desktop goes away are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varandel
