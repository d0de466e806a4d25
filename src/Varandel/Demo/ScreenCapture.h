#pragma once

#include "Host/Desktop/XConnection.h"
#include "Varandel/Demo/Png.h"

#include <optional>
#include <string>

namespace varandel {

// The whole root window as an RGB image, read with one GetImage request. Works for the usual
// 24- and 32-bit truecolour screens; anything else gives none with the reason.
std::optional<RgbImage> captureScreen(const host::XConnection& x, std::string* error = nullptr);

} // namespace varandel
