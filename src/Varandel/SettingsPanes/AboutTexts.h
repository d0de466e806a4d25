#pragma once

#include <string_view>

namespace varandel {

// What the About pane says of this app, beside its name and version.
struct AboutTexts {
    std::string_view tagline;
    std::string_view requirements;
    std::string_view diagnosticsHave;
    std::string_view privacy;
    std::string_view detailedAbout;
};

inline constexpr AboutTexts kAboutTexts{
    "A scrolling window manager for X11.",
    "Requires an X11 session · no compositing manager needed",
    "the strips",
    "Windows appear by app name, never by title.",
    "focus, layout, drags",
};

} // namespace varandel
