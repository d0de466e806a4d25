#pragma once

#include "VarandelEngine/Action.h"
#include "VarandelEngine/WindowManager.h"
#include "Json/Json.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varandel {

// What the app's commands ask of the running app: the window manager's members and the app's
// windows, named as they are there. The app implements it over its one window manager; tests
// implement it over their own record.
class AppCommandTarget {
  public:
    // Thrown by a member this build cannot carry out; the command then fails with a sentence.
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // One fact of what was learned about an app.
    struct LearnedFact {
        std::string bundleID;
        LearnedKind kind = LearnedKind::width;
        std::string detail;              // what was learned, in words
        std::optional<std::string> date; // when, in the abbreviated date style; nothing when unknown
        bool operator==(const LearnedFact&) const = default;
    };

    virtual ~AppCommandTarget() = default;

    // The state dump with titles, delivered once every window's frame was read (or later).
    virtual void debugState(std::function<void(json::Value)> done) = 0;
    // One object per window, tiled strip by strip, then floating (the `windows` rows).
    virtual json::Value windowList() = 0;
    virtual void retile() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool tracks(WindowID id) = 0;
    virtual std::optional<WindowID> focusedWindow() = 0;
    virtual std::string appName(WindowID id) = 0;
    virtual std::string bundleID(WindowID id) = 0;
    virtual void focusWindow(WindowID id) = 0;
    virtual void setWidth(double width) = 0;
    virtual void goToStrip(const std::string& named) = 0;
    virtual void nameStripHere(const std::optional<std::string>& name) = 0;
    virtual std::vector<LearnedFact> learned() = 0;
    virtual void forget(const LearnedFact& fact) = 0;
    // The lines that say why a window is where it is; nothing when it went away meanwhile.
    virtual void explain(WindowID id, std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
    virtual void perform(Action action) = 0;
    virtual void showSettings(const std::string& pane) = 0;
    virtual void showWelcome() = 0;
    // Renders the overlays' images into the folder; the files written.
    virtual std::vector<std::string> snapshot(const std::filesystem::path& folder) = 0;
    // The display name of the app installed under a bundle identifier, if one is.
    virtual std::optional<std::string> displayName(const std::string& bundleID) = 0;
    // Brings key names up to date with the keyboard as it is now, before shortcuts are named.
    virtual void catchUpWithKeyboard() {}
};

} // namespace varandel
