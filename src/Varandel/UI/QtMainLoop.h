#pragma once

#include "Host/Desktop/RunLoop.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <thread>

namespace varandel::ui {

// Makes Qt's event loop the app's main loop: while one of these lives, the host's main run loop
// (the main queue, the scheduler's timers, the descriptors it watches) runs inside Qt's, so the
// engine, the overlays and every window share one thread and one loop. Made on the main thread
// after the QApplication, before its exec().
class QtMainLoop {
  public:
    explicit QtMainLoop(host::RunLoop& loop = host::RunLoop::main());
    ~QtMainLoop();
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The app's application object. Everything Qt runs reaches its receiver through notify(): events,
// slots called through the event loop, timers' functions, the host loop's turns. An exception that
// escapes one of them is logged with the event and its receiver, and the loop goes on; without
// this it would end the app with every window still parked where tiling put it. The hang watch
// hears from here when the main thread works and when it waits.
class GuardedApplication : public QApplication {
  public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    const std::thread::id mainThread_;
};

// Brings Qt up to date with the X server for the app's sync point (see SyncResponder), then calls
// `done` on the main thread: Qt has handled every X event the server sent it before this call (keys
// typed into a panel, a panel exposed), drawn what they asked for, and the server has processed
// every request Qt sent; `done` says whether one of Qt's animations (a panel sliding or fading)
// still runs. It waits on Qt's own event loop: a marker sent to a window of Qt's connection comes
// back behind those events. At once without a Qt application on X.
void syncToolkit(std::function<void(bool moving)> done);

} // namespace varandel::ui
