/*
 * Test doubles that stand in for the panels, pointer, window manager host and hot-key claims
 * behind the edge tabs and jump labels. They draw nothing: a call from the code under test ends up
 * as a public field, a line in a log, or both. Callbacks handed over through setHandlers, watch or
 * claim are stored, and a test fires them itself to play the user's part. Surfaces and panels
 * write to logs held by shared pointer, so several of them can share one log and a test can check
 * the order of calls across them.
 */
#pragma once

#include "Varandel/Overlays/EdgeTabs.h"
#include "Varandel/Overlays/JumpLabels.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Recording stand-ins for what the edge tabs and jump labels draw on and listen to.
namespace varandel::edgetabstest {

struct SurfaceLog {
    std::vector<std::string> calls;
    // The answer of textWidth() for the surfaces sharing this log; changing it here takes effect
    // at their next call.
    double textWidth = 100;
};

// One tab's panel: records every call and lets a test hover and click it.
class FakeSurface final : public EdgeTabSurface {
  public:
    FakeSurface(EdgeTabSide side, bool inCaptures, std::shared_ptr<SurfaceLog> log)
        : side(side), captures(inCaptures), log(std::move(log)) {}

    bool inCaptures() const override { return captures; }
    void setHandlers(std::function<void(bool)> h, std::function<void()> c) override {
        hover = std::move(h);
        click = std::move(c);
    }
    void setContent(const std::string& t, const std::string& d, ProcessID p) override {
        title = t;
        detail = d;
        pid = p;
        note("content");
    }
    void setMode(EdgeTabMode m) override {
        mode = m;
        note(std::string("mode ") + std::string(toString(m)));
    }
    double textWidth() const override { return log->textWidth; }
    void setFrame(const Rect& f) override {
        frame = f;
        note("frame");
    }
    void setAlpha(double a) override {
        alpha = a;
        // The cast cuts the percentage off instead of rounding it: 0.5 is logged as 50, but 0.29 *
        // 100 falls just below 29 and is logged as 28.
        note("alpha " + std::to_string(static_cast<int>(a * 100)));
    }
    void fade(double a, double seconds) override {
        // No time passes here: alpha holds the fade's end value at once, and the duration is only
        // kept for tests to read.
        alpha = a;
        fadeSeconds = seconds;
        note("fade " + std::to_string(static_cast<int>(a * 100)));
    }
    void orderFront() override {
        shown = true;
        note("front");
    }
    void orderOut() override {
        shown = false;
        note("out");
    }

    EdgeTabSide side;
    bool captures;
    std::shared_ptr<SurfaceLog> log;
    // Empty until setHandlers has run; calling an empty one throws std::bad_function_call.
    std::function<void(bool)> hover;
    std::function<void()> click;
    std::string title, detail;
    ProcessID pid = 0;
    EdgeTabMode mode = EdgeTabMode::resting;
    Rect frame;
    double alpha = 1;
    // Negative until the first fade, so a fade of 0 seconds can be told from none.
    double fadeSeconds = -1;
    bool shown = false;

  private:
    // The side comes first, as it is what tells surfaces apart in a shared log.
    void note(const std::string& what) { log->calls.push_back(std::string(toString(side)) + " " + what); }
};

class FakePointer final : public EdgeTabPointer {
  public:
    Point position() const override { return at; }
    void watch(std::function<void()> m) override {
        moved = std::move(m);
        // Counts calls to watch and is not lowered by unwatch, so watching anew after a stop shows
        // as 2.
        ++watches;
    }
    void unwatch() override { moved = nullptr; }
    // The user moves the pointer there.
    void move(Point to) {
        // Set before the callback runs, so a handler that asks position() gets the new place.
        at = to;
        if (moved) moved();
    }

    Point at{-5000, -5000};
    std::function<void()> moved;
    int watches = 0;
};

struct FakeHost final : EdgeTabsHost, JumpLabelsHost {
    // Weak, so the host does not keep the manager alive; manager() returns null once its last
    // owner lets go.
    std::weak_ptr<WindowManager> wm;
    bool overview = false;
    std::shared_ptr<WindowManager> manager() const override { return wm.lock(); }
    bool overviewOpen() const override { return overview; }
};

// The registry's claims as the hot-key registry keeps them: one action per combination.
class FakeClaims final : public HotkeyClaims {
  public:
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        // A second claim on the same combination replaces the first action, while the log keeps
        // both claims.
        actions[combo] = std::move(action);
        calls.push_back("claim " + std::to_string(combo.keyCode));
    }
    void release(const brevant::KeyCombo& combo) override {
        // Releasing a combination that has no claim changes nothing in the map but is still
        // logged.
        actions.erase(combo);
        calls.push_back("release " + std::to_string(combo.keyCode));
    }
    // The combination is pressed: its claim's action runs, if there is one.
    bool press(const brevant::KeyCombo& combo) {
        auto found = actions.find(combo);
        if (found == actions.end() || !found->second) return false;
        // Run from a copy, because the action may release or claim its own combination again,
        // which would destroy or replace the stored function while it runs.
        auto action = found->second;
        action();
        return true;
    }
    std::unordered_map<brevant::KeyCombo, std::function<void()>> actions;
    std::vector<std::string> calls;
};

// One display's labels panel: records what it shows and lets a test type and click.
struct PanelLog {
    std::vector<std::string> calls;
};
class FakeJumpPanel final : public JumpLabelPanel {
  public:
    FakeJumpPanel(std::string uuid, std::shared_ptr<PanelLog> log)
        : uuid(std::move(uuid)), log(std::move(log)) {}
    void setHandlers(std::function<void(const std::string&)> k, std::function<void()> c) override {
        key = std::move(k);
        close = std::move(c);
    }
    // Chips and frame are kept but not logged, so the log shows only the order of front, keys and
    // out.
    void setChips(const std::vector<JumpChip>& c) override { chips = c; }
    void place(const Rect& f) override { frame = f; }
    void orderFront() override {
        shown = true;
        log->calls.push_back(uuid + " front");
    }
    void takeKeys() override { log->calls.push_back(uuid + " keys"); }
    void orderOut() override {
        shown = false;
        log->calls.push_back(uuid + " out");
    }

    std::string uuid;
    std::shared_ptr<PanelLog> log;
    std::function<void(const std::string&)> key;
    std::function<void()> close;
    std::vector<JumpChip> chips;
    Rect frame;
    bool shown = false;
};

} // namespace varandel::edgetabstest
