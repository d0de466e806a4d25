// A small X client the desktop tests drive through its standard input, one command per line. It
// opens windows with the class, title, pid property, size hints, type, transient-for, struts and
// states it is told, changes them on command and behaves as an ordinary app does (it closes a
// window on WM_DELETE_WINDOW and focuses itself on WM_TAKE_FOCUS). Every command is answered with
// one line, "ok ..." or "error ...", once the X server has processed it.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every function below talks over this one connection. main() sets it and the screen before any of
// them runs.
xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;
// Each name costs a server round trip only once, so a burst of windows does not wait for the same
// atoms again.
std::map<std::string, xcb_atom_t> atomCache;
// Maps the names used in commands to window ids. An entry goes on "destroy" or WM_DELETE_WINDOW,
// and from then on commands with that name answer "error no such window".
std::map<std::string, xcb_window_t> windows;
// Presses per window id, whichever button it was.
std::map<xcb_window_t, int> clicks;
// True between a successful becomeWm() and releaseWm(); only then does handleEvent() act on map
// and configure requests.
bool actingAsWm = false;
xcb_window_t wmOwner = XCB_WINDOW_NONE;

// Looks in the cache first, then asks the server, which creates the atom if it does not exist yet.
// A lookup without a reply is cached as XCB_ATOM_NONE.
xcb_atom_t atom(const std::string& name) {
    auto it = atomCache.find(name);
    if (it != atomCache.end()) return it->second;
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    atomCache[name] = a;
    return a;
}

// Waits until the server has processed the requests sent so far. It handles a connection's
// requests in order, so the reply to this last, cheap one shows that the earlier ones are done and
// that the events they caused for this client have arrived.
void roundTrip() {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Reverses TestClient::encode(): "My%20App" becomes "My App". A percent sign with fewer than two
// characters after it is kept, so "50%" stays as it is.
std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Repeated separators give empty parts but a trailing one does not: "a,,b" gives "a", "" and "b",
// while "a," gives just "a". An empty string gives no parts.
std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by))
        parts.push_back(part);
    return parts;
}

// Writes the same bytes to the UTF-8 title and to the older WM_NAME, so a reader of either sees
// the new title.
void setText(xcb_window_t w, const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<uint32_t>(text.size()), text.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(text.size()), text.data());
}

// Sends a client message to the root window, the way a client asks the window manager for
// something; the event mask makes it reach whoever selected substructure events there. The message
// holds five 32-bit values, so `data` may have at most five, and fewer leave zeros.
void sendToRoot(xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = type;
    int i = 0;
    for (uint32_t d : data)
        e.data.data32[i++] = d;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&e));
}

// The values are left, right, top and bottom, then the start and end of each edge's span. With
// 0,0,30,0 the top 30 pixels are reserved from 0 to 65535, that is, across the whole width. A
// count other than four or twelve changes nothing.
void setStrut(xcb_window_t w, const std::vector<std::string>& values) {
    // Four values reserve along whole edges; twelve give the spans too.
    std::vector<uint32_t> v;
    for (auto& s : values)
        v.push_back(static_cast<uint32_t>(std::stoul(s)));
    if (v.size() == 4) {
        uint32_t full[12] = {v[0], v[1], v[2], v[3], 0, 65535, 0, 65535, 0, 65535, 0, 65535};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                            12, full);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                            v.data());
    } else if (v.size() == 12) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                            12, v.data());
    }
}

