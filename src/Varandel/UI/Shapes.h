#pragma once

#include <QPainterPath>
#include <QRectF>

#include <algorithm>

namespace varandel::ui {

// A rectangle with round corners, the radius held to half the shorter side so that a small tile
// becomes a pill rather than a shape Qt draws with crossed corners.
inline QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::max(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2));
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace varandel::ui
