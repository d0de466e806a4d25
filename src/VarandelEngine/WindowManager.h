#pragma once

#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/Log.h"
#include "VarandelCore/Geometry.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Strip.h"
#include "VarandelEngine/Action.h"
#include "VarandelEngine/Animator.h"
#include "VarandelEngine/Config.h"
#include "VarandelEngine/EnumNames.h"
#include "VarandelEngine/LearnedData.h"
#include "VarandelEngine/Platform/Events.h"
#include "VarandelEngine/Platform/FrameWriting.h"
#include "VarandelEngine/Platform/InputSource.h"
#include "VarandelEngine/Platform/OverlayPresenter.h"
#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/Platform/WindowSystem.h"
#include "VarandelEngine/StateValue.h"
#include "VarandelEngine/Windows/ManagedWindow.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {
class UserDefaults;
}

namespace varandel {

class WindowTracker;
class FocusController;
class DragController;
class ScrollController;
class ChordController;
class SessionController;
class SessionStore;

// The engine's log channels besides brevant::Log::lifecycle(), each made once on first use.
struct EngineLog {
    EngineLog() = delete;
    static const brevant::Log& windows();
    static const brevant::Log& focus();
    static const brevant::Log& layout();
    static const brevant::Log& drag();
    static const brevant::Log& spaces();
    static const brevant::Log& input();
};

// The product's identity, which the app installs as the current one before anything else runs.
brevant::AppIdentity varandelIdentity();

// What has been learned about an app; the date of each is kept per app.
enum class LearnedKind { width, ownSize, floatPlace, slowToActivate };

inline constexpr EnumNames<LearnedKind, 4> kLearnedKindNames{{{
    {LearnedKind::width, "width"},
    {LearnedKind::ownSize, "ownSize"},
    {LearnedKind::floatPlace, "floatPlace"},
    {LearnedKind::slowToActivate, "slowToActivate"},
}}};
inline std::string_view toString(LearnedKind kind) {
    return kLearnedKindNames.name(kind);
}
inline std::optional<LearnedKind> learnedKindFromString(std::string_view text) {
    return kLearnedKindNames.fromString(text);
}

// One fact learned about one app, as the settings and the command line list it.
struct LearnedItem {
    using Kind = LearnedKind;
    Kind kind = Kind::width;
    std::string app;             // the app's bundle identifier
    std::string detail;          // one line for people
    std::optional<double> since; // when it was last learned, wall-clock seconds since 2001
    // The kind, a blank and the app: also the fact's key among the learned dates.
    std::string id() const { return std::string(toString(kind)) + " " + app; }
    bool operator==(const LearnedItem&) const = default;
};

// The engine's one central object: every tracked window, every strip by key, the displays and their
// Spaces, the configuration and what was learned, the five platform objects and the controllers
// that react to events. It lives in a shared_ptr: every delayed callback holds it weakly and
// checks on arrival that it still exists, that tiling still runs, and that it belongs to the same
// run of tiling (`generation`), so nothing from an earlier run can act on a later one.
//
// Everything here runs on the main thread. State is public so the controllers and the app can
// read it, as the engine's own parts do; only `focusedID` goes through a setter, because every
// change of it is noted in the focus history.
class WindowManager : public std::enable_shared_from_this<WindowManager> {
  public:
    // How a relayout moves a shown strip's scroll offset.
    enum class ScrollPolicy { reveal, clamp, revealWithoutCentering, keep };

    // One tabbed column shown now, for the tab bars drawn over it.
    struct TabBar {
        StripKey key;
        int column = 0;
        std::vector<WindowID> ids;
        std::vector<std::string> titles; // title, else the app's name; "" for an untracked id
        int active = 0;
        bool operator==(const TabBar&) const = default;
    };

    // One display edge of a shown strip with columns scrolled wholly out of view on that side:
    // the hidden window nearest the view and how many columns hide there.
    struct EdgeTab {
        enum class Side { left, right };
        StripKey key;
        Side side = Side::left;
        WindowID window = 0;
        int count = 1;
        Rect area; // the strip's layout area: the visible frame less the reserved bottom height
        bool operator==(const EdgeTab&) const = default;
    };