// Creates a window, writes its properties and maps it last, so a window manager finds them in
// place when the map request arrives. An option missing from `o` takes its default. Numbers must
// parse, since std::stoi and std::stoul throw otherwise. Gives the window id as text.
std::string open(const std::string& name, const std::map<std::string, std::string>& o) {
    auto get = [&](const std::string& k, const std::string& fallback) {
        auto it = o.find(k);
        return it == o.end() ? fallback : it->second;
    };
    xcb_window_t w = xcb_generate_id(c);
    bool overrideRedirect = get("override", "0") == "1";
    // The values must follow the order of the mask bits: background pixel, override-redirect,
    // event mask.
    const uint32_t values[] = {screen->white_pixel, overrideRedirect ? 1u : 0u,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
                                   XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_BUTTON_PRESS};
    int16_t x = static_cast<int16_t>(std::stoi(get("x", "10")));
    int16_t y = static_cast<int16_t>(std::stoi(get("y", "10")));
    uint16_t width = static_cast<uint16_t>(std::stoi(get("w", "200")));
    uint16_t height = static_cast<uint16_t>(std::stoi(get("h", "150")));
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Reusing a name points it at the new window; the earlier one stays open but can no longer be
    // named.
    windows[name] = w;

    std::string cls = get("class", "TestApp"), instance = get("instance", "testapp");
    // WM_CLASS is two null-terminated strings in a row. The defaults give "testapp", a null,
    // "TestApp" and a null, 16 bytes in all.
    std::string wmClass = instance + std::string(1, '\0') + cls + std::string(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass.size()), wmClass.data());
    setText(w, get("title", name));
    // Defaults to this process. Another number makes the window look like another app's, and
    // "none" leaves the property out.
    std::string pid = get("pid", std::to_string(getpid()));
    if (pid != "none") {
        uint32_t p = static_cast<uint32_t>(std::stoul(pid));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &p);
    }
    // WM_NORMAL_HINTS: flags, then x, y, w, h (unused), min, max, ...
    uint32_t hints[18] = {};
    hints[0] = 1 | 2; // the position and size were chosen by the user: keep them
    // Each option "WxH" sets its flag and the pair of fields it fills.
    struct SizeOption {
        const char* name;
        uint32_t flag;
        int field;
    };
    // The field numbers index the 32-bit words of WM_NORMAL_HINTS. With min=300x200 the flags go
    // from 3 to 19, field 5 becomes 300 and field 6 becomes 200. Both numbers must be given.
    for (const SizeOption& option : {SizeOption{"min", 16, 5}, SizeOption{"max", 32, 7},
                                     SizeOption{"inc", 64, 9}, SizeOption{"base", 256, 15}}) {
        auto m = o.find(option.name);
        if (m == o.end()) continue;
        auto wh = split(m->second, 'x');
        hints[0] |= option.flag;
        hints[option.field] = std::stoul(wh[0]);
        hints[option.field + 1] = std::stoul(wh[1]);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    // type=dialog gives _NET_WM_WINDOW_TYPE_DIALOG. Without the option the property is not set at
    // all.
    if (auto t = o.find("type"); t != o.end()) {
        std::string typeName = "_NET_WM_WINDOW_TYPE_";
        for (char ch : t->second)
            typeName.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        xcb_atom_t type = atom(typeName);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
    }
    if (auto t = o.find("transient"); t != o.end()) {
        // A name that is not open makes the window transient for the root.
        xcb_window_t parent = windows.count(t->second) ? windows[t->second] : screen->root;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &parent);
    }
    if (auto s = o.find("states"); s != o.end()) {
        // The property can be written directly because the window is not mapped yet; for a mapped
        // one the window manager owns the states and has to be asked, as "fullscreen" does.
        std::vector<xcb_atom_t> states;
        for (auto& st : split(s->second, ',')) {
            std::string stateName = "_NET_WM_STATE_";
            for (char ch : st)
                stateName.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
            states.push_back(atom(stateName));
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.data());
    }
    if (auto s = o.find("strut"); s != o.end()) setStrut(w, split(s->second, ','));
    if (auto a = o.find("appid"); a != o.end())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), 8,
                            static_cast<uint32_t>(a->second.size()), a->second.data());
    if (auto d = o.find("desktop"); d != o.end()) {
        uint32_t desktop = static_cast<uint32_t>(std::stoul(d->second));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                            &desktop);
    }
    // WM_HINTS: flags (input 1, state 2), input, initial state.
    uint32_t wmHints[9] = {};
    // With input=0 the window manager is told not to give the window the focus itself. Adding
    // takefocus=1 makes it a window that takes the focus on its own when WM_TAKE_FOCUS arrives.
    wmHints[0] = 1;
    wmHints[1] = get("input", "1") == "1" ? 1 : 0;
    if (get("iconic", "0") == "1") {
        // Flag 2 marks the state field as valid, and state 3 asks for the window to start iconic.
        wmHints[0] |= 2;
        wmHints[2] = 3;
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
    std::vector<xcb_atom_t> protocols = {atom("WM_DELETE_WINDOW")};
    if (get("takefocus", "0") == "1") protocols.push_back(atom("WM_TAKE_FOCUS"));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(protocols.size()), protocols.data());
    // map=0 leaves the window hidden until a later "map" or "map-all".
    if (get("map", "1") == "1") xcb_map_window(c, w);
    return std::to_string(w);
}

