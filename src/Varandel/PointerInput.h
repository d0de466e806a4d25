#pragma once

#include "Host/Desktop/Desktop.h"
#include "VarandelEngine/Platform/InputSource.h"

#include <memory>

namespace varandel {

// The input source of a build without global input listening: the pointer's place and buttons
// are asked of the desktop when the engine wants them and the pointer can be warped, but no
// events are delivered, so gestures, chord scrolling and drags of tiled windows are not followed.
// The full input source replaces it in the app.
class PointerInput final : public InputSource {
  public:
    // Without a desktop every answer is empty: the pointer at (0, 0), no buttons.
    explicit PointerInput(std::shared_ptr<host::Desktop> desktop);

    void start(Handler handler) override;
    void stop() override;
    void configure(const InputOptions& options) override;
    void watchKeys(bool on) override;

    Point pointer() const override;
    int pressedButtons() const override;
    bool isDraggingContent() const override { return false; }
    void warpPointer(Point to) override;

    bool started() const { return static_cast<bool>(handler_); }
    const InputOptions& options() const { return options_; }

  private:
    std::shared_ptr<host::Desktop> desktop_;
    Handler handler_;
    InputOptions options_;
};

} // namespace varandel
