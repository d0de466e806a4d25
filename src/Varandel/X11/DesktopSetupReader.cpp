#include "Varandel/X11/DesktopSetupReader.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/XConnection.h"

#include <string>

namespace varandel {
namespace {

xcb_atom_t atomNamed(const host::XConnection& x, const std::string& name) {
    auto cookie = xcb_intern_atom(x.raw(), 1, static_cast<std::uint16_t>(name.size()), name.c_str());
    host::XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(x.raw(), cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

DesktopSetup readDesktopSetup(const host::Desktop& desktop) {
    const host::XConnection& x = desktop.x();
    DesktopSetup setup;
    setup.displays = static_cast<int>(desktop.displays().size());
    setup.workspaces = desktop.publishesDesktops();

    // A compositing manager owns _NET_WM_CM_S<screen> while it runs.
    xcb_atom_t cm = atomNamed(x, "_NET_WM_CM_S" + std::to_string(x.screenNumber()));
    if (cm != XCB_ATOM_NONE) {
        host::XReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(x.raw(), xcb_get_selection_owner(x.raw(), cm), nullptr));
        setup.compositing = owner && owner->owner != XCB_WINDOW_NONE;
    }

    // The layouts the server was set up with; XKB writes them on the root window. Only-if-exists
    // interning: a server without XKB has no such atom.
    xcb_atom_t rules = atomNamed(x, "_XKB_RULES_NAMES");
    if (rules != XCB_ATOM_NONE) {
        if (auto names = host::propertyText(x, x.root(), rules))
            setup.keyboard = AppDiagnostics::keyboardLayouts(*names);
    }
    return setup;
}

} // namespace varandel
