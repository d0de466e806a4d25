#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// Launching at login through the desktop's autostart folder: an entry "varandel.desktop" in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart), which every XDG-compliant session starts.
class LoginItem {
  public:
    // `configFolder`: the user's configuration folder (none when there is no home folder);
    // `command`: the program and its arguments that start the app.
    LoginItem(std::optional<std::filesystem::path> configFolder, std::vector<std::string> command);
    // The current user's folder and the varandel executable beside this process's own.
    static LoginItem forThisApp();

    std::optional<std::filesystem::path> file() const;
    // True when the entry is there and the session will start it: not marked Hidden and not
    // switched off through X-GNOME-Autostart-enabled.
    bool enabled() const;
    // Adds or removes the entry; none on success, else the error's description. Removing an entry
    // that is not there succeeds.
    std::optional<std::string> setEnabled(bool on);

    // The entry's text: the command quoted by the desktop-entry rules.
    std::string entryText() const;

  private:
    std::optional<std::filesystem::path> configFolder_;
    std::vector<std::string> command_;
};

// The "Launch at login" switch: shows the login item's state as read when the pane is made, and
// after each change made by the user runs it and shows what the desktop really holds then. A
// failure leaves its error text under the switch until a later change succeeds.
class LoginSwitch {
  public:
    explicit LoginSwitch(LoginItem item);

    bool isOn() const { return on_; }
    const std::optional<std::string>& error() const { return error_; }
    void userSet(bool on);

  private:
    LoginItem item_;
    bool on_ = false;
    std::optional<std::string> error_;
};

// One Exec argument quoted by the desktop-entry rules (before the value's own escapes).
std::string quotedExecArgument(const std::string& argument);

} // namespace varandel
