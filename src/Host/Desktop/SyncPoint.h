#pragma once

// The sync point that clients driving the app (its tests above all) wait on, the desktop layer's
// part: a client asks with a ClientMessage of type _VARANDEL_SYNC, and is answered with one of the
// same type once the app has handled every X event the server sent it before the request.
//
// The request goes to the window that takes them, with an empty event mask, so only the connection
// that made that window gets it: the window server's check window. While the app holds the screen
// that is the window _NET_SUPPORTING_WM_CHECK names, and _NET_SUPPORTED lists _VARANDEL_SYNC. While
// another window manager holds the screen, the window server's thread still reads its connection
// (it waits there for that one to leave), so its check window goes on taking requests, and the
// root's _VARANDEL_SYNC property names it. The request's first word is the client's window that is
// to get the answer, its second a serial the answer carries back in its second word.
//
// Everything in the process that reads X events on a connection of its own is listed in
// EventReaders, so whoever answers can have each of them catch up first.

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace host {

struct SyncRequest {
    xcb_window_t answerTo = XCB_WINDOW_NONE;
    std::uint32_t serial = 0;
    bool operator==(const SyncRequest&) const = default;
};

// The request a client message carries; none for a message of another type or one naming no
// window to answer.
std::optional<SyncRequest> syncRequestOf(const xcb_client_message_event_t& event, xcb_atom_t syncAtom);

// Sends the answer to the request's window. Checked: a window that went away meanwhile gives an
// error that is taken here and dropped, so nothing is left waiting on the connection. One round
// trip.
void answerSync(xcb_connection_t* connection, xcb_atom_t syncAtom, const SyncRequest& request);

// Every part of the process that reads X events on a connection of its own. Thread-safe.
class EventReaders {
  public:
    // Calls `done`, on any thread, once every event the server sent the reader's connection
    // before the call has been handled. It is called exactly once, also when the reader stops
    // meanwhile.
    using CatchUp = std::function<void(std::function<void()> done)>;

    // Keeps a reader listed while it lives. Once it is ended (or destroyed), its catch-up is not
    // running and is not called again.
    class Registration {
      public:
        Registration() = default;
        ~Registration() { end(); }
        Registration(Registration&& other) noexcept : entry_(std::move(other.entry_)) {}
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        void end();

      private:
        friend class EventReaders;
        struct Entry;
        std::shared_ptr<Entry> entry_;
    };

    static Registration add(CatchUp catchUp);
    // Has every listed reader catch up, all at once; `done` runs once all of them have, on the
    // thread of the last one (at once, on this thread, when none is listed).
    static void catchUpAll(std::function<void()> done);

    // Each reader counts the events it handles here, so a caller can tell whether anything at all
    // came in between two looks.
    static void noteHandled(std::uint64_t count = 1);
    static std::uint64_t handled();

  private:
    using List = std::vector<std::shared_ptr<Registration::Entry>>;
    // The readers listed now, under the lock.
    static List& list(std::unique_lock<std::mutex>& lock);
};

} // namespace host
