// Before any Qt header: the hub names a function emit(), which Qt defines away.
#include "Host/Desktop/EventHub.h"

#include "Varandel/UI/Overlays/AppIconLookup.h"

#include <QIcon>

namespace varandel::ui {

namespace {
// Copies the pixels row by row from the top, the order appIcon() reads them back in: in an icon 64
// wide, pixel (3, 2) is argb[2 * 64 + 3], entry 131. A null image gives no icon, which lets the
// lookup try the next window.
std::optional<IconImage> fromQImage(const QImage& source) {
    if (source.isNull()) return std::nullopt;
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    IconImage icon{image.width(), image.height(), {}};
    icon.argb.reserve(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            icon.argb.push_back(image.pixel(x, y));
    return icon;
}
} // namespace

void useDesktopIcons(const std::shared_ptr<host::Desktop>& desktop) {
    // The lookup is stored in the shared AppIcons, so it holds the desktop weakly and does not
    // keep it alive; once the desktop is gone it answers none.
    std::weak_ptr<host::Desktop> weak = desktop;
    AppIcons::shared().setLookup([weak](std::int32_t pid) -> std::optional<IconImage> {
        auto d = weak.lock();
        if (!d) return std::nullopt;
        auto windows = d->windowsOf(pid);
        // A first pass over the windows lets an icon that one of them carries itself win over a
        // desktop entry's icon.
        for (xcb_window_t w : windows)
            if (auto pixels = d->windowIcon(w, 64))
                return IconImage{pixels->width, pixels->height, pixels->argb};
        for (xcb_window_t w : windows) {
            auto record = host::readWindow(d->x(), w, host::readClass | host::readAppId);
            auto identity = d->identity(record);
            if (!identity.entry || identity.entry->icon.empty()) continue;
            const QString name = QString::fromStdString(identity.entry->icon);
            // A name the theme lacks gives a null pixmap, and the loop goes on.
            QIcon icon = name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name);
            if (auto image = fromQImage(icon.pixmap(64, 64).toImage())) return image;
        }
        return std::nullopt;
    });
    desktop->hub().addWorkspaceListener(host::RunLoop::main(), [](const host::WorkspaceNotification& n) {
        if (n.event == host::WorkspaceEvent::appTerminated) AppIcons::shared().appTerminated(n.pid);
    });
}

QImage appIcon(std::int32_t pid) {
    auto icon = AppIcons::shared().icon(pid);
    if (!icon) return {};
    QImage image(icon->width, icon->height, QImage::Format_ARGB32);
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < icon->width; ++x)
            image.setPixel(x, y, icon->argb[size_t(y) * size_t(icon->width) + size_t(x)]);
    return image;
}

} // namespace varandel::ui
