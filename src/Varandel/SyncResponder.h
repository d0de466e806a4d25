#pragma once

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/SyncPoint.h"
#include "Host/Foundation/Queues.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace varandel {

// The app's answer to sync requests (see Host/Desktop/SyncPoint.h). A client that has its answer
// knows the app has done everything the X server had sent it before the request, and everything
// that led to: the main queue's work, the frames written on the app queues, what the toolkit drew.
// So a test can look at the screen right after a key, a new window or a command, rather than look
// again and again until time runs out.
//
// Answering takes passes, on the main queue. Each pass has every event reader catch up (a round
// trip on each connection, then its events handled), then lets the main run loop get through the
// notifications the readers posted to it, then the main queue through what is due, then every app
// queue through what it holds, then the toolkit catch up and have the server
// process its requests. Work in one pass usually leads to more that the pass cannot see: a
// focus the app gave comes back as an event, a panel it showed is exposed. So passes go on until
// one finds nothing new was done anywhere (no event handled, no other main-queue task, no app-queue
// task) and nothing is moving (no frame clock of an animation runs, no panel animates, no new
// window waits for its place, no focus the app gave waits for its confirmation): while something
// moves, the next pass comes a frame later. Then
// every request that came before the first pass is answered. An app that never settles still
// answers, after maxSeconds. Requests that come meanwhile are answered after the passes that
// follow.
//
// While another window manager holds the screen the requests come in all the same (the window
// server's check window takes them), and are answered the same way.
class SyncResponder : public std::enable_shared_from_this<SyncResponder> {
  public:
    // Runs on the main thread at the end of each pass: the toolkit handles every event the server
    // sent it so far and has the server process what it sent, then calls `done` (on any thread),
    // saying whether something of its own is still moving.
    using Toolkit = std::function<void(std::function<void(bool moving)> done)>;

    static constexpr double maxSeconds = 10;
    // How long a pass waits while something moves: a frame.
    static constexpr double movingPause = 1.0 / 60.0;
    // Requests waiting to be answered; more than this, and the oldest are dropped.
    static constexpr std::size_t maxWaiting = 1024;

    // Starts answering the desktop's requests, those that came before it first. Main thread.
    static std::shared_ptr<SyncResponder> listen(std::shared_ptr<host::Desktop> desktop,
                                                 Toolkit toolkit = {});
    // Stops answering; requests wait for whoever listens next.
    ~SyncResponder();
    SyncResponder(const SyncResponder&) = delete;
    SyncResponder& operator=(const SyncResponder&) = delete;

    // Work of the app that finishes on a timer of its own, which no pass would see (a focus it asked
    // for and waits to see confirmed): while this says so, the app counts as moving. Main thread.
    void setSettling(std::function<bool()> settling) { settling_ = std::move(settling); }

    // How many passes the last answer took, and how many requests it answered. Main thread.
    int lastPasses() const { return lastPasses_; }
    std::size_t lastAnswered() const { return lastAnswered_; }

  private:
    // Where requests arrive, on any thread; it outlives the responder in the handler's hands.
    struct Inbox {
        std::mutex mutex;
        std::vector<host::SyncRequest> waiting;
        bool scheduled = false;
    };
    // What a pass saw when it began.
    struct Marks {
        std::uint64_t events = 0;
        std::uint64_t mainTasks = 0;
        std::map<const host::SerialQueue*, std::uint64_t> queueTasks;
    };

    SyncResponder(std::shared_ptr<host::Desktop> desktop, Toolkit toolkit);
    void begin();
    void startPass();
    void afterReaders();
    void afterMainLoop();
    void afterQueues();
    void afterToolkit(bool toolkitMoving);
    void finish();
    static std::map<const host::SerialQueue*, std::uint64_t>
    queueTasks(const std::vector<std::shared_ptr<host::SerialQueue>>& queues);

    std::shared_ptr<host::Desktop> desktop_;
    Toolkit toolkit_;
    std::function<bool()> settling_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();

    // Main thread only.
    bool busy_ = false;
    std::vector<host::SyncRequest> answering_;
    int passes_ = 0;
    double started_ = 0;
    Marks marks_;
    int lastPasses_ = 0;
    std::size_t lastAnswered_ = 0;
};

} // namespace varandel