    // One row of the window listing: a tiled window with its place, or a floating one.
    struct WindowEntry {
        WindowID id = 0;
        ProcessID pid = 0;
        std::string bundleID;
        std::string app;
        std::string title;
        std::optional<int> column; // 1-based; none for a floating window
        std::optional<int> row;    // 1-based; none for a floating window
        std::optional<std::string> display;
        bool visible = false;
        bool focused = false;
        bool floating = false;
        bool operator==(const WindowEntry&) const = default;
    };

    using JumpLabel = varandel::JumpLabel;

    static std::shared_ptr<WindowManager>
    create(Config config, std::shared_ptr<WindowSystem> system, std::shared_ptr<FrameWriting> writer,
           std::shared_ptr<InputSource> input, std::shared_ptr<Scheduler> scheduler,
           std::shared_ptr<OverlayPresenter> overlays, std::shared_ptr<SessionStore> session,
           std::shared_ptr<host::UserDefaults> defaults);

    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager();

    // ---- Stored state -------------------------------------------------------------------------

    bool running = false;
    std::map<WindowID, std::shared_ptr<ManagedWindow>> windows;
    std::map<StripKey, Strip> strips;
    std::vector<Display> displays;
    Config config;
    // The one animation switch: windows, panels, overlays and fades move only while it is on (the
    // animation setting on, and the desktop not asking for reduced motion).
    bool animates() const { return config.animate && !(system && system->reduceMotion()); }
    PointsByWindow minWidths;                    // narrowest width in points a window was seen to accept
    PointsByWindow ownHeights;                   // height a window alone in its column keeps on its own
    std::map<WindowID, double> resizingOnItsOwn; // scheduler time until which the mark holds
    std::map<WindowID, Rect> floatsBeforeFilling;
    std::set<WindowID> floatMoveChecks;
    std::vector<WindowID> focusHistory; // most recent first
    std::optional<int> historyWalk;
    std::map<StripKey, std::vector<Strip>> undoStack;
    std::map<StripKey, std::vector<Strip>> redoStack;
    std::optional<StripKey> activeKey;
    std::map<std::string, SpaceID> currentSpace; // by display uuid
    std::map<StripKey, int> shownLevels;         // by the level-0 key of a display and Space
    std::unordered_map<WindowHandle, WindowID> handles;
    double lastClick = 0;
    Point lastClickPoint{-1, -1};

    const std::shared_ptr<WindowSystem> system;
    const std::shared_ptr<FrameWriting> writer;
    const std::shared_ptr<InputSource> input;
    const std::shared_ptr<Scheduler> scheduler;
    const std::shared_ptr<OverlayPresenter> overlays;
    const std::shared_ptr<SessionStore> sessionStore;
    const std::shared_ptr<host::UserDefaults> defaults;
    const std::shared_ptr<Animator> animator;

    std::function<void()> onChange;
    std::function<void()> onScratchpadMissing;
    std::optional<double> scratchpadCalled;
    std::function<void(Action)> onPerform;
    std::function<void(const std::string&)> onAnnounce;

    // Counts runs of tiling: raised by every start that starts. Callbacks remember the run they
    // were made in and do nothing in another.
    std::uint64_t generation = 0;
    bool isCurrentRun(std::uint64_t run) const { return running && run == generation; }

    std::optional<WindowID> focusedID() const { return focusedID_; }
    // A change to another window is noted in the focus history; nil or the same id notes nothing.
    void setFocusedID(std::optional<WindowID> id);

    // Controllers, made on first use and kept for the manager's lifetime, across stops and starts.
    WindowTracker& tracker();
    FocusController& focus();
    DragController& drag();
    ScrollController& scroll();
    ChordController& chord();
    SessionController& session();

    // ---- Start, stop, configuration, events ---------------------------------------------------

    void start();
    void stop();
    void toggle();
    void retile();
    void apply(Config newConfig);
    void handle(const SystemEvent& event);
    void handle(const InputEvent& event);

