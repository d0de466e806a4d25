#pragma once

// What the window server's files share: ICCCM and EWMH constants and the client-message helper.
// Private to the window server; not part of the Host API.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace host {

namespace windowserver {

constexpr std::uint32_t wmStateWithdrawn = 0;
constexpr std::uint32_t wmStateNormal = 1;
constexpr std::uint32_t wmStateIconic = 3;

// _NET_WM_MOVERESIZE directions.
constexpr std::uint32_t moveResizeMove = 8;
constexpr std::uint32_t moveResizeCancel = 11;

// _NET_WM_STATE actions.
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;
constexpr std::uint32_t stateToggle = 2;

constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

inline void sendClientMessage(xcb_connection_t* c, xcb_window_t destination, xcb_window_t window,
                              xcb_atom_t type, std::uint32_t mask,
                              std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (std::uint32_t d : data)
        event.data.data32[i++] = d;
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&event));
}

} // namespace windowserver

} // namespace host
