#include "Host/Desktop/SyncPoint.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace host {

std::optional<SyncRequest> syncRequestOf(const xcb_client_message_event_t& event, xcb_atom_t syncAtom) {
    if (syncAtom == XCB_ATOM_NONE || event.type != syncAtom || event.format != 32) return std::nullopt;
    SyncRequest request{event.data.data32[0], event.data.data32[1]};
    if (request.answerTo == XCB_WINDOW_NONE) return std::nullopt;
    return request;
}

void answerSync(xcb_connection_t* connection, xcb_atom_t syncAtom, const SyncRequest& request) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = request.answerTo;
    event.type = syncAtom;
    event.data.data32[0] = request.answerTo;
    event.data.data32[1] = request.serial;
    // An empty mask: the event goes to the client that made the window, whoever selects what on it.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection, 0, request.answerTo, 0, reinterpret_cast<const char*>(&event));
    std::free(xcb_request_check(connection, cookie));
}

// ---- EventReaders ---------------------------------------------------------------------------

struct EventReaders::Registration::Entry {
    CatchUp catchUp;
    // Held while the catch-up is called, so ending waits for a call under way (on another thread;
    // the reader's own thread may end it from inside the call).
    std::recursive_mutex gate;
    bool listed = true;
};

namespace {
std::mutex readersMutex;
std::atomic<std::uint64_t> handledEvents{0};
} // namespace

EventReaders::List& EventReaders::list(std::unique_lock<std::mutex>& lock) {
    lock = std::unique_lock(readersMutex);
    static auto* readers = new List(); // never destroyed: readers may end as the process does
    return *readers;
}

EventReaders::Registration& EventReaders::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        end();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void EventReaders::Registration::end() {
    if (!entry_) return;
    // Often the last owner of the entry: it is held here until its gate is let go, since the gate
    // lives in it.
    const std::shared_ptr<Entry> entry = std::move(entry_);
    {
        std::unique_lock<std::mutex> lock;
        std::erase(list(lock), entry);
    }
    std::lock_guard gate(entry->gate);
    entry->listed = false;
    entry->catchUp = nullptr;
}

EventReaders::Registration EventReaders::add(CatchUp catchUp) {
    Registration registration;
    registration.entry_ = std::make_shared<Registration::Entry>();
    registration.entry_->catchUp = std::move(catchUp);
    std::unique_lock<std::mutex> lock;
    list(lock).push_back(registration.entry_);
    return registration;
}

void EventReaders::catchUpAll(std::function<void()> done) {
    List now;
    {
        std::unique_lock<std::mutex> lock;
        now = list(lock);
    }
    if (now.empty()) {
        if (done) done();
        return;
    }
    // Shared by every reader's answer: the last one in finishes.
    struct Count {
        std::atomic<std::size_t> left;
        std::function<void()> done;
    };
    auto count = std::make_shared<Count>();
    count->left = now.size();
    count->done = std::move(done);
    auto one = [count] {
        if (--count->left == 0 && count->done) count->done();
    };
    for (const auto& entry : now) {
        std::unique_lock gate(entry->gate);
        if (!entry->listed || !entry->catchUp) {
            gate.unlock();
            one();
            continue;
        }
        // A catch-up may end its own registration while it runs, which empties the slot: the call
        // runs on a copy, so what the catch-up captured stays whole until it returns.
        const CatchUp call = entry->catchUp;
        call(one);
    }
}

void EventReaders::noteHandled(std::uint64_t count) {
    handledEvents.fetch_add(count, std::memory_order_relaxed);
}

std::uint64_t EventReaders::handled() {
    return handledEvents.load(std::memory_order_relaxed);
}

} // namespace host
