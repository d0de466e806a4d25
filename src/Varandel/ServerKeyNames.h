#pragma once

#include <string>

namespace varandel {

// Shortcut labels name keys as the X server's keyboard types them now, the keyboard whose keys the
// global shortcuts grab: read when this starts and again whenever the keymap is replaced or
// another of its layouts is chosen. Until it starts, and after it stops, names come from
// xkbcommon's default layout. Main thread only.

// Starts following the keyboard of the display; false, with the reason logged, when it can't be
// read (names then stay those of the default layout).
bool followServerKeyNames(const std::string& displayName);
void stopFollowingServerKeyNames();
// Takes in every keyboard change the server announced before this call, so the names given next
// are those of the keyboard as it is now.
void catchUpWithServerKeyNames();

} // namespace varandel
