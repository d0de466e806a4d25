#pragma once

#include "VarandelEngine/Platform/OverlayPresenter.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The overlay controller's children that are drawn elsewhere: the controller calls them through
// these small interfaces. Until a real one is plugged in, each child is a hidden stand-in that
// shows nothing and reports itself closed.
namespace varandel {

// Tab strips over tabbed columns.
class TabBars {
  public:
    virtual ~TabBars() = default;
    virtual void refresh() {}
    virtual void layout() {}
    virtual void hide() {}
};

// The strip indicator, minimap and timeline (the strip bar).
class StripOverlay {
  public:
    enum class Timeline { off, peeking, pinned };
    virtual ~StripOverlay() = default;
    virtual void show(const StripKey&, bool /*hold*/) {}
    virtual void refresh() {}
    virtual void hideAll() {}
    virtual void timelineFollows(const StripKey&) {}
    virtual Timeline timeline() const { return Timeline::off; }
    virtual void beginPeek(const StripKey&) {}
    virtual void endPeek(bool /*pin*/) {}
    virtual void closeTimeline() {}
    // One line per display's bar, under the first eight characters of the display's identifier.
    virtual std::map<std::string, std::string> report() const { return {}; }
};

// The levels view.
class StripLevels {
  public:
    virtual ~StripLevels() = default;
    virtual void show(const StripKey&, const std::optional<std::string>& /*note*/) {}
    virtual void hideAll() {}
    // A panel that is up follows the strips it lists (a strip named while it shows).
    virtual void refresh() {}
};

// The Overview screen.
class OverviewController {
  public:
    virtual ~OverviewController() = default;
    // Open: it has a panel.
    virtual bool hasPanel() const { return false; }
    virtual void show(const StripKey&) {}
    // Closes, focusing the chosen window when one is given.
    virtual void close(std::optional<WindowID> /*choosing*/) {}
    virtual void refresh() {}
    virtual std::string debugDescription() const { return "closed"; }
};

// Tabs at the screen edges for columns scrolled out of view, as the controller calls them (the
// tabs themselves are `EdgeTabs`).
class EdgeTabsChild {
  public:
    virtual ~EdgeTabsChild() = default;
    virtual void spaceChanged() {}
    virtual void refresh() {}
    virtual void hide() {}
    // One line per shown tab.
    virtual std::vector<std::string> report() const { return {}; }
};

// Letter chips to jump to a window, as the controller calls them (the labels themselves are
// `JumpLabels`).
class JumpLabelsChild {
  public:
    virtual ~JumpLabelsChild() = default;
    virtual bool isOpen() const { return false; }
    virtual void show(const std::vector<JumpLabel>&) {}
    virtual void close() {}
    virtual std::string report() const { return "closed"; }
};

} // namespace varandel
