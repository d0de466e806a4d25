#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QRegion>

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

// The whole pixels a rounded rectangle covers, for a window's cut: the same outline its surface is
// filled in, so nothing of the cut is left unpainted.
inline QRegion roundedRegion(const QRectF& rect, double radius) {
    return QRegion(roundedPath(rect, radius).toFillPolygon().toPolygon());
}

} // namespace varandel::ui