    // ---- Layout application -------------------------------------------------------------------

    // The layout arithmetic's settings, the same for relayout, gestures and drags.
    // The configuration's layout with a gap every display can hold (see Config::usableGap).
    LayoutConfig layoutConfig() const;
    // The part of a display the shown strip is laid out in: its visible frame less the height an
    // always-shown strip bar reserves at the bottom.
    Rect viewport(const Display& display, int columns) const;

    void relayout(const std::vector<StripKey>& keys, bool animated, ScrollPolicy scroll, bool refreshOverlays,
                  bool follow, std::optional<WindowID> excluding = std::nullopt,
                  std::optional<double> duration = std::nullopt);
    // Standard relayout of every shown strip followed by every strip, as start, retile and apply use.
    std::vector<StripKey> everyKey() const;
    std::optional<Rect> shownFrame(WindowID id) const;
    void send(WindowID id, Rect frame, bool includeSize);
    void adoptSize(Rect frame, WindowID id, Strip& strip, const Display& display,
                   const std::optional<Column>& before);
    void checkSizes(const std::vector<StripKey>& keys, double after, int attempts);
    void noteResizingOnItsOwn(WindowID id);
    bool isResizingOnItsOwn(WindowID id) const;
    void noteResize(WindowID id, Size asked, Size kept, std::optional<Size> before);
    void releaseAll();

    // ---- Displays and strip keys --------------------------------------------------------------

    std::optional<Display> display(const std::string& uuid) const;
    std::optional<Display> displayAt(Point point) const;
    std::optional<Display> displayFor(const Rect& rect) const;
    bool isDisabled(const Display& display) const;
    SpaceID spaceOf(const std::string& displayUUID) const;
    int shownLevel(const StripKey& key) const;

    StripKey keyOn(const Display& display) const;
    std::vector<StripKey> activeKeys() const;
    bool isOnShownSpace(const StripKey& key) const;
    bool isActive(const StripKey& key) const;
    bool isShown(SpaceID space) const;
    std::optional<StripKey> currentKey() const;
    std::optional<StripKey> workingKey() const;

    // `after`: a window placed just before this one, in the same go; where no rule says where the
    // new window goes, it goes right after that one, so windows opened together keep their order
    // whether or not the focus moved with them.
    void insertNew(ManagedWindow& window, bool focus, std::optional<WindowID> after = std::nullopt);
    void rememberSlot(ManagedWindow& window);
    void insertAtSlot(ManagedWindow& window, bool focus);
    std::optional<StripKey> removeFromStrip(const ManagedWindow& window);

    std::vector<TabBar> tabBars() const;
    int tiledCount() const;
    std::optional<WindowID> focusedTiledWindow() const;
    std::optional<WindowID> dragging() const;
    // A strip is being moved by hand or by a gesture: a window drag, content scrolled at a screen
    // edge, a swipe or chord scroll, or wheel steps still landing.
    bool stripIsMoving() const;
    void resetChord();

    // ---- Learned widths and own sizes ---------------------------------------------------------

    double openingWidth(const ManagedWindow& window) const;
    void learnWidth(WindowID ofColumnHolding, const Strip& strip);
    bool floatsForOwnSize(ManagedWindow& window, std::optional<Size> size, bool onTop);
    void noteLearned(LearnedKind kind, const std::string& bundleID);
    // Learned data is never cached: each of these reads the user defaults.
    learned::OwnSizes ownSizes() const;
    learned::Widths learnedWidths() const;
    learned::Dates learnedDates() const;
    // A tiled window that keeps resizing itself: learns the size and, unless something forbids it,
    // takes the window out of its strip. True when it did.
    bool floatForOwnSize(ManagedWindow& window, Rect frame);
    void forgetOwnSizes(const std::optional<std::string>& bundleID);
    void forgetLearnedWidths(const std::optional<std::string>& bundleID);
    void forgetWhenLearned(LearnedKind kind, const std::optional<std::string>& bundleID);
    // Every learned fact, sorted by app and then by kind; read afresh each time (the focus
    // controller, which keeps the slow apps, is made for it when needed).
    std::vector<LearnedItem> learned();
    void forget(const LearnedItem& item);
    // One kind for one app, or for every app without one.
    void forget(LearnedKind kind, const std::optional<std::string>& bundleID);
    void forgetEverything(const std::optional<std::string>& bundleID);

