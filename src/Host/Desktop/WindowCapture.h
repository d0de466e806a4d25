#pragma once

#include "Host/Desktop/XConnection.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A picture of pixels, rows top to bottom, each pixel 0xAARRGGBB.
struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Takes pictures of whole windows, also where they are covered or off the screen: every top-level
// window is redirected off-screen once (automatically, so the server still draws the screen), and
// a window's picture is read from its Composite pixmap, through shared memory where the server
// offers it. Thread-safe; each capture is independent.
class WindowCapture {
  public:
    static std::shared_ptr<WindowCapture> open(const std::string& displayName, std::string* error = nullptr);

    // The window's contents at its own size; none when it is not mapped, is gone, or has a pixel
    // format other than 24 or 32 bits of depth in 32-bit pixels.
    std::optional<CapturedImage> capture(xcb_window_t window);
    // Redirects the windows now (the first capture does it otherwise), so that what they draw from
    // here on is kept whole, off-screen parts included.
    void prepare() { redirectOnce(); }

  private:
    WindowCapture() = default;
    void redirectOnce();
    std::optional<CapturedImage> readShared(xcb_drawable_t drawable, int width, int height, int depth);
    std::optional<CapturedImage> readPlain(xcb_drawable_t drawable, int width, int height, int depth);

    std::shared_ptr<XConnection> x_;
    std::once_flag redirected_;
    std::atomic<bool> shm_{false};
};

} // namespace host
