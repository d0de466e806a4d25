// Engine headers come before any Qt header: Qt's `emit` keyword macro would rewrite their members.
#include "BrevantCore/Log.h"
#include "Varandel/Settings.h"
#include "VarandelEngine/WindowManager.h"

#include "Varandel/UI/Windows/StatusTray.h"

#include "Brevant/Updates.h"
#include "BrevantCore/Log.h"
#include "Host/Foundation/LogSink.h"
#include "Varandel/Settings.h"
#include "Varandel/UI/Windows/MenuBarIcon.h"
#include "VarandelEngine/WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace varandel::ui {

// Keeps a tray icon and its menu in step with the app. update() turns the current facts into an
// icon state and lets look_ decide whether the icon or tooltip has to be set again, while
// rebuildMenu() reads the facts afresh and wires the entries to perform(). Callbacks in the
// options take precedence over the defaults built on the manager, the windows and the updater. The
// constructor creates the menu and tray before the first update(), which writes to both, and shows
// the tray once it has an icon.
StatusTray::StatusTray(StatusItemOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    menu_ = new QMenu();
    tray_ = new QSystemTrayIcon(this);
    tray_->setContextMenu(menu_);
    // Rebuilt from scratch each time it opens, so it never shows stale items.
    connect(menu_, &QMenu::aboutToShow, this, [this] { rebuildMenu(); });
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a plain click; the context-menu request is served by the menu set on the
        // tray. popup() returns at once, so the event loop is not blocked while the menu is open.
        if (reason == QSystemTrayIcon::Trigger) {
            rebuildMenu();
            menu_->popup(QCursor::pos());
        }
    });
    update();
    tray_->show();
    watchForTrayHost();
}

StatusTray::~StatusTray() {
    // The icon goes before the menu it points at.
    tray_->setContextMenu(nullptr);
    // Deleted by hand although it is a child of this object, because child deletion would come
    // after the menu is gone. The menu has no parent, and the tray does not own it.
    delete tray_;
    delete menu_;
}

void StatusTray::watchForTrayHost() {
    // Asked at construction, after show(): Qt adds a visible icon by itself if a tray turns up
    // later.
    if (QSystemTrayIcon::isSystemTrayAvailable() || toldNoTray_) return;
    toldNoTray_ = true;
    host::LogSink::shared().write(
        host::LogLevel::info, brevant::Log::subsystem(), "status",
        "The desktop has no tray, so the status menu is not shown. Settings open with "
        "`varandel settings` and from the welcome window.");
}

StatusFacts StatusTray::facts() const {
    // A supplied callback replaces the whole reading, so neither the manager nor the updater is
    // consulted.
    if (options_.facts) return options_.facts();
    StatusFacts facts;
    facts.trusted = options_.trusted ? options_.trusted() : false;
    // Locking keeps the manager alive across both reads. Once it is gone, running and tiledCount
    // keep the defaults of StatusFacts.
    if (auto manager = options_.manager.lock()) {
        facts.running = manager->running;
        facts.tiledCount = manager->tiledCount();
    }
    facts.waiting = brevant::Updates::shared().waiting();
    facts.canCheck = brevant::Updates::shared().canCheck();
    return facts;
}

void StatusTray::update() {
    const StatusFacts now = facts();
    const auto state = StatusMenuModel::iconState(now);
    // Must come before the reads of look_.dot() and look_.tooltip() below, which supply the values
    // for the new look.
    const auto change = look_.update(state, now.waiting);
    if (change.icon) {
        // The panel's text colour stands in for the tint a template image gets.
        const QColor ink = QApplication::palette().color(QPalette::WindowText);
        tray_->setIcon(menuBarIcon(state, look_.dot(), ink));
        ++iconDraws_;
    }
    if (change.tooltip) {
        const QString text = QString::fromStdString(look_.tooltip());
        tray_->setToolTip(text);
        menu_->setAccessibleName(text);
        ++tooltipSets_;
    }
}

void StatusTray::rebuildMenu() {
    // Also deletes the actions the menu owns, and their connections with them, so repeated
    // rebuilds do not pile up handlers.
    menu_->clear();
    const Bindings bindings = options_.bindings ? options_.bindings() : Settings::shared().config().bindings;
    for (const auto& entry : StatusMenuModel::entries(facts(), bindings)) {
        if (entry.separator) {
            menu_->addSeparator();
            continue;
        }
        auto* action = menu_->addAction(QString::fromStdString(entry.title));
        action->setEnabled(entry.enabled);
        // The modifier is added here and the key upper-cased: "q" becomes "Ctrl+Q".
        if (!entry.keyEquivalent.empty())
            action->setShortcut(
                QKeySequence(QString("Ctrl+") + QString::fromStdString(entry.keyEquivalent).toUpper()));
        // An entry without an action stays in the menu as text, with nothing connected to it.
        if (entry.action == StatusMenuAction::none) continue;
        // Copied out because the handler runs long after the loop's entries are destroyed.
        const auto which = entry.action;
        connect(action, &QAction::triggered, this, [this, which] { perform(which); });
    }
}

void StatusTray::perform(StatusMenuAction action) {
    // Takes over every action, quitting included; none of the defaults below run then.
    if (options_.perform) {
        options_.perform(action);
        return;
    }
    // Held until the switch is done, so the manager cannot be destroyed in the middle of an
    // action. When it is already gone, the tiling actions do nothing.
    auto manager = options_.manager.lock();
    switch (action) {
    case StatusMenuAction::none:
        break;
    case StatusMenuAction::toggleTiling:
        if (manager) manager->toggle();
        break;
    case StatusMenuAction::retile:
        if (manager) manager->retile();
        break;
    case StatusMenuAction::overview:
        if (manager) manager->perform(Action::overview);
        break;
    case StatusMenuAction::openSettings:
        if (options_.windows) options_.windows->showSettings(SettingsPane::general);
        break;
    case StatusMenuAction::openWelcome:
        if (options_.windows) options_.windows->showWelcome();
        break;
    // About has no window of its own here: it is a pane of the settings window.
    case StatusMenuAction::openAbout:
        if (options_.windows) options_.windows->showSettings(SettingsPane::about);
        break;
    case StatusMenuAction::checkForUpdates:
        brevant::Updates::shared().checkNow();
        break;
    case StatusMenuAction::quit:
        if (options_.quit)
            options_.quit();
        else
            QCoreApplication::quit();
        break;
    case StatusMenuAction::grantAccess:
        if (options_.grantAccess) options_.grantAccess();
        break;
    }
}

} // namespace varandel::ui
