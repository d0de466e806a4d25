#pragma once

#include "Host/Foundation/Callback.h"
#include "Varandel/Overlays/EdgeTabGeometry.h"
#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/WindowManager.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// What the edge tabs need of the overlay controller that owns them: the engine, held weakly by
// the controller, and whether the Overview is open (no tabs are shown over it).
class EdgeTabsHost {
  public:
    virtual ~EdgeTabsHost() = default;
    virtual std::shared_ptr<WindowManager> manager() const = 0;
    virtual bool overviewOpen() const = 0;
};

// The pointer as the tabs watch it: its place in top-left coordinates, and a call on the main
// thread whenever the user moves it anywhere on the desktop while watched.
class EdgeTabPointer {
  public:
    virtual ~EdgeTabPointer() = default;
    virtual Point position() const = 0;
    // Replaces any earlier watch.
    virtual void watch(std::function<void()> moved) = 0;
    virtual void unwatch() = 0;
};

// One tab on screen: the interactive, floating overlay panel and the tab view inside it. The view
// reports the pointer entering and leaving it and clicks through the handlers it is given.
class EdgeTabSurface {
  public:
    virtual ~EdgeTabSurface() = default;
    // Whether screen captures see the panel; fixed when the surface is made.
    virtual bool inCaptures() const = 0;
    virtual void setHandlers(std::function<void(bool inside)> hover, std::function<void()> click) = 0;
    // Title and detail as plain text; the icon is the app's of that process, when it has one.
    virtual void setContent(const std::string& title, const std::string& detail, ProcessID pid) = 0;
    virtual void setMode(EdgeTabMode mode) = 0;
    // The card's text width for the content it holds (`EdgeTabGeometry::textWidth`).
    virtual double textWidth() const = 0;
    // Top-left coordinates.
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setAlpha(double alpha) = 0;
    // Changes the alpha over that many seconds (at once for zero).
    virtual void fade(double alpha, double seconds) = 0;
    // Shown in front without activating the app.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

using EdgeTabSurfaceMaker = std::function<std::unique_ptr<EdgeTabSurface>(EdgeTabSide side, bool inCaptures)>;

// What both the tabs and each tab need around them besides the controller.
struct EdgeTabEnvironment {
    EdgeTabSurfaceMaker makeSurface;
    std::shared_ptr<Scheduler> scheduler; // the delayed opening
    std::shared_ptr<EdgeTabPointer> pointer;
    std::function<bool()> reduceMotion; // the desktop asks for reduced motion; none: it does not
};

// One tab, at one side of one display: hidden or shown, resting, near or open.
class EdgeTabPanel : public std::enable_shared_from_this<EdgeTabPanel> {
  public:
    using Side = EdgeTabSide;
    using Mode = EdgeTabMode;

    struct Content {
        std::string title;
        std::string detail;
        ProcessID pid = 0;
        bool operator==(const Content&) const = default;
    };

    static std::shared_ptr<EdgeTabPanel> create(Side side, bool inCaptures, const EdgeTabEnvironment& env);

    // Set by the tabs on every refresh.
    host::Callback<void()> onClick;

    Side side() const { return side_; }
    bool inCaptures() const { return inCaptures_; }
    const Rect& area() const { return area_; }
    const std::optional<Content>& content() const { return content_; }
    bool visible() const { return visible_; }
    bool near() const { return near_; }
    bool hovering() const { return hovering_; }
    Mode mode() const { return mode_; }
    // The panel's frame as last set, top-left coordinates; none before the first placement.
    const std::optional<Rect>& frame() const { return frame_; }
    bool opening() const { return pendingOpen_ != nullptr; }

    // Shows the content along the area's edge; a hidden tab fades in.
    void show(const Content& content, const Rect& area);
    // Sizes and places the panel for its mode; the frame is set only when it changes.
    void place();
    void fade(double alpha);
    // The pointer entered (true) or left (false) the tab: the card opens a moment after entering,
    // and closes at once on leaving.
    void hovered(bool inside);
    void setNear(bool near);
    // Out at once, flags and mode back to their start.
    void hide();

    // Title, detail, mode and frame, for the state dump; none unless shown with content.
    // `flipHeight` turns the frame into bottom-left coordinates, as the dump gives them.
    std::optional<std::string> debugDescription(double flipHeight) const;

  private:
    EdgeTabPanel(Side side, bool inCaptures, const EdgeTabEnvironment& env);
    void applyMode();

    Side side_;
    bool inCaptures_;
    std::unique_ptr<EdgeTabSurface> surface_;
    std::shared_ptr<Scheduler> scheduler_;
    std::function<bool()> reduceMotion_;
    Rect area_;
    std::optional<Content> content_;
    bool visible_ = false;
    bool near_ = false;
    bool hovering_ = false;
    Mode mode_ = Mode::resting;
    std::optional<Rect> frame_;
    std::shared_ptr<ScheduledTask> pendingOpen_;
};

// The edge tabs of every shown strip: one per display and side, kept per slot for reuse, shown
// while the engine reports columns scrolled out of view there.
class EdgeTabs : public std::enable_shared_from_this<EdgeTabs> {
  public:
    using Side = EdgeTabSide;

    struct Slot {
        std::string display; // the display's uuid
        Side side = Side::left;
        bool operator==(const Slot&) const = default;
        auto operator<=>(const Slot&) const = default;
    };

    // The host is the controller that owns the tabs and outlives them.
    static std::shared_ptr<EdgeTabs> create(EdgeTabsHost& host, EdgeTabEnvironment env);
    ~EdgeTabs();

    // Rebuilds the tabs from the engine.
    void refresh();
    // Every tab out and the pointer no longer watched.
    void hide();
    void spaceChanged();
    // One line per shown tab, in slot order: display uuid (first 8 characters), side, description.
    std::vector<std::string> report() const;

    const std::map<Slot, std::shared_ptr<EdgeTabPanel>>& panels() const { return panels_; }
    bool watchingPointer() const { return watching_; }
    // Compares every shown tab's area with the pointer's place now.
    void checkNearness();

  private:
    EdgeTabs(EdgeTabsHost& host, EdgeTabEnvironment env);
    void watchPointer(bool on);
    double flipHeight() const;

    EdgeTabsHost& host_;
    EdgeTabEnvironment env_;
    std::map<Slot, std::shared_ptr<EdgeTabPanel>> panels_;
    bool watching_ = false;
};

} // namespace varandel
