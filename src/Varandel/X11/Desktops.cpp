/*
 * Answers Space questions and focus requests by asking one desktop object, either the one set here
 * or the shared one. Each query takes its own shared pointer first and then works without the
 * lock, so a desktop swapped meanwhile stays alive until that query ends.
 */
#include "Varandel/X11/Desktops.h"

#include "Host/Desktop/Desktop.h"

#include <mutex>

namespace varandel {

namespace {
std::mutex mutex;
std::shared_ptr<host::Desktop> chosen;
// More desktops than this are not believed: a bad count must not make a huge list.
constexpr std::uint32_t maximumDesktops = 64;
constexpr std::uint32_t everyDesktop = 0xFFFFFFFFu;
} // namespace

std::shared_ptr<host::Desktop> Desktops::desktop() {
    std::lock_guard lock(mutex);
    return chosen ? chosen : host::Desktop::shared();
}

// Passing null goes back to the shared desktop.
void Desktops::setDesktop(std::shared_ptr<host::Desktop> desktop) {
    std::lock_guard lock(mutex);
    chosen = std::move(desktop);
}

bool Desktops::isAvailable() {
    auto d = desktop();
    return d && d->publishesDesktops();
}

SpaceID Desktops::activeSpace() {
    auto d = desktop();
    if (!d || !d->publishesDesktops()) return 0;
    auto current = d->currentDesktop();
    // Index 0 becomes Space 1; an unreadable index gives 0.
    return current ? SpaceID(*current) + 1 : 0;
}

SpaceID Desktops::currentSpace(const std::string&) {
    return activeSpace();
}

std::vector<SpaceID> Desktops::spaces(WindowID window) {
    auto d = desktop();
    if (!d || !d->publishesDesktops(window)) return {};
    auto on = d->desktopOf(window);
    if (!on) return {};
    if (*on == everyDesktop) {
        auto count = host::propertyWord(d->x(), d->x().root(), d->x().atoms()._NET_NUMBER_OF_DESKTOPS,
                                        XCB_ATOM_CARDINAL);
        std::vector<SpaceID> all;
        // A count of 3 gives Spaces 1, 2 and 3, a count of 500 stops at 64, and an unreadable
        // count leaves the list empty.
        for (std::uint32_t i = 0; count && i < std::min(*count, maximumDesktops); ++i)
            all.push_back(SpaceID(i) + 1);
        return all;
    }
    return {SpaceID(*on) + 1};
}

bool Desktops::focus(ProcessID pid, WindowID window) {
    auto d = desktop();
    if (!d || pid <= 0 || window == 0) return false;
    // Like asking for the process first: a window that is not this app's is refused.
    auto info = d->windowInfo(window);
    // An owner pid of 0 names no process, so such a window is let through.
    if (!info || (info->ownerPid != 0 && info->ownerPid != pid)) return false;
    return d->focus(window, d->timeout(pid));
}

} // namespace varandel
