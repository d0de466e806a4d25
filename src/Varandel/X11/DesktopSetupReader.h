#pragma once

#include "Varandel/AppDiagnostics.h"

namespace host {
class Desktop;
}

namespace varandel {

// The desktop's setup for diagnostics reports, read from the X server now: RandR monitors, EWMH
// workspaces, the compositing manager's selection and the XKB layouts.
DesktopSetup readDesktopSetup(const host::Desktop& desktop);

} // namespace varandel
