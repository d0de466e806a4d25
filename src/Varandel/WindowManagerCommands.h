/*
 * Adapts the app's command interface to the window manager, so callers holding an AppCommandTarget
 * need not know the manager. Manager and windows are both held weakly: this object does not keep
 * them alive, and either may be gone when a command arrives. Queries mostly answer through their
 * return value, while debugState and explain hand theirs to a `done` callback.
 */
#pragma once

#include "Varandel/AppCommandTarget.h"
#include "Varandel/AppShell.h"
#include "VarandelEngine/WindowManager.h"

#include <memory>

namespace varandel {

// The app's commands carried out by its one window manager.
class WindowManagerCommands final : public AppCommandTarget {
  public:
    // `swipeAvailable` says whether the trackpad swipes are heard, for the state dump.
    explicit WindowManagerCommands(std::weak_ptr<WindowManager> manager,
                                   std::function<bool()> swipeAvailable = {},
                                   std::weak_ptr<AppWindows> windows = {})
        : manager_(std::move(manager)), swipeAvailable_(std::move(swipeAvailable)),
          windows_(std::move(windows)) {}

    void debugState(std::function<void(json::Value)> done) override;
    json::Value windowList() override;
    void retile() override;
    void start() override;
    void stop() override;
    bool tracks(WindowID id) override;
    std::optional<WindowID> focusedWindow() override;
    std::string appName(WindowID id) override;
    std::string bundleID(WindowID id) override;
    void focusWindow(WindowID id) override;
    void setWidth(double width) override;
    void goToStrip(const std::string& named) override;
    void nameStripHere(const std::optional<std::string>& name) override;
    std::vector<LearnedFact> learned() override;
    void forget(const LearnedFact& fact) override;
    void explain(WindowID id, std::function<void(std::optional<std::vector<std::string>>)> done) override;
    void perform(Action action) override;
    void showSettings(const std::string& pane) override;
    void showWelcome() override;
    std::vector<std::string> snapshot(const std::filesystem::path& folder) override;
    std::optional<std::string> displayName(const std::string& bundleID) override;
    void catchUpWithKeyboard() override;

  private:
    // Gives a plain reference, which owns nothing: don't store it or carry it into a callback that
    // runs later, as the manager may be gone by then.
    WindowManager& manager();
    std::weak_ptr<WindowManager> manager_;
    // Empty by default; calling an empty std::function throws std::bad_function_call, so test it
    // first.
    std::function<bool()> swipeAvailable_;
    // The app's windows; a build without them answers that it can't open them.
    std::weak_ptr<AppWindows> windows_;
};

} // namespace varandel
