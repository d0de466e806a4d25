#pragma once

#include "Varandel/Overlays/KeyClaimStack.h"
#include "VarandelEngine/WindowManager.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varandel {

// One letter chip as a display's labels view draws it: centre in the view's own coordinates
// (origin at the display's top left).
struct JumpChip {
    std::string key;
    Point center;
    bool focused = false;
    bool operator==(const JumpChip&) const = default;
};

// Sizes, hits and keys of the jump labels, apart from any drawing.
namespace JumpLabelGeometry {

inline constexpr double chipSize = 54;
inline constexpr double chipRadius = 14;
// A click this far outside a chip still picks it.
inline constexpr double clickTolerance = 6;
inline constexpr double dimAlpha = 0.14;
inline constexpr double fontSize = 26;
// Plain Escape as the hot-key registry knows it: the key code of the US layout's Escape key.
inline constexpr int escapeKeyCode = 53;
inline constexpr brevant::KeyCombo escape{escapeKeyCode, 0};

// The chip's square, 54 points on a side around its centre, grown outward to whole points.
Rect chipSquare(Point center);
// The key of the first chip whose square, grown by the click tolerance, holds the point.
std::optional<std::string> chipAt(const std::vector<JumpChip>& chips, Point point);
// The display (index into `displays`) that holds the larger part of a window's frame: the first
// of equal parts, and the first display when the frame meets none. None without displays.
std::optional<int> homeDisplay(const Rect& frame, const std::vector<Display>& displays);
// What a key press types: the characters the key gives without modifiers, lower-cased, when that
// is exactly one character; none (the labels close) for Escape, no character or several.
std::optional<std::string> typedKey(bool escape, std::string_view characters);
// The chip's text: its key in capitals.
std::string chipText(const std::string& key);

} // namespace JumpLabelGeometry

// What the jump labels need of the overlay controller that owns them: the engine, held weakly.
class JumpLabelsHost {
  public:
    virtual ~JumpLabelsHost() = default;
    virtual std::shared_ptr<WindowManager> manager() const = 0;
};

// One display's labels on screen: a borderless panel over the whole display, above docks, on every
// workspace, seen by screen captures, that receives clicks and can take the keyboard; its view
// dims the display, draws the chips and reports typed keys and clicks through its handlers.
class JumpLabelPanel {
  public:
    virtual ~JumpLabelPanel() = default;
    // `key`: a typed letter or a clicked chip's key; `close`: Escape, another key, a click beside
    // the chips.
    virtual void setHandlers(std::function<void(const std::string& key)> key,
                             std::function<void()> close) = 0;
    virtual void setChips(const std::vector<JumpChip>& chips) = 0;
    // The display's whole frame in top-left coordinates; set only when it changes.
    virtual void place(const Rect& frame) = 0;
    // Fully opaque and in front, without activating the app.
    virtual void orderFront() = 0;
    // From now until ordered out, the keyboard goes to this panel's view.
    virtual void takeKeys() = 0;
    virtual void orderOut() = 0;
};

using JumpLabelPanelMaker = std::function<std::unique_ptr<JumpLabelPanel>(const std::string& displayUUID)>;

struct JumpLabelsEnvironment {
    JumpLabelPanelMaker makePanel;
    std::shared_ptr<KeyClaimStack> claims;
    std::function<Point()> pointer; // top-left coordinates; none: the origin
};

// A letter on every visible window, one panel per display that holds labels; typing a letter or
// clicking its chip jumps to that window, anything else closes the labels.
class JumpLabels : public std::enable_shared_from_this<JumpLabels> {
  public:
    // How the labels' Escape claim is named among the claimants of the keyboard.
    static constexpr const char* claimant = "jump labels";

    // The host is the controller that owns the labels and outlives them.
    static std::shared_ptr<JumpLabels> create(JumpLabelsHost& host, JumpLabelsEnvironment env);
    ~JumpLabels();

    void show(const std::vector<JumpLabel>& labels);
    void close();
    bool isOpen() const { return isOpen_; }
    // "closed", or each label's key in capitals, ":" and its window number, joined by blanks.
    std::string report() const;

    const std::vector<JumpLabel>& labels() const { return labels_; }
    // Panels by display uuid, made the first time their display shows labels.
    const std::map<std::string, std::unique_ptr<JumpLabelPanel>>& panels() const { return panels_; }
    // The display whose panel took the keyboard at the last show.
    const std::optional<std::string>& keyDisplay() const { return keyDisplay_; }

  private:
    JumpLabels(JumpLabelsHost& host, JumpLabelsEnvironment env);
    JumpLabelPanel& makePanel(const std::string& uuid);
    void typed(const std::string& key);

    JumpLabelsHost& host_;
    JumpLabelsEnvironment env_;
    std::map<std::string, std::unique_ptr<JumpLabelPanel>> panels_;
    std::vector<JumpLabel> labels_;
    bool isOpen_ = false;
    std::optional<std::string> keyDisplay_;
};

} // namespace varandel
