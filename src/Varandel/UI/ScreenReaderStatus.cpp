/*
 * Asks the session bus once for the current value, then lets change signals overwrite it, so
 * running_ holds the last answer heard. A signal that carries the new value is used as it is; one
 * that only says the value is out of date leads back to a blocking read.
 */
#include "Varandel/UI/ScreenReaderStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace varandel::ui {

namespace {
const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kEnabled = QStringLiteral("ScreenReaderEnabled");
// A bus that does not answer at launch must not hold the app up for long.
constexpr int kReadTimeoutMs = 500;
} // namespace

// Subscribes before reading: a change that comes while read() waits is delivered afterwards and
// corrects the answer. SLOT() matches by text at run time, so the argument types here must stay
// those of the declared slot.
ScreenReaderStatus::ScreenReaderStatus(QObject* parent) : QObject(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    read();
}

// Blocks the calling thread until the reply or the timeout. An error, a timeout or an empty reply
// counts as false, even if running_ was true before.
void ScreenReaderStatus::read() {
    auto call = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    call << kStatus << kEnabled;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        running_ = false;
        return;
    }
    // Get wraps its result in a D-Bus variant, so the value is unwrapped twice: first to
    // QDBusVariant, then to the bool inside.
    running_ = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

void ScreenReaderStatus::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
    // The signal is shared by every interface at this path and names the one that changed first.
    if (interface != kStatus) return;
    if (changed.contains(kEnabled))
        running_ = changed.value(kEnabled).toBool();
    else if (invalidated.contains(kEnabled))
        read();
}

} // namespace varandel::ui