std::string becomeWm() {
    // Just enough of a window manager to hold the screen: the selection and the redirection.
    xcb_atom_t selection = atom("WM_S0");
    wmOwner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, wmOwner, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, wmOwner, selection, XCB_CURRENT_TIME);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only one client at a time can select substructure redirection on a window, so this fails
    // while a window manager runs. The checked request waits for the result, which brings the
    // error here and not into the event queue.
    xcb_generic_error_t* e =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask));
    if (e) {
        std::free(e);
        // Destroying the owner window also gives up the selection taken above.
        xcb_destroy_window(c, wmOwner);
        wmOwner = XCB_WINDOW_NONE;
        return "error the screen is held";
    }
    actingAsWm = true;
    return "ok";
}

std::string releaseWm() {
    const uint32_t none = 0;
    // This clears only this client's own event mask on the root. It ends the redirection, so
    // another window manager can take the screen.
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &none);
    if (wmOwner != XCB_WINDOW_NONE) xcb_destroy_window(c, wmOwner);
    wmOwner = XCB_WINDOW_NONE;
    actingAsWm = false;
    return "ok";
}

void handleEvent(xcb_generic_event_t* event) {
    // The top bit marks events sent by another client, as WM_PROTOCOLS messages are. Without the
    // mask such a message would arrive as 161 instead of 33 and match no case.
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (e->type != atom("WM_PROTOCOLS")) break;
        if (e->data.data32[0] == atom("WM_DELETE_WINDOW")) {
            xcb_destroy_window(c, e->window);
            // The message carries only the id, so the name is found by searching the values.
            for (auto it = windows.begin(); it != windows.end(); ++it)
                if (it->second == e->window) {
                    windows.erase(it);
                    break;
                }
        } else if (e->data.data32[0] == atom("WM_TAKE_FOCUS")) {
            // The second value of the message is the time stamp the window manager supplied;
            // passing it on lets the server ignore a focus change that is already out of date.
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, e->window, e->data.data32[1]);
        }
        break;
    }
    case XCB_BUTTON_PRESS:
        clicks[reinterpret_cast<xcb_button_press_event_t*>(event)->event]++;
        break;
    case XCB_MAP_REQUEST:
        // While redirection is on, the server turns other clients' map calls into these requests,
        // and their windows stay hidden until mapped here. The redirecting client's own calls go
        // straight through, so this does not loop.
        if (actingAsWm) xcb_map_window(c, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
        break;
    case XCB_CONFIGURE_REQUEST:
        if (actingAsWm) {
            auto* e = reinterpret_cast<xcb_configure_request_event_t*>(event);
            // Room for all seven fields a request can carry. The values are packed without gaps in
            // the order of the mask bits, so with only width and height set, v[0] is the width and
            // v[1] the height.
            uint32_t v[7];
            int n = 0;
            if (e->value_mask & XCB_CONFIG_WINDOW_X) v[n++] = static_cast<uint32_t>(e->x);
            if (e->value_mask & XCB_CONFIG_WINDOW_Y) v[n++] = static_cast<uint32_t>(e->y);
            if (e->value_mask & XCB_CONFIG_WINDOW_WIDTH) v[n++] = e->width;
            if (e->value_mask & XCB_CONFIG_WINDOW_HEIGHT) v[n++] = e->height;
            if (e->value_mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) v[n++] = e->border_width;
            if (e->value_mask & XCB_CONFIG_WINDOW_SIBLING) v[n++] = e->sibling;
            if (e->value_mask & XCB_CONFIG_WINDOW_STACK_MODE) v[n++] = e->stack_mode;
            xcb_configure_window(c, e->window, e->value_mask, v);
        }
        break;
    default:
        break;
    }
}

// Handles the events that are waiting, without blocking for more. Each event is allocated by xcb
// and must be freed here.
void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        handleEvent(e);
        std::free(e);
    }
}

