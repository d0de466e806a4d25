#include "VarandelEngine/DragController.h"

namespace varandel {

void DragController::pressed() {
    // Temporary: a press never starts a drag.
}

void DragController::windowMoved(ManagedWindow&, bool) {
    // Temporary: moves and resizes by the user are not followed.
}

void DragController::cancel() {
    if (polling) polling->cancel();
    if (contentPolling) contentPolling->cancel();
    polling.reset();
    contentPolling.reset();
    drag.reset();
    carrying.reset();
    contentScrolled.reset();
    scrolledForContent.reset();
}

} // namespace varandel
