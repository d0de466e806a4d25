/*
 * Stands in for the window server, the app and the panel toolkit, so overlay logic can run without
 * a display. One FakeStack holds the shared state: panels made by FakeToolkit register their
 * bounds in it and change its order when shown, hidden or restacked, and reading it as a
 * WindowList gives the result at once. Panels also log their frame, order and alpha calls, so a
 * test can check either the final stacking or the steps that led to it. The stack is held by
 * reference and has to outlive the toolkit and every panel.
 */
#pragma once

#include "Varandel/Overlays/OverlayPanel.h"
#include "Varandel/Overlays/Overlays.h"
#include "Varandel/Overlays/WindowList.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// An in-memory desktop for the overlays' logic: a stacking list front to back that panels order
// themselves into, app windows whose bounds a function gives, and the app's side.
namespace varandel::overlaytest {

class FakeStack : public WindowList {
  public:
    std::vector<std::uint32_t> order; // front to back, on screen
    // Functions rather than stored rectangles, so a listing gives each window's frame at the
    // moment it is read.
    std::map<std::uint32_t, std::function<Rect()>> bounds;
    std::map<std::uint32_t, int> layers;

    // The new window goes to the back, so windows added as 1, 2, 3 are listed front to back in
    // that order.
    void addWindow(std::uint32_t number, std::function<Rect()> frame, int layer = 0) {
        bounds[number] = std::move(frame);
        layers[number] = layer;
        order.push_back(number);
    }
    // Takes the window off screen only: its bounds and layer stay, so window() still finds it,
    // with onScreen false.
    void remove(std::uint32_t number) {
        order.erase(std::remove(order.begin(), order.end(), number), order.end());
    }
    void toFront(std::uint32_t number) {
        remove(number);
        order.insert(order.begin(), number);
    }
    void putBelow(std::uint32_t number, std::uint32_t sibling) {
        // Taking the number out first keeps it from being listed twice, and has to come before the
        // search because erasing invalidates iterators. With order 1, 2, 3, putting 3 below 1
        // gives 1, 3, 2. A sibling that is not listed sends the window to the back.
        remove(number);
        auto it = std::find(order.begin(), order.end(), sibling);
        order.insert(it == order.end() ? order.end() : it + 1, number);
    }
    // The window right behind `number`, whatever its layer.
    std::optional<std::uint32_t> behind(std::uint32_t number) const {
        auto it = std::find(order.begin(), order.end(), number);
        // An unlisted window and the rearmost one both give nullopt; testing for end() first keeps
        // it + 1 valid.
        if (it == order.end() || it + 1 == order.end()) return std::nullopt;
        return *(it + 1);
    }
    bool shows(std::uint32_t number) const {
        return std::find(order.begin(), order.end(), number) != order.end();
    }

    std::vector<ListedWindow> onScreen() const override {
        std::vector<ListedWindow> list;
        for (auto n : order)
            list.push_back(entry(n, true));
        return list;
    }
    std::optional<ListedWindow> window(std::uint32_t number) const override {
        // Bounds decide whether a window is known at all, the order only whether it is on screen.
        if (!bounds.count(number)) return std::nullopt;
        return entry(number, shows(number));
    }

