#pragma once

#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Foundation/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One RandR monitor as the server lists it.
struct MonitorRecord {
    xcb_atom_t name = XCB_ATOM_NONE;
    std::string nameText;
    bool primary = false;
    bool automatic = false;
    Rect frame;
    std::vector<std::uint32_t> outputs; // RandR output ids
    bool operator==(const MonitorRecord&) const = default;
};

// One display as the app sees it: a monitor with a stable identifier and the part of it that
// docks leave free.
struct DisplayInfo {
    std::uint32_t number = 0; // the monitor's name atom: unique while the server runs
    std::string identifier;   // stable across runs: a hash of the EDID, else the output name
    std::string name;
    Rect frame;
    Rect visible;
    bool primary = false;
    bool operator==(const DisplayInfo&) const = default;
};

// The monitors, in the server's order; the whole screen as one monitor when RandR has none.
std::vector<MonitorRecord> readMonitors(const XConnection& x);

// The displays, primary first and the others in the server's order. `struts` are the dock
// reservations of windows on screen.
std::vector<DisplayInfo> makeDisplays(const XConnection& x, const std::vector<MonitorRecord>& monitors,
                                      const std::vector<Strut>& struts);

// The frame less what the struts reserve along its edges. A strut only counts for a monitor it
// overlaps; the screen size is the root window's.
Rect visibleFrame(const Rect& frame, const std::vector<Strut>& struts, double screenWidth,
                  double screenHeight);

// The struts of the dock windows now on screen.
std::vector<Strut> screenStruts(const XConnection& x);

// The refresh rate of the primary output's mode (else the first output shown), in hertz; none when
// the server does not say (a virtual screen's modes have no dot clock).
std::optional<double> primaryRefreshRate(const XConnection& x);

// A UUID-shaped, upper-case hexadecimal digest of the bytes (8-4-4-4-12), stable across runs.
std::string digestIdentifier(const std::string& bytes);

} // namespace host
