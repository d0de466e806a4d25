/*
 * Resolves the whole atom table in two passes, sending every request before waiting for a reply,
 * and looks up a single atom's name with one blocking call.
 */
#include "Host/Desktop/Atoms.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace host {

Atoms Atoms::intern(xcb_connection_t* connection, int screenNumber) {
    Atoms atoms;
    std::vector<std::pair<xcb_atom_t*, xcb_intern_atom_cookie_t>> pending;
    auto ask = [&](xcb_atom_t* slot, const std::string& name) {
        pending.emplace_back(
            slot, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()));
    };
// The entry names both the field and the string sent: X(EDID) becomes ask(&atoms.EDID, "EDID").
#define HOST_DESKTOP_ATOM_ASK(name) ask(&atoms.name, #name);
    HOST_DESKTOP_ATOMS(HOST_DESKTOP_ATOM_ASK)
#undef HOST_DESKTOP_ATOM_ASK
    ask(&atoms.wmSelection, "WM_S" + std::to_string(screenNumber));
    for (auto& [slot, cookie] : pending) {
        // A failed request gives null, so its slot keeps XCB_ATOM_NONE and the remaining replies
        // are still collected.
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            *slot = reply->atom;
            std::free(reply);
        }
    }
    return atoms;
}

std::string atomName(xcb_connection_t* connection, xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (!reply) return {};
    // The name in the reply is not zero-terminated, so its length is needed, and it is copied
    // before the reply is freed.
    std::string name(xcb_get_atom_name_name(reply),
                     static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    return name;
}

} // namespace host
