/*
 * Paints the strip bar's tiles, chips, badges, captions and highlights for the classic and glass
 * looks. The functions work from the box, state and palette they are given and keep nothing
 * between calls. Larger pieces are made of smaller ones: a tile's icons are either one icon or an
 * overlapping pair, with a count badge from three windows up. Icon sizes and offsets are fractions
 * of the box width, so they scale with it. Painter changes sit between save and restore, so the
 * caller's painter state survives.
 */
#include "Varandel/UI/StripBar/StripBarPainting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace varandel::stripbar::ui::barpaint {

// The classic look takes the white primary whatever the dark flag says; other looks follow the
// flag. Softer shades are made from this primary with withAlpha.
BarPalette BarPalette::forLook(TimelineLook look, bool dark, bool contrast, QColor accent) {
    const bool darkScheme = look == TimelineLook::classic || dark;
    return {darkScheme ? QColor(255, 255, 255) : QColor(0, 0, 0), accent, contrast};
}

// Scales the alpha the colour already has instead of replacing it, so fades combine: the lens
// passes its accent at 0.35 to paintGlow, whose strokes then have 0.35 / 6, about 0.058, for an
// opaque accent. Factors outside 0 to 1 are clamped.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

QImage toQImage(const IconImage& icon) {
    // A non-positive size or too few pixels gives a null image, which paintAppIcon treats as no
    // icon. The sides are widened before multiplying, so the product cannot overflow an int.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() < static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height))
        return {};
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y) {
        // Copied row by row through scanLine, because QImage sets its own row length in bytes. The
        // image owns its pixels and does not depend on the icon afterwards.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < icon.width; ++x)
            line[x] = icon.argb[static_cast<std::size_t>(y) * icon.width + x];
    }
    return image;
}

// Moves each channel towards the pixel's luminance and keeps alpha: 0 gives grey and 1 no change.
// Pure red at 0.35 has luminance 54.2, so red becomes 54.2 + 0.35 × 200.8, or 124, and green and
// blue become 35.
QImage desaturated(const QImage& source, double saturation) {
    if (saturation >= 1 || source.isNull()) return source;
    // This format is not premultiplied, so the channels can be mixed without regard to alpha, and
    // its rows can be read as QRgb.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const double lum = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
            auto mix = [&](int v) {
                return std::clamp(static_cast<int>(std::lround(lum + saturation * (v - lum))), 0, 255);
            };
            line[x] = qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), qAlpha(c));
        }
    }
    return image;
}

void paintGlow(QPainter& p, const QPainterPath& shape, QColor color, double radius, QPointF offset) {
    if (radius <= 0 || color.alphaF() <= 0) return;
    p.save();
    p.translate(offset);
    p.setBrush(Qt::NoBrush);
    // Strokes of falling width and equal faint alpha add up to a soft edge that is strongest at the
    // shape and fades out over the radius.
    const int steps = 6;
    // With radius 6 the pen widths are 12, 10, 8, 6, 4 and 2. Half of each stroke lies outside the
    // outline, so the widest reaches 6 units out; all six overlap at the outline and just one at
    // the far edge.
    for (int i = steps; i >= 1; --i) {
        QPen pen(withAlpha(color, 1.0 / steps), 2 * radius * i / steps);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(shape);
    }
    p.restore();
}

// A pen is centred on its path, so the path is inset by half the width to keep the stroke within
// the box. For width 2 the inset is 1 and the radius drops by 1, which keeps the outer edge on the
// box's own corner.
void strokeInside(QPainter& p, const QRectF& rect, double radius, const QBrush& brush, double width) {
    if (width <= 0) return;
    const double h = width / 2;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(brush, width));
    p.drawPath(roundedPath(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
    p.restore();
}

// Grows or shrinks about the centre: at factor 1.5 a box 20 wide becomes 30 wide, 5 more on each
// side.
QRectF scaled(const QRectF& box, double factor) {
    const QPointF c = box.center();
    return {c.x() - box.width() * factor / 2, c.y() - box.height() * factor / 2, box.width() * factor,
            box.height() * factor};
}

void paintAppIcon(QPainter& p, const IconRef& icon, const QRectF& box, const BarPalette& palette,
                  double saturation) {
    if (icon) {
        QImage image = toQImage(*icon);
        if (!image.isNull()) {
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(box, desaturated(image, saturation));
            p.restore();
            return;
        }
    }
    // No icon: a small window symbol at 55 % of the size, in the secondary colour.
    const double s = 0.55 * box.width();
    const QRectF glyph(box.center().x() - s / 2, box.center().y() - s * 0.4, s, s * 0.8);
    const QColor secondary = withAlpha(palette.primary, 0.5);
    const double line = std::max(1.0, s * 0.08);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(secondary, line));
    p.drawPath(roundedPath(glyph.adjusted(line / 2, line / 2, -line / 2, -line / 2), s * 0.12));
    const double bar = glyph.top() + glyph.height() * 0.28;
    p.drawLine(QPointF(glyph.left() + line, bar), QPointF(glyph.right() - line, bar));
    p.restore();
}

