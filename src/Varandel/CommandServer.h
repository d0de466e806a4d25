#pragma once

#include "Varandel/Live.h"

namespace varandel {

// The running app's side of its command line and links: the app's commands acting on this
// window manager, the settings made writable and put in force on every change, and the control
// socket served with every command run on the main queue. Main thread only.
void startCommandServer(Live& live);
// Closes the socket (removing it if it is still ours) and lets the window manager go.
void stopCommandServer();

} // namespace varandel
