/*
 * Turns window ids and a mask of fields into records, with as few waits on the X server as
 * possible. A read of one window first tries the innermost scope of its thread; then the records
 * kept for the connection are tried, and only windows still open go to the server. There the
 * requests for all of them are sent before the take steps collect the replies, and process ids
 * still lacking are looked up in a second batch. The same field mask must run through asking and
 * taking, since it tells which cookies are real.
 */
#include "Host/Desktop/WindowRecord.h"

#include "Host/Desktop/PropertyDecoders.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace host {

namespace {

// That is 65536 x 4 bytes, or 256 KiB. A longer property is cut there, as no second request
// fetches the rest.
constexpr std::uint32_t propertyLength = 1u << 16; // in 32-bit units; titles and lists fit easily

// Flags of WM_NORMAL_HINTS and WM_HINTS (ICCCM).

struct Pending {
    // The attributes are asked for whatever the mask says. Any other cookie stays zero when its
    // field is not asked, and must then not be waited on.
    xcb_get_window_attributes_cookie_t attributes{};
    xcb_get_geometry_cookie_t geometry{};
    xcb_get_property_cookie_t pid{}, netName{}, name{}, wmClass{}, wmState{}, types{}, states{}, transient{},
        sizeHints{}, appId{}, desktop{}, strutPartial{}, strut{}, hints{}, protocols{};
};

// With no place given for the error, xcb drops it and returns null, so a window destroyed between
// request and reply reads as one without the property.
XReply<xcb_get_property_reply_t> take(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return XReply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

} // namespace

bool WindowRecord::hasState(xcb_atom_t atom) const {
    return std::find(states.begin(), states.end(), atom) != states.end();
}

WindowType WindowRecord::type(const Atoms& a) const {
    // The first type the window lists that we know wins, as the window-type list is in order of preference.
    for (xcb_atom_t t : types) {
        // Types not known here are passed over: a list of an unknown type followed by the dock
        // type gives dock.
        if (t == a._NET_WM_WINDOW_TYPE_NORMAL) return WindowType::normal;
        if (t == a._NET_WM_WINDOW_TYPE_DIALOG) return WindowType::dialog;
        if (t == a._NET_WM_WINDOW_TYPE_UTILITY) return WindowType::utility;
        if (t == a._NET_WM_WINDOW_TYPE_TOOLBAR) return WindowType::toolbar;
        if (t == a._NET_WM_WINDOW_TYPE_MENU) return WindowType::menu;
        if (t == a._NET_WM_WINDOW_TYPE_SPLASH) return WindowType::splash;
        if (t == a._NET_WM_WINDOW_TYPE_DOCK) return WindowType::dock;
        if (t == a._NET_WM_WINDOW_TYPE_DESKTOP) return WindowType::desktop;
        if (t == a._NET_WM_WINDOW_TYPE_NOTIFICATION) return WindowType::notification;
        if (t == a._NET_WM_WINDOW_TYPE_DROPDOWN_MENU || t == a._NET_WM_WINDOW_TYPE_POPUP_MENU ||
            t == a._NET_WM_WINDOW_TYPE_TOOLTIP || t == a._NET_WM_WINDOW_TYPE_COMBO ||
            t == a._NET_WM_WINDOW_TYPE_DND)
            return WindowType::popup;
    }
    // A window that lists only types not known here is reported as unknown, even when it is
    // transient; the fallback below is for windows that list none.
    if (!types.empty()) return WindowType::unknown;
    // Without a type, a transient window counts as a dialog and any other as normal.
    return transientFor != XCB_WINDOW_NONE ? WindowType::dialog : WindowType::normal;
}

bool WindowRecord::isFixedSize() const {
    // Both limits must be given and equal, such as 400x300 and 400x300. With only one of them the
    // window can still be resized in one direction.
    return sizeHints.minimum && sizeHints.maximum && *sizeHints.minimum == *sizeHints.maximum;
}

bool WindowRecord::isAppWindow() const {
    if (!exists || overrideRedirect) return false;
    // WM_STATE outranks the map state: an iconic window is unmapped yet still counts. The record
    // must have been read with readWmState for this, or a minimized window falls through to
    // viewable() and is left out.
    if (wmState) return *wmState != WmState::withdrawn;
    return viewable();
}

std::vector<xcb_window_t> rootChildren(const XConnection& x) {
    auto tree = XReply<xcb_query_tree_reply_t>(
        xcb_query_tree_reply(x.raw(), xcb_query_tree(x.raw(), x.root()), nullptr));
    if (!tree) return {};
    // The array lies inside the reply, so it is copied into the vector before the reply is freed.
    // A failed query gives an empty list, the same as a root without children.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

Strut parseStrut(const std::vector<std::uint32_t>& w, double screenWidth, double screenHeight) {
    Strut s;
    // Fewer than four words give a strut of zeros, which reserves nothing. Four to eleven are read
    // as the old form, so a partial span is ignored, and twelve or more as the full one.
    if (w.size() < 4) return s;
    s.left = w[0];
    s.right = w[1];
    s.top = w[2];
    s.bottom = w[3];
    if (w.size() >= 12) {
        s.leftStartY = w[4];
        s.leftEndY = w[5];
        s.rightStartY = w[6];
        s.rightEndY = w[7];
        s.topStartX = w[8];
        s.topEndX = w[9];
        s.bottomStartX = w[10];
        s.bottomEndX = w[11];
    } else {
        // The old form reserves along the whole edge.
        s.leftEndY = s.rightEndY = screenHeight - 1;
        // Ends are inclusive, hence the minus one: {0, 0, 30, 0} on a screen 1920 wide reserves 30
        // at the top from x 0 to 1919. The starts keep their default of 0.
        s.topEndX = s.bottomEndX = screenWidth - 1;
    }
    return s;
}

namespace {

// The client's process in an X-Resource answer, if it names one that can be a process.
std::optional<std::int32_t> pidInReply(const xcb_res_query_client_ids_reply_t* reply) {
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
        // The mask tells which kind of id an entry holds, and the length, in bytes, must cover one
        // 32-bit word before that word is read.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4) {
            std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
            // Zero names no process, and a value above 0x7fffffff would turn negative in the
            // signed result. Such an entry is skipped and the next one tried.
            if (pid > 0 && pid <= 0x7fffffffu) return static_cast<std::int32_t>(pid);
        }
    }
    return std::nullopt;
}

// Step one: every request the asked fields need for one window goes out; nothing waits.
Pending ask(const XConnection& x, xcb_window_t w, unsigned fields) {
    xcb_connection_t* c = x.raw();
    const Atoms& a = x.atoms();
    // Reads from the start of the property and leaves it in place. If the property has another
    // type than the one asked for, the server sends no value, so it reads as empty instead of
    // being misread.
    auto prop = [&](xcb_atom_t property, xcb_atom_t type) {
        return xcb_get_property(c, 0, w, property, type, 0, propertyLength);
    };
    Pending p;
    // Needed for every mask, because this reply decides whether the record exists, and
    // askResourcePids goes by that.
    p.attributes = xcb_get_window_attributes(c, w);
    if (fields & readGeometry) p.geometry = xcb_get_geometry(c, w);
    if (fields & readPid) p.pid = prop(a._NET_WM_PID, XCB_ATOM_CARDINAL);
    // Both names are asked for at once, since waiting to see whether the first is there would cost
    // another round trip. WM_NAME is taken in any type, as clients store it in several encodings.
    if (fields & readTitle) {
        p.netName = prop(a._NET_WM_NAME, a.UTF8_STRING);
        p.name = prop(XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    }
    if (fields & readClass) p.wmClass = prop(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (fields & readWmState) p.wmState = prop(a.WM_STATE, a.WM_STATE);
    if (fields & readTypes) p.types = prop(a._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
    if (fields & readStates) p.states = prop(a._NET_WM_STATE, XCB_ATOM_ATOM);
    if (fields & readTransient) p.transient = prop(XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    if (fields & readSizeHints) p.sizeHints = prop(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    if (fields & readAppId) p.appId = prop(a._GTK_APPLICATION_ID, XCB_GET_PROPERTY_TYPE_ANY);
    if (fields & readDesktop) p.desktop = prop(a._NET_WM_DESKTOP, XCB_ATOM_CARDINAL);
    if (fields & readStrut) {
        p.strutPartial = prop(a._NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL);
        p.strut = prop(a._NET_WM_STRUT, XCB_ATOM_CARDINAL);
    }
    if (fields & readHints) p.hints = prop(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    if (fields & readProtocols) p.protocols = prop(a.WM_PROTOCOLS, XCB_ATOM_ATOM);
    return p;
}

// Step two, what the window is: whether it exists, where it stands, whose it is, its names.
void takeIdentity(const XConnection& x, Pending& p, unsigned fields, WindowRecord& r) {
    xcb_connection_t* c = x.raw();
    // Without a reply the record keeps its defaults, with exists false. The later steps still run
    // for such a window, so that every cookie sent is taken and no reply stays queued on the
    // connection.
    if (auto attr = XReply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(c, p.attributes, nullptr))) {
        r.exists = true;
        r.overrideRedirect = attr->override_redirect;
        r.mapState = attr->map_state;
    }
    if (fields & readGeometry) {
        if (auto g = XReply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(c, p.geometry, nullptr)))
            r.frame = Rect(g->x, g->y, g->width, g->height);
    }
    // Other clients' property bytes are decoded by the pure readers of PropertyDecoders.h.
    if (fields & readPid) r.pid = decodePid(propertyBytes(take(c, p.pid).get()));
    if (fields & readTitle) {
        auto net = take(c, p.netName);
        auto plain = take(c, p.name);
        r.title = decodeTitle(propertyBytes(net.get()), propertyBytes(plain.get()));
    }
    if (fields & readClass) {
        auto cls = take(c, p.wmClass);
        std::tie(r.instanceName, r.className) = decodeClass(propertyBytes(cls.get()));
    }
    if (fields & readAppId) r.appId = decodePropertyText(propertyBytes(take(c, p.appId).get()));
}

// Step three, what kind of window it is and what the window manager keeps on it: ICCCM state,
// EWMH types and states, the window it belongs to, its desktop.
void takeKind(const XConnection& x, Pending& p, unsigned fields, WindowRecord& r) {
    xcb_connection_t* c = x.raw();
    // A missing property leaves wmState unset, which isAppWindow treats differently from
    // withdrawn. Any first word other than 1 or 3, such as 0 or 2, counts as withdrawn.
    if (fields & readWmState) {
        auto words = propertyReplyWords(take(c, p.wmState).get());
        if (!words.empty())
            r.wmState = words[0] == 1   ? WmState::normal
                        : words[0] == 3 ? WmState::iconic
                                        : WmState::withdrawn;
    }
    if (fields & readTypes) r.types = decodeAtoms(propertyBytes(take(c, p.types).get()));
    if (fields & readStates) r.states = decodeAtoms(propertyBytes(take(c, p.states).get()));
    if (fields & readTransient)
        r.transientFor = decodeTransientFor(propertyBytes(take(c, p.transient).get()));
    // Unset means the window names no desktop, which is not the same as desktop 0.
    if (fields & readDesktop) {
        auto words = propertyReplyWords(take(c, p.desktop).get());
        if (!words.empty()) r.desktop = words[0];
    }
}

// Step four, what it asks of the window manager: sizes, the screen edges it reserves, input and
// initial state, the protocols it speaks.
void takeRequests(const XConnection& x, Pending& p, unsigned fields, WindowRecord& r) {
    xcb_connection_t* c = x.raw();
    const Atoms& a = x.atoms();
    if (fields & readSizeHints) r.sizeHints = decodeSizeHints(propertyBytes(take(c, p.sizeHints).get()));
    if (fields & readStrut) {
        const double screenWidth = x.screen().width_in_pixels, screenHeight = x.screen().height_in_pixels;
        auto partial = take(c, p.strutPartial);
        auto full = take(c, p.strut);
        r.strut =
            decodeStrut(propertyBytes(partial.get()), propertyBytes(full.get()), screenWidth, screenHeight);
    }
    // Without this field in the mask the record keeps its defaults: accepts input, does not start
    // iconic.
    if (fields & readHints) {
        const InputHints hints = decodeHints(propertyBytes(take(c, p.hints).get()));
        r.acceptsInput = hints.acceptsInput;
        r.startsIconic = hints.startsIconic;
    }
    // The flags are only ever raised here, so a window without the list keeps both false.
    if (fields & readProtocols) {
        for (xcb_atom_t protocol : propertyReplyWords(take(c, p.protocols).get())) {
            if (protocol == a.WM_TAKE_FOCUS) r.takesFocus = true;
            if (protocol == a.WM_DELETE_WINDOW) r.deletable = true;
        }
    }
}

// Step five: windows that do not say their process are asked about through the X-Resource
// extension, again all requests first.
void askResourcePids(const XConnection& x, std::vector<WindowRecord>& records) {
    if (!x.hasResource()) return;
    xcb_connection_t* c = x.raw();
    // Each cookie travels with the index of its record, as windows that need no lookup are
    // skipped. If only the third of three lacks a pid, the single entry is {2, cookie}.
    std::vector<std::pair<size_t, xcb_res_query_client_ids_cookie_t>> asks;
    for (size_t i = 0; i < records.size(); ++i) {
        // Relies on takeIdentity having run for every record. A pid the window gave itself is
        // kept, and a window that is gone is not asked about.
        if (records[i].exists && !records[i].pid) {
            xcb_res_client_id_spec_t spec{records[i].id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            asks.emplace_back(i, xcb_res_query_client_ids(c, 1, &spec));
        }
    }
    for (auto& [i, cookie] : asks) {
        auto reply =
            XReply<xcb_res_query_client_ids_reply_t>(xcb_res_query_client_ids_reply(c, cookie, nullptr));
        if (reply)
            if (auto pid = pidInReply(reply.get())) records[i].pid = pid;
    }
}

} // namespace

std::optional<std::int32_t> resourcePid(const XConnection& x, xcb_window_t window) {
    // Does for one window what askResourcePids does for a batch, at a round trip per call. Missing
    // extension, failed query and unusable pid all give none.
    if (!x.hasResource()) return std::nullopt;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto reply = XReply<xcb_res_query_client_ids_reply_t>(
        xcb_res_query_client_ids_reply(x.raw(), xcb_res_query_client_ids(x.raw(), 1, &spec), nullptr));
    if (!reply) return std::nullopt;
    return pidInReply(reply.get());
}

namespace {
// The innermost scope of this thread, or null. Being per thread, it needs no lock and never
// affects reads made on other threads.
thread_local WindowReadScope* currentScope = nullptr;
}

// The record is read before this scope becomes the current one, so the read can itself be answered
// by an enclosing scope for the same window with enough fields, and then costs no trip.
WindowReadScope::WindowReadScope(const XConnection& x, xcb_window_t window, unsigned fields)
    : x_(&x), fields_(fields), record_(readWindow(x, window, fields)), outer_(currentScope) {
    currentScope = this;
}

WindowReadScope::~WindowReadScope() {
    // Puts the enclosing scope back. Scopes must therefore end on the thread that made them, in
    // reverse order, as local variables do.
    currentScope = outer_;
}

const WindowRecord* WindowReadScope::answer(const XConnection& x, xcb_window_t window, unsigned fields) const {
    // The mask test leaves the bits asked for but not held: holding 0b0110, a request for 0b0010
    // leaves 0 and is answered, while 0b1010 leaves 0b1000 and is not. The pointer returned is
    // good only while the scope lives.
    if (&x != x_ || window != record_.id || (fields & ~fields_) != 0) return nullptr;
    return &record_;
}

RootDesktopsAsked askRootDesktops(const XConnection& x) {
    auto ask = [&](xcb_atom_t property) {
        return xcb_get_property(x.raw(), 0, x.root(), property, XCB_ATOM_CARDINAL, 0, 1);
    };
    return {ask(x.atoms()._NET_NUMBER_OF_DESKTOPS), ask(x.atoms()._NET_CURRENT_DESKTOP)};
}

RootDesktops takeRootDesktops(const XConnection& x, const RootDesktopsAsked& asked) {
    // Taking a cookie uses it up, so each RootDesktopsAsked is good for one call. A property that
    // is absent or empty gives none, not 0.
    auto word = [&](xcb_get_property_cookie_t cookie) -> std::optional<std::uint32_t> {
        auto reply = XReply<xcb_get_property_reply_t>(xcb_get_property_reply(x.raw(), cookie, nullptr));
        const auto words = propertyReplyWords(reply.get());
        if (words.empty()) return std::nullopt;
        return words.front();
    };
    RootDesktops desktops;
    desktops.count = word(asked.count);
    desktops.current = word(asked.current);
    return desktops;
}

void FreshRecords::keep(const WindowRecord& record, unsigned fields, std::vector<xcb_window_t> listed,
                        RootDesktops desktops) {
    std::lock_guard lock(mutex_);
    // A record already kept for the window is replaced whole, its field mask included; fields of
    // two reads are not merged.
    records_[record.id] = Kept{record, fields, std::move(listed), desktops};
}

void FreshRecords::forget(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    // Forgetting a window that has no record does nothing, so more than one party may report the
    // same end.
    records_.erase(window);
}

bool FreshRecords::has(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    return records_.count(window) > 0;
}

std::optional<WindowRecord> FreshRecords::find(xcb_window_t window, unsigned fields) const {
    std::lock_guard lock(mutex_);
    auto it = records_.find(window);
    // A record lacking even one asked field counts as not found, which makes readWindows go to the
    // server for the whole window. The result is a copy, since another thread may drop the entry
    // once the lock is released.
    if (it == records_.end() || (fields & ~it->second.fields) != 0) return std::nullopt;
    return it->second.record;
}

std::optional<RootDesktops> FreshRecords::desktops(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    auto it = records_.find(window);
    // None here means no record is kept; a kept record can still hold desktops whose count or
    // current is none.
    if (it == records_.end()) return std::nullopt;
    return it->second.desktops;
}

std::optional<std::vector<xcb_window_t>> FreshRecords::listed(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    auto it = records_.find(window);
    // No record gives none, which a caller can tell from an empty list kept with the window.
    if (it == records_.end()) return std::nullopt;
    return it->second.listed;
}

namespace {

// The windows' records from the server, read together.
std::vector<WindowRecord> readFromServer(const XConnection& x, const std::vector<xcb_window_t>& windows,
                                         unsigned fields) {
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows)
        pending.push_back(ask(x, w, fields));
    // The first reply waits for one round trip; the others are in by then.
    std::vector<WindowRecord> records(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        // Set even for a window that is gone, so the caller can match the record to its window,
        // and used by askResourcePids and WindowReadScope::answer.
        records[i].id = windows[i];
        takeIdentity(x, pending[i], fields, records[i]);
        takeKind(x, pending[i], fields, records[i]);
        takeRequests(x, pending[i], fields, records[i]);
    }
    // Comes after the loop, because all records must have their own pid answer before the second
    // batch is put together.
    if (fields & readPid) askResourcePids(x, records);
    return records;
}

} // namespace

std::vector<WindowRecord> readWindows(const XConnection& x, const std::vector<xcb_window_t>& windows,
                                      unsigned fields) {
    // A scope holds one window, so only a one-window read is tried against it, and only against
    // the innermost scope. If it lacks a field, the read goes on below.
    if (windows.size() == 1 && currentScope)
        if (const WindowRecord* held = currentScope->answer(x, windows.front(), fields)) return {*held};
    const FreshRecords* fresh = x.freshRecords();
    if (!fresh) return readFromServer(x, windows, fields);
    // The windows the window manager has just read are taken from its records; only the others
    // are asked of the server, together.
    std::vector<WindowRecord> records(windows.size());
    std::vector<xcb_window_t> ask;
    // The place in the result for each window in ask. With three windows and only the second kept,
    // ask holds the first and third and asked is {0, 2}, so read[1] lands in records[2] and the
    // caller's order is kept.
    std::vector<size_t> asked;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (auto kept = fresh->find(windows[i], fields)) {
            records[i] = std::move(*kept);
        } else {
            ask.push_back(windows[i]);
            asked.push_back(i);
        }
    }
    if (ask.empty()) return records;
    std::vector<WindowRecord> read = readFromServer(x, ask, fields);
    for (size_t k = 0; k < asked.size(); ++k)
        records[asked[k]] = std::move(read[k]);
    return records;
}

WindowRecord readWindow(const XConnection& x, xcb_window_t window, unsigned fields) {
    // readWindows gives one record per window, also for one that is gone, so front() is there to
    // take; exists tells the two apart.
    return readWindows(x, {window}, fields).front();
}

} // namespace host