  private:
    ListedWindow entry(std::uint32_t n, bool on) const {
        ListedWindow w;
        w.number = n;
        auto b = bounds.find(n);
        if (b != bounds.end()) w.bounds = b->second();
        auto l = layers.find(n);
        // Panels register no layer, so they are listed at layer 0, as are app windows added
        // without one.
        w.layer = l == layers.end() ? 0 : l->second;
        w.onScreen = on;
        return w;
    }
};

class FakeEnvironment : public OverlayEnvironment {
  public:
    bool active = false;
    std::set<std::uint32_t> own;
    bool reduce = false;
    bool contrast = false;
    RGBA accent{0.0, 0.478, 1.0, 1.0};
    bool isAppActive() const override { return active; }
    std::set<std::uint32_t> ownWindows() const override { return own; }
    bool reduceMotion() const override { return reduce; }
    bool increaseContrast() const override { return contrast; }
    RGBA accentColor() const override { return accent; }
    bool blends = true;
    bool blendsWindows() const override { return blends; }
};

// What a panel was asked to do, in order.
struct PanelCall {
    std::string what; // "setFrame", "animate", "orderOut", "orderFront", "orderBelow", "alpha"
    std::optional<Rect> frame;
    std::optional<std::uint32_t> window;
    // The duration for "animate", the new alpha for "alpha", 0 for the other calls.
    double value = 0;
};

template <typename Base> class FakePanel : public Base {
  public:
    FakePanel(FakeStack& stack, std::uint32_t number, PanelSettings settings)
        : stack_(stack), number_(number), settings_(settings) {
        // The stack reads the frame through this pointer, so the panel must stay at its address
        // until the destructor drops the entry. A new panel is known to the stack but not on
        // screen until it is ordered in.
        stack_.bounds[number_] = [this] { return frame_; };
    }
    ~FakePanel() override {
        stack_.remove(number_);
        stack_.bounds.erase(number_);
    }
    const PanelSettings& settings() const override { return settings_; }
    bool takesKeys() const override { return takesKeys_; }
    void setTakesKeys(bool on) override { takesKeys_ = on; }
    // Only reports whether the panel could take the keys: it must accept them and be on screen.
    // Nothing is recorded.
    bool makeKey() override { return takesKeys_ && isVisible(); }
    bool isVisible() const override { return stack_.shows(number_); }
    std::uint32_t windowNumber() const override { return number_; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        calls.push_back({"setFrame", frame, std::nullopt, 0});
    }
    void animateFrame(const Rect& frame, double duration) override {
        // The final frame applies at once; the duration is only logged.
        frame_ = frame;
        calls.push_back({"animate", frame, std::nullopt, duration});
    }
    void orderOut() override {
        stack_.remove(number_);
        calls.push_back({"orderOut", std::nullopt, std::nullopt, 0});
    }
    void orderFront() override {
        stack_.toFront(number_);
        calls.push_back({"orderFront", std::nullopt, std::nullopt, 0});
    }
    void orderBelow(std::uint32_t window) override {
        stack_.putBelow(number_, window);
        calls.push_back({"orderBelow", std::nullopt, window, 0});
    }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override {
        alpha_ = alpha;
        calls.push_back({"alpha", std::nullopt, std::nullopt, alpha});
    }
    int count(const std::string& what) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.what == what; }));
    }

    std::vector<PanelCall> calls;

  private:
    FakeStack& stack_;
    std::uint32_t number_;
    PanelSettings settings_;
    Rect frame_{0, 0, 10, 10};
    bool takesKeys_ = false;
    double alpha_ = 1;
};

class FakeBorderPanel : public FakePanel<BorderPanel> {
  public:
    using FakePanel::FakePanel;
    BorderStyle border() const override { return style; }
    // Kept as the latest value and not logged in calls, so count() does not see style changes.
    void setBorder(const BorderStyle& s) override { style = s; }
    BorderStyle style;
};
class FakeShadePanel : public FakePanel<ShadePanel> {
  public:
    using FakePanel::FakePanel;
    ShadeShape shade() const override { return shape; }
    void setShade(const ShadeShape& s) override { shape = s; }
    ShadeShape shape;
};
class FakeDropPanel : public FakePanel<DropPanel> {
  public:
    using FakePanel::FakePanel;
    void setRimColor(const RGBA& color) override { rim = color; }
    // Empty until a colour is set, which tells "never coloured" from any real colour.
    std::optional<RGBA> rim;
};

class FakeToolkit : public OverlayToolkit {
  public:
    explicit FakeToolkit(FakeStack& stack) : stack_(stack) {}
    std::unique_ptr<BorderPanel> makeBorderPanel(const PanelSettings& settings) override {
        auto p = std::make_unique<FakeBorderPanel>(stack_, next_++, settings);
        // The caller gets ownership; the list keeps a plain pointer for the test to inspect the
        // panel through.
        borders.push_back(p.get());
        return p;
    }
    std::unique_ptr<ShadePanel> makeShadePanel(const PanelSettings& settings) override {
        auto p = std::make_unique<FakeShadePanel>(stack_, next_++, settings);
        shades.push_back(p.get());
        return p;
    }
    std::unique_ptr<DropPanel> makeDropPanel(const PanelSettings& settings) override {
        auto p = std::make_unique<FakeDropPanel>(stack_, next_++, settings);
        drops.push_back(p.get());
        return p;
    }
    // Every panel made, in order; a panel dropped since is still listed (do not touch it then).
    std::vector<FakeBorderPanel*> borders;
    std::vector<FakeShadePanel*> shades;
    std::vector<FakeDropPanel*> drops;

  private:
    FakeStack& stack_;
    // Shared by all three kinds, so numbers never repeat: a border, a shade and a drop panel made
    // in turn get 9000, 9001 and 9002. App windows in a test need numbers outside that run, or a
    // panel would replace their bounds.
    std::uint32_t next_ = 9000;
};

} // namespace varandel::overlaytest