    // ---- Levels and named strips --------------------------------------------------------------

    // One strip of a place while its levels are rebuilt: the key it had (none for a new strip).
    struct LevelEntry {
        std::optional<StripKey> from;
        Strip strip;
    };

    std::vector<StripKey> levels(const StripKey& key) const;
    void show(int level, const StripKey& on, bool focus);
    // Rebuilds the levels of a place in the order given; `shown` indexes the entries.
    void arrange(const StripKey& place, const std::vector<LevelEntry>& entries, int shown);
    void reveal(const StripKey& place, std::optional<WindowID> leaving, bool focus);
    void settleFocus();
    void overlayClosed();
    std::optional<Rect> parkedFrame(WindowID id, const Display& display) const;
    void stripLostWindows(const StripKey& key);

    // Moving between levels: by offset from the working strip, by position in `levels(of:)`.
    void goToStrip(int by);
    void goToStripAt(int index, const StripKey& on);
    void moveColumnToStrip(int by);
    // One tiled window to another level of its place as a column of its own; a negative index
    // makes a level on top, one at or past the count a level at the bottom. The shown level stays.
    void sendToStrip(WindowID id, int index);
    void sendToStripBy(WindowID id, int by);

    // Named strips. Names are trimmed and never empty; lookups ignore case.
    void name(const StripKey& key, const std::optional<std::string>& name);
    void nameStripHere(const std::optional<std::string>& name);
    std::vector<std::string> stripNames() const;
    std::optional<StripKey> stripKeyNamed(const std::string& name, const StripKey& on, bool creating);
    void goToStripNamed(const std::string& name);

    // ---- Spaces and displays ------------------------------------------------------------------

    // Counts Space and display changes: an answer asked for before a newer change is stale.
    std::uint64_t placeChanges = 0;

    void refreshSpaces();
    void spaceChanged();
    void displaysChanged();

    // ---- Floating windows, jump labels, edge tabs, scratchpad, focus by number ----------------

    bool placeFloating(Action action);
    // Floating windows and their remembered places; the scratchpad's new window.
    static const std::set<Action>& placingFloats();
    void place(ManagedWindow& window, Action action, Rect from);
    static bool near(const Rect& a, const Rect& b);
    std::optional<Display> neighbor(const Display& of, bool left) const;
    bool floatsByRule(const ManagedWindow& window) const;
    // The manager still maps the window's id to this very record.
    bool tracks(const ManagedWindow& window) const;
    learned::FloatPlaces floatPlaces() const;
    void rememberFloatPlace(const ManagedWindow& window, Rect frame);
    void floatingWindowMoved(ManagedWindow& window);
    void openedFloating(ManagedWindow& window, std::optional<Rect> at);
    void forgetFloatPlaces(const std::optional<std::string>& bundleID);
    std::optional<Display> scratchpadTarget() const;
    void scratchpadWindowAppeared(const ManagedWindow& window);
    void bringScratchpad(const ManagedWindow& window, const Display& to);
    void toggleJumpLabels();
    std::vector<EdgeTab> edgeTabs() const;
    void toggleScratchpad();
    void focusWindow(WindowID id);
    void focusWindowIn(WindowID id, const StripKey& key);
    void noteFocused(WindowID id);

    // ---- Why a window is where it is, jump labels, edge tabs, state dump, window queries -------

    using Explanation = std::function<void(std::optional<std::vector<std::string>>)>;
    // Why a tracked window is where it is, once its facts are read; none when the window is not
    // tracked or went away meanwhile.
    void explain(WindowID id, Explanation done);
    std::vector<std::string> reasons(const ManagedWindow& window, const std::optional<WindowFacts>& facts);
    // The text after "Floats: ".
    std::string floatReason(const ManagedWindow& window, const std::optional<WindowFacts>& facts,
                            const AppRule* rule, const std::string& app);

