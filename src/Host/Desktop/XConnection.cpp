/*
 * Opens and closes the connection to the X server, notes its loss, and turns property replies into
 * words or text. Opening picks the screen, interns the atoms and checks which extensions are
 * recent enough, so a connection is handed out complete or not at all. The loss flag and handler
 * are shared by the whole process, and the first failure noted is the one reported. Property reads
 * go through one request helper and then a converter, which also accepts a reply fetched
 * elsewhere.
 */
#include "Host/Desktop/XConnection.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace host {

namespace {
// Guards the handler returned by lossHandler(), which hands out a bare reference, so callers hold
// this mutex while they use it. The lost flag is atomic and needs no lock.
std::mutex lossMutex;
XConnection::LossHandler& lossHandler() {
    // A local static is built on first use, so a handler can be set even during another file's
    // static initialisation.
    static XConnection::LossHandler handler;
    return handler;
}
std::atomic<bool> lost{false};
} // namespace

// Replaces any earlier handler. One set after a loss has been noted is not called for that loss.
void XConnection::setLossHandler(LossHandler handler) {
    std::lock_guard lock(lossMutex);
    lossHandler() = std::move(handler);
}

bool XConnection::anyLost() {
    return lost.load();
}

bool XConnection::checkLost() const {
    // Reads the state xcb keeps locally and sends nothing, so a failure shows once xcb itself has
    // run into it.
    const int code = xcb_connection_has_error(connection_);
    if (code == 0) return false;
    noteLost(displayName_, errorText(code));
    return true;
}

void XConnection::noteLost(const std::string& displayName, const std::string& reason) {
    // The exchange lets one caller through: if two threads arrive together, one gets false and
    // reports, the other gets true and returns.
    if (lost.exchange(true)) return;
    LossHandler handler;
    {
        std::lock_guard lock(lossMutex);
        // The handler is copied under the lock and called after it is released, so it may call
        // setLossHandler itself without a deadlock.
        handler = lossHandler();
    }
    if (handler) handler(displayName, reason);
}

std::string XConnection::errorText(int code) {
    switch (code) {
    case XCB_CONN_ERROR:
        return "the connection broke (the server closed it or went away)";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "the server does not support an extension we need";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return "a request was longer than the server accepts";
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "the display name could not be parsed";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the server has no such screen";
    case XCB_CONN_CLOSED_FDPASSING_FAILED:
        return "passing a file descriptor failed";
    default:
        return "error " + std::to_string(code);
    }
}

std::shared_ptr<XConnection> XConnection::open(const std::string& displayName, std::string* error) {
    int screenNumber = 0;
    // xcb_connect returns an object even when it fails, which is why the error path still
    // disconnects it. It also fills in the screen number from the display name: ":0.1" gives 1.
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (error)
            *error = "Cannot connect to the X server" + (displayName.empty() ? "" : " " + displayName) + ".";
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot be used. Once connection_ is set the
    // object owns the connection, and the early return below closes it through the destructor.
    std::shared_ptr<XConnection> x(new XConnection());
    x->connection_ = c;
    x->screenNumber_ = screenNumber;
    x->displayName_ = displayName;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // rem counts the screens left, the current one included. With one screen and screenNumber 1, a
    // single step brings rem to 0 and opening fails.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        if (error) *error = "The X server has no screen " + std::to_string(screenNumber) + ".";
        return nullptr;
    }
    x->screen_ = it.data;

    // Ask the extensions and the atoms together so opening costs few round trips.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_res_id);
    // Interning comes after the prefetches and before their replies are asked for, so the
    // extension queries are already under way while the atoms are fetched.
    x->atoms_ = Atoms::intern(c, screenNumber);
    // The extension data is cached by xcb and belongs to the connection, so unlike the version
    // replies it is not wrapped in XReply.
    if (const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
        randr && randr->present) {
        auto version = XReply<xcb_randr_query_version_reply_t>(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // A server with RandR 1.4 leaves the event base at -1, and hasRandr() then answers false.
        if (version && (version->major_version > 1 || version->minor_version >= 5))
            x->randrEventBase_ = randr->first_event;
    }
    if (const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
        res && res->present) {
        auto version = XReply<xcb_res_query_version_reply_t>(
            xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
        x->hasResource_ = version && (version->server_major > 1 || version->server_minor >= 2);
    }
    return x;
}

XConnection::~XConnection() {
    if (connection_) xcb_disconnect(connection_);
}

int XConnection::fd() const {
    return xcb_get_file_descriptor(connection_);
}
bool XConnection::hasError() const {
    return xcb_connection_has_error(connection_) != 0;
}
void XConnection::flush() const {
    xcb_flush(connection_);
}

// Any request with a reply would serve, since the server handles a connection's requests in order;
// this one is small and changes nothing. False means no reply came.
bool XConnection::sync() const {
    auto reply = XReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply != nullptr;
}

// Copies the items out, so the result outlives the reply. The length is in bytes: 12 bytes give 3
// words. A null reply or another format gives an empty list.
std::vector<std::uint32_t> propertyReplyWords(const xcb_get_property_reply_t* reply) {
    std::vector<std::uint32_t> words;
    if (!reply || reply->format != 32) return words;
    int n = xcb_get_property_value_length(reply) / 4;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    words.assign(data, data + n);
    return words;
}

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes two: 0xE9
// turns into 0xC3 0xA9.
std::string latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Decodes one sequence at a time, copying valid ones unchanged and replacing the rest. The lead
// byte gives the length and the first bits of cp, and each continuation byte adds six more.
std::string sanitizedUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char c = byte(i);
        size_t len = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        }
        // A stray continuation byte or an impossible lead byte leaves len at 0 and fails here, as
        // does a sequence cut off by the end of the text.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                   (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            ok = false;
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            // Only one byte is skipped, so a valid character right after a broken one is kept: E2
            // 82 41 becomes two replacement characters and "A".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string propertyReplyText(const xcb_get_property_reply_t* reply, xcb_atom_t utf8Atom) {
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return {};
    std::string bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<size_t>(xcb_get_property_value_length(reply)));
    // Only STRING is taken as Latin-1; any other type with 8-bit items is treated as UTF-8.
    if (reply->type == XCB_ATOM_STRING) return latin1ToUtf8(bytes);
    (void)utf8Atom;
    return sanitizedUtf8(bytes);
}

namespace {
// Waits for the reply, which is null on failure. The length limit counts 32-bit units, so at most
// 262144 bytes are returned and a longer value is cut there.
XReply<xcb_get_property_reply_t> getProperty(const XConnection& x, xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type) {
    return XReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        x.raw(), xcb_get_property(x.raw(), 0, window, property, type, 0, 1u << 16), nullptr));
}
} // namespace

std::vector<std::uint32_t> propertyWords(const XConnection& x, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type) {
    // The temporary reply lives until the end of this statement, long enough for the words to be
    // copied. A property of another type comes back without a value and gives an empty list.
    return propertyReplyWords(getProperty(x, window, property, type).get());
}

std::optional<std::uint32_t> propertyWord(const XConnection& x, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type) {
    auto words = propertyWords(x, window, property, type);
    if (words.empty()) return std::nullopt;
    return words.front();
}

// None means the property is absent or the read failed. One that exists with items other than
// 8-bit gives an empty string instead.
std::optional<std::string> propertyText(const XConnection& x, xcb_window_t window, xcb_atom_t property) {
    auto reply = getProperty(x, window, property, XCB_GET_PROPERTY_TYPE_ANY);
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    return propertyReplyText(reply.get(), x.atoms().UTF8_STRING);
}

} // namespace host
