#pragma once

#include "Varandel/Overlays/OverlayPanel.h"

#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

class QPropertyAnimation;

namespace varandel::ui {

// The X window of one overlay panel: override-redirect (so no window manager, ours included,
// manages it), frameless, never taking the focus, translucent, click-through when asked. Its one
// content view fills it. Without a compositing manager the server does not blend translucent
// windows, so the panel cuts itself to what its content draws (an XShape mask), and no black box
// ever covers other windows.
class PanelWindow : public QWidget {
  public:
    explicit PanelWindow(const PanelSettings& settings);
    ~PanelWindow() override;

    const PanelSettings& settings() const { return settings_; }
    void setContent(QWidget* content);
    // What the content draws, in the panel's coordinates, for the mask without a compositor.
    void setShape(std::function<QRegion(QSize)> shape);
    // Applies the mask again (after the content changed its look).
    void refreshShape();

    std::uint32_t number();
    void setTopLeftFrame(const Rect& frame);
    void animateTopLeftFrame(const Rect& frame, double duration);
    Rect topLeftFrame() const { return frame_; }
    void orderOut();
    void orderFront();
    void orderBelow(std::uint32_t window);
    bool takesKeys() const { return takesKeys_; }
    void setTakesKeys(bool on);
    bool makeKey();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void orderIn();
    PanelSettings settings_;
    QWidget* content_ = nullptr;
    std::function<QRegion(QSize)> shape_;
    bool blends_ = true;
    bool takesKeys_ = false;
    Rect frame_{0, 0, 10, 10};
    QPropertyAnimation* animation_ = nullptr;
};

// Whether a compositing manager runs on the display Qt is connected to.
bool compositorRunning();

// An OverlayPanel of the overlays' logic over a PanelWindow.
template <typename Base> class QtPanel : public Base {
  public:
    explicit QtPanel(const PanelSettings& settings) : window_(std::make_unique<PanelWindow>(settings)) {}
    const PanelSettings& settings() const override { return window_->settings(); }
    bool takesKeys() const override { return window_->takesKeys(); }
    void setTakesKeys(bool on) override { window_->setTakesKeys(on); }
    bool makeKey() override { return window_->makeKey(); }
    bool isVisible() const override { return window_->isVisible(); }
    std::uint32_t windowNumber() const override { return window_->number(); }
    Rect frame() const override { return window_->topLeftFrame(); }
    void setFrame(const Rect& frame) override { window_->setTopLeftFrame(frame); }
    void animateFrame(const Rect& frame, double duration) override {
        window_->animateTopLeftFrame(frame, duration);
    }
    void orderOut() override { window_->orderOut(); }
    void orderFront() override { window_->orderFront(); }
    void orderBelow(std::uint32_t window) override { window_->orderBelow(window); }
    double alpha() const override { return window_->windowOpacity(); }
    void setAlpha(double alpha) override { window_->setWindowOpacity(alpha); }
    PanelWindow& window() const { return *window_; }

  private:
    std::unique_ptr<PanelWindow> window_;
};

} // namespace varandel::ui