// Runs one command line and gives the answer line. Verbs that need no existing window are tried
// first; for the rest, the second word must name an open one. Most requests are only queued here:
// main() does the round trip before it prints the answer.
std::string command(const std::string& line) {
    std::vector<std::string> words = split(line, ' ');
    if (words.empty()) return "error empty";
    const std::string& verb = words[0];
    // Gives nothing for a missing word or an unknown name, and so never adds an empty entry to
    // `windows`.
    auto window = [&](size_t i) -> std::optional<xcb_window_t> {
        if (i >= words.size() || !windows.count(words[i])) return std::nullopt;
        return windows[words[i]];
    };
    if (verb == "open" && words.size() >= 2) {
        std::map<std::string, std::string> options;
        for (size_t i = 2; i < words.size(); ++i) {
            // Splits at the first equals sign, so the value may contain others. A word without one
            // is ignored.
            size_t eq = words[i].find('=');
            if (eq != std::string::npos) options[words[i].substr(0, eq)] = decode(words[i].substr(eq + 1));
        }
        return "ok " + open(words[1], options);
    }
    if (verb == "burst" && words.size() >= 3) {
        // "burst <prefix> <count> <options>": opens <prefix>0 … in one go, with no round trip in
        // between, as a session restoring many windows does. With pidbase=N each window gets a
        // process id of its own (N, N+1, …), as if every window were another app's.
        std::map<std::string, std::string> options;
        for (size_t i = 3; i < words.size(); ++i) {
            size_t eq = words[i].find('=');
            if (eq != std::string::npos) options[words[i].substr(0, eq)] = decode(words[i].substr(eq + 1));
        }
        const int count = std::stoi(words[2]);
        const auto base = options.find("pidbase");
        // The ids follow in opening order: "burst w 3" opens w0, w1 and w2 and answers "ok" with
        // three ids. A count of 0 gives a bare "ok".
        std::string answer = "ok";
        for (int i = 0; i < count; ++i) {
            auto each = options;
            // Replaces a plain pid option. With pidbase=5000 the third window gets 5002.
            if (base != options.end()) each["pid"] = std::to_string(std::stoul(base->second) + unsigned(i));
            answer += " " + open(words[1] + std::to_string(i), each);
        }
        return answer;
    }
    if (verb == "map-all" && words.size() >= 2) {
        // "map-all <name> <name> …": maps the windows in this order with no round trip in between,
        // as an app showing a window and its dialog at once does.
        for (size_t i = 1; i < words.size(); ++i)
            if (!windows.count(words[i])) return "error no such window " + words[i];
        // The names were all checked first, so an unknown one leaves every window as it was.
        for (size_t i = 1; i < words.size(); ++i)
            xcb_map_window(c, windows[words[i]]);
        return "ok";
    }
    // Nothing to do here: the round trip main() makes before each answer is the whole effect.
    if (verb == "sync") return "ok";
    if (verb == "become-wm") return becomeWm();
    if (verb == "release-wm") return releaseWm();
    if (verb == "desktops" && words.size() == 3) {
        uint32_t count = static_cast<uint32_t>(std::stoul(words[1])),
                 current = static_cast<uint32_t>(std::stoul(words[2]));
        // Plays the window manager's part by writing the desktop count and the current desktop on
        // the root window.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom("_NET_NUMBER_OF_DESKTOPS"),
                            XCB_ATOM_CARDINAL, 32, 1, &count);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom("_NET_CURRENT_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &current);
        return "ok";
    }
    if (verb == "no-desktops") {
        xcb_delete_property(c, screen->root, atom("_NET_NUMBER_OF_DESKTOPS"));
        xcb_delete_property(c, screen->root, atom("_NET_CURRENT_DESKTOP"));
        return "ok";
    }
    // An earlier verb with too few words also ends up here, so a bare "open" answers "error no
    // such window".
    auto w = window(1);
    if (!w) return "error no such window";
    if (verb == "map")
        xcb_map_window(c, *w);
    else if (verb == "unmap") {
        xcb_unmap_window(c, *w);
    } else if (verb == "destroy") {
        xcb_destroy_window(c, *w);
        windows.erase(words[1]);
    } else if (verb == "title") {
        // The title is cut from the raw line, which keeps repeated spaces. In "title main Hello"
        // it starts at 5 + 4 + 2 = 11. Without a title the start is limited to the line's length,
        // and the text is empty.
        std::string text = line.substr(std::min(line.size(), verb.size() + words[1].size() + 2));
        setText(*w, text);
    } else if (verb == "move" && words.size() == 4) {
        // Negative positions work: -20 becomes 4294967276, whose low 16 bits the server reads as
        // -20 again.
        const uint32_t v[] = {static_cast<uint32_t>(std::stoi(words[2])),
                              static_cast<uint32_t>(std::stoi(words[3]))};
        xcb_configure_window(c, *w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
    } else if (verb == "resize" && words.size() == 4) {
        const uint32_t v[] = {static_cast<uint32_t>(std::stoi(words[2])),
                              static_cast<uint32_t>(std::stoi(words[3]))};
        xcb_configure_window(c, *w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
    } else if (verb == "iconify") {
        // Value 3 is the iconic state; a client asks for it by message and does not unmap the
        // window itself.
        sendToRoot(*w, atom("WM_CHANGE_STATE"), {3, 0, 0, 0, 0});
    } else if (verb == "fullscreen" && words.size() == 3) {
        // The first value is 1 to add the state and 0 to remove it. The 1 in fourth place says
        // that an ordinary application is asking.
        sendToRoot(*w, atom("_NET_WM_STATE"),
                   {words[2] == "on" ? 1u : 0u, atom("_NET_WM_STATE_FULLSCREEN"), 0, 1, 0});
    } else if (verb == "activate") {
        sendToRoot(*w, atom("_NET_ACTIVE_WINDOW"), {1, XCB_CURRENT_TIME, 0, 0, 0});
    } else if (verb == "moveresize" && words.size() == 3) {
        // The drag has to start from where the pointer is now, in root coordinates, so this asks
        // the server and waits.
        xcb_query_pointer_reply_t* p =
            xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
        if (!p) return "error no pointer";
        uint32_t rx = static_cast<uint32_t>(p->root_x), ry = static_cast<uint32_t>(p->root_y);
        std::free(p);
        // The press that started the drag grabbed the pointer for us; the window manager takes over.
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        // The third value is the direction number given in the command; then come mouse button 1
        // and the mark of an ordinary application.
        sendToRoot(*w, atom("_NET_WM_MOVERESIZE"),
                   {rx, ry, static_cast<uint32_t>(std::stoul(words[2])), 1, 1});
    } else if (verb == "strut") {
        // The values are separate words here, not a comma list as in the "strut" option of "open".
        // The start is in range because the name was found in the second word.
        setStrut(*w, std::vector<std::string>(words.begin() + 2, words.end()));
    } else if (verb == "pid" && words.size() == 3) {
        uint32_t p = static_cast<uint32_t>(std::stoul(words[2]));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, *w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &p);
    } else if (verb == "desktop" && words.size() == 3) {
        uint32_t d = static_cast<uint32_t>(std::stoul(words[2]));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, *w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                            &d);
    } else if (verb == "focus-self") {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, *w, XCB_CURRENT_TIME);
    } else if (verb == "withdraw-iconic") {
        // An iconic window is withdrawn by a synthetic unmap sent to the root.
        xcb_unmap_window(c, *w);
        // Unmapping a window that is already unmapped causes no event, so the window manager
        // learns of the withdrawal only from this message.
        xcb_unmap_notify_event_t e;
        std::memset(&e, 0, sizeof e);
        e.response_type = XCB_UNMAP_NOTIFY;
        e.event = screen->root;
        e.window = *w;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
    } else if (verb == "clicks") {
        // Presses the server delivered before this point may still be unread, so fetch and count
        // them before answering.
        roundTrip();
        drain();
        return "ok " + std::to_string(clicks[*w]);
    } else if (verb == "geometry") {
        // The position is relative to the parent window. Under a window manager that puts windows
        // into frames, it is the place inside the frame.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, *w), nullptr);
        // The name is still known but the server no longer has the window.
        if (!g) return "error gone";
        std::string answer = "ok " + std::to_string(g->x) + " " + std::to_string(g->y) + " " +
                             std::to_string(g->width) + " " + std::to_string(g->height);
        std::free(g);
        return answer;
    } else {
        // A known verb with the wrong number of words ends here too, such as "move main 5".
        return "error unknown command";
    }
    // Verbs without an answer of their own give the window's id.
    return "ok " + std::to_string(*w);
}

} // namespace

