/*
 * Routes key events to one view in a panel by grabbing the keyboard, at once if the panel's window
 * is exposed and otherwise on its next Expose event. A Hide event or release ends the grab and
 * forgets the view, so showing the panel again needs a new take.
 */
#include "Varandel/UI/Overlays/JumpLabelKeyboard.h"

#include <QEvent>
#include <QWindow>

namespace varandel::ui {

JumpLabelKeyboard::JumpLabelKeyboard(QWidget* panel) : panel_(panel) {
    panel_->winId(); // the native window exists, so its exposure can be watched
    panel_->installEventFilter(this);
    // Expose events go to the QWindow, not to the widget, so both are watched.
    if (QWindow* handle = panel_->windowHandle()) handle->installEventFilter(this);
}

JumpLabelKeyboard::~JumpLabelKeyboard() {
    release();
    panel_->removeEventFilter(this);
    if (QWindow* handle = panel_->windowHandle()) handle->removeEventFilter(this);
}

void JumpLabelKeyboard::take(QWidget* view) {
    view_ = view;
    grab();
}

void JumpLabelKeyboard::release() {
    // Cleared even when nothing is held, so a pending take cannot grab on a later Expose.
    view_ = nullptr;
    if (!held_) return;
    held_ = false;
    if (QWindow* handle = panel_->windowHandle()) handle->setKeyboardGrabEnabled(false);
    if (QWidget* grabber = QWidget::keyboardGrabber(); grabber && panel_->isAncestorOf(grabber))
        grabber->releaseKeyboard();
}

bool JumpLabelKeyboard::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Expose && view_ && !held_) grab();
    if (event->type() == QEvent::Hide) release();
    return false;
}

void JumpLabelKeyboard::grab() {
    QWindow* handle = panel_->windowHandle();
    if (!view_ || !handle || !handle->isExposed()) return;
    // Key events go to the view; the server's grab brings them to the panel.
    view_->grabKeyboard();
    // If refused, held_ stays false and the next Expose tries again.
    held_ = handle->setKeyboardGrabEnabled(true);
}

} // namespace varandel::ui
