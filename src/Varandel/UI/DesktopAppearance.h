#pragma once

#include "Varandel/AppearancePreferences.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QDBusVariant;

namespace varandel::ui {

// The appearance preferences the desktop publishes through its settings portal (the freedesktop
// colour scheme and contrast, GNOME's and KDE's animation settings), read once without waiting
// and then followed as they change. Until an answer arrives, and on a desktop without the
// portal, everything stays off.
class DesktopAppearance : public QObject, public PublishedAppearance {
    Q_OBJECT

  public:
    explicit DesktopAppearance(QObject* parent = nullptr);

    // Asks the portal for every setting used and subscribes to changes (once); answers come later.
    // `done`, when given, runs on this object's thread once every answer is in or has failed, at
    // the latest after `timeoutMs`; at once without a session bus.
    void read(std::function<void()> done = {}, int timeoutMs = 2000);
    // Takes one setting as the portal gives it (possibly wrapped in variants); true when it is one
    // of those used and its value could be read.
    bool apply(const QString& group, const QString& key, const QVariant& value);

  Q_SIGNALS:
    void changed();

  private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

  private:
    bool subscribed_ = false;
};

// The app's one reader of the desktop's appearance, made and first read on first use, for every
// view, the snapshot images and the diagnostics report alike, as long as one of them holds it.
// Main thread only.
std::shared_ptr<DesktopAppearance> sharedDesktopAppearance();

// Calls `changed` with the desktop's reduce-motion setting now and on every change, for as long as
// the returned holder lives. Main thread.
std::shared_ptr<void> followReduceMotion(std::function<void(bool)> changed);

} // namespace varandel::ui
