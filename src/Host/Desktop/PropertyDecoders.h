#pragma once

#include "Host/Desktop/WindowRecord.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// One window property as the server hands it over: its type, its format (bits per item: 8, 16 or
// 32) and its bytes. Other clients set these on their own windows, so any type, format and length
// can arrive; the decoders below take whatever comes and never read past the bytes.
struct PropertyBytes {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string_view bytes;

    bool present() const { return type != XCB_ATOM_NONE; }
};

// A view of a property reply's body; nothing for a missing reply. The view lives as long as the reply.
PropertyBytes propertyBytes(const xcb_get_property_reply_t* reply);

// The whole 32-bit items of a property of format 32 (CARDINAL, WINDOW and ATOM lists); empty for
// any other format. A trailing part item is left out.
std::vector<std::uint32_t> propertyItems32(const PropertyBytes& property);

// Text of a property of format 8: STRING as Latin-1, any other type as UTF-8 with U+FFFD for bad
// bytes. Empty for other formats and for a missing property.
std::string decodePropertyText(const PropertyBytes& property);

// One image of _NET_WM_ICON: width × height pixels, ARGB, row by row.
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    bool operator==(const IconPixels&) const = default;
};
// _NET_WM_ICON: a list of width, height and width × height pixels, repeated. Gives the smallest
// image at least `preferred` wide, else the largest; an image with a zero or oversized side, or
// whose pixels run past the end, ends the list (what came before it stands).
std::optional<IconPixels> decodeIcon(const std::vector<std::uint32_t>& words, int preferred);

// _NET_WM_PID: a process id from 1 to 2^31 - 1, else none.
std::optional<std::int32_t> decodePid(const PropertyBytes& property);

// The title: _NET_WM_NAME when the window has it, else WM_NAME.
std::string decodeTitle(const PropertyBytes& netName, const PropertyBytes& name);

// WM_CLASS: instance and class, two NUL-terminated Latin-1 strings (either may be missing).
std::pair<std::string, std::string> decodeClass(const PropertyBytes& property);

// WM_NORMAL_HINTS: the minimum and maximum sizes when the flags say they are there. The fields are
// signed 32-bit numbers; a size with a negative side is no size at all.
SizeHints decodeSizeHints(const PropertyBytes& property);

// WM_HINTS: whether the window takes input focus, and whether it wants to start iconic.
struct InputHints {
    bool acceptsInput = true;
    bool startsIconic = false;
    bool operator==(const InputHints&) const = default;
};
InputHints decodeHints(const PropertyBytes& property);

// _NET_WM_STRUT_PARTIAL when it has all twelve items, else _NET_WM_STRUT when it has four, else none.
std::optional<Strut> decodeStrut(const PropertyBytes& partial, const PropertyBytes& full, double screenWidth,
                                 double screenHeight);

// _NET_WM_WINDOW_TYPE and _NET_WM_STATE: lists of atoms.
std::vector<xcb_atom_t> decodeAtoms(const PropertyBytes& property);

// WM_TRANSIENT_FOR: the window it belongs to, or none.
xcb_window_t decodeTransientFor(const PropertyBytes& property);

} // namespace host
