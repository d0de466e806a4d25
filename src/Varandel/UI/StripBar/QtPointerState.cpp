/*
 * Answers where the pointer is and whether a chord key is held by asking Qt at each call; with no
 * application object it reports no position and no key.
 */
#include "Varandel/UI/StripBar/QtPointerState.h"

#include <QCursor>
#include <QGuiApplication>

namespace varandel::stripbar::ui {

std::optional<Point> QtPointerState::location() const {
    if (!qGuiApp) return std::nullopt;
    const QPoint at = QCursor::pos();
    return Point{static_cast<double>(at.x()), static_cast<double>(at.y())};
}

bool QtPointerState::chordModifiersHeld() const {
    if (!qGuiApp) return false;
    const auto mods = QGuiApplication::queryKeyboardModifiers();
    return mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::AltModifier);
}

} // namespace varandel::stripbar::ui
