#pragma once

namespace varandel {

// The app's one main thread runs host::RunLoop::main(). Work that other threads hand to the main
// queue (results of app queues, observer events, frame-writer notices) is run there too: once the
// bridge is installed, every task queued on host::MainQueue::shared() wakes the main run loop,
// which runs what is due and sets a timer for the earliest delayed task.
//
// Install it on the thread that will run the main run loop, before anything is queued.
void installMainQueueBridge();

} // namespace varandel