QFont captionFont(bool bold) {
    QFont font;
    font.setPixelSize(10);
    font.setWeight(bold ? QFont::DemiBold : QFont::Medium);
    return font;
}

// Measures with the font paintCaption draws in, so for the same width this returns exactly the
// text that gets painted.
QString captionText(const QString& text, bool bold, double width) {
    return QFontMetricsF(captionFont(bold)).elidedText(text, Qt::ElideRight, width);
}

void paintCaption(QPainter& p, const QString& text, bool bright, bool bold, const QRectF& frame,
                  TimelineLook look, const BarPalette& palette) {
    if (text.isEmpty()) return;
    const QFont font = captionFont(bold);
    // Captions are plain text on one line, cut at the tail.
    const QString shown = captionText(text, bold, frame.width());
    const double opacity = bright ? 0.9 : (look == TimelineLook::glass ? 0.55 : 0.5);
    p.save();
    p.setFont(font);
    // The dark copy, half a unit lower, must be drawn first so that the caption covers it and just
    // its lower edge shows.
    if (look == TimelineLook::glass) {
        p.setPen(QColor(0, 0, 0, 64));
        p.drawText(frame.translated(0, 0.5), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    p.setPen(withAlpha(palette.primary, opacity));
    p.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, shown);
    p.restore();
}

// The layers go from back to front: glow, tint, sheen, rim. The glow also spreads inwards, so the
// tint has to follow it.
void paintLens(QPainter& p, const QRectF& box, double radius, const BarPalette& palette) {
    const auto shape = roundedPath(box, radius);
    paintGlow(p, shape, withAlpha(palette.accent, 0.35), 6);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette.accent, 0.24));
    p.drawPath(shape);
    // The gradient ends at mid-height, and its last, fully transparent colour carries on below, so
    // the lower half shows the tint alone.
    QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 56));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawPath(shape);
    p.restore();
    QLinearGradient rim(box.topLeft(), box.bottomLeft());
    rim.setColorAt(0, QColor(255, 255, 255, 191));
    rim.setColorAt(1, QColor(255, 255, 255, 31));
    strokeInside(p, box, radius, rim, 1);
    // With contrast on, the 2-wide accent ring is painted last and covers the 1-wide rim.
    if (palette.contrast) strokeInside(p, box, radius, palette.accent, 2);
}

void paintClassicRing(QPainter& p, const QRectF& box, double radius, const BarPalette& palette) {
    paintGlow(p, roundedPath(box, radius), withAlpha(palette.accent, 0.55), 5);
    strokeInside(p, box, radius, palette.accent, 2);
}

void paintTileBoxBackground(QPainter& p, const QRectF& box, double radius, bool focused, bool onScreen,
                            const BarPalette& palette) {
    if (focused || !onScreen) return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette.primary, palette.contrast ? 0.14 : 0.09));
    p.drawPath(roundedPath(box, radius));
    p.restore();
    strokeInside(p, box, radius, withAlpha(palette.primary, palette.contrast ? 0.6 : 0.12),
                 palette.contrast ? 1 : 0.5);
}

// Contrast raises the first value alone, from 0.45 to 0.6, and only for a box that is neither
// focused nor on screen; the second stays at 0.4.
std::pair<double, double> tileBoxContentStrength(bool focused, bool onScreen, bool contrast) {
    if (focused || onScreen) return {1, 1};
    return {contrast ? 0.6 : 0.45, 0.4};
}

