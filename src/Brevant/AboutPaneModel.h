#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brevant {

// The app's sentences in its About pane.
struct AboutTexts {
    std::string tagline;         // what the app is, under the version line
    std::string requirements;    // the system it needs, small
    std::string diagnosticsHave; // the app's part of a diagnostics report
    std::string privacy;         // what the report leaves out
    std::string detailedAbout;   // what detailed logging records more of
};

// The About pane's texts, without a toolkit.
class AboutPaneModel {
  public:
    // "0.7.4 (123)"; a missing build reads "?".
    static std::string versionText(const std::string& version, const std::optional<std::string>& build);
    // Of the running app: its version and the main bundle's build number.
    static std::string versionText();
    static std::string versionLine() { return "Version " + versionText(); }

    static std::string updatesFooter(const std::string& name);
    // Three runs: the text before the command, the command (shown as code) and the text after.
    struct Footer {
        std::string before;
        std::string code;
        std::string after;
        std::string text() const { return before + code + after; }
    };
    static Footer troubleshootingFooter(const AboutTexts& texts, const std::string& name);

    // A past date relative to now, in words: "just now", "5 minutes ago", "2 hours ago",
    // "yesterday", "3 days ago".
    static std::string relativeDate(double then, double now);

    // The maker's account on the code host and its page.
    static std::string developerName();
    static std::string developerPage();

    static constexpr const char* whatsNewButton = "What's New";
    static constexpr const char* updatesHeader = "Updates";
    static constexpr const char* checkAutomatically = "Check for updates automatically";
    static constexpr const char* installAutomatically = "Download and install updates automatically";
    static constexpr const char* lastChecked = "Last checked";
    static constexpr const char* never = "Never";
    static constexpr const char* checkNow = "Check Now";
    static constexpr const char* troubleshootingHeader = "Troubleshooting";
    static constexpr const char* detailedLogging = "Detailed logging";
    static constexpr const char* diagnostics = "Diagnostics";
    static constexpr const char* developer = "Developer";
};

// A button's short confirmation: after each success it reads its confirmed title, and each success
// turns it back 2 seconds later. `after` runs a closure after so many seconds on the main queue.
class CopyConfirmation {
  public:
    using After = std::function<void(double seconds, std::function<void()>)>;
    static constexpr double seconds = 2;

    CopyConfirmation(After after, std::string title = "Copy", std::string confirmed = "Copied");

    void confirm();
    bool confirming() const { return *confirming_; }
    const std::string& title() const { return *confirming_ ? confirmed_ : title_; }
    // Told after every change of the title.
    std::function<void()> onChange;

  private:
    After after_;
    std::string title_;
    std::string confirmed_;
    // Shared with the pending timers, which may outlive a button.
    std::shared_ptr<bool> confirming_ = std::make_shared<bool>(false);
    std::shared_ptr<std::function<void()>> changed_ = std::make_shared<std::function<void()>>();
};

} // namespace brevant
