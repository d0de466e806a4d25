#pragma once

#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace host {
class Desktop;
}

namespace varandel {

// What the system needs beyond the public calls: the Space a display shows, the Spaces a window is
// on, and focusing one window without bringing its app's other windows forward. Here Spaces are
// the desktops a window manager publishes (_NET_CURRENT_DESKTOP, _NET_WM_DESKTOP); a Space id is
// the desktop's index plus one, so 0 keeps meaning "unknown". Every answer is empty (0, an empty
// list, false) when there is no desktop to ask or it publishes no desktops. Nothing here logs.
namespace Desktops {
// The desktop asked; host::Desktop::shared() unless set (tests set their own).
std::shared_ptr<host::Desktop> desktop();
void setDesktop(std::shared_ptr<host::Desktop> desktop);

// Desktops are published: the Space answers below are real.
bool isAvailable();
SpaceID activeSpace();
// The desktop shown on a display. Desktops span every monitor at once, so every display shows the
// active one; an unknown display identifier gets the same answer, as an unknown display falls
// back to the active Space.
SpaceID currentSpace(const std::string& displayUUID);
// The Spaces a window is on; a window on every desktop is on all of them.
std::vector<SpaceID> spaces(WindowID window);
// Makes the window the focused one and its app the active one, raising that window only. False
// when the window is gone, not on screen, takes no input or is not the app's.
bool focus(ProcessID pid, WindowID window);
} // namespace Desktops

} // namespace varandel