void paintBadge(QPainter& p, int count, QPointF centre, double size, QColor fill) {
    QFont font = p.font();
    // Here size is the tile's width, not the badge's: 50 gives text 11 pixels high. The floor of 1
    // is there because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(0.22 * size))));
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const QString text = QString::number(count);
    const double h = metrics.height();
    // The width is never less than the height, so a narrow number gets a circle and a longer one a
    // capsule with 4 units on either side.
    const double w = std::max(metrics.horizontalAdvance(text) + 8, h);
    const QRectF capsule(centre.x() - w / 2, centre.y() - h / 2, w, h);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(capsule, h / 2, h / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}

namespace {

QRectF squareAt(QPointF centre, double side) {
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

// Needs at least two windows, since it reads entries 0 and 1 without a check; both callers come
// here only above one. With size 50, scale 0.72 and shift 0.14 the icons are 36 wide and sit 7
// units from the centre along each axis. The second window is painted first, so the first overlaps
// it from the upper left.
void paintPair(QPainter& p, const StripBarModel::Tile& tile, QPointF c, double size, double iconScale,
               double shift, QPointF badgeShift, QColor badgeFill, const BarPalette& palette,
               double saturation) {
    const int n = static_cast<int>(tile.windows.size());
    const double s = iconScale * size;
    paintAppIcon(p, tile.windows[1].icon, squareAt(c + QPointF(shift * size, shift * size), s), palette,
                 saturation);
    paintAppIcon(p, tile.windows[0].icon, squareAt(c - QPointF(shift * size, shift * size), s), palette,
                 saturation);
    // The count includes the two windows already drawn; a pair alone needs no number.
    if (n >= 3) paintBadge(p, n, c + QPointF(badgeShift.x() * size, badgeShift.y() * size), size, badgeFill);
}

} // namespace

void paintStackedIcons(QPainter& p, const StripBarModel::Tile& tile, const QRectF& box,
                       const BarPalette& palette, double saturation) {
    const int n = static_cast<int>(tile.windows.size());
    if (n <= 1) {
        // A tile with no windows passes a null icon, which draws the window symbol.
        paintAppIcon(p, n == 1 ? tile.windows[0].icon : nullptr, box, palette, saturation);
        return;
    }
    paintPair(p, tile, box.center(), box.width(), 0.72, 0.14, {0.34, -0.34}, palette.accent, palette,
              saturation);
}

namespace {

void paintClassicSquare(QPainter& p, const QRectF& box, bool focused, bool onScreen,
                        const BarPalette& palette) {
    const double r = 0.24 * box.width();
    p.save();
    p.setPen(Qt::NoPen);
    // Focus wins over being on screen. The white is fixed and does not come from the palette.
    p.setBrush(QColor::fromRgbF(1, 1, 1, focused ? 0.18f : (onScreen ? 0.1f : 0.05f)));
    p.drawPath(roundedPath(box, r));
    p.restore();
    if (palette.contrast && onScreen) strokeInside(p, box, r, QColor::fromRgbF(1, 1, 1, 0.6f), 1);
}

} // namespace

void paintClassicTile(QPainter& p, const StripBarModel::Tile& tile, const QRectF& box,
                      const BarPalette& palette) {
    paintClassicSquare(p, box, tile.focused, tile.onScreen, palette);
    const bool strong = tile.focused || tile.onScreen;
    const double saturation = strong ? 1 : 0.35;
    p.save();
    // Multiplies the painter's current opacity, so a caller's fade carries through: 0.5 outside
    // and 0.42 here give 0.21. The square is already painted and is not dimmed by this.
    p.setOpacity(p.opacity() * (strong ? 1 : 0.42));
    const int n = static_cast<int>(tile.windows.size());
    if (n <= 1) {
        paintAppIcon(p, n == 1 ? tile.windows[0].icon : nullptr, squareAt(box.center(), 0.72 * box.width()),
                     palette, saturation);
    } else {
        paintPair(p, tile, box.center(), box.width(), 0.52, 0.12, {0.28, -0.3},
                  QColor::fromRgbF(0, 0, 0, 0.6f), palette, saturation);
    }
    p.restore();
}

void paintClassicChip(QPainter& p, const StripBarModel::Chip& chip, const QRectF& box, bool focused,
                      bool onScreen, bool lifted, const BarPalette& palette) {
    // Painted before the square, so the chip covers the middle of the glow; the offset of 4
    // downwards makes it read as a shadow.
    if (lifted)
        paintGlow(p, roundedPath(box, 0.24 * box.width()), QColor::fromRgbF(0, 0, 0, 0.45f), 8, {0, 4});
    paintClassicSquare(p, box, focused, onScreen, palette);
    p.save();
    // A lifted chip keeps its icon at full strength even when it is neither focused nor on screen.
    p.setOpacity(p.opacity() * (focused || onScreen || lifted ? 1 : 0.5));
    paintAppIcon(p, chip.icon, squareAt(box.center(), 0.7 * box.width()), palette);
    p.restore();
}

} // namespace varandel::stripbar::ui::barpaint
