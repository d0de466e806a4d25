#include "Varandel/UI/QtMainLoop.h"

#include "Brevant/HangWatch.h"
#include "BrevantCore/Log.h"

#include <QAbstractAnimation>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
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

namespace {

// A window of Qt's connection that markers are sent to, and the filter that sees them come back
// among Qt's events. One per Qt application, which owns it.
class ToolkitSync : public QObject, public QAbstractNativeEventFilter {
  public:
    ToolkitSync(xcb_connection_t* connection, QObject* parent) : QObject(parent), c_(connection) {
        setObjectName(QStringLiteral("varandel.toolkitSync"));
        const char name[] = "_VARANDEL_SYNC";
        if (auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr)) {
            atom_ = reply->atom;
            std::free(reply);
        }
        marker_ = xcb_generate_id(c_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const std::uint32_t values[] = {1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, marker_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_flush(c_);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ToolkitSync() override {
        // As the application's child this goes with it, once the application has gone and its
        // event dispatcher with it: then no filter is left to take away.
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
        xcb_destroy_window(c_, marker_);
        xcb_flush(c_);
        // Nothing more comes back: whoever waits is let go.
        for (auto& [serial, done] : waiting_)
            done(false);
    }

    void sync(std::function<void(bool)> done) {
        const std::uint32_t serial = ++serial_;
        waiting_[serial] = std::move(done);
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = marker_;
        event.type = atom_;
        event.data.data32[0] = serial;
        xcb_send_event(c_, 0, marker_, 0, reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        if (m->window != marker_ || m->type != atom_) return false;
        auto it = waiting_.find(m->data.data32[0]);
        if (it == waiting_.end()) return true;
        // Every event before the marker is read, but Qt hands keys and clicks to its windows on a
        // turn of its loop after the one that reads them: the answer comes after that turn. Then
        // what they asked to draw is drawn, and the server has processed it once the round trip
        // returns. Until then it waits among the others, let go with them should this go first.
        const std::uint32_t serial = it->first;
        QTimer::singleShot(0, this, [this, serial] {
            auto found = waiting_.find(serial);
            if (found == waiting_.end()) return;
            std::function<void(bool)> done = std::move(found->second);
            waiting_.erase(found);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
            done(animating());
        });
        return true;
    }

    // An animation of a window of ours runs: it moves again on its own.
    static bool animating() {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (const QAbstractAnimation* animation : window->findChildren<QAbstractAnimation*>())
                if (animation->state() == QAbstractAnimation::Running) return true;
        return false;
    }

  private:
    xcb_connection_t* c_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
    xcb_window_t marker_ = XCB_WINDOW_NONE;
    std::uint32_t serial_ = 0;
    std::map<std::uint32_t, std::function<void(bool)>> waiting_;
};

} // namespace

void syncToolkit(std::function<void(bool moving)> done) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) {
        done(false);
        return;
    }
    auto* sync = dynamic_cast<ToolkitSync*>(
        qApp->findChild<QObject*>(QStringLiteral("varandel.toolkitSync"), Qt::FindDirectChildrenOnly));
    if (!sync) sync = new ToolkitSync(c, qApp);
    sync->sync(std::move(done));
}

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

brevant::HangWatch& hangWatch() {
    static brevant::HangWatch* const watch = brevant::HangWatch::shared().get();
    return *watch;
}

// The hang watch hears when the main thread begins and ends a piece of work: an event it handles,
// with whatever that event sends on inside it. Between pieces the thread waits in the loop.
class MainThreadWork {
  public:
    explicit MainThreadWork(bool onMainThread) : counted_(onMainThread) {
        if (counted_ && depth_++ == 0) hangWatch().mainThreadWorking(true);
    }
    ~MainThreadWork() {
        if (counted_ && --depth_ == 0) hangWatch().mainThreadWorking(false);
    }
    MainThreadWork(const MainThreadWork&) = delete;
    MainThreadWork& operator=(const MainThreadWork&) = delete;

  private:
    static inline int depth_ = 0; // main thread only
    const bool counted_;
};

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv), mainThread_(std::this_thread::get_id()) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    const MainThreadWork work(std::this_thread::get_id() == mainThread_);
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
