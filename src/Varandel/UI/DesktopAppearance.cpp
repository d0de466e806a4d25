/*
 * Reads four appearance settings from the desktop portal over D-Bus and keeps them up to date.
 * Answers to the first questions and later change signals both end in the same apply step, which
 * unwraps the value, checks its type and signals a change only when the stored values differ. The
 * shared reader lives as long as someone holds it, and a follower holds it together with its own
 * connection.
 */
#include "Varandel/UI/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <utility>

namespace varandel::ui {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

// Every pair asked for here needs a branch in apply, or its answer is dropped there.
const std::pair<const char*, const char*> settings[] = {
    {"org.freedesktop.appearance", "color-scheme"},
    {"org.freedesktop.appearance", "contrast"},
    {"org.gnome.desktop.interface", "enable-animations"},
    {"org.kde.kdeglobals.KDE", "AnimationDurationFactor"},
};

// The portal's older Read wraps the value in a second variant; both are taken.
QVariant unwrap(QVariant value) {
    // A value of 1 inside two variants takes two rounds. The limit of 4 bounds the work on deeply
    // nested input; what is still wrapped after that is returned as it is.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<std::uint32_t> unsignedValue(const QVariant& value) {
    bool ok = false;
    const uint v = value.toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(v) : std::nullopt;
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent) : QObject(parent) {}

bool DesktopAppearance::apply(const QString& group, const QString& key, const QVariant& raw) {
    const QVariant value = unwrap(raw);
    // Changes are made on a copy, so a value that can't be read leaves the stored ones untouched,
    // and the copy can be compared with them at the end.
    auto values = this->values();
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
        auto v = unsignedValue(value);
        if (!v) return false;
        values.colorScheme = v;
    } else if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("contrast")) {
        auto v = unsignedValue(value);
        if (!v) return false;
        values.contrast = v;
    } else if (group == QLatin1String("org.gnome.desktop.interface") &&
               key == QLatin1String("enable-animations")) {
        // The type is checked strictly because toBool would also convert numbers and strings.
        if (value.metaType() != QMetaType::fromType<bool>()) return false;
        values.animations = value.toBool();
    } else if (group == QLatin1String("org.kde.kdeglobals.KDE") &&
               key == QLatin1String("AnimationDurationFactor")) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        if (!ok) return false;
        // The factor scales durations, so 0 means no animations, while 0.5 still counts as on.
        values.animations = factor > 0;
    } else {
        return false;
    }
    // A setting repeated with the same value emits nothing, yet still returns true because it was
    // understood.
    if (values != this->values()) {
        set(values);
        Q_EMIT changed();
    }
    return true;
}

void DesktopAppearance::read(std::function<void()> done, int timeoutMs) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (done) done();
        return;
    }
    // Subscribing comes before the questions, so a change made while they are under way is not
    // missed. A failed subscription leaves the flag false and is tried again at the next read.
    if (!subscribed_)
        subscribed_ = bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Each call ends once, answered, failed or timed out; the last one to end says so.
    auto waiting = std::make_shared<std::size_t>(std::size(settings));
    for (const auto& [group, key] : settings) {
        auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
        message << QString::fromLatin1(group) << QString::fromLatin1(key);
        // The watcher is a child of this object, so destroying the reader also drops its
        // unfinished calls, and done is then not run for them.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), this);
        const QString g = QString::fromLatin1(group), k = QString::fromLatin1(key);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, g, k, waiting, done](QDBusPendingCallWatcher* call) {
                    QDBusPendingReply<QDBusVariant> reply = *call;
                    // A failed call leaves its setting as it was but is still counted below;
                    // otherwise one missing setting would keep done from running.
                    if (!reply.isError()) apply(g, k, QVariant::fromValue(reply.value()));
                    // The watcher is emitting this very signal, so it can't be deleted on the
                    // spot.
                    call->deleteLater();
                    if (--*waiting == 0 && done) done();
                });
    }
}

std::shared_ptr<DesktopAppearance> sharedDesktopAppearance() {
    // Held by its users only, so it goes with them, before the application object it needs.
    static std::weak_ptr<DesktopAppearance> shared;
    if (auto held = shared.lock()) return held;
    auto made = std::make_shared<DesktopAppearance>();
    made->read();
    // Only a weak pointer is kept, so after the last user lets go, the next call makes and reads a
    // new one.
    shared = made;
    return made;
}

std::shared_ptr<void> followReduceMotion(std::function<void(bool)> changed) {
    // Members are destroyed in reverse order: the context goes first and ends the connection, then
    // the reader is let go. That is why the callback can use a plain pointer to the reader.
    struct Following {
        std::shared_ptr<DesktopAppearance> appearance = sharedDesktopAppearance();
        QObject context;
    };
    auto following = std::make_shared<Following>();
    DesktopAppearance* appearance = following->appearance.get();
    QObject::connect(appearance, &DesktopAppearance::changed, &following->context,
                     [appearance, changed] { changed(appearance->reduceMotion()); });
    // On a newly made reader this may come before the portal's answers; they arrive through the
    // signal. As that signal covers all four settings, the callback can get the same value twice.
    changed(appearance->reduceMotion());
    return following;
}

void DesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    apply(group, key, QVariant::fromValue(value));
}

} // namespace varandel::ui
