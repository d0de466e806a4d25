/*
 * Plays a seeded run of random user, app and manager actions against a window manager on the
 * in-memory platform, and reports the first step that breaks a rule. A run starts on two displays
 * with three apps and nine windows. For each step it draws an action, carries it out, lets time
 * pass so the effects land, then checks the whole state. All choices come from one generator, and
 * many draws depend on the state reached, so adding, removing or reordering a draw gives the same
 * seed a different run from that point on.
 */
#include "VarandelEngine/RandomRun.h"

#include "VarandelEngine/support/EngineInvariants.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

namespace varandel::randomtest {

namespace {

// The display sets a run moves between: one display, two side by side, three with one below, the
// first one gone, and the first one smaller.
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const Display kRight = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");
const Display kBelow = TestPlatform::display("below", {0, 900, 1280, 800}, 3, "Below");
// It has the same uuid and number as the full-size left display, so going from one to the other is
// a change of size and not a swap of displays. Beside the right display it leaves a gap, from 1280
// to 1440.
const Display kLeftSmall = TestPlatform::display("left", {0, 0, 1280, 800}, 1, "Left");

// The order counts: a run starts with the set at index 1, left and right side by side. The last
// set is the three displays without the left one. No set is empty, so a run always has a display
// to put windows on.
const std::vector<std::vector<Display>>& displaySets() {
    static const std::vector<std::vector<Display>> sets{
        {kLeft}, {kLeft, kRight}, {kLeft, kRight, kBelow}, {kRight}, {kLeftSmall, kRight}, {kRight, kBelow},
    };
    return sets;
}

// Two names differ only in case, one starts with a letter outside ASCII and one has blanks at both
// ends, so naming a strip and going to it by name also meet near-equal and untidy text.
const std::vector<std::string> kNames{"Mail", "mail", "Code", "Écrits", "  Notes  "};
constexpr ProcessID kApps[] = {10, 20, 30};

// Position first, then size: a frame at 100, 50 that is 800 wide and 600 high reads "100,50
// 800x600".
std::string frameText(const Rect& r) {
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

// Overlays that answer as the app's do: the Overview and the timeline, closing, tell the manager,
// which settles focus then.
class AnsweringOverlays : public TestOverlays {
  public:
    // Held weakly, so the overlays do not keep the manager alive. While no manager is set, or once
    // it is gone, lock() gives null and closing tells no one.
    std::weak_ptr<WindowManager> manager;
    void closeOverview() override {
        // Read before the base class closes it, since afterwards the answer is lost. Closing an
        // Overview that was not open must not be reported as a close.
        const bool wasOpen = overviewOpen();
        TestOverlays::closeOverview();
        if (auto m = manager.lock(); m && wasOpen) m->overlayClosed();
    }
    void closeTimeline() override {
        const bool wasOpen = timelineOpen();
        TestOverlays::closeTimeline();
        if (auto m = manager.lock(); m && wasOpen) m->overlayClosed();
    }
};

// The manager over the in-memory platform with those overlays.
struct Rig : enginetest::EngineRig {
    // The overlays go into the platform before the manager is created on it, and learn of the
    // manager afterwards, because wm does not exist until then.
    explicit Rig(Config config) {
        auto answering = std::make_shared<AnsweringOverlays>();
        platform.overlays = answering;
        createManager(std::move(config));
        answering->manager = wm;
    }
};

// One Runner serves one run. The desktop, the generator and the undo count carry on from step to
// step, so a second go() would continue from where the first ended.
class Runner {
  public:
    explicit Runner(unsigned seed) : rng(seed), e(config(seed)) {
        e.checksInvariants = false; // checked after each whole step below, with the seed and the steps
        // Displays come before windows, because randomFrame() places each window on one of the
        // displays shown.
        e.system().setDisplays(displaySets()[1]);
        e.system().setFocusesFrontOnClose(true);
        for (ProcessID pid : kApps) {
            e.system().addApp(pid, "com.example.app" + std::to_string(pid), "App" + std::to_string(pid));
            // Titles count up from the pid: app 10 gets "Window 10", "Window 11" and "Window 12".
            for (int i = 0; i < 3; ++i)
                e.system().addWindow(pid, "Window " + std::to_string(pid + i), randomFrame());
        }
        e.startAndSettle();
    }

    // Runs until the steps are used up or a step shows a fault. On a fault, result.steps is the
    // number of the failing step and the log ends with it, so the same seed with that many steps
    // stops at the same place.
    RunResult go(int steps, const std::function<void(WindowManager&, int)>& meddle) {
        RunResult result;
        for (int step = 1; step <= steps; ++step) {
            result.steps = step;
            // Marks where this step's writes begin in the writer's list of calls, so the check can
            // tell them from those of earlier steps.
            framesFrom = e.writer().calls().size();
            std::vector<std::string> faults;
            result.log.push_back(takeStep(faults));
            // Comes after the step and before the wait, so whatever the caller changes here
            // settles and is checked as part of the same step.
            if (meddle) meddle(*e.wm, step);
            // Long enough for every delayed answer, focus confirmation and resize check to land.
            e.advance(2);
            // A fault found while undoing or redoing is reported alone; the general check runs
            // only when the step itself found none.
            if (faults.empty()) faults = invariants::stateFaults(*e.wm, e.writer(), e.system(), framesFrom);
            result.mostWindows = std::max(result.mostWindows, static_cast<int>(e.wm->windows.size()));
            for (const auto& [key, strip] : e.wm->strips)
                result.mostLevels = std::max(result.mostLevels, static_cast<int>(e.wm->levels(key).size()));
            result.undosChecked = undosChecked;
            if (!faults.empty()) {
                result.faults = std::move(faults);
                return result;
            }
        }
        return result;
    }

  private:
    // Every other seed animates its layouts; each step waits until they have landed.
    static Config config(unsigned seed) {
        Config c;
        c.animate = seed % 2 == 0;
        return c;
    }

    // Both ends are included and lo must not exceed hi, which is why callers deal with empty lists
    // before asking for an index up to size - 1. The standard leaves the distribution's method to
    // each library, so a seed may play out differently with another standard library.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    Rect randomFrame() {
        const auto& shown = e.system().displays();
        const Display& d =
            shown.empty() ? kLeft : shown[static_cast<std::size_t>(pick(0, int(shown.size()) - 1))];
        // The braces make the four draws happen from left to right, which a seed relies on. A
        // frame may stick out of its display: 400 in from the left and 900 wide reaches 1300, more
        // than the 1280 of the smaller displays.
        return {d.visible.x() + pick(0, 400), d.visible.y() + pick(0, 200), double(pick(300, 900)),
                double(pick(200, 700))};
    }

    // A window of the desktop, tracked or not; none when there is none.
    std::optional<WindowID> someWindow() {
        std::vector<WindowID> all;
        for (ProcessID pid : kApps)
            for (WindowID id : e.system().windowsOf(pid))
                all.push_back(id);
        if (all.empty()) return std::nullopt;
        return all[static_cast<std::size_t>(pick(0, int(all.size()) - 1))];
    }

    // A tiled window, the focused one more often than not.
    std::optional<WindowID> someTiled() {
        // The 60 percent draw happens only when a window is focused, so the focus also decides how
        // many numbers a step uses up.
        if (auto f = e.wm->focusedID(); f && chance(60)) return f;
        std::vector<WindowID> tiled;
        for (const auto& [id, w] : e.wm->windows)
            if (w->state == ManagedWindow::State::tiled) tiled.push_back(id);
        if (tiled.empty()) return std::nullopt;
        return tiled[static_cast<std::size_t>(pick(0, int(tiled.size()) - 1))];
    }

    // Draws again until the action is something other than toggleTiling. Undo and redo can come
    // out of here too, and takeStep() passes them on to undoOrRedo().
    Action someAction() {
        const auto& all = allActions();
        for (;;) {
            const Action a = all[static_cast<std::size_t>(pick(0, int(all.size()) - 1))];
            // Pausing tiling is a step of its own, taken more rarely.
            if (a != Action::toggleTiling) return a;
        }
    }

    // One step: carried out, and described in words a person can replay by hand.
    std::string takeStep(std::vector<std::string>& faults) {
        WindowManager& m = *e.wm;
        // The tests below are upper bounds on one draw, so each branch's share is its bound less
        // the one before: 8 in 100 steps open a window (51 to 58), 2 in 100 change the width (91
        // and 92). The branches must stay in rising order, and what is left, 99 and 100, toggles
        // tiling.
        const int kind = pick(1, 100);
        if (kind <= 45) {
            const Action a = someAction();
            // Sent through the checked path, so that an undo drawn as an ordinary action is also
            // compared with what was recorded.
            if (a == Action::undo || a == Action::redo) return undoOrRedo(a, faults);
            m.perform(a);
            return "perform " + std::string(toString(a));
        }
        if (kind <= 50) return undoOrRedo(chance(70) ? Action::undo : Action::redo, faults);
        if (kind <= 58) {
            const ProcessID pid = kApps[pick(0, 2)];
            TestWindow w{.pid = pid, .title = "New " + std::to_string(pick(1, 999)), .frame = randomFrame()};
            if (chance(10)) w.standard = false;
            if (chance(5)) w.fixedSize = true;
            const std::string what =
                std::string(w.standard ? "" : "non-standard ") + (w.fixedSize ? "fixed-size " : "");
            const WindowID id = e.system().openWindow(w);
            // An app that keeps its window's size says so when a size is written, as apps do.
            if (w.fixedSize) e.writer().keepSize(id, w.frame.size);
            if (chance(70)) e.system().userFocus(id);
            return "open " + what + "window " + std::to_string(id) + " of app " + std::to_string(pid) +
                   " at " + frameText(w.frame);
        }
        if (kind <= 66) {
            auto id = someWindow();
            if (!id) return "close nothing";
            e.system().closeWindow(*id);
            return "close window " + std::to_string(*id);
        }
        if (kind <= 71) {
            // A user clicks a window that shows: a minimized one is restored first, as the system
            // does when one is picked from a taskbar or a window list.
            auto id = someWindow();
            if (!id) return "focus nothing";
            if (e.system().window(*id)->minimized) {
                e.system().userMinimize(*id, false);
                e.system().userFocus(*id);
                return "user restores and focuses window " + std::to_string(*id);
            }
            e.system().userFocus(*id);
            return "user focuses window " + std::to_string(*id);
        }
        if (kind <= 74) {
            auto id = someWindow();
            if (!id) return "minimize nothing";
            // Worked out before the change, so that it names the new state: a minimized window is
            // restored and any other is minimized.
            const bool minimized = !e.system().window(*id)->minimized;
            e.system().userMinimize(*id, minimized);
            return std::string(minimized ? "minimize" : "restore") + " window " + std::to_string(*id);
        }
        if (kind <= 76) {
            auto id = someWindow();
            if (!id) return "full screen nothing";
            const bool full = !e.system().window(*id)->fullScreen;
            e.system().userSetFullScreen(*id, full);
            return std::string(full ? "enter" : "leave") + " full screen with window " + std::to_string(*id);
        }
        if (kind <= 81) {
            auto id = someTiled();
            if (!id) return "send nothing";
            if (chance(50)) {
                const int by = chance(50) ? -1 : 1;
                m.sendToStripBy(*id, by);
                return "send window " + std::to_string(*id) + " by " + std::to_string(by) + " levels";
            }
            // Starts at -1 and goes up to 4, so the manager is also asked for a negative index
            // and, with fewer than five levels, for one past the last.
            const int index = pick(-1, 4);
            m.sendToStrip(*id, index);
            return "send window " + std::to_string(*id) + " to level index " + std::to_string(index);
        }
        if (kind <= 84) {
            auto key = m.workingKey();
            if (!key) return "go to no level";
            const int index = pick(0, 3);
            m.goToStripAt(index, *key);
            return "go to level index " + std::to_string(index);
        }
        if (kind <= 87) {
            const std::string& name = kNames[static_cast<std::size_t>(pick(0, int(kNames.size()) - 1))];
            if (chance(50)) {
                m.nameStripHere(chance(85) ? std::optional<std::string>(name) : std::nullopt);
                return "name the strip here \"" + name + "\"";
            }
            m.goToStripNamed(name);
            return "go to the strip named \"" + name + "\"";
        }
        if (kind <= 90) {
            const auto& sets = displaySets();
            // Drawn from all the sets, the current one included, so a step may announce displays
            // that have not changed.
            const int n = pick(0, int(sets.size()) - 1);
            e.system().changeDisplays(sets[static_cast<std::size_t>(n)]);
            std::string names;
            for (const auto& d : sets[static_cast<std::size_t>(n)])
                names += (names.empty() ? "" : " + ") + d.uuid + " " + frameText(d.frame);
            return "displays become " + names;
        }
        if (kind <= 92) {
            // Not a number is among the widths because it fails every ordinary range comparison.
            // The draw below goes up to 7 to match these eight entries, and must change along with
            // them.
            const double fractions[] = {0.05, 0.1, 0.25, 0.5,
                                        0.75, 1.0, 1.5,  std::numeric_limits<double>::quiet_NaN()};
            const double f = fractions[pick(0, 7)];
            m.setWidth(f);
            std::ostringstream out;
            out << "set the width to " << f;
            return out.str();
        }
        if (kind <= 94) {
            auto id = someTiled();
            if (!id) return "move nothing by hand";
            const Rect to = randomFrame();
            e.system().userMoveWindow(*id, to);
            // A fixed-size window moved by its app takes the new size as the one to keep;
            // otherwise the writer would go on answering with the size from when it opened.
            if (e.system().window(*id)->fixedSize) e.writer().keepSize(*id, to.size);
            return "the app moves window " + std::to_string(*id) + " to " + frameText(to);
        }
        if (kind <= 96) {
            auto id = someWindow();
            if (!id) return "focus no window by command";
            m.focusWindow(*id);
            return "focus window " + std::to_string(*id) + " by command";
        }
        if (kind <= 98) {
            auto key = m.currentKey();
            if (!key) return "move no column";
            auto it = m.strips.find(*key);
            // An empty strip has to stop here: it would leave pick() with the range 0 to -1.
            if (it == m.strips.end() || it->second.isEmpty()) return "move no column";
            const auto windows = it->second.windows();
            const WindowID id = windows[static_cast<std::size_t>(pick(0, int(windows.size()) - 1))];
            if (chance(50)) {
                // A new column may also go after the last, so its upper end is the count itself:
                // with a count of 3 it is drawn from 0 to 3, while a stack's first number stays
                // within 0 to 2.
                const DropTarget target =
                    chance(50) ? DropTarget{DropNewColumn{pick(0, it->second.count())}}
                               : DropTarget{DropStack{pick(0, it->second.count() - 1), pick(0, 2)}};
                m.drop(id, target, *key);
                return "drop window " + std::to_string(id) + " on the strip bar";
            }
            const int by = pick(-2, 2);
            m.moveColumnHolding(id, by, *key);
            return "move the column of window " + std::to_string(id) + " by " + std::to_string(by);
        }
        m.perform(Action::toggleTiling);
        return "pause or resume tiling";
    }

    // Undo and redo, held to what they recorded.
    std::string undoOrRedo(Action a, std::vector<std::string>& faults) {
        WindowManager& m = *e.wm;
        const bool undoing = a == Action::undo;
        const std::optional<StripKey> key = m.currentKey();
        const std::map<StripKey, std::vector<Strip>>& stack = undoing ? m.undoStack : m.redoStack;
        // Copies, taken before the action, since performing it changes the stacks and strips they
        // are read from. The key is read early for the same reason: the comparison must stay on
        // the strip the record belongs to.
        std::optional<Strip> recorded, before;
        if (key) {
            if (auto s = stack.find(*key); s != stack.end() && !s->second.empty())
                recorded = s->second.back();
            if (auto s = m.strips.find(*key); s != m.strips.end()) before = s->second;
        }
        m.perform(a);
        if (recorded && before) {
            // Redos count as well, and so does a comparison that fails.
            ++undosChecked;
            auto after = m.strips.find(*key);
            if (after == m.strips.end())
                faults.push_back("undo: strip " + key->display + " is gone after " +
                                 std::string(undoing ? "undo" : "redo"));
            else
                for (auto& fault : invariants::undoFaults(*recorded, *before, after->second))
                    faults.push_back(std::move(fault));
            return std::string(undoing ? "undo" : "redo") + " to " + invariants::describe(*recorded);
        }
        return std::string(undoing ? "undo" : "redo") + " with nothing recorded";
    }

    std::mt19937 rng;
    Rig e;
    std::size_t framesFrom = 0;
    int undosChecked = 0;
};

} // namespace

// The step in the first line is the last one carried out, and matches the last number in the list,
// since go() logs one line per step and both count from 1.
std::string RunResult::report(unsigned seed) const {
    std::ostringstream out;
    out << "seed " << seed << ", step " << steps << " of the run:\n";
    for (const auto& fault : faults)
        out << "  " << fault << "\n";
    out << "steps that lead there:\n";
    for (std::size_t i = 0; i < log.size(); ++i)
        out << "  " << i + 1 << ". " << log[i] << "\n";
    return out.str();
}

// Each call builds its own desktop, manager and generator, so runs do not affect one another and
// can be replayed in any order.
RunResult run(unsigned seed, int steps, const std::function<void(WindowManager&, int)>& meddle) {
    Runner runner(seed);
    return runner.go(steps, meddle);
}

} // namespace varandel::randomtest