int main() {
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        // TestClient's constructor reads this line in place of "ready" and puts it in the failure
        // message.
        std::puts("error cannot connect");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name may select a screen other than the first, so step to that one.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    screen = it.data;
    // Output to a pipe is normally held back until a block is full; line buffering sends each
    // answer at once, which the waiting test depends on.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::puts("ready");

    // Input that does not yet end in a newline, kept for the next read.
    std::string pending;
    for (;;) {
        // Must come before poll(): xcb may have read events into its own queue while waiting for a
        // reply, and the socket would not show those as readable.
        drain();
        // Handling events queues requests, which have to leave before the loop sleeps.
        xcb_flush(c);
        pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (xcb_connection_has_error(c)) return 1;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            ssize_t n = read(0, buffer, sizeof buffer);
            // The test closed its end of the pipe or is gone. Leaving closes the connection, and
            // the server destroys the windows with it.
            if (n <= 0) return 0;
            pending.append(buffer, static_cast<size_t>(n));
            size_t nl;
            // One read can bring several commands or part of one. From "sync\nmap ma" the first is
            // run and "map ma" waits for its rest.
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (line == "quit") return 0;
                std::string answer = command(line);
                xcb_flush(c);
                // Keep this order: the answer promises that the server has processed the command,
                // so the round trip and the events it brought in come before the answer is
                // printed.
                roundTrip();
                drain();
                std::puts(answer.c_str());
            }
        }
    }
}
