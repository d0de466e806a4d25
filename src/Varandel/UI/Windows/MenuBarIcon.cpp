/*
 * Paints the icon's list of shapes onto a transparent image and packs renderings at two scales
 * into one icon. The shapes share one painter and are drawn in list order, so a clearing shape
 * erases what earlier shapes left, and a later shape can fill the hole again.
 */
#include "Varandel/UI/Windows/MenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varandel::ui {

QImage menuBarIconImage(StatusIconState state, bool dot, const QColor& ink, qreal scale) {
    namespace M = StatusMenuModel;
    // Rounded up so that a fractional scale does not crop the last row or column: 16 points at 1.3
    // come to 20.8 and get 21 pixels.
    const QSize size(static_cast<int>(std::ceil(M::iconWidth * scale)),
                     static_cast<int>(std::ceil(M::iconHeight * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes have their origin at the bottom left, y growing upwards.
    painter.translate(0, size.height());
    // The negative y factor flips the axis: at scale 2, y = 0 lands on pixel row 32 and y = 16 on
    // row 0.
    painter.scale(scale, -scale);
    painter.setPen(Qt::NoPen);
    for (const auto& shape : M::iconShapes(state, dot)) {
        QColor colour = ink;
        switch (shape.ink) {
        case M::Shape::Ink::solid:
            colour.setAlphaF(1.0f);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        case M::Shape::Ink::dim:
            colour.setAlphaF(static_cast<float>(M::dimOpacity));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        // Clear mode ignores the colour and removes coverage; the brush just has to be filled. The
        // mode stays on the painter, which is why the other cases set theirs again.
        case M::Shape::Ink::clear:
            colour = Qt::black;
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            break;
        }
        painter.setBrush(colour);
        const QRectF r(shape.x, shape.y, shape.width, shape.height);
        switch (shape.kind) {
        case M::Shape::Kind::rect:
            painter.drawRect(r);
            break;
        case M::Shape::Kind::roundedRect:
            painter.drawRoundedRect(r, shape.radius, shape.radius);
            break;
        case M::Shape::Kind::oval:
            painter.drawEllipse(r);
            break;
        }
    }
    painter.end();
    // Set after painting, because a painter opened on an image with a ratio scales by it too, and
    // the shapes would be enlarged twice.
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon menuBarIcon(StatusIconState state, bool dot, const QColor& ink) {
    QIcon icon;
    for (qreal scale : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(menuBarIconImage(state, dot, ink, scale)));
    return icon;
}

} // namespace varandel::ui
