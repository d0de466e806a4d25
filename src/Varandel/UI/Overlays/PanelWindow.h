#pragma once

#include "Varandel/Overlays/OverlayPanel.h"

#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

class QPropertyAnimation;

namespace varandel::ui {

// The X window of one overlay panel: override-redirect (so no window manager, ours included,
// manages it), frameless, never taking the focus, click-through when asked. It has two forms.
// With a compositing manager it is a translucent window whose translucency lies in its own
// pixels. Without one the server shows a translucent window's pixels as they are, every clear
// pixel black, so the panel cuts itself to what its content draws (an XShape mask, for the
// pointer too) and its views draw every pixel inside that cut opaque: no black box ever covers
// other windows. It switches form when a compositing manager comes or goes.
class PanelWindow : public QWidget {
  public:
    explicit PanelWindow(const PanelSettings& settings);
    ~PanelWindow() override;

    const PanelSettings& settings() const { return settings_; }
    void setContent(QWidget* content);
    // What the content draws, in the panel's coordinates, for the cut without a compositor.
    void setShape(std::function<QRegion(QSize)> shape);
    // Applies the cut again (after the content changed its look).
    void refreshShape();
    // The cut as it stands: empty while the panel blends (it has none then).
    QRegion cut() const { return cut_; }
    // Whether the panel is in its translucent form (a compositing manager blends it).
    bool blends() const { return blends_; }
    // Whether `view` draws in a panel without a compositor, where everything it draws inside its
    // panel's cut is to be opaque. False for a view in no panel (an off-screen render).
    static bool drawsOpaque(const QWidget* view);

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

    // Takes the form for a compositing manager that runs or not.
    void setBlends(bool blends);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void orderIn();
    void applyInputShape();
    PanelSettings settings_;
    QWidget* content_ = nullptr;
    std::function<QRegion(QSize)> shape_;
    QRegion cut_;
    bool blends_ = true;
    bool takesKeys_ = false;
    Rect frame_{0, 0, 10, 10};
    QPropertyAnimation* animation_ = nullptr;
};

// The X connection Qt's windows live on; null on a platform without X (offscreen rendering).
bool xAvailable();
// Whether a compositing manager runs on the display Qt is connected to. Watched: the answer
// follows the compositing manager's selection as it changes hands.
bool compositorRunning();
// Called on the main thread each time a compositing manager comes or goes, after every panel has
// taken its new form.
void onCompositorChange(std::function<void(bool running)> callback);
// Brings our panels that stand above the windows back in front, each kind in its band.
void raiseOverlayPanels();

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