    // The label alphabet: home row, top row, bottom row.
    static const std::vector<std::string>& jumpKeys();
    std::vector<JumpLabel> jumpLabels() const;
    void jump(WindowID to);
    // A point of the rectangle that none of the others contains, the centre when it can be.
    static std::optional<Point> visiblePoint(const Rect& of, const std::vector<Rect>& under);

    // The dump of displays, strips and windows, once the apps told their windows' frames or 1.5 s
    // passed; at once when no window is tracked. Not called when the manager is gone by then.
    void debugState(bool titles, std::function<void(StateDictionary)> completion);

    std::vector<WindowEntry> windowEntries() const;
    // Width of the current strip's focused column, limited to 0.1...1; a fraction that is not a
    // number changes nothing.
    void setWidth(double fraction);

    // ---- Announcements ------------------------------------------------------------------------

    void announce(Action after, const Strip& strip);
    void announceStrip(const StripKey& key);
    void announceJumpLabels(const std::vector<JumpLabel>& labels);
    void say(const std::string& text);

    // ---- Actions ------------------------------------------------------------------------------

    // Carries out one action: the single entry point of shortcuts, the menu, the command line and
    // links. Only the pause toggle works while tiling is paused.
    void perform(Action action);
    void toggleTimeline();
    void toggleOverview();
    // The strip bar's drag and drop, its column move and its column tiles, and the tab bars.
    void drop(WindowID id, const DropTarget& target, const StripKey& key);
    void moveColumnHolding(WindowID id, int by, const StripKey& key);
    void focusColumnIn(int index, const StripKey& key);
    void selectTab(const StripKey& key, int column, int index);

    // ---- Navigation ---------------------------------------------------------------------------

    enum class Side { left, right };
    void focusPrevious();
    void focusNextDisplay();
    // The nearest enabled display whose centre lies strictly on that side; vertical position
    // plays no part.
    std::optional<Display> displayBeside(const Display& display, Side side) const;
    // Focuses the shown strip of a display; false when it has no window to focus.
    bool focusDisplay(const Display& display);
    // Focus back on the focused window after one of the program's own windows closed.
    bool returnFocus();

    // ---- Undo and redo ------------------------------------------------------------------------

    // Call after storing the changed strip, with the strip as it was before.
    void rememberForUndo(const Strip& before, const StripKey& key);
    void undo();
    void redo();

  private:
    void editStrip(Action action);
    void toggleFloat();
    void toggleFloat(const std::shared_ptr<ManagedWindow>& window);
    void sendToNextDisplay();
    static Strip fitted(const Strip& saved, const Strip& present);
    void put(Strip strip, const StripKey& key, bool undoing);

    WindowManager(Config config, std::shared_ptr<WindowSystem> system, std::shared_ptr<FrameWriting> writer,
                  std::shared_ptr<InputSource> input, std::shared_ptr<Scheduler> scheduler,
                  std::shared_ptr<OverlayPresenter> overlays, std::shared_ptr<SessionStore> session,
                  std::shared_ptr<host::UserDefaults> defaults);
    void wire();
    void discovered(std::uint64_t run, const std::vector<std::shared_ptr<ManagedWindow>>& found);
    void checkSize(WindowID id, int attempts);
    void expireResizeMark(WindowID id);
    void learnOwnSize(const std::string& bundleID, Size size);
    void reconcileSpaces();
    // Strips of displays that are gone join the first display's current place.
    void takeInLostDisplays();
    // Drops the empty levels of a place that are not shown and numbers the rest densely again.
    void closeUpLevels(const StripKey& place);

    std::optional<WindowID> focusedID_;

    std::unique_ptr<WindowTracker> tracker_;
    std::unique_ptr<FocusController> focus_;
    std::unique_ptr<DragController> drag_;
    std::unique_ptr<ScrollController> scroll_;
    std::unique_ptr<ChordController> chord_;
    std::unique_ptr<SessionController> session_;
};

} // namespace varandel
