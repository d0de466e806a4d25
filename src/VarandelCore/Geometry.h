#pragma once

#include "Host/Foundation/Geometry.h"

namespace varandel {

// The engine and the app speak in the desktop's own points, sizes and rectangles.
using host::Point;
using host::Rect;
using host::rounded;
using host::Size;

} // namespace varandel
