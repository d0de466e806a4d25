#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace varandel {

// One jump label: the letter to press, the window it leads to, the window's frame and where the
// label is drawn.
struct JumpLabel {
    std::string key;
    WindowID window = 0;
    Rect frame;
    Point point;
    bool operator==(const JumpLabel&) const = default;
};

// The engine's one way to draw on the screen. The engine says when something changed and asks a
// few questions; what is drawn belongs to the overlay layer. Called on the main thread only.
class OverlayPresenter {
  public:
    virtual ~OverlayPresenter() = default;

    // Bring every overlay up to date with the manager's state.
    virtual void refresh() = 0;
    // Windows are moving: overlays that sit on window frames follow them. Runs every animation
    // frame, so it must only move what exists.
    virtual void followFrames() = 0;
    virtual void spaceChanged() = 0;
    // Tiling stopped.
    virtual void hideAll() = 0;
    // hold keeps the indicator up while a gesture goes on.
    virtual void showStrip(const StripKey& key, bool hold) = 0;
    // The levels of that key's display and Space; an open timeline follows the strip now shown.
    virtual void showLevels(const StripKey& key, const std::optional<std::string>& note) = 0;
    void showLevels(const StripKey& key) { showLevels(key, std::nullopt); }
    // The drop preview at a frame (none hides it), just below a window (none: in front of all).
    virtual void showDropIndicator(const std::optional<Rect>& frame, std::optional<WindowID> below) = 0;
    // A mouse button went down: transient overlays close, the focus border restacks.
    virtual void clickedElsewhere() = 0;

    // Open, peeking or pinned.
    virtual bool timelineOpen() const = 0;
    // Pinned open and taking keys.
    virtual bool timelinePinned() const = 0;
    // Open while the chord is held; ignored while the Overview is open.
    virtual void beginTimelinePeek(const StripKey& key) = 0;
    virtual void endTimelinePeek(bool pin) = 0;
    virtual void closeTimeline() = 0;

    // Height an always-shown strip bar takes off the bottom of the display's visible frame; 0 when
    // nothing is reserved.
    virtual double reservedHeight(int columns, const Display& display) const = 0;

    virtual bool overviewOpen() const = 0;
    virtual void showOverview(const StripKey& key) = 0;
    virtual void closeOverview() = 0;

    virtual bool jumpLabelsOpen() const = 0;
    virtual void showJumpLabels(const std::vector<JumpLabel>& labels) = 0;
    virtual void closeJumpLabels() = 0;
};

} // namespace varandel
