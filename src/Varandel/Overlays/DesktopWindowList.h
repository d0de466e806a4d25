#pragma once

#include "Host/Desktop/Desktop.h"
#include "Varandel/Overlays/OverlayPanel.h"
#include "Varandel/Overlays/WindowList.h"

#include <memory>
#include <optional>

namespace varandel {

// The levels of this process's own overlay panels by window number. The window server lists
// every override-redirect window as a pop-up; our panels stand where their level puts them, and
// the stacking list says so.
class PanelLevels {
  public:
    static void set(std::uint32_t window, PanelLevel level);
    static void forget(std::uint32_t window);
    static std::optional<PanelLevel> of(std::uint32_t window);
    static int layer(PanelLevel level);
};

// The stacking list of the X desktop, front to back.
class DesktopWindowList final : public WindowList {
  public:
    explicit DesktopWindowList(std::shared_ptr<host::Desktop> desktop) : desktop_(std::move(desktop)) {}
    std::vector<ListedWindow> onScreen() const override;
    std::optional<ListedWindow> window(std::uint32_t number) const override;

  private:
    std::shared_ptr<host::Desktop> desktop_;
};

} // namespace varandel
