#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace varandel::ui {

// Gives the keyboard to a view inside an override-redirect panel. Such a panel is never focused
// by a window manager, and as the window manager ourselves we do not move the input focus away
// from the user's window either: the panel takes an active keyboard grab while it is shown, so
// the focused window keeps its focus and gets the keyboard back the moment the grab ends. A grab
// needs the panel on screen, so it is taken when the server first shows the panel; it ends when
// released or when the panel hides.
class JumpLabelKeyboard : public QObject {
  public:
    // `panel` is the top-level window; it outlives this object.
    explicit JumpLabelKeyboard(QWidget* panel);
    ~JumpLabelKeyboard() override;

    void take(QWidget* view);
    void release();
    // The server granted the grab.
    bool held() const { return held_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void grab();

    QWidget* panel_;
    QPointer<QWidget> view_;
    bool held_ = false;
};

} // namespace varandel::ui
