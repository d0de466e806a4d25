// A desktop's settings portal for tests, on the session bus in DBUS_SESSION_BUS_ADDRESS: answers
// Read for the appearance settings given on its command line, as the freedesktop portal does (the
// value wrapped in a second variant), and says "ready" on its standard output once it owns the
// portal's name.
//   varandel_test_portal [--no-animations] [--high-contrast] [--dark]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <cstring>

namespace {

// Receives the messages sent to its path as raw calls, without declared methods. For a message it
// doesn't handle it returns false, and Qt then answers with a D-Bus error.
class SettingsPortal final : public QDBusVirtualObject {
  public:
    explicit SettingsPortal(QMap<QString, QVariant> values) : values_(std::move(values)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Settings") ||
            message.member() != QLatin1String("Read") || message.arguments().size() != 2)
            return false;
        // The two arguments, namespace and key, are joined with a slash to match the keys that
        // main puts in the map.
        const QString name =
            message.arguments()[0].toString() + QLatin1Char('/') + message.arguments()[1].toString();
        const auto found = values_.find(name);
        if (found == values_.end()) {
            // An unknown setting is answered too, and true is returned because the reply has gone
            // out. Without a reply the caller would wait for its timeout.
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        const QDBusVariant inner(found.value());
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }

  private:
    QMap<QString, QVariant> values_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The 0u matters: an unsigned value travels as a D-Bus uint32, where a plain 0 would travel as
    // a signed int32.
    QMap<QString, QVariant> values{
        {QStringLiteral("org.freedesktop.appearance/color-scheme"), QVariant::fromValue(0u)},
        {QStringLiteral("org.freedesktop.appearance/contrast"), QVariant::fromValue(0u)},
        {QStringLiteral("org.gnome.desktop.interface/enable-animations"), QVariant(true)},
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-animations") == 0)
            values[QStringLiteral("org.gnome.desktop.interface/enable-animations")] = QVariant(false);
        else if (std::strcmp(argv[i], "--high-contrast") == 0)
            values[QStringLiteral("org.freedesktop.appearance/contrast")] = QVariant::fromValue(1u);
        else if (std::strcmp(argv[i], "--dark") == 0)
            values[QStringLiteral("org.freedesktop.appearance/color-scheme")] = QVariant::fromValue(1u);
    }
    auto bus = QDBusConnection::sessionBus();
    // Takes its own copy of the map, so it has to be built after the options are applied.
    SettingsPortal portal(values);
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there.
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "varandel_test_portal: can't serve on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    // Standard output is usually fully buffered when it goes to a pipe, and exec() doesn't return
    // while serving, so a waiting test would not see the line without this flush.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
