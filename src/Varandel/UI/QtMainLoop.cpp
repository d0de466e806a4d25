#include "Varandel/UI/QtMainLoop.h"

#include "BrevantCore/Log.h"

#include <QEvent>
#include <QMetaEnum>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

namespace varandel::ui {

struct QtMainLoop::Impl {
    host::RunLoop& loop;
    QSocketNotifier notifier;
    QTimer timer;
    bool pumping = false;

    explicit Impl(host::RunLoop& l) : loop(l), notifier(l.readinessFd(), QSocketNotifier::Read) {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] { pump(); });
        QObject::connect(&timer, &QTimer::timeout, [this] { pump(); });
        // Whatever was queued before Qt's loop existed runs on its first turn.
        QTimer::singleShot(0, &timer, [this] { pump(); });
    }

    void pump() {
        // Work that spins a nested Qt loop (a modal dialog) must not run the host loop inside
        // itself: the outer pass finishes first and the nested loop's wake comes back later.
        if (pumping) {
            rearm(0.001);
            return;
        }
        pumping = true;
        // The loop guards each piece of work it runs; whatever still escapes must not leave the
        // host loop marked as running, which would stop it for good.
        try {
            loop.runOnce(0);
        } catch (const std::exception& e) {
            brevant::Log::lifecycle().error(std::string("A turn of the main loop threw: ") + e.what());
        } catch (...) {
            brevant::Log::lifecycle().error("A turn of the main loop threw something that is no exception");
        }
        pumping = false;
        rearm(loop.secondsUntilNextTimer());
    }

    void rearm(std::optional<double> seconds) {
        if (!seconds) {
            timer.stop();
            return;
        }
        // Rounded up, so a timer due in a fraction of a millisecond never spins on zero waits.
        const double ms = std::ceil(*seconds * 1000.0);
        timer.start(static_cast<int>(std::clamp(ms, 0.0, 3600000.0)));
    }
};

QtMainLoop::QtMainLoop(host::RunLoop& loop) : impl_(std::make_unique<Impl>(loop)) {}

QtMainLoop::~QtMainLoop() = default;

namespace {

// "QTimerEvent to QSingleShotTimer", "MouseButtonPress to QPushButton \"Done\"".
std::string whereTo(QObject* receiver, QEvent* event) {
    std::string where = "an event";
    if (event) {
        const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        where = name ? std::string(name) : "event " + std::to_string(static_cast<int>(event->type()));
    }
    where += " to ";
    where += receiver ? receiver->metaObject()->className() : "nothing";
    if (receiver && !receiver->objectName().isEmpty())
        where += " \"" + receiver->objectName().toStdString() + "\"";
    return where;
}

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        brevant::Log::lifecycle().error("Handling " + whereTo(receiver, event) + " threw: " + e.what());
    } catch (...) {
        brevant::Log::lifecycle().error("Handling " + whereTo(receiver, event) +
                                        " threw something that is no exception");
    }
    return false;
}

} // namespace varandel::ui
