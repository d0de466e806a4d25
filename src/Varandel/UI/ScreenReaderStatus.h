#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace varandel::ui {

// Whether a screen reader runs, as the desktop's accessibility bus publishes it
// (org.a11y.Status.ScreenReaderEnabled on the session bus). Read once when made and then kept up
// to date from the bus's change signal, so asking costs nothing. Without a session bus, or without
// the accessibility bus service, no screen reader runs.
class ScreenReaderStatus final : public QObject {
    Q_OBJECT
  public:
    explicit ScreenReaderStatus(QObject* parent = nullptr);
    bool running() const { return running_; }

  private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

  private:
    void read();
    bool running_ = false;
};

} // namespace varandel::ui
