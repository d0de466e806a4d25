#pragma once

#include "Varandel/AppShell.h"
#include "Varandel/StatusMenuModel.h"

#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace varandel {
class WindowManager;
}

namespace varandel::ui {

// What the status item needs of the app. The facts and the actions have defaults over the window
// manager, the app's windows and the updater; tests give their own.
struct StatusItemOptions {
    std::weak_ptr<WindowManager> manager;
    std::function<bool()> trusted;                 // in control of the screen
    AppWindows* windows = nullptr;                 // settings, welcome, About
    std::function<void()> grantAccess;             // "Take Control of the Screen…"
    std::function<void()> quit;                    // QCoreApplication::quit unless set
    std::function<StatusFacts()> facts;            // read from the above unless set
    std::function<Bindings()> bindings;            // the settings' unless set
    std::function<void(StatusMenuAction)> perform; // carried out on the above unless set
};

// The status item as an icon in the desktop's tray, with a menu rebuilt each time it opens. Many
// X sessions have no tray host: then the item logs that once, and the settings stay reachable
// through the `settings` command and the welcome window.
class StatusTray : public QObject, public StatusItem {
    Q_OBJECT
  public:
    explicit StatusTray(StatusItemOptions options, QObject* parent = nullptr);
    ~StatusTray() override;

    void update() override;
    // Rebuilds the menu from the app's state now (the tray does it when the menu opens).
    void rebuildMenu();

    QMenu* menu() const { return menu_; }
    QSystemTrayIcon* tray() const { return tray_; }
    const StatusLook& look() const { return look_; }
    int iconDraws() const { return iconDraws_; }
    int tooltipSets() const { return tooltipSets_; }

  private:
    StatusFacts facts() const;
    void perform(StatusMenuAction action);
    void watchForTrayHost();

    StatusItemOptions options_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_ = nullptr;
    StatusLook look_;
    int iconDraws_ = 0;
    int tooltipSets_ = 0;
    bool toldNoTray_ = false;
};

} // namespace varandel::ui
