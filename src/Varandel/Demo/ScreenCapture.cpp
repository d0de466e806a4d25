/*
 * Reads the root window's pixels from the X server and repacks them as 8-bit RGB. The server
 * describes its own format, so the capture first looks up the root visual for the channel masks
 * and the pixmap formats for the pixel size. Each pixel is then assembled as an integer in the
 * server's byte order and split by those masks. Every early exit gives no image and, when asked, a
 * reason.
 */
#include "Varandel/Demo/ScreenCapture.h"

#include <bit>
#include <cstdlib>

namespace varandel {

namespace {

// The screen names its root visual by id alone, and the masks sit in records listed under each
// depth, so both levels are searched. The result points into the server's setup data and is not
// the caller's to free.
const xcb_visualtype_t* rootVisual(const xcb_screen_t& screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual) return visuals.data;
    }
    return nullptr;
}

// Depth counts the bits that carry meaning, not the bits stored: depth 24 is often kept in 32. A
// depth that isn't listed gives 0, which the caller's size check refuses.
int bitsPerPixel(xcb_connection_t* connection, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data->bits_per_pixel;
    return 0;
}

// A channel scaled to 8 bits from wherever its mask puts it.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    // An empty mask would make the shift 32 and the maximum 0, so it must leave before both the
    // shift and the division.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    std::uint32_t value = (pixel & mask) >> shift;
    // Wide channels lose their low bits: a 10-bit 1023 becomes 255.
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    const std::uint32_t max = (1u << bits) - 1;
    // Narrow channels are stretched so that full stays full: in 5 bits, 31 gives 255 and 16 gives
    // 131.
    return static_cast<std::uint8_t>(value * 255 / max);
}

} // namespace

std::optional<RgbImage> captureScreen(const host::XConnection& x, std::string* error) {
    const xcb_screen_t& screen = x.screen();
    const xcb_visualtype_t* visual = rootVisual(screen);
    // Only with true colour do the masks give the colour directly; other visual classes look pixel
    // values up in a colormap.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        if (error) *error = "the screen is not a truecolour screen";
        return std::nullopt;
    }
    const int bpp = bitsPerPixel(x.raw(), screen.root_depth);
    if (bpp != 32 && bpp != 24) {
        if (error) *error = "unsupported pixel size of " + std::to_string(bpp) + " bits";
        return std::nullopt;
    }
    const int width = screen.width_in_pixels, height = screen.height_in_pixels;
    auto cookie = xcb_get_image(x.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, 0, 0, static_cast<std::uint16_t>(width),
                                static_cast<std::uint16_t>(height), ~0u);
    xcb_generic_error_t* failure = nullptr;
    host::XReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(x.raw(), cookie, &failure));
    if (!reply) {
        if (error) *error = "the server refused to give the screen's image";
        // failure stays null when the connection broke rather than the server answering with an
        // error, and free accepts null.
        std::free(failure);
        return std::nullopt;
    }
    // These bytes lie inside the reply, so the reply has to live until the last row is converted.
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    const std::size_t length = static_cast<std::size_t>(xcb_get_image_data_length(reply.get()));
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bpp / 8);
    const xcb_setup_t* setup = xcb_get_setup(x.raw());
    const std::size_t pad = setup->bitmap_format_scanline_pad ? setup->bitmap_format_scanline_pad : 32;
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + pad - 1) / pad) * pad / 8;
    if (length < stride * static_cast<std::size_t>(height)) {
        if (error) *error = "the screen's image came back short";
        return std::nullopt;
    }
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;

    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + stride * static_cast<std::size_t>(y);
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int px = 0; px < width; ++px) {
            const std::uint8_t* p = row + static_cast<std::size_t>(px) * bytesPerPixel;
            std::uint32_t pixel = 0;
            for (std::size_t b = 0; b < bytesPerPixel; ++b) {
                // b counts from the least significant byte, so a server that sends the high byte
                // first is read backwards: with four bytes, b = 0 takes p[3].
                const std::size_t index = lsbFirst ? b : bytesPerPixel - 1 - b;
                pixel |= std::uint32_t(p[index]) << (8 * b);
            }
            out[px * 3 + 0] = channel(pixel, visual->red_mask);
            out[px * 3 + 1] = channel(pixel, visual->green_mask);
            out[px * 3 + 2] = channel(pixel, visual->blue_mask);
        }
    }
    return image;
}

} // namespace varandel
