// Pixels read back from a private X server: a window's own (with its alpha) or the screen's.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace overlaylive {

// The root's colour, beside the white windows: both are what shows beside a panel's cut.
inline constexpr std::uint32_t kRoot = 0x204080;
inline constexpr std::uint32_t kWhite = 0xffffff;

struct Pixel {
    int r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Pixel&) const = default;
    int luminance() const { return (r * 299 + g * 587 + b * 114) / 1000; }
    bool is(std::uint32_t rgb, int tolerance = 2) const {
        return std::abs(r - int((rgb >> 16) & 0xff)) <= tolerance &&
               std::abs(g - int((rgb >> 8) & 0xff)) <= tolerance && std::abs(b - int(rgb & 0xff)) <= tolerance;
    }
};

// Pixels read back from the server, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    const Pixel& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool empty() const { return pixels.empty(); }
    // How many pixels of the rectangle (in the image's own coordinates) satisfy the test.
    int count(int x, int y, int w, int h, const std::function<bool(const Pixel&)>& test) const {
        int n = 0;
        for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
            for (int i = std::max(0, x); i < std::min(width, x + w); ++i)
                if (test(at(i, j))) ++n;
        return n;
    }
};

// A drawable's pixels (a window's own, with its alpha when it has 32 bits; or the screen's, the
// root's, as shown). 24-bit drawables read back opaque.
inline Image grab(xcb_connection_t* c, xcb_drawable_t drawable, int x, int y, int w, int h, int depth = 24) {
    Image image;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                                          static_cast<std::uint16_t>(h), ~0u),
                            nullptr),
        &std::free);
    if (!reply) return image;
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    const int length = xcb_get_image_data_length(reply.get());
    if (length < w * h * 4) return image;
    image.width = w;
    image.height = h;
    const int stride = length / h;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const std::uint8_t* p = data + j * stride + i * 4;
            image.pixels.push_back({p[2], p[1], p[0], depth == 32 ? p[3] : 255});
        }
    return image;
}

} // namespace overlaylive
