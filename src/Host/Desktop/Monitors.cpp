/*
 * Reads the monitors and dock reservations from the X server and turns them into the displays the
 * app works with. The records of readMonitors() and the struts of screenStruts() go into
 * makeDisplays(), which adds an identifier and cuts the free area out with visibleFrame().
 * Questions about several monitors are all sent before the first reply is awaited, so their number
 * hardly adds to the waiting. Nothing is kept between calls, and a failed reply leads to a plainer
 * value or none instead of an error. The refresh rate is found on its own, straight from the
 * outputs.
 */
#include "Host/Desktop/Monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdio>

namespace host {

std::vector<MonitorRecord> readMonitors(const XConnection& x) {
    std::vector<MonitorRecord> monitors;
    if (x.hasRandr()) {
        auto reply = XReply<xcb_randr_get_monitors_reply_t>(
            xcb_randr_get_monitors_reply(x.raw(), xcb_randr_get_monitors(x.raw(), x.root(), 1), nullptr));
        if (reply) {
            // Filled in step with `monitors`, so names[i] is the pending name of monitors[i].
            std::vector<xcb_get_atom_name_cookie_t> names;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                MonitorRecord r;
                r.name = m->name;
                r.primary = m->primary;
                r.automatic = m->automatic;
                r.frame = Rect(m->x, m->y, m->width, m->height);
                const xcb_randr_output_t* outs = xcb_randr_monitor_info_outputs(m);
                r.outputs.assign(outs, outs + xcb_randr_monitor_info_outputs_length(m));
                monitors.push_back(std::move(r));
                names.push_back(xcb_get_atom_name(x.raw(), m->name));
            }
            // The replies are collected only after every name was asked for. A name that cannot be
            // had leaves nameText empty and the monitor in the list.
            for (size_t i = 0; i < names.size(); ++i) {
                if (auto n = XReply<xcb_get_atom_name_reply_t>(
                        xcb_get_atom_name_reply(x.raw(), names[i], nullptr)))
                    monitors[i].nameText.assign(xcb_get_atom_name_name(n.get()),
                                                static_cast<size_t>(xcb_get_atom_name_name_length(n.get())));
            }
        }
    }
    // Reached without RandR, on a failed reply and on an empty list, so callers can count on at
    // least one monitor. This one has no name atom and no outputs; makeDisplays() therefore asks
    // nothing about it and "screen" becomes its identifier too.
    if (monitors.empty()) {
        MonitorRecord whole;
        whole.nameText = "screen";
        whole.primary = true;
        whole.automatic = true;
        whole.frame = Rect(0, 0, x.screen().width_in_pixels, x.screen().height_in_pixels);
        monitors.push_back(whole);
    }
    return monitors;
}

std::optional<double> primaryRefreshRate(const XConnection& x) {
    if (!x.hasRandr()) return std::nullopt;
    xcb_connection_t* c = x.raw();
    auto res =
        XReply<xcb_randr_get_screen_resources_current_reply_t>(xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, x.root()), nullptr));
    if (!res) return std::nullopt;
    auto primary = XReply<xcb_randr_get_output_primary_reply_t>(
        xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, x.root()), nullptr));
    // The primary output goes in front and turns up again in the full list. The repeat matters
    // only when the primary gave no mode the first time, and then it is passed over again.
    std::vector<xcb_randr_output_t> outputs;
    if (primary && primary->output) outputs.push_back(primary->output);
    const xcb_randr_output_t* all = xcb_randr_get_screen_resources_current_outputs(res.get());
    outputs.insert(outputs.end(), all,
                   all + xcb_randr_get_screen_resources_current_outputs_length(res.get()));
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(res.get());
    const int modeCount = xcb_randr_get_screen_resources_current_modes_length(res.get());
    for (xcb_randr_output_t output : outputs) {
        auto info = XReply<xcb_randr_get_output_info_reply_t>(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
        // An output without a CRTC shows nothing, so the search moves on to the next one.
        if (!info || !info->crtc) continue;
        auto crtc = XReply<xcb_randr_get_crtc_info_reply_t>(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, info->crtc, XCB_CURRENT_TIME), nullptr));
        if (!crtc || !crtc->mode) continue;
        for (int i = 0; i < modeCount; ++i) {
            const xcb_randr_mode_info_t& m = modes[i];
            if (m.id != crtc->mode) continue;
            // The rate is the dot clock over the dots of one whole frame, blanking included:
            // 148,500,000 / (2200 × 1125) = 60 Hz. A double-scanned mode sends each line twice; an
            // interlaced one sends half the lines per field, so 74,250,000 / (2200 × 562.5) is 60
            // as well.
            double lines = m.vtotal;
            if (m.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) lines *= 2;
            if (m.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) lines /= 2;
            // Guards the division. The answer is none at once, without trying further outputs,
            // because this output is the one being shown.
            if (m.dot_clock == 0 || m.htotal == 0 || lines <= 0) return std::nullopt;
            return double(m.dot_clock) / (double(m.htotal) * lines);
        }
    }
    return std::nullopt;
}

