#pragma once

#include "Varandel/StripBar/StripBarPorts.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace varandel::stripbar::test {

// An overlay window that only records: frame, visibility, alpha and the fades it was asked for.
// A fade finishes when the test says so.
template <class Base> class FakeOverlay : public Base {
  public:
    Rect frame() const override { return frame_; }
    // The new frame holds at once even when animation is asked for; the flag is only kept in the
    // history.
    void setFrame(const Rect& frame, bool animated) override {
        frame_ = frame;
        frames.push_back({frame, animated});
    }
    bool isVisible() const override { return visible; }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    // Counts each request, also when the window is already visible, so a test can tell a repeated
    // call from a single one.
    void orderFront() override {
        visible = true;
        ++fronts;
    }
    void orderOut() override {
        visible = false;
        ++outs;
    }
    // Leaves alpha and visibility alone until finishFade. A second fade replaces the pending
    // completion, and the first one is then never run.
    void fadeOut(double seconds, std::function<void()> done) override {
        fadeSeconds.push_back(seconds);
        pendingFade = std::move(done);
    }
    // Runs the pending fade to its end: alpha 0 unless revived since, then the completion.
    void finishFade(bool revivedMeanwhile = false) {
        // With no fade pending this changes nothing, so a second call after a finished fade is
        // harmless to the recorded state.
        if (!pendingFade) return;
        if (!revivedMeanwhile) alpha_ = 0;
        // The completion is taken out of the field before it runs, because it may start another
        // fade. Clearing the field after the call would lose that new fade.
        auto done = std::move(pendingFade);
        // A moved-from std::function has an unspecified state, so the field is emptied explicitly
        // for the check at the top.
        pendingFade = nullptr;
        done();
    }

    struct FrameSet {
        Rect frame;
        bool animated = false;
    };
    Rect frame_{0, 0, 10, 10};
    bool visible = false;
    double alpha_ = 1;
    int fronts = 0;
    int outs = 0;
    std::vector<FrameSet> frames;
    std::vector<double> fadeSeconds;
    std::function<void()> pendingFade;
};

class FakeBarWindow : public FakeOverlay<StripBarWindow> {
  public:
    // Sets the surface name that surfaceName reports, which is empty until the first call. The
    // radius given here goes into its own list, apart from later setCornerRadius calls.
    void dress(TimelineLook look, double radius) override {
        dressed.push_back({look, radius});
        surface = look == TimelineLook::glass ? "GlassSurface" : "FrostedSurface";
    }
    void setCornerRadius(double radius) override { radii.push_back(radius); }
    std::string surfaceName() const override { return surface; }
    void setTakesKeys(bool on) override { takesKeys = on; }
    bool isKeyWindow() const override { return key; }
    // Becomes key whatever takesKeys says, so a test that cares about both has to check both.
    void makeKey() override {
        key = true;
        ++makeKeys;
    }
    // A hidden window gives up key status, then the base records the hiding. makeKeys keeps its
    // count, so an earlier makeKey can still be seen.
    void orderOut() override {
        key = false;
        FakeOverlay<StripBarWindow>::orderOut();
    }

    std::vector<std::pair<TimelineLook, double>> dressed;
    std::vector<double> radii;
    std::string surface;
    bool takesKeys = false;
    bool key = false;
    int makeKeys = 0;
};

class FakeMinimapWindow : public FakeOverlay<MinimapWindow> {
  public:
    void setContents(const MinimapContents& c) override { contents = c; }
    MinimapContents contents;
};

// The active index starts at -1, which tells a bar that was never given tabs from one whose first
// tab is active.
class FakeTabBarWindow : public FakeOverlay<TabBarWindow> {
  public:
    void setTabs(const std::vector<std::string>& t, int a) override {
        titles = t;
        active = a;
    }
    void setOnSelect(std::function<void(int)> f) override { onSelect = std::move(f); }
    std::vector<std::string> titles;
    int active = -1;
    std::function<void(int)> onSelect;
};

