#pragma once

#include "Host/Desktop/RunLoop.h"

namespace varandel {

// The two long-lived run-loop threads: "varandel.app-events" carries every app observer's source,
// "varandel.input" the scroll listener. Each is made once, on first use, from whichever thread
// asks first, and runs for the rest of the process; the thread that makes one waits only until its
// loop runs. The desktop layer provides them.
using RunLoopThread = host::RunLoopThread;

} // namespace varandel
