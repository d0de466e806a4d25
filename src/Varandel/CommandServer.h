#pragma once

#include "Varandel/AppShell.h"
#include "Varandel/Live.h"

namespace varandel {

// The running app's side of its command line and links. Main thread only.
//
// The app's commands, acting on this window manager and opening the app's windows. The app makes
// the settings writable first (Settings::makeShared): it is the one process that writes them.
void prepareCommands(Live& live, std::weak_ptr<AppWindows> windows = {});
// Serves the control socket; every command runs on the main queue, so none runs before the
// launch that called this has returned. False when the socket could not be opened.
bool listenForCommands();
// All of it at once, with settings changes put in force on the window manager (no hot keys), for
// an app built without the launch sequence.
void startCommandServer(Live& live);
// Closes the socket (removing it if it is still ours) and lets the window manager go.
void stopCommandServer();

} // namespace varandel