class FakeLevelsWindow : public FakeOverlay<LevelsWindow> {
  public:
    void setContents(const std::vector<LevelsRow>& r, const std::optional<std::string>& n) override {
        rows = r;
        note = n;
    }
    std::vector<LevelsRow> rows;
    std::optional<std::string> note;
};

// Makes fake windows and keeps a pointer to each, in the order made.
class FakeWindows : public StripBarWindows {
  public:
    // The pointer is noted before ownership passes to the caller, and it is valid only as long as
    // the caller keeps the window. The model passed in is not used.
    std::unique_ptr<StripBarWindow> makeBar(std::shared_ptr<StripBarModel>) override {
        auto w = std::make_unique<FakeBarWindow>();
        bars.push_back(w.get());
        return w;
    }
    std::unique_ptr<MinimapWindow> makeMinimap() override {
        auto w = std::make_unique<FakeMinimapWindow>();
        minimaps.push_back(w.get());
        return w;
    }
    std::unique_ptr<TabBarWindow> makeTabBar() override {
        auto w = std::make_unique<FakeTabBarWindow>();
        tabBars.push_back(w.get());
        return w;
    }
    std::unique_ptr<LevelsWindow> makeLevels() override {
        auto w = std::make_unique<FakeLevelsWindow>();
        levels.push_back(w.get());
        return w;
    }
    // These pointers own nothing, and an entry stays in its list after its window is destroyed.
    std::vector<FakeBarWindow*> bars;
    std::vector<FakeMinimapWindow*> minimaps;
    std::vector<FakeTabBarWindow*> tabBars;
    std::vector<FakeLevelsWindow*> levels;
};

// A window manager of plain tables that records every call made to it, as text.
class FakeManager : public StripBarManager {
  public:
    bool running() const override { return isRunning; }
    const Config& config() const override { return cfg; }
    const std::map<StripKey, Strip>& strips() const override { return stripTable; }
    const PointsByWindow& minWidths() const override { return mins; }
    // The configured gap as it stands, with no limit from the size of a display.
    double gap() const override { return cfg.gap; }
    std::optional<BarWindowInfo> window(WindowID id) const override {
        auto it = windowTable.find(id);
        if (it == windowTable.end()) return std::nullopt;
        return it->second;
    }
    const std::vector<Display>& displays() const override { return displayList; }
    std::optional<Display> display(const std::string& uuid) const override {
        for (const auto& d : displayList)
            if (d.uuid == uuid) return d;
        return std::nullopt;
    }
    std::vector<StripKey> activeKeys() const override { return active; }
    bool isActive(const StripKey& key) const override {
        for (const auto& k : active)
            if (k == key) return true;
        return false;
    }
    // A display without an entry has just the level asked about, so simple tests need not fill the
    // table.
    std::vector<StripKey> levels(const StripKey& key) const override {
        auto it = levelTable.find(key.display);
        if (it != levelTable.end()) return it->second;
        return {key};
    }
    std::vector<TabBarInfo> tabBars() const override { return tabs; }
    std::optional<Rect> shownFrame(WindowID id) const override {
        auto it = shown.find(id);
        if (it == shown.end()) return std::nullopt;
        return it->second;
    }

    void overlayClosed() override { calls.push_back("overlayClosed"); }
    void resetChord() override { calls.push_back("resetChord"); }
    // Only the level of the key is written, not its display; keys on two displays with the same
    // level give the same text.
    void focusColumnIn(int column, const StripKey& key) override {
        calls.push_back("focusColumn " + std::to_string(column) + " " + std::to_string(key.level));
    }
    void focusWindowIn(WindowID id, const StripKey& key) override {
        calls.push_back("focusWindow " + std::to_string(id) + " " + std::to_string(key.level));
    }
    // The target and the key are left out of the text, so this shows which window was dropped but
    // not where.
    void drop(WindowID id, const DropTarget&, const StripKey&) override {
        calls.push_back("drop " + std::to_string(id));
    }
    void moveColumnHolding(WindowID id, int by, const StripKey&) override {
        calls.push_back("moveColumn " + std::to_string(id) + " " + std::to_string(by));
    }
    void goToStrip(int by) override { calls.push_back("goToStrip " + std::to_string(by)); }
    void goToStripAt(int index, const StripKey&) override {
        calls.push_back("goToStripAt " + std::to_string(index));
    }
    void sendToStripBy(WindowID id, int by) override {
        calls.push_back("sendToStrip " + std::to_string(id) + " " + std::to_string(by));
    }
    void selectTab(const StripKey& key, int column, int index) override {
        calls.push_back("selectTab " + std::to_string(key.level) + " " + std::to_string(column) + " " +
                        std::to_string(index));
    }

