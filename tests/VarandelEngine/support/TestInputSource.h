#pragma once

#include "VarandelEngine/Platform/InputSource.h"

#include <optional>
#include <vector>

namespace varandel {

// An input source the test drives. It honours the contract of the real one: nothing is delivered
// before start() or after stop(); pointer moves only while asked for, key presses only while keys
// are watched, swipes only with a finger count set, chord scrolling only while on. Events it would
// not deliver are counted as dropped, so a test can tell "not sent" from "ignored by the engine".
class TestInputSource : public InputSource {
  public:
    // ---- InputSource ----
    void start(Handler handler) override;
    void stop() override;
    void configure(const InputOptions& options) override;
    void watchKeys(bool on) override;
    Point pointer() const override { return pointer_; }
    int pressedButtons() const override { return buttons_; }
    bool isDraggingContent() const override { return draggingContent_; }
    void warpPointer(Point to) override;

    // ---- Driving ----
    // Delivers the event when the real source would; true when it was delivered.
    bool send(const InputEvent& event);
    // The left button goes down at a point (the pointer moves there first).
    bool mouseDown(Point at);
    bool rightMouseDown(Point at);
    bool mouseUp();
    // The pointer moves; reported only while pointer moves are asked for.
    bool movePointer(Point to);
    bool holdModifiers(Modifiers held);
    bool pressKey();
    // A whole swipe: began, one moved per delta, ended with the velocity. False if not delivered.
    bool swipe(const std::vector<double>& deltas, double velocity);
    // A whole chord scroll: began, one moved per amount, ended with the velocity.
    bool scroll(const std::vector<double>& points, double velocity);
    void setPointer(Point at) { pointer_ = at; }
    void setPressedButtons(int mask) { buttons_ = mask; }
    void setDraggingContent(bool on) { draggingContent_ = on; }

    // ---- What the engine asked ----
    bool started() const { return static_cast<bool>(handler_); }
    int startCount() const { return startCount_; }
    int stopCount() const { return stopCount_; }
    const InputOptions& options() const { return options_; }
    const std::vector<InputOptions>& configurations() const { return configurations_; }
    bool watchingKeys() const { return watchingKeys_; }
    const std::vector<bool>& watchKeysCalls() const { return watchKeysCalls_; }
    const std::vector<Point>& warps() const { return warps_; }
    const std::vector<InputEvent>& delivered() const { return delivered_; }
    int dropped() const { return dropped_; }

  private:
    bool allowed(const InputEvent& event) const;

    Handler handler_;
    InputOptions options_;
    std::vector<InputOptions> configurations_;
    std::vector<bool> watchKeysCalls_;
    std::vector<Point> warps_;
    std::vector<InputEvent> delivered_;
    Point pointer_{0, 0};
    int buttons_ = 0;
    bool draggingContent_ = false;
    bool watchingKeys_ = false;
    int startCount_ = 0;
    int stopCount_ = 0;
    int dropped_ = 0;
};

} // namespace varandel
