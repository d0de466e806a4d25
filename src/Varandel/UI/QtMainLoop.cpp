#include "Varandel/UI/QtMainLoop.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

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
        loop.runOnce(0);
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

} // namespace varandel::ui