std::string digestIdentifier(const std::string& bytes) {
    // Two FNV-1a passes with different offsets give 128 bits; enough to tell displays apart, and
    // the same bytes always give the same text.
    auto fnv = [&](std::uint64_t h) {
        // The bytes are taken as unsigned, or those from 0x80 up would be sign-extended and flip
        // the high bits of the hash too. The multiplication wraps at 64 bits by design.
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 0x100000001b3ULL;
        }
        return h;
    };
    // The length is mixed into the second start value, so the two halves differ in more than their
    // constants.
    std::uint64_t a = fnv(0xcbf29ce484222325ULL), b = fnv(0x84222325cbf29ce4ULL ^ bytes.size());
    char text[40];
    // `a` fills the first 16 digits (8-4-4) and `b` the other 16 (4-4 and 8). With the four dashes
    // that is 36 characters, which fit the buffer with their NUL.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", unsigned(a >> 32),
                  unsigned((a >> 16) & 0xFFFF), unsigned(a & 0xFFFF), unsigned(b >> 48),
                  unsigned((b >> 32) & 0xFFFF), unsigned(b & 0xFFFFFFFF));
    return text;
}

Rect visibleFrame(const Rect& frame, const std::vector<Strut>& struts, double screenWidth,
                  double screenHeight) {
    // The edges only ever move inwards and each keeps its furthest position, so docks on the same
    // edge do not add up: top struts of 30 and 50 on a monitor at y 0 give minY 50, not 80.
    double minX = frame.x(), minY = frame.y(), maxX = frame.maxX(), maxY = frame.maxY();
    // Ranges are half open, so ones that merely touch do not overlap. Strut spans include their
    // last pixel, hence the + 1 below: 0 to 1919 becomes 0 to 1920.
    auto overlaps = [](double a0, double a1, double b0, double b1) { return a0 < b1 && b0 < a1; };
    for (const Strut& s : struts) {
        // Each band is the reserved strip along one edge of the whole screen, limited to its span.
        if (s.left > 0 && overlaps(0, s.left, frame.x(), frame.maxX()) &&
            overlaps(s.leftStartY, s.leftEndY + 1, frame.y(), frame.maxY()))
            minX = std::max(minX, s.left);
        // Right and bottom struts are measured from the edge of the whole screen, not of the
        // monitor. On a screen 3840 wide, a right strut of 60 is the band 3780 to 3840: a monitor
        // at 1920 to 3840 ends at 3780, while one at 0 to 1920 is left alone.
        if (s.right > 0 && overlaps(screenWidth - s.right, screenWidth, frame.x(), frame.maxX()) &&
            overlaps(s.rightStartY, s.rightEndY + 1, frame.y(), frame.maxY()))
            maxX = std::min(maxX, screenWidth - s.right);
        if (s.top > 0 && overlaps(0, s.top, frame.y(), frame.maxY()) &&
            overlaps(s.topStartX, s.topEndX + 1, frame.x(), frame.maxX()))
            minY = std::max(minY, s.top);
        if (s.bottom > 0 && overlaps(screenHeight - s.bottom, screenHeight, frame.y(), frame.maxY()) &&
            overlaps(s.bottomStartX, s.bottomEndX + 1, frame.x(), frame.maxX()))
            maxY = std::min(maxY, screenHeight - s.bottom);
    }
    // A dock that claims more than the monitor leaves an empty area, never a negative one.
    return Rect(minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY));
}

