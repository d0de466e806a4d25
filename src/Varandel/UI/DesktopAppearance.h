#pragma once

#include "Varandel/AppearancePreferences.h"

#include <QObject>
#include <QString>
#include <QVariant>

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

    // Asks the portal for every setting used and subscribes to changes; answers come later.
    void read();
    // Takes one setting as the portal gives it (possibly wrapped in variants); true when it is one
    // of those used and its value could be read.
    bool apply(const QString& group, const QString& key, const QVariant& value);

  Q_SIGNALS:
    void changed();

  private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

} // namespace varandel::ui
