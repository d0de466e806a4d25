/*
 * Restacks X windows directly with configure requests, and keeps a process-wide, mutex-guarded
 * list of windows that belong in front. `keepInBand` and `stopKeeping` only edit that list;
 * nothing moves on screen until `raiseKept` takes the sorted copy from `keptBackToFront` and
 * raises each window in turn. The remaining functions keep no state and ask the server afresh on
 * each call.
 */
#include "Host/Desktop/Stacking.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace host::stacking {

namespace {
// xcb allocates replies and errors with malloc, so they have to be released with free, not delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// Blocks until the server has processed the request; true when it reported no error.
bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}
} // namespace

std::optional<xcb_window_t> topLevelOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_window_t current = window;
    // A window tree is shallow; the bound only guards against a server answering nonsense.
    for (int depth = 0; depth < 64; ++depth) {
        // Climbs one parent per round trip. For a client inside a frame, the first pass finds the
        // frame as parent and moves up to it; the second finds the root as the frame's parent and
        // returns the frame.
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == XCB_WINDOW_NONE) return std::nullopt; // the root itself
        if (tree->parent == tree->root) return current;
        current = tree->parent;
    }
    return std::nullopt;
}

bool below(xcb_connection_t* c, xcb_window_t window, xcb_window_t sibling) {
    auto top = topLevelOf(c, sibling);
    // X accepts only a real sibling as reference, hence the climb. A window cannot be stacked
    // against itself, so it is also false when `window` is the top-level one found.
    if (!top || *top == window) return false;
    const std::uint32_t values[] = {*top, XCB_STACK_MODE_BELOW};
    return checked(c, xcb_configure_window_checked(
                          c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values));
}

bool toFront(xcb_connection_t* c, xcb_window_t window) {
    const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
    return checked(c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_STACK_MODE, values));
}

std::vector<xcb_window_t> frontToBack(xcb_connection_t* c, xcb_window_t root) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    int n = xcb_query_tree_children_length(tree.get());
    // X lists children bottom to top, so they are copied in reverse: 1, 2, 3 comes back as 3, 2,
    // 1.
    return std::vector<xcb_window_t>(std::make_reverse_iterator(children + n),
                                     std::make_reverse_iterator(children));
}

namespace {
struct Kept {
    xcb_window_t window;
    int band;
    // Grows with each newly kept window and settles the order within a band.
    std::uint64_t order;
};
std::mutex keptMutex;
// Callers hold `keptMutex` for as long as they use the returned reference.
std::vector<Kept>& kept() {
    static std::vector<Kept> windows;
    return windows;
}
} // namespace

void keepInBand(xcb_window_t window, int band) {
    static std::uint64_t counter = 0;
    std::lock_guard lock(keptMutex);
    auto& all = kept();
    for (Kept& k : all)
        if (k.window == window) {
            // Keeping a window again moves it to the new band but leaves its `order`, so it does
            // not jump ahead of later ones. Only `stopKeeping` followed by a new `keepInBand`
            // gives it a fresh place.
            k.band = band;
            return;
        }
    all.push_back({window, band, ++counter});
}

void stopKeeping(xcb_window_t window) {
    std::lock_guard lock(keptMutex);
    std::erase_if(kept(), [window](const Kept& k) { return k.window == window; });
}

std::vector<xcb_window_t> keptBackToFront() {
    std::vector<Kept> copy;
    {
        // The lock covers only the copy; sorting, and the X requests of `raiseKept`, run without
        // it.
        std::lock_guard lock(keptMutex);
        copy = kept();
    }
    std::stable_sort(copy.begin(), copy.end(), [](const Kept& a, const Kept& b) {
        // Windows as band/order 100/1, 0/2 and 0/3 come out as 0/2, 0/3, 100/1.
        return a.band != b.band ? a.band < b.band : a.order < b.order;
    });
    std::vector<xcb_window_t> out;
    out.reserve(copy.size());
    for (const Kept& k : copy)
        out.push_back(k.window);
    return out;
}

void raiseKept(xcb_connection_t* c) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    std::vector<xcb_void_cookie_t> cookies;
    // Each raise puts a window above everything, so the last one raised ends up in front; that is
    // why the list runs back to front.
    for (xcb_window_t window : keptBackToFront())
        cookies.push_back(xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
    // Checked only after all requests are sent, so the windows share one wait instead of paying a
    // round trip each.
    for (xcb_void_cookie_t cookie : cookies)
        checked(c, cookie);
}

bool compositorRunning(xcb_connection_t* c, int screen) {
    // Interned on every call: a cache keyed by the connection would hand a later connection that
    // happens to reuse the address the atom of another server. Callers ask seldom (the overlays
    // follow the selection's owner changes instead of asking again).
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    Reply<xcb_intern_atom_reply_t> interned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    if (!interned) return false;
    // The intern call creates the atom if it did not exist, so a missing compositor shows up as a
    // selection without an owner.
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, interned->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace host::stacking
