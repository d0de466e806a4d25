#pragma once

#include "Varandel/Overview/OverviewController.h"
#include "Varandel/UI/Overview/OverviewView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPropertyAnimation;

namespace varandel::ui {

// The Overview's panel: a borderless, translucent window over a whole display that the window
// manager role leaves alone (override-redirect), which takes the keyboard while shown. It is made
// once and then only shown and hidden. Frames are in the desktop's top-left coordinates.
class OverviewPanel final : public QWidget, public overview::OverviewSurface {
    Q_OBJECT
  public:
    OverviewPanel(overview::OverviewModel& model, std::function<bool(overview::OverviewKeyPress)> onKey);
    ~OverviewPanel() override;

    OverviewView* view() const { return view_; }

    // ---- OverviewSurface ----
    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    double alpha() const override;
    void setAlpha(double alpha) override;
    void fade(double to, double seconds, std::function<void()> done) override;
    void orderFrontTakingKeys() override;
    void orderOut() override;
    bool isKey() const override;
    bool searchFieldTyping() const override;

  private:
    // Takes or gives back the keyboard for the whole server: a panel the window manager leaves alone
    // is given no focus by it.
    void holdKeyboard(bool hold);

    OverviewView* view_ = nullptr;
    bool holdsKeyboard_ = false;
    QPointer<QPropertyAnimation> fade_;
    bool shown_ = false;
};

// Makes the panel for the controller's services.
std::unique_ptr<overview::OverviewSurface>
makeOverviewPanel(overview::OverviewModel& model, std::function<bool(overview::OverviewKeyPress)> onKey);

// The screens as Qt lists them, for the previews' scale.
std::vector<overview::OverviewScreen> qtScreens();

} // namespace varandel::ui