std::vector<Strut> screenStruts(const XConnection& x) {
    std::vector<Strut> struts;
    // Only the attributes and struts are requested. Windows that vanished meanwhile or are not
    // viewable reserve nothing.
    for (const WindowRecord& r : readWindows(x, rootChildren(x), readAttributes | readStrut))
        if (r.exists && r.viewable() && r.strut) struts.push_back(*r.strut);
    return struts;
}

std::vector<DisplayInfo> makeDisplays(const XConnection& x, const std::vector<MonitorRecord>& monitors,
                                      const std::vector<Strut>& struts) {
    const double screenWidth = x.screen().width_in_pixels, screenHeight = x.screen().height_in_pixels;
    // Ask every output's name and EDID together.
    struct OutputAsk {
        xcb_randr_get_output_info_cookie_t info;
        xcb_randr_get_output_property_cookie_t edid;
    };
    // One slot per monitor, empty where nothing was asked. The second loop tests the same
    // conditions through it, so each request sent here has its reply collected there.
    std::vector<std::optional<OutputAsk>> asks(monitors.size());
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (!x.hasRandr() || monitors[i].outputs.empty() || !monitors[i].automatic) continue;
        // When a monitor spans several outputs, the first one identifies it.
        std::uint32_t output = monitors[i].outputs.front();
        // The property length counts 32-bit units, so up to 1024 bytes of EDID are read.
        asks[i] = OutputAsk{
            xcb_randr_get_output_info(x.raw(), output, XCB_CURRENT_TIME),
            xcb_randr_get_output_property(x.raw(), output, x.atoms().EDID, XCB_ATOM_ANY, 0, 256, 0, 0)};
    }
    std::vector<DisplayInfo> displays;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorRecord& m = monitors[i];
        DisplayInfo d;
        d.number = m.name;
        d.name = m.nameText;
        d.identifier = m.nameText;
        d.primary = m.primary;
        d.frame = m.frame;
        d.visible = visibleFrame(m.frame, struts, screenWidth, screenHeight);
        // A monitor the user defined (possibly one part of an output) keeps the name it was given.
        if (asks[i] && m.automatic) {
            std::string outputName;
            if (auto info = XReply<xcb_randr_get_output_info_reply_t>(
                    xcb_randr_get_output_info_reply(x.raw(), asks[i]->info, nullptr)))
                outputName.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                  static_cast<size_t>(xcb_randr_get_output_info_name_length(info.get())));
            // Stays empty when the property is missing, or is not made of bytes.
            std::string edid;
            if (auto prop = XReply<xcb_randr_get_output_property_reply_t>(
                    xcb_randr_get_output_property_reply(x.raw(), asks[i]->edid, nullptr));
                prop && prop->format == 8)
                edid.assign(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(prop.get())),
                            static_cast<size_t>(xcb_randr_get_output_property_data_length(prop.get())));
            // The EDID wins because it belongs to the display itself, while an output name belongs
            // to the connector. With neither, the monitor's own name set above remains.
            if (!edid.empty())
                d.identifier = digestIdentifier(edid);
            else if (!outputName.empty())
                d.identifier = outputName;
        }
        displays.push_back(std::move(d));
    }
    // The stable form keeps the server's order within both groups.
    std::stable_partition(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.primary; });
    return displays;
}

} // namespace host
