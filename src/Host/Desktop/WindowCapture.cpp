/*
 * Reads a window's pixels from its Composite pixmap into 32-bit ARGB over an X connection opened
 * for this object. A capture first makes sure the root's children are redirected, then checks the
 * window, gives its current pixmap an id and copies that out through a shared-memory segment made
 * for this one picture. When that yields nothing, a plain image request is tried on the same
 * pixmap. Both ways end in fromPixels, whose image without pixels means too few bytes and is
 * turned into no result.
 */
#include "Host/Desktop/WindowCapture.h"

#include <xcb/composite.h>
#include <xcb/shm.h>

#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace host {

namespace {

// Turns Z-format 32-bit pixels into opaque or translucent ARGB.
CapturedImage fromPixels(const std::uint8_t* data, size_t length, int width, int height, int depth) {
    CapturedImage image;
    image.width = width;
    image.height = height;
    // Multiplied as size_t, because two 16-bit sides can overflow an int: 65535 x 65535 is above 4
    // billion.
    const size_t count = size_t(width) * size_t(height);
    image.pixels.resize(count);
    if (length < count * 4) return CapturedImage{};
    std::memcpy(image.pixels.data(), data, count * 4);
    // Below depth 32 the top byte of a pixel carries no alpha. It is set to full, so 0x00336699
    // becomes 0xff336699 and does not show as transparent.
    if (depth != 32)
        for (auto& p : image.pixels)
            p |= 0xff000000u;
    return image;
}

} // namespace

std::shared_ptr<WindowCapture> WindowCapture::open(const std::string& displayName, std::string* error) {
    std::shared_ptr<WindowCapture> c(new WindowCapture());
    c->x_ = XConnection::open(displayName, error);
    if (!c->x_) return nullptr;
    xcb_connection_t* raw = c->x_->raw();
    const auto* composite = xcb_get_extension_data(raw, &xcb_composite_id);
    if (!composite || !composite->present) {
        if (error) *error = "the X server has no Composite extension";
        return nullptr;
    }
    // The server answers with the version it will speak. 0.1 is turned down, while 0.2 and any 1.x
    // pass.
    auto version = XReply<xcb_composite_query_version_reply_t>(
        xcb_composite_query_version_reply(raw, xcb_composite_query_version(raw, 0, 4), nullptr));
    if (!version || (version->major_version == 0 && version->minor_version < 2)) {
        if (error) *error = "the X server's Composite extension cannot name window pixmaps";
        return nullptr;
    }
    // This only tells that the server knows the extension. Whether it can reach this process's
    // memory shows at the first attach, in readShared.
    if (const auto* shm = xcb_get_extension_data(raw, &xcb_shm_id); shm && shm->present) {
        auto v = XReply<xcb_shm_query_version_reply_t>(
            xcb_shm_query_version_reply(raw, xcb_shm_query_version(raw), nullptr));
        c->shm_ = static_cast<bool>(v);
    }
    return c;
}

void WindowCapture::redirectOnce() {
    std::call_once(redirected_, [this] {
        // Automatic redirection keeps each window's whole picture in a pixmap of its own while the
        // server goes on drawing the screen; it lasts as long as this connection.
        xcb_composite_redirect_subwindows(x_->raw(), x_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        x_->sync();
    });
}

std::optional<CapturedImage> WindowCapture::capture(xcb_window_t window) {
    xcb_connection_t* c = x_->raw();
    redirectOnce();
    // Only a viewable window has a pixmap to name, so an unmapped one ends here, as does one
    // already gone, which gives no reply.
    auto attributes = XReply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    auto geometry =
        XReply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0) return std::nullopt;
    if (geometry->depth != 24 && geometry->depth != 32) return std::nullopt;

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // The window can vanish or be unmapped after the checks above. The checked request brings that
    // error back here, and as no pixmap was made then, there is none to free.
    if (xcb_generic_error_t* e =
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap))) {
        std::free(e);
        return std::nullopt;
    }
    std::optional<CapturedImage> image;
    if (shm_) image = readShared(pixmap, geometry->width, geometry->height, geometry->depth);
    if (!image) image = readPlain(pixmap, geometry->width, geometry->height, geometry->depth);
    // The id keeps the pixmap's storage alive in the server, even after the window is resized or
    // closed, so it is given back on success and failure alike. The flush sends the request out
    // now, since no reply is awaited after it.
    xcb_free_pixmap(c, pixmap);
    x_->flush();
    return image;
}

std::optional<CapturedImage> WindowCapture::readShared(xcb_drawable_t drawable, int width, int height,
                                                       int depth) {
    xcb_connection_t* c = x_->raw();
    const size_t size = size_t(width) * size_t(height) * 4;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return std::nullopt;
    void* memory = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not as null.
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return std::nullopt;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // Waiting for the answer puts the server's attach ahead of the removal below. The last 0 means
    // not read-only, as the server has to write the pixels.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0));
    // Gone from the system once both sides let go, whatever happens next.
    shmctl(id, IPC_RMID, nullptr);
    std::optional<CapturedImage> image;
    if (error) {
        std::free(error);
        // A server on another machine cannot share memory with us; plain reads from now on.
        shm_ = false;
    } else {
        // The reply is the sign that the server has finished writing; before it the memory may
        // hold only part of the picture.
        auto reply = XReply<xcb_shm_get_image_reply_t>(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, drawable, 0, 0, static_cast<std::uint16_t>(width),
                              static_cast<std::uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
            nullptr));
        if (reply && reply->size >= size)
            image = fromPixels(static_cast<const std::uint8_t*>(memory), size, width, height, depth);
        xcb_shm_detach(c, segment);
        x_->sync();
    }
    shmdt(memory);
    if (image && image->pixels.empty()) return std::nullopt;
    return image;
}

std::optional<CapturedImage> WindowCapture::readPlain(xcb_drawable_t drawable, int width, int height,
                                                      int depth) {
    xcb_connection_t* c = x_->raw();
    // The pixels lie inside the reply, so fromPixels copies them before the reply is freed on
    // return.
    auto reply = XReply<xcb_get_image_reply_t>(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    if (!reply) return std::nullopt;
    CapturedImage image = fromPixels(xcb_get_image_data(reply.get()),
                                     size_t(xcb_get_image_data_length(reply.get())), width, height, depth);
    if (image.pixels.empty()) return std::nullopt;
    return image;
}

} // namespace host
