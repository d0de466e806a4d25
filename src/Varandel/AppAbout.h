#pragma once

#include "Brevant/AboutPaneModel.h"

namespace varandel {

// The app's sentences in the kit's About pane. The requirement line says whether the translucent
// look is on: it needs a compositing manager.
brevant::AboutTexts aboutTexts(bool compositing);

} // namespace varandel
