#pragma once

#include "Host/Desktop/Atoms.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

class FreshRecords;

// One connection to the X server with its screen, root and atoms. xcb connections may be used
// from several threads at once for requests and replies; only one thread may read its events.
class XConnection {
  public:
    // An empty display name means $DISPLAY. Gives none, with the reason in `error`, when the
    // server cannot be reached.
    static std::shared_ptr<XConnection> open(const std::string& displayName, std::string* error = nullptr);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_connection_t* raw() const { return connection_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    const Atoms& atoms() const { return atoms_; }
    const std::string& displayName() const { return displayName_; }
    int fd() const;
    bool hasError() const;

    // Losing the X server is final for every connection of the process: the desktop the rest of
    // the system reads is gone, and whatever it would read now describes nothing. Whichever thread
    // first finds one of its connections failed reports it here; the handler runs once per
    // process, on that thread, with the reason in words.
    using LossHandler = std::function<void(const std::string& displayName, const std::string& reason)>;
    static void setLossHandler(LossHandler handler);
    // Whether any connection of this process has been found failed.
    static bool anyLost();
    // True when this connection has failed; the first failure in the process is reported.
    bool checkLost() const;
    // Another connection of the process to the same server (one a toolkit keeps) found it gone:
    // taken as one of ours failing, reported once like them.
    static void noteLost(const std::string& displayName, const std::string& reason);
    // The words for an xcb connection error code.
    static std::string errorText(int code);

    // RandR and X-Resource, when the server has them.
    bool hasRandr() const { return randrEventBase_ >= 0; }
    int randrEventBase() const { return randrEventBase_; }
    bool hasResource() const { return hasResource_; }

    // Records of windows the window manager read moments ago, taken by this connection's window
    // reads instead of asking the server again (see FreshRecords). Set before the connection is
    // shared between threads.
    void setFreshRecords(std::shared_ptr<FreshRecords> records) { freshRecords_ = std::move(records); }
    const FreshRecords* freshRecords() const { return freshRecords_.get(); }
    FreshRecords* freshRecords() { return freshRecords_.get(); }

    void flush() const;
    // A round trip: every request sent before it has been processed when it returns.
    bool sync() const;

  private:
    XConnection() = default;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    Atoms atoms_;
    std::string displayName_;
    int randrEventBase_ = -1;
    bool hasResource_ = false;
    std::shared_ptr<FreshRecords> freshRecords_;
};

// Owned xcb reply; frees with free().
template <typename T> struct XReplyDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XReply = std::unique_ptr<T, XReplyDeleter<T>>;

// Reads a property's raw 32-bit items (CARDINAL, WINDOW, ATOM lists). Empty when absent.
std::vector<std::uint32_t> propertyWords(const XConnection& x, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type);
std::optional<std::uint32_t> propertyWord(const XConnection& x, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type);
// Text of a property of any type; none when absent.
std::optional<std::string> propertyText(const XConnection& x, xcb_window_t window, xcb_atom_t property);

// Turns the body of a property reply into text: UTF8_STRING as it is (invalid bytes replaced),
// STRING from Latin-1.
std::string propertyReplyText(const xcb_get_property_reply_t* reply, xcb_atom_t utf8Atom);
std::vector<std::uint32_t> propertyReplyWords(const xcb_get_property_reply_t* reply);

// Any bytes made into valid UTF-8, with U+FFFD for what is not.
std::string sanitizedUtf8(const std::string& bytes);
std::string latin1ToUtf8(const std::string& bytes);

// The mouse buttons held in a pointer or event state mask, as the app counts them: left 1,
// right 2, middle 4.
inline int pressedButtons(std::uint16_t mask) {
    int buttons = 0;
    if (mask & XCB_BUTTON_MASK_1) buttons |= 1;
    if (mask & XCB_BUTTON_MASK_3) buttons |= 2;
    if (mask & XCB_BUTTON_MASK_2) buttons |= 4;
    return buttons;
}

} // namespace host
