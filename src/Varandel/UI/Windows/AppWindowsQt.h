#pragma once

#include "Brevant/ShortcutRecording.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppShell.h"
#include "Varandel/SetupChecks.h"
#include "Varandel/StatusModel.h"
#include "Varandel/UI/Windows/StatusTray.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brevant::ui {
class SettingsWindow;
}

namespace varandel {
class Practice;
class Settings;
} // namespace varandel

namespace varandel::ui {

class WelcomeView;

// What the app's windows need of the app.
struct AppWindowsOptions {
    // Builds a settings pane's content the first time the pane is shown.
    std::function<QWidget*(SettingsPane, QWidget* parent)> settingsPane;
    // The observable status the welcome window and the panes read; refreshed before a window
    // shows. StatusModel::shared() unless set.
    StatusModel* status = nullptr;
    // The desktop's setup checks, read afresh on every call.
    std::function<std::vector<SetupCheck>()> setupChecks;
    // See WelcomeView::Options::onSetupChange.
    std::function<void(std::function<void()>)> onSetupChange;
    // The welcome window's "Grant Access…".
    std::function<void()> grantAccess;
    // Focus back to the managed window that had it; false when there is none or tiling is off.
    std::function<bool()> returnFocus;
    // When focus could not be handed back: lets the previously active app come forward.
    std::function<void()> hideApp;
    // The overlays re-evaluate themselves when one of these windows shows, hides or closes.
    std::function<void()> refreshOverlays;
    Practice* practice = nullptr; // Practice::shared() unless set
    Settings* settings = nullptr; // Settings::shared() unless set
    // The visible height of the main screen; nothing when there is none. The primary screen's
    // available height unless set.
    std::function<std::optional<double>()> screenVisibleHeight;
    // Whether the app is the active one (Qt's application state unless set).
    std::function<bool()> appActive;
    // Where the settings window keeps the frame the user gave it; nothing kept without.
    std::shared_ptr<host::UserDefaults> defaults;
};

// The app's four windows: at most one of each, made on first use and kept for the whole process,
// each with the one X window it was made with: showing, hiding and floating change that window,
// and the next what's-new or crash note replaces the content of its window. The reading windows
// are fitted to their content and capped by the screen. When the last of them closes while the app
// is active, focus goes back to the managed window that had it.
class AppWindowsQt : public QObject, public AppWindows {
    Q_OBJECT
  public:
    explicit AppWindowsQt(AppWindowsOptions options, QObject* parent = nullptr);
    ~AppWindowsQt() override;

    void showWelcome() override;
    void showSettings(SettingsPane pane) override;
    void showWhatsNew(const std::vector<brevant::WhatsNew::Release>& releases) override;
    void showCrashNote(const brevant::CrashNote::Model& model) override;

    QWidget* welcomeWindow() const { return welcome_; }
    QWidget* settingsWindow() const { return settings_; }
    QWidget* whatsNewWindow() const { return whatsNew_; }
    WelcomeView* welcomeView() const { return welcomeView_; }
    QWidget* crashNoteWindow() const { return crashNote_; }
    brevant::ui::SettingsWindow* settingsFrame() const { return settingsFrame_; }
    // How many times a reading window's content was measured (each fitted window once).
    int measurements() const { return measurements_; }
    bool welcomeFloats() const;
    // The user defaults key of the settings window's frame: "x y width height".
    static constexpr const char* settingsFrameKey = "VarandelSettings frame";

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeWindow(const QString& title, QSize size, QWidget* content);
    QWidget* fitWindow(const QString& title, int width,
                       const std::function<QWidget*(std::function<void()>)>& make, QPointer<QWidget>* slot);
    void bringForward(QWidget* window);
    void handBackFocus(QWidget* closing);
    // What closing one of the windows does: it is hidden, keeping its X window.
    void close(QWidget* window);
    void setWelcomeFloating(bool floating);
    void saveSettingsFrame();

    AppWindowsOptions options_;
    QPointer<QWidget> welcome_;
    QPointer<QWidget> settings_;
    QPointer<QWidget> whatsNew_;
    QPointer<QWidget> crashNote_;
    brevant::ui::SettingsWindow* settingsFrame_ = nullptr;
    WelcomeView* welcomeView_ = nullptr;
    bool welcomeFloats_ = false;
    int measurements_ = 0;
};

// The factories the launch sequence calls. The app's windows first; the status item is then given
// them (in `options.windows`).
std::unique_ptr<AppWindowsQt> makeAppWindows(AppWindowsOptions options);
std::unique_ptr<StatusTray> makeStatusItem(StatusItemOptions options);

// "Grant Access…" on this desktop: asks the user to confirm, then asks the window manager holding
// the screen to hand it over (in the background); our window-manager role takes the screen on its
// next look. `displayName` empty is $DISPLAY.
std::function<void()> makeGrantAccess(std::string displayName);

// The kit's About pane with the app's texts, bound to the detailed-logging setting of `settings`
// (Settings::shared() unless given). For the settings window's About pane.
QWidget* makeAboutPane(bool compositing, QWidget* parent, Settings* settings = nullptr);

// The hot-key suspension every shortcut recorder uses; the app connects it to its registry.
void setRecorderHotkeys(brevant::HotkeySuspension hotkeys);

} // namespace varandel::ui
