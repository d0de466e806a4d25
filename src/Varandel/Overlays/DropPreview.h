#pragma once

#include "Varandel/Overlays/OverlayPanel.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>
#include <optional>

namespace varandel {

class Overlays;

// Where a window dragged with the mouse would land: an accent-tinted glass rectangle at the
// target frame, stacked just below the window the engine names. Main thread only.
class DropPreview {
  public:
    explicit DropPreview(Overlays& host);
    ~DropPreview();

    // Frame in top-left coordinates; none hides the preview. `below` none: in front of all.
    void show(const std::optional<Rect>& frame, std::optional<WindowID> below);
    // Orders the panel out, making it when it was never shown.
    void hide();

    // The panel, once made.
    const DropPanel* panel() const { return panel_.get(); }

  private:
    DropPanel& madePanel();
    Overlays& host_;
    std::unique_ptr<DropPanel> panel_;
};

// The colour of the preview's rim, from the accent colour.
RGBA dropRim(const RGBA& accent);

} // namespace varandel
