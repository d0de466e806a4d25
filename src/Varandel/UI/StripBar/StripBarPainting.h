#pragma once

#include "Varandel/StripBar/StripBarModel.h"
#include "Varandel/UI/Shapes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace varandel::stripbar::ui::barpaint {

// The colours one bar is drawn with. The classic look is always dark; the glass look follows the
// desktop's light or dark appearance.
struct BarPalette {
    QColor primary;        // text and tints: white on dark, black on light
    QColor accent;         // the focus lens, rings, badges and drop markers
    bool contrast = false; // increased contrast strengthens outlines
    static BarPalette forLook(TimelineLook look, bool dark, bool contrast, QColor accent);
};

QColor withAlpha(QColor color, double alpha);
QImage toQImage(const IconImage& icon);
// The image with its colour saturation scaled (1 keeps it, 0 makes it grey).
QImage desaturated(const QImage& image, double saturation);

// Rounded rectangle of the bar's tiles (drawn with plain rounded corners).
using ::varandel::ui::roundedPath;
// A soft shadow or glow of a shape, drawn before the shape itself.
void paintGlow(QPainter& p, const QPainterPath& shape, QColor color, double radius, QPointF offset = {});
// A stroke inside the shape's border, inset by half the line width.
void strokeInside(QPainter& p, const QRectF& rect, double radius, const QBrush& brush, double width);

// The small views the bar is composed of. Each draws into the square or frame given.
void paintAppIcon(QPainter& p, const IconRef& icon, const QRectF& box, const BarPalette& palette,
                  double saturation = 1);
// A caption as shown: one line of plain text in the caption font, cut with an ellipsis at the tail
// when wider than `width`.
QString captionText(const QString& text, bool bold, double width);
QFont captionFont(bool bold);
void paintCaption(QPainter& p, const QString& text, bool bright, bool bold, const QRectF& frame,
                  TimelineLook look, const BarPalette& palette);
void paintLens(QPainter& p, const QRectF& box, double radius, const BarPalette& palette);
void paintClassicRing(QPainter& p, const QRectF& box, double radius, const BarPalette& palette);
// The glass tile's background and its content's strength: focused tiles draw no background here
// (the moving lens is drawn by the bar), on-screen ones a faint tint.
void paintTileBoxBackground(QPainter& p, const QRectF& box, double radius, bool focused, bool onScreen,
                            const BarPalette& palette);
// Opacity and saturation of a glass tile's content.
std::pair<double, double> tileBoxContentStrength(bool focused, bool onScreen, bool contrast);
void paintStackedIcons(QPainter& p, const StripBarModel::Tile& tile, const QRectF& box,
                       const BarPalette& palette, double saturation);
// A classic tile or chip square (without its ring) at `box`, which already includes its scale.
void paintClassicTile(QPainter& p, const StripBarModel::Tile& tile, const QRectF& box,
                      const BarPalette& palette);
void paintClassicChip(QPainter& p, const StripBarModel::Chip& chip, const QRectF& box, bool focused,
                      bool onScreen, bool lifted, const BarPalette& palette);
// The count badge of a column of three or more windows, centred at `centre`.
void paintBadge(QPainter& p, int count, QPointF centre, double size, QColor fill);

// Scales a square about its centre.
QRectF scaled(const QRectF& box, double factor);

} // namespace varandel::stripbar::ui::barpaint
