/*
 * Supplies the app's sentences for the About pane; they are fixed except for the requirements
 * line, which depends on whether compositing is on.
 */
#include "Varandel/AppAbout.h"

namespace varandel {

brevant::AboutTexts aboutTexts(bool compositing) {
    brevant::AboutTexts texts;
    texts.tagline = "A scrolling window manager for X11.";
    texts.requirements = compositing
                             ? "Requires an X11 desktop · Translucent look on"
                             : "Requires an X11 desktop · The translucent look needs a compositing manager";
    texts.diagnosticsHave = "the strips";
    texts.privacy = "Windows appear by app name, never by title.";
    texts.detailedAbout = "focus, layout, drags";
    return texts;
}

} // namespace varandel
