#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Config.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace varandel {

// How high a panel stands among the desktop's windows.
enum class PanelLevel {
    normal,     // among ordinary windows; the focus border and the drop preview are ordered below one
    floating,   // above ordinary windows
    aboveDocks, // above docks and panels: what takes the keyboard over everything
};

// What a panel shows.
enum class OverlayKind {
    focusBorder, // the focus border and the dimming veil
    dropPreview,
    edgeTab,
    tabBar,
    stripBar,
    minimap,
    levels,
    overview,
    jumpLabels,
};

// The one stacking order of the overlay kinds. The focus border, the dimming and the drop preview
// are ordered directly below a window, among the windows: none. Every other kind stands in front
// of every window, in a band: a higher band in front of a lower one. The indicators stand below
// the docks (band 100); the Overview and the jump labels, which take the keyboard, above them, so
// no indicator that is raised ever covers them.
inline std::optional<int> stackingBand(OverlayKind kind) {
    switch (kind) {
    case OverlayKind::focusBorder:
    case OverlayKind::dropPreview: return std::nullopt;
    case OverlayKind::edgeTab: return 10;
    case OverlayKind::tabBar: return 11;
    case OverlayKind::stripBar: return 12;
    case OverlayKind::minimap: return 13;
    case OverlayKind::levels: return 14;
    case OverlayKind::overview: return 200;
    case OverlayKind::jumpLabels: return 201;
    }
    return std::nullopt;
}

// What a panel is, fixed when it is made.
struct PanelSettings {
    bool clickThrough = true;
    PanelLevel level = PanelLevel::normal;
    bool inCaptures = true; // screen captures may see it
    bool allSpaces = false; // on every desktop
    OverlayKind kind = OverlayKind::focusBorder;
    bool operator==(const PanelSettings&) const = default;

    // The settings of each kind of overlay.
    static PanelSettings focusDecoration(bool inCaptures) {
        return {true, PanelLevel::normal, inCaptures, false, OverlayKind::focusBorder};
    }
    static PanelSettings dropPreview() { return {true, PanelLevel::normal, true, true, OverlayKind::dropPreview}; }
    static PanelSettings edgeTab(bool inCaptures) {
        return {false, PanelLevel::floating, inCaptures, false, OverlayKind::edgeTab};
    }
    static PanelSettings jumpLabels() { return {false, PanelLevel::aboveDocks, true, true, OverlayKind::jumpLabels}; }
    static PanelSettings overview() { return {false, PanelLevel::aboveDocks, true, true, OverlayKind::overview}; }
    static PanelSettings stripBar() { return {false, PanelLevel::floating, true, true, OverlayKind::stripBar}; }
    static PanelSettings minimap() { return {true, PanelLevel::floating, true, true, OverlayKind::minimap}; }
    static PanelSettings levels() { return {true, PanelLevel::floating, true, true, OverlayKind::levels}; }
    static PanelSettings tabBars() { return {false, PanelLevel::floating, true, true, OverlayKind::tabBar}; }
};

// One borderless, never-activating panel on the desktop, as the overlays' logic sees it. Frames
// are in top-left coordinates, which are the X server's own, so nothing is converted. A panel is
// made 10 × 10 at the origin and hidden.
class OverlayPanel {
  public:
    virtual ~OverlayPanel() = default;

    virtual const PanelSettings& settings() const = 0;
    bool inCaptures() const { return settings().inCaptures; }
    virtual bool takesKeys() const = 0;
    virtual void setTakesKeys(bool takes) = 0;
    // Gives a shown panel that takes keys the keyboard focus; false when it cannot have it.
    virtual bool makeKey() = 0;

    virtual bool isVisible() const = 0;
    // The panel's window in the window server's list; 0 while it has none.
    virtual std::uint32_t windowNumber() const = 0;
    virtual Rect frame() const = 0;
    // Sets the frame at once.
    virtual void setFrame(const Rect& frame) = 0;
    // Slides to the frame over `duration` seconds, easing out.
    virtual void animateFrame(const Rect& frame, double duration) = 0;
    // Sets the frame only when it differs, so owners may place on every animation frame.
    void place(const Rect& rect) {
        if (frame() != rect) setFrame(rect);
    }

    virtual void orderOut() = 0;
    // In front of every window of its level, shown.
    virtual void orderFront() = 0;
    // Directly below that window in the window server's order, shown.
    virtual void orderBelow(std::uint32_t window) = 0;

    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
};

// How a focus border is drawn: a glowing outline of `color`, `lineWidth` wide, around a window
// with corners of `radius`.
struct BorderStyle {
    RGBA color{0.0, 0.478, 1.0, 1.0};
    double lineWidth = 3;
    double radius = 12;
    bool operator==(const BorderStyle&) const = default;
};

// The dimming veil: black over the panel but for a rounded hole (in the panel's own coordinates).
struct ShadeShape {
    Rect hole;
    double radius = 12;
    bool operator==(const ShadeShape&) const = default;
};

// A panel whose content is a border view.
class BorderPanel : public OverlayPanel {
  public:
    virtual BorderStyle border() const = 0;
    // Restyles only when the style differs.
    virtual void setBorder(const BorderStyle& style) = 0;
};

// A panel whose content is a shade view.
class ShadePanel : public OverlayPanel {
  public:
    virtual ShadeShape shade() const = 0;
    // Redraws only when the shape differs.
    virtual void setShade(const ShadeShape& shape) = 0;
};

// The drop preview's panel: accent-tinted glass with a rim whose colour is set on every show.
class DropPanel : public OverlayPanel {
  public:
    virtual void setRimColor(const RGBA& color) = 0;
};

// Makes the panels of the overlays: Qt windows in the app, in-memory ones in tests.
class OverlayToolkit {
  public:
    virtual ~OverlayToolkit() = default;
    virtual std::unique_ptr<BorderPanel> makeBorderPanel(const PanelSettings& settings) = 0;
    virtual std::unique_ptr<ShadePanel> makeShadePanel(const PanelSettings& settings) = 0;
    virtual std::unique_ptr<DropPanel> makeDropPanel(const PanelSettings& settings) = 0;
};

} // namespace varandel
