/*
 * Gathers from the running desktop what the setup checks are computed from, and can ask another
 * window manager to leave the screen. RunningPrograms::names walks the proc folder and calls read
 * only for processes it has not settled yet; a ProgramList brings such names to readSetupFacts,
 * whose facts readSetupChecks turns into checks. requestScreenHandover shares no state with the
 * rest: it works on a connection of its own and blocks until the holder is gone, the time is up or
 * the connection fails.
 */
#include "Varandel/X11/SetupFactsReader.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Foundation/Files.h"
#include "Varandel/ProcessFiles.h"
#include "Varandel/X11/DesktopSetupReader.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>

namespace varandel {

RunningPrograms::RunningPrograms(std::string display, uid_t user, std::filesystem::path proc)
    : display_(std::move(display)), user_(user), proc_(std::move(proc)) {}

// The files are tried in the order status, environ, cmdline, and the first that rules the process
// out ends the reading, so a process of another user costs one file. filesRead_ goes up before
// each attempt and therefore counts failed reads too.
std::optional<std::string> RunningPrograms::read(const std::string& pid) {
    const std::filesystem::path folder = proc_ / pid;
    // Whatever is missing or unreadable (the process has ended meanwhile) leaves the process out.
    ++filesRead_;
    const auto status = host::readFile(folder / "status", 1 << 16);
    if (!status || procfiles::realUser(*status) != user_) return std::nullopt;
    ++filesRead_;
    const auto environment = host::readFile(folder / "environ", 1 << 20);
    const auto display = environment ? procfiles::display(*environment) : std::nullopt;
    if (!display || !procfiles::sameDisplay(*display, display_)) return std::nullopt;
    ++filesRead_;
    const auto cmdline = host::readFile(folder / "cmdline", 1 << 16);
    return cmdline ? procfiles::programName(*cmdline) : std::nullopt;
}

std::vector<std::string> RunningPrograms::names() {
    // The list is built anew on each call, so processes that have ended drop out by not being
    // copied over. If the folder cannot be opened the list ends up empty, and the next call reads
    // everything again.
    std::map<long, Known> now;
    if (DIR* folder = ::opendir(proc_.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            // Process folders have names made of digits alone. The empty name needs its own test
            // because all_of is true for an empty range.
            if (name.empty() ||
                !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const long pid = std::strtol(name.c_str(), nullptr, 10);
            const std::uint64_t inode = entry->d_ino;
            // A process with id 4200 is read on the first call (not settled), read again on the
            // second (same inode, now settled) and reused unread from the third on. Another inode
            // under the same id starts this over. A process without a name is remembered in the
            // same way, so it is not read each time either.
            auto old = known_.find(pid);
            if (old != known_.end() && old->second.inode == inode && old->second.settled) {
                now.emplace(pid, std::move(old->second));
                continue;
            }
            Known known;
            known.inode = inode;
            known.name = read(name);
            // Seen for the second time with the same folder: its program is the one it runs.
            known.settled = old != known_.end() && old->second.inode == inode;
            now.emplace(pid, std::move(known));
        }
        ::closedir(folder);
    }
    known_ = std::move(now);
    std::vector<std::string> names;
    // The map is keyed by number, so process 9 comes before process 10, which sorting by folder
    // name would reverse.
    for (const auto& [pid, known] : known_)
        if (known.name) names.push_back(*known.name);
    return names;
}

std::optional<std::string> screenManagerName(const host::Desktop& desktop) {
    const host::XConnection& x = desktop.x();
    const auto& atoms = x.atoms();
    auto check = host::propertyWord(x, x.root(), atoms._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
    if (!check || *check == XCB_WINDOW_NONE) return std::nullopt;
    auto name = host::propertyText(x, *check, atoms._NET_WM_NAME);
    if (!name || name->empty()) return std::nullopt;
    return name;
}

SetupFacts readSetupFacts(const host::Desktop& desktop, const ProgramList& programs) {
    SetupFacts facts;
    facts.controlsScreen = desktop.isTrusted();
    // The other window manager's name is looked up only while the app does not control the screen;
    // otherwise the field keeps its default.
    if (!facts.controlsScreen) facts.screenManager = screenManagerName(desktop);
    if (programs) facts.processes = programs();
    facts.compositing = readDesktopSetup(desktop).compositing;
    return facts;
}

std::vector<SetupCheck> readSetupChecks(const host::Desktop& desktop, const ProgramList& programs,
                                        const Config& config, std::function<void()> grantAccess) {
    return SetupChecks::checks(config, readSetupFacts(desktop, programs), std::move(grantAccess));
}

bool requestScreenHandover(const std::string& displayName, double timeout) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // xcb hands back a connection object even when connecting failed, and that object still
        // has to be released.
        if (c) xcb_disconnect(c);
        return false;
    }
    // Closes the connection on every return below, which also makes the server drop the window and
    // selection created on it.
    struct Closer {
        xcb_connection_t* c;
        ~Closer() { xcb_disconnect(c); }
    } closer{c};

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name chose. Running out of screens first means there is no
    // such screen, and the request fails.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) return false;
    const xcb_window_t root = screens.data->root;

    // Each screen has its own window-manager selection: for display ":0.1" the screen number is 1
    // and the name is WM_S1.
    const std::string selectionName = "WM_S" + std::to_string(screenNumber);
    host::XReply<xcb_intern_atom_reply_t> selection(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(selectionName.size()), selectionName.c_str()),
        nullptr));
    if (!selection) return false;
    host::XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection->atom), nullptr));
    if (!owner) return false;
    const xcb_window_t holder = owner->owner;
    if (holder == XCB_WINDOW_NONE) return true; // nobody to ask

    // The holder's selection window going away is the signal that it has left.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // This has to be asked for before the selection is taken, or a holder that leaves quickly
    // could be gone before its destroy event is selected. Event masks are kept per client, so the
    // holder's own choice of events is untouched.
    xcb_change_window_attributes(c, holder, XCB_CW_EVENT_MASK, &structure);

    // A fresh server timestamp, from a property change on a window of ours: the handover asks for
    // one, so a stale request cannot take the selection back later.
    const xcb_window_t ours = xcb_generate_id(c);
    // The values must follow the order of the mask bits: override-redirect first, then the event
    // mask.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, ours, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Appending zero bytes leaves the property's content as it is but still makes the server send
    // a property event, and that event carries the timestamp.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, ours, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    bool asked = false;
    bool left = false;
    while (!left && std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) return false;
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The wait is at least 1 ms: with 0.4 ms left the count truncates to 0, which would
            // spin, and a negative value would make poll wait without limit.
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::max<long long>(1, remaining.count())));
            continue;
        }
        // The top bit only marks events sent by another client; masking it off leaves the event's
        // type.
        const auto type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY && !asked) {
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            // Taking the selection is the request itself: the server tells the old owner that it
            // has lost it. The asked flag keeps this to one attempt, with the first timestamp
            // received.
            xcb_set_selection_owner(c, ours, selection->atom, time);
            xcb_flush(c);
            asked = true;
        } else if (type == XCB_DESTROY_NOTIFY &&
                   reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == holder) {
            left = true;
        }
        // Events from xcb are allocated with malloc and belong to the caller.
        std::free(event);
    }
    // Our window goes with the connection, and the selection with it, so the window-manager role
    // finds the screen free on its next look.
    return left;
}

} // namespace varandel