    // Running by default, with empty tables; a test fills in just what its case needs.
    bool isRunning = true;
    Config cfg;
    std::map<StripKey, Strip> stripTable;
    PointsByWindow mins;
    std::map<WindowID, BarWindowInfo> windowTable;
    std::vector<Display> displayList;
    std::vector<StripKey> active;
    std::map<std::string, std::vector<StripKey>> levelTable;
    std::vector<TabBarInfo> tabs;
    std::map<WindowID, Rect> shown;
    std::vector<std::string> calls;
};

class FakeHost : public StripBarHost {
  public:
    // Setting gone hides the manager from the code under test, while wm still holds it for the
    // test to read.
    std::shared_ptr<StripBarManager> manager() const override { return gone ? nullptr : wm; }
    bool swipeTracking() const override { return swiping; }
    bool overviewOpen() const override { return overview; }
    // An unknown process gives a null icon.
    IconRef icon(ProcessID pid) const override {
        auto it = icons.find(pid);
        return it == icons.end() ? nullptr : it->second;
    }
    std::shared_ptr<FakeManager> wm = std::make_shared<FakeManager>();
    bool gone = false;
    bool swiping = false;
    bool overview = false;
    std::map<ProcessID, IconRef> icons;
};

class FakeClaims : public HotkeyClaims {
  public:
    // A second claim on the same combination replaces the first action.
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        claims[key(combo)] = action;
    }
    // Counts every call, even when the combination was not claimed, where erase itself does
    // nothing.
    void release(const brevant::KeyCombo& combo) override {
        claims.erase(key(combo));
        ++releases;
    }
    bool claimed(const brevant::KeyCombo& combo) const { return claims.count(key(combo)) > 0; }
    void press(const brevant::KeyCombo& combo) {
        auto it = claims.find(key(combo));
        if (it != claims.end()) {
            // Called through a copy, because the action may release its own claim, which would
            // destroy the stored function while it runs.
            auto action = it->second;
            action();
        }
    }
    // Turns a combination into a pair, which std::map can order without a comparison for KeyCombo.
    // Both parts must match: the same key with other modifiers is another claim.
    static std::pair<std::uint32_t, std::uint32_t> key(const brevant::KeyCombo& c) {
        return {c.keyCode, c.modifiers};
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::function<void()>> claims;
    int releases = 0;
};

class FakePointer : public PointerState {
  public:
    std::optional<Point> location() const override { return at; }
    bool chordModifiersHeld() const override { return chord; }
    // Empty until a test places the pointer, which is how an unknown location is reported.
    std::optional<Point> at;
    bool chord = false;
};

// All three preferences start switched off.
class FakeAppearance : public AppearancePreferences {
  public:
    bool reduceMotion() const override { return reduce; }
    bool increaseContrast() const override { return contrast; }
    bool dark() const override { return darkMode; }
    bool reduce = false;
    bool darkMode = false;
    bool contrast = false;
};

// Widths of 6 points per character in either font, so sizes can be worked out by hand.
class FakeMeasure : public TextMeasure {
  public:
    // size() counts bytes, so plain ASCII text suits it best: "L7 +2" has 5 and measures 30.
    double width(const std::string& text, Font) const override {
        return 6.0 * static_cast<double>(text.size());
    }
};

// Each call makes a new image. Chips compare icons by identity, so two results of this function do
// not count as the same icon.
inline IconRef makeIcon() {
    return std::make_shared<IconImage>(IconImage{1, 1, {0xff0000ffu}});
}

} // namespace varandel::stripbar::test
