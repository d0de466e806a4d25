/*
 * Passes each input notice straight to the source's handler on the input thread, then hands
 * pointer moves to the tabs through the main thread. The wrapped taps hold this object weakly, so
 * notices arriving after its release are dropped. The wishes of both sides are merged in
 * updateMoves, the one place that switches move listening.
 */
#include "Varandel/Overlays/EdgeTabPointerTaps.h"

#include "Host/Foundation/Queues.h"

namespace varandel {

std::shared_ptr<EdgeTabPointerTaps> EdgeTabPointerTaps::create(std::shared_ptr<InputTaps> taps,
                                                               MainPoster toMain) {
    if (!taps) return nullptr;
    if (!toMain)
        toMain = [](std::function<void()> work) { host::MainQueue::shared().async(std::move(work)); };
    std::shared_ptr<EdgeTabPointerTaps> shared(new EdgeTabPointerTaps(std::move(taps), std::move(toMain)));
    std::weak_ptr<EdgeTabPointerTaps> weak = shared;
    shared->taps_->setHandler([weak](const host::InputNotice& notice) {
        if (auto self = weak.lock()) self->onInputThread(notice);
    });
    return shared;
}

EdgeTabPointerTaps::EdgeTabPointerTaps(std::shared_ptr<InputTaps> taps, MainPoster toMain)
    : taps_(std::move(taps)), toMain_(std::move(toMain)) {}

void EdgeTabPointerTaps::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void EdgeTabPointerTaps::setPointerMoves(bool on) {
    sourceMoves_ = on;
    updateMoves();
}

void EdgeTabPointerTaps::watch(std::function<void()> moved) {
    moved_ = std::move(moved);
    watched_ = true;
    updateMoves();
}

void EdgeTabPointerTaps::unwatch() {
    moved_ = nullptr;
    watched_ = false;
    updateMoves();
}

void EdgeTabPointerTaps::updateMoves() {
    const bool wanted = sourceMoves_ || watched_;
    // Only a change is passed down, so unwatch() leaves listening on while the source still wants
    // moves.
    if (wanted == listening_) return;
    listening_ = wanted;
    taps_->setPointerMoves(wanted);
}

void EdgeTabPointerTaps::onInputThread(const host::InputNotice& notice) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so a handler that calls setHandler cannot
        // deadlock.
        handler = handler_;
    }
    // The input source drops moves it did not ask for itself.
    if (handler) handler(notice);
    if (!std::holds_alternative<host::InputNotice::PointerMoved>(notice.value) || !watched_) return;
    // exchange returns the old value: when a call is already waiting, this move adds none.
    if (pending_.exchange(true)) return;
    std::weak_ptr<EdgeTabPointerTaps> weak = weak_from_this();
    toMain_([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the callback runs, so a move arriving meanwhile posts a fresh call.
        self->pending_ = false;
        if (self->watched_ && self->moved_) self->moved_();
    });
}

} // namespace varandel
