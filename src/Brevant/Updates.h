#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Brevant/Commands.h"

namespace brevant {

// An update engine: feed, download, signature check, installation and its own windows and stored
// settings. It tells its delegate about updates it finds. Main thread only.
class Updater {
  public:
    // What the engine reports while it runs.
    struct Delegate {
        // Whether to show an update a scheduled check found now; otherwise the app reminds gently.
        std::function<bool(bool immediateFocus)> shouldShowScheduledUpdate;
        // The engine is about to show an update (`showing`) or leaves it to the app.
        std::function<void(bool showing, const std::string& displayVersion, bool userInitiated)> willShow;
        std::function<void()> userAttended;
        std::function<void()> sessionEnds;
    };

    virtual ~Updater() = default;
    // Whether this build may check at all: it carries the key that updates are verified with.
    virtual bool isConfigured() const = 0;
    virtual void start(Delegate delegate) = 0;
    virtual void checkNow() = 0; // a check the user asked for, with the engine's own windows
    virtual bool canCheck() const = 0;
    virtual bool checksAutomatically() const = 0;
    virtual void setChecksAutomatically(bool on) = 0;
    virtual bool installsAutomatically() const = 0;
    virtual void setInstallsAutomatically(bool on) = 0;
    virtual std::optional<double> lastChecked() const = 0; // seconds since 2001
};

// The updater of a build that has none: this platform's. Never configured, never checks.
class NullUpdater final : public Updater {
  public:
    bool isConfigured() const override { return false; }
    void start(Delegate) override {}
    void checkNow() override {}
    bool canCheck() const override { return false; }
    bool checksAutomatically() const override { return false; }
    void setChecksAutomatically(bool) override {}
    bool installsAutomatically() const override { return false; }
    void setInstallsAutomatically(bool) override {}
    std::optional<double> lastChecked() const override { return std::nullopt; }
};

// The app's one contact with its update engine: whether this build checks at all, the settings
// and the check the interface offers, and `waiting`, the version a scheduled check found and did
// not show, which the status menu offers. Main thread only.
class Updates {
  public:
    static constexpr const char* notConfiguredMessage = "This build doesn't check for updates.";

    explicit Updates(std::shared_ptr<Updater> updater);
    // The process's updates, over the NullUpdater unless the app gave another before first use.
    static Updates& shared();

    static bool isConfigured(); // of the shared updater
    bool configured() const;    // of this one's

    // Starts the engine once, and only in a configured build.
    void start();
    bool isStarted() const { return started_; }
    // Brings the app forward, then asks a started engine for a check.
    void checkNow();
    bool canCheck() const;
    bool checksAutomatically() const;
    void setChecksAutomatically(bool on);
    bool installsAutomatically() const;
    void setInstallsAutomatically(bool on);
    std::optional<double> lastChecked() const;

    const std::optional<std::string>& waiting() const { return waiting_; }
    // Called after every change of `waiting`; called before a setting is written.
    std::function<void()> onChange;
    std::function<void()> onWillChange;
    // Brings the app to the front; nothing until the app sets it.
    std::function<void()> activate;

    // The engine's callbacks, as the delegate given to it forwards them.
    static bool supportsGentleScheduledUpdateReminders() { return true; }
    bool shouldShowScheduledUpdate(bool immediateFocus) const { return immediateFocus; }
    void willShowUpdate(bool showing, const std::string& displayVersion, bool userInitiated);
    void userAttended();
    void sessionEnds();

    // The `update` command: a check in a configured build, the sentence otherwise.
    void runUpdateCommand(const Commands::ReplyCallback& reply);

    // What the About pane's "Updates" section shows.
    struct AboutSection {
        bool configured = false;
        std::string note; // "This build doesn't check for updates." when not configured
        bool checksAutomatically = false;
        bool installsAutomatically = false;
        bool installToggleEnabled = false;
        std::string lastCheckedLabel;      // "Last checked"
        std::optional<double> lastChecked; // nothing reads "Never"
        bool checkNowEnabled = false;
        std::string footer;
        bool operator==(const AboutSection&) const = default;
    };
    AboutSection aboutSection() const;

  private:
    void setWaiting(std::optional<std::string> value);

    std::shared_ptr<Updater> updater_;
    bool started_ = false;
    std::optional<std::string> waiting_;
};

} // namespace brevant
