#pragma once

#include "Host/Desktop/Desktop.h"
#include "Varandel/Overlays/AppIcons.h"

#include <QImage>

#include <memory>

namespace varandel::ui {

// Points the shared app icons at this desktop: a window's own icon (_NET_WM_ICON), else the icon
// its desktop entry names, through the icon theme; icons of apps that end are dropped.
void useDesktopIcons(const std::shared_ptr<host::Desktop>& desktop);

// The icon of the app with that process id as an image; null when it has none.
QImage appIcon(std::int32_t pid);

} // namespace varandel::ui
