#pragma once

#include "Varandel/StatusMenuModel.h"

#include <QColor>
#include <QIcon>
#include <QImage>

namespace varandel::ui {

// The status item's 20 × 16 point icon, drawn from its shapes in one ink (the panel's text colour,
// as a template image is tinted): solid parts in the ink, dim parts in it at 0.4, and the dot cut
// out of what lies under it. `scale` is device pixels per point.
QImage menuBarIconImage(StatusIconState state, bool dot, const QColor& ink, qreal scale = 1);
QIcon menuBarIcon(StatusIconState state, bool dot, const QColor& ink);

} // namespace varandel::ui
