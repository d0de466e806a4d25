#include "Host/Desktop/Stacking.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host::stacking {

namespace {
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}
} // namespace

std::optional<xcb_window_t> topLevelOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_window_t current = window;
    // A window tree is shallow; the bound only guards against a server answering nonsense.
    for (int depth = 0; depth < 64; ++depth) {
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
    return std::vector<xcb_window_t>(std::make_reverse_iterator(children + n),
                                     std::make_reverse_iterator(children));
}

bool compositorRunning(xcb_connection_t* c, int screen) {
    // The selection's atom is interned once per connection and screen: panels ask on every show.
    static std::mutex mutex;
    static std::map<std::pair<xcb_connection_t*, int>, xcb_atom_t> atoms;
    xcb_atom_t atom = XCB_ATOM_NONE;
    {
        std::lock_guard lock(mutex);
        auto it = atoms.find({c, screen});
        if (it != atoms.end()) atom = it->second;
    }
    if (atom == XCB_ATOM_NONE) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        Reply<xcb_intern_atom_reply_t> interned(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
        if (!interned) return false;
        atom = interned->atom;
        std::lock_guard lock(mutex);
        atoms[{c, screen}] = atom;
    }
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace host::stacking
