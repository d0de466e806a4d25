#pragma once

// What the strip bar, its timeline, the tab bars and the levels display need from around them: the
// overlay windows they sit on, the window manager, the hot-key registry, the pointer and the
// desktop's appearance settings. Each is a small interface, so the logic runs in tests against
// fakes and the overlay controller plugs its own windows and views in behind them.

#include "BrevantCore/KeyCombo.h"
#include "Varandel/AppearancePreferences.h"
#include "Varandel/StripBar/StripBarModel.h"
#include "VarandelCore/Geometry.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Strip.h"
#include "VarandelEngine/Config.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::stripbar {

// One overlay window: borderless, never activating the app, stacked above the strips on every
// workspace. Frames are in the desktop's top-left coordinates. Main thread only.
class StripOverlayWindow {
  public:
    virtual ~StripOverlayWindow() = default;
    virtual Rect frame() const = 0;
    // Animated moves take 0.22 s with an ease-out; the window keeps no other state about them.
    virtual void setFrame(const Rect& frame, bool animated) = 0;
    virtual bool isVisible() const = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Shown above the others without taking focus from the app in front.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Animates the alpha to 0 over the given seconds and then calls `done`; a window whose alpha
    // was set back meanwhile is left at that alpha.
    virtual void fadeOut(double seconds, std::function<void()> done) = 0;
};

// The window of one display's strip bar, with the surface the bar is drawn on.
class StripBarWindow : public StripOverlayWindow {
  public:
    // Builds the bar's view of the model and the surface for a look, replacing any earlier ones.
    virtual void dress(TimelineLook look, double radius) = 0;
    virtual void setCornerRadius(double radius) = 0;
    // A short name of the surface's kind for diagnostics; empty before the first dressing.
    virtual std::string surfaceName() const = 0;
    // Whether the window may take the keyboard, and whether it has it.
    virtual void setTakesKeys(bool on) = 0;
    virtual bool isKeyWindow() const = 0;
    // Takes the keyboard: the window becomes the key window and the bar's view gets the keys.
    virtual void makeKey() = 0;
};

// What the minimap of a strip draws, as the overlay layer's minimap view takes it.
struct MinimapContents {
    std::vector<Span> spans;
    std::vector<int> rows; // per column, 1 when tabbed, else its window count
    int focused = 0;
    int focusedRow = 0;
    double viewportX = 0;
    double viewportWidth = 0;
    double lo = 0;
    double hi = 0;
    std::vector<std::string> labels;
    bool operator==(const MinimapContents&) const = default;
};

class MinimapWindow : public StripOverlayWindow {
  public:
    virtual void setContents(const MinimapContents& contents) = 0;
};

// One tab bar over a tabbed column.
class TabBarWindow : public StripOverlayWindow {
  public:
    virtual void setTabs(const std::vector<std::string>& titles, int active) = 0;
    virtual void setOnSelect(std::function<void(int)> onSelect) = 0;
};

// One row of the levels display.
struct LevelsRow {
    std::optional<std::string> name;
    std::vector<IconRef> icons; // at most 8
    int more = 0;               // windows beyond the first 8
    bool shown = false;
    bool operator==(const LevelsRow&) const = default;
};

class LevelsWindow : public StripOverlayWindow {
  public:
    virtual void setContents(const std::vector<LevelsRow>& rows, const std::optional<std::string>& note) = 0;
};

// Makes the overlay windows, one kind per call; the windows belong to the caller.
class StripBarWindows {
  public:
    virtual ~StripBarWindows() = default;
    virtual std::unique_ptr<StripBarWindow> makeBar(std::shared_ptr<StripBarModel> model) = 0;
    virtual std::unique_ptr<MinimapWindow> makeMinimap() = 0;
    virtual std::unique_ptr<TabBarWindow> makeTabBar() = 0;
    virtual std::unique_ptr<LevelsWindow> makeLevels() = 0;
};

// A window as the bar shows it.
struct BarWindowInfo {
    ProcessID pid = 0;
    std::string appName;
    std::string title;
};

// One tabbed column shown now.
struct TabBarInfo {
    StripKey key;
    int column = 0;
    std::vector<WindowID> ids;
    std::vector<std::string> titles;
    int active = 0;
    bool operator==(const TabBarInfo&) const = default;
};

// What the strip bar reads of the window manager and asks of it. Reached only through the host,
// which answers none once the window manager is gone.
class StripBarManager {
  public:
    virtual ~StripBarManager() = default;
    virtual bool running() const = 0;
    virtual const Config& config() const = 0;
    virtual const std::map<StripKey, Strip>& strips() const = 0;
    virtual const PointsByWindow& minWidths() const = 0;
    // The gap the layout puts between columns: the stored one as far as every display can hold it.
    virtual double gap() const = 0;
    virtual std::optional<BarWindowInfo> window(WindowID id) const = 0;
    virtual const std::vector<Display>& displays() const = 0;
    virtual std::optional<Display> display(const std::string& uuid) const = 0;
    virtual std::vector<StripKey> activeKeys() const = 0;
    virtual bool isActive(const StripKey& key) const = 0;
    virtual std::vector<StripKey> levels(const StripKey& key) const = 0;
    virtual std::vector<TabBarInfo> tabBars() const = 0;
    virtual std::optional<Rect> shownFrame(WindowID id) const = 0;

    virtual void overlayClosed() = 0;
    virtual void resetChord() = 0;
    virtual void focusColumnIn(int column, const StripKey& key) = 0;
    virtual void focusWindowIn(WindowID id, const StripKey& key) = 0;
    virtual void drop(WindowID id, const DropTarget& target, const StripKey& key) = 0;
    virtual void moveColumnHolding(WindowID id, int by, const StripKey& key) = 0;
    virtual void goToStrip(int by) = 0;
    virtual void goToStripAt(int index, const StripKey& on) = 0;
    virtual void sendToStripBy(WindowID id, int by) = 0;
    virtual void selectTab(const StripKey& key, int column, int index) = 0;
};

// The overlay controller as the strip bar sees it.
class StripBarHost {
  public:
    virtual ~StripBarHost() = default;
    // The window manager, or none once it is gone; hold it only for the length of one call.
    virtual std::shared_ptr<StripBarManager> manager() const = 0;
    // A trackpad swipe is moving a strip.
    virtual bool swipeTracking() const = 0;
    virtual bool overviewOpen() const = 0;
    // The running app's icon, or none.
    virtual IconRef icon(ProcessID pid) const = 0;
};

// Global hot-key claims: a claim of a combination replaces any earlier one; release drops it.
class HotkeyClaims {
  public:
    virtual ~HotkeyClaims() = default;
    virtual void claim(const brevant::KeyCombo& combo, std::function<void()> action) = 0;
    virtual void release(const brevant::KeyCombo& combo) = 0;
};

// The pointer and the chord modifiers, read when asked.
class PointerState {
  public:
    virtual ~PointerState() = default;
    virtual std::optional<Point> location() const = 0;
    // Control or Alt (the chord's modifiers) is held.
    virtual bool chordModifiersHeld() const = 0;
};

// Text widths, for sizing the levels display by its labels.
class TextMeasure {
  public:
    enum class Font { note, caption }; // 12 and 11 points, medium weight
    virtual ~TextMeasure() = default;
    virtual double width(const std::string& text, Font font) const = 0;
};

} // namespace varandel::stripbar
