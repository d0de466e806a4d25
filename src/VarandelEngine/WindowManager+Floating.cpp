/*
 * Places floating windows on request and remembers, per app, where one last stood. An action first
 * asks for the window's present frame; the answer leads to a target, which is sent, noted and
 * stored as fractions of the display's visible frame. Moves made by other means are stored after a
 * delay, and a newly opened window is put back at the stored place. Only windows that float by
 * rule, with manualFloat unset, take part in that memory. The scratchpad window is handled apart.
 * Answers arrive later, so each callback checks the run again before it acts.
 */
#include "Host/Foundation/UserDefaults.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/LearnedData.h"
#include "VarandelEngine/WindowManager.h"

#include <cmath>
#include <string>

namespace varandel {

namespace {

constexpr double positionTolerance = 12;
constexpr double sizeTolerance = 24;
constexpr double sizeStep = 0.1;
constexpr double smallestWidth = 320;
constexpr double smallestHeight = 200;
constexpr double moveSettleDelay = 0.6;
constexpr double ownWriteWindow = 0.8;
constexpr double scratchpadLaunchWindow = 5.0;
constexpr double scratchpadShare = 0.85;

// The smallest rectangle with whole-point edges that holds the given one.
Rect integral(const Rect& r) {
    // Edges are rounded, not sizes, so the far edge stays covered: x 10.4 with width 100.2 ends at
    // 110.6 and becomes 10 to 111, width 101.
    const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    const double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// Places are fractions of a visible frame; one without area or with a non-finite edge gives none.
bool usableArea(const Rect& r) {
    return r.isFinite() && !r.isEmpty();
}

} // namespace

// Each action listed here has a case in place(). One added only here would be accepted by
// placeFloating() and then dropped by the default branch.
const std::set<Action>& WindowManager::placingFloats() {
    static const std::set<Action> actions{Action::moveLeft, Action::moveRight,        Action::moveUp,
                                          Action::moveDown, Action::fullWidth,        Action::center,
                                          Action::wider,    Action::narrower,         Action::taller,
                                          Action::shorter,  Action::sendToNextDisplay};
    return actions;
}

// True means the action was taken up, not that the window has moved: the frame is asked for and
// the work happens in the callback. An answer is dropped if it comes in a later run, without a
// frame, or once the window is no longer tracked or floating.
bool WindowManager::placeFloating(Action action) {
    if (!placingFloats().contains(action)) return false;
    const auto id = focusedID();
    if (!id) return false;
    auto it = windows.find(*id);
    if (it == windows.end() || it->second->state != ManagedWindow::State::floating) return false;
    std::shared_ptr<ManagedWindow> window = it->second;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    std::weak_ptr<ManagedWindow> weakWindow = window;
    const std::uint64_t run = generation;
    system->frame(window->handle, window->pid, [weak, weakWindow, run, action](std::optional<Rect> frame) {
        auto self = weak.lock();
        auto record = weakWindow.lock();
        if (!self || !record || !frame || !self->isCurrentRun(run)) return;
        if (!self->tracks(*record) || record->state != ManagedWindow::State::floating) return;
        self->place(*record, action, *frame);
    });
    return true;
}

// V is the visible frame of the display the window lies on and T the target. Each case sets T or
// returns, and nothing is sent or stored unless T is finite.
void WindowManager::place(ManagedWindow& window, Action action, Rect from) {
    const Rect F = from;
    if (!F.isFinite()) return;
    const auto here = displayFor(F);
    if (!here || !usableArea(here->visible)) return;
    const Rect V = here->visible;
    auto r = [](double v) { return std::round(v); };

    std::optional<Rect> T;
    switch (action) {
    case Action::moveLeft:
    case Action::moveRight: {
        const bool left = action == Action::moveLeft;
        const double w = r(V.width() / 2);
        T = left ? Rect{V.minX(), V.minY(), w, V.height()} : Rect{V.maxX() - w, V.minY(), w, V.height()};
        // The window already fills this half, so a repeated action carries it on to the neighbour
        // on that side. Without a usable neighbour T stays the half it is in.
        if (near(F, *T)) {
            if (auto next = neighbor(*here, left); next && usableArea(next->visible)) {
                const Rect NV = next->visible;
                const double nw = r(NV.width() / 2);
                // The half that faces the display the window came from.
                T = left ? Rect{NV.maxX() - nw, NV.minY(), nw, NV.height()}
                         : Rect{NV.minX(), NV.minY(), nw, NV.height()};
            }
        }
        break;
    }
    case Action::moveUp:
    case Action::moveDown: {
        const double h = r(V.height() / 2);
        T = action == Action::moveUp ? Rect{V.minX(), V.minY(), V.width(), h}
                                     : Rect{V.minX(), V.maxY() - h, V.width(), h};
        break;
    }
    case Action::fullWidth: {
        auto stored = floatsBeforeFilling.find(window.id);
        // A toggle: the first call stores the frame and fills V, the next one restores it and
        // drops the entry. If the window has left V in the meantime, the old entry is overwritten
        // with the present frame and the window fills V again.
        if (near(F, V) && stored != floatsBeforeFilling.end()) {
            T = stored->second;
            floatsBeforeFilling.erase(stored);
        } else {
            floatsBeforeFilling[window.id] = F;
            T = V;
        }
        break;
    }
    case Action::center: {
        // The size only ever shrinks, to fit V; a smaller window keeps its size and just moves.
        const double w = std::min(V.width(), F.width()), h = std::min(V.height(), F.height());
        T = Rect{r(V.midX() - w / 2), r(V.midY() - h / 2), w, h};
        break;
    }
    case Action::wider:
    case Action::narrower: {
        // A step is a tenth of the visible width, spread over both sides: with V 1440 wide, 800
        // becomes 944 and each side moves by 72. Narrowing 400 would give 256, which the lower
        // bound lifts to 320. The inner minimum keeps that bound from exceeding V on a display
        // narrower than 320.
        const double step = sizeStep * V.width() * (action == Action::narrower ? -1 : 1);
        const double width =
            std::min(V.width(), std::max(std::min(smallestWidth, V.width()), F.width() + step));
        T = Parking::fit({F.midX() - width / 2, F.minY(), width, F.height()}, V);
        break;
    }
    case Action::taller:
    case Action::shorter: {
        // The same rule around the vertical centre: with V 900 high, shortening 250 would give
        // 160, which is lifted to 200.
        const double step = sizeStep * V.height() * (action == Action::shorter ? -1 : 1);
        const double height =
            std::min(V.height(), std::max(std::min(smallestHeight, V.height()), F.height() + step));
        T = Parking::fit({F.minX(), F.midY() - height / 2, F.width(), height}, V);
        break;
    }
    case Action::sendToNextDisplay: {
        std::vector<const Display*> enabled;
        for (const auto& d : displays)
            if (!isDisabled(d)) enabled.push_back(&d);
        if (enabled.size() < 2) return;
        // The index keeps this value when the window's own display is disabled; there is then no
        // position to count from and nothing happens. Otherwise the order wraps from the last
        // enabled display to the first.
        std::size_t index = enabled.size();
        for (std::size_t i = 0; i < enabled.size(); ++i)
            if (enabled[i]->uuid == here->uuid) index = i;
        if (index == enabled.size()) return;
        const Rect NV = enabled[(index + 1) % enabled.size()]->visible;
        if (!usableArea(NV)) return;
        // The origin keeps its fraction of the visible frame while the size is kept, or cut to the
        // new display: 360 points into a width of 1440 is a quarter, so 480 points into a width of
        // 1920.
        T = Parking::fit({(F.minX() - V.minX()) / V.width() * NV.width() + NV.minX(),
                          (F.minY() - V.minY()) / V.height() * NV.height() + NV.minY(),
                          std::min(F.width(), NV.width()), std::min(F.height(), NV.height())},
                         NV);
        break;
    }
    default:
        return;
    }
    if (!T || !T->isFinite()) return;

    const Rect frame = integral(*T);
    EngineLog::layout()([&] { return window.logName() + " placed (" + std::string(toString(action)) + ")"; });
    // The same whole-point frame goes to the window, the animator, the writer and the stored
    // place, so none of them works from the unrounded target.
    send(window.id, frame, true);
    animator->assume(window.id, frame);
    writer->noteApplied(window.id, frame);
    rememberFloatPlace(window, frame);
    overlays->refresh();
}

bool WindowManager::near(const Rect& a, const Rect& b) {
    // The slack lets a window whose app settled on a slightly different size still count as being
    // there. Against a half 720 wide, a width of 700 passes, while 690 is 30 off and does not.
    return std::fabs(a.minX() - b.minX()) < positionTolerance &&
           std::fabs(a.minY() - b.minY()) < positionTolerance &&
           std::fabs(a.width() - b.width()) < sizeTolerance &&
           std::fabs(a.height() - b.height()) < sizeTolerance;
}

std::optional<Display> WindowManager::neighbor(const Display& of, bool left) const {
    // Only horizontal centres are compared, so a display straight above or below, with the same
    // midX, is neither left nor right. Among those on the wanted side the one closest in midX
    // wins.
    const double mid = of.frame.midX();
    const Display* best = nullptr;
    for (const auto& d : displays) {
        if (d.uuid == of.uuid || isDisabled(d)) continue;
        const double m = d.frame.midX();
        if (left ? !(m < mid) : !(m > mid)) continue;
        // Strict comparison: on equal midX the earlier display stays.
        if (!best || (left ? m > best->frame.midX() : m < best->frame.midX())) best = &d;
    }
    if (!best) return std::nullopt;
    return *best;
}

bool WindowManager::tracks(const ManagedWindow& window) const {
    auto it = windows.find(window.id);
    // The address is compared as well as the ID, so a record that has been replaced by another
    // under the same ID does not count as tracked.
    return it != windows.end() && it->second.get() == &window;
}

bool WindowManager::floatsByRule(const ManagedWindow& window) const {
    const AppRule* rule = config.rule(window.bundleID, window.title);
    return rule && rule->float_;
}

// ---- Remembered places ------------------------------------------------------------------------

learned::FloatPlaces WindowManager::floatPlaces() const {
    return learned::readFloatPlaces(defaults.get());
}

void WindowManager::rememberFloatPlace(const ManagedWindow& window, Rect frame) {
    if (window.manualFloat || !floatsByRule(window)) return;
    if (learned::isStandIn(window.bundleID) || !frame.isFinite()) return;
    const auto d = displayFor(frame);
    if (!d || !usableArea(d->visible)) return;
    const Rect V = d->visible;
    auto places = floatPlaces();
    // One place per bundle ID, the latest replacing the one before. With V at 0,25 and 1440×875, a
    // frame at 360,25 of 720×875 is stored as 0.25, 0, 0.5, 1.
    places[window.bundleID] = {(frame.minX() - V.minX()) / V.width(), (frame.minY() - V.minY()) / V.height(),
                               frame.width() / V.width(), frame.height() / V.height()};
    learned::writeFloatPlaces(defaults.get(), places);
    noteLearned(LearnedKind::floatPlace, window.bundleID);
}

void WindowManager::floatingWindowMoved(ManagedWindow& window) {
    if (window.manualFloat || !floatsByRule(window)) return;
    auto it = windows.find(window.id);
    if (it == windows.end() || it->second.get() != &window) return;
    // One check at a time is pending for a window. Further moves during the delay share it, since
    // the frame is read only when the check runs.
    if (!floatMoveChecks.insert(window.id).second) return;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    std::weak_ptr<ManagedWindow> weakWindow = it->second;
    const std::uint64_t run = generation;
    const WindowID id = window.id;
    scheduler->after(moveSettleDelay, [weak, weakWindow, run, id] {
        auto self = weak.lock();
        if (!self) return;
        // Erased ahead of the other tests, which may return early; an entry left behind would
        // block every later check for this ID.
        self->floatMoveChecks.erase(id);
        auto record = weakWindow.lock();
        if (!record || !self->isCurrentRun(run) || !self->tracks(*record)) return;
        if (record->state != ManagedWindow::State::floating) return;
        // A size written by the frame writer just now: the movement was our own.
        if (self->writer->resizedRecently(id, ownWriteWindow)) return;
        // With the lowest button bit set a drag may still be going on, so the wait starts over.
        // The nested call can enter the ID again only because it was erased above.
        if (self->input->pressedButtons() & 1) {
            self->floatingWindowMoved(*record);
            return;
        }
        self->system->frame(record->handle, record->pid, [weak, weakWindow, run](std::optional<Rect> frame) {
            auto self = weak.lock();
            auto record = weakWindow.lock();
            if (!self || !record || !frame || !self->isCurrentRun(run)) return;
            if (!self->tracks(*record) || record->state != ManagedWindow::State::floating) return;
            self->rememberFloatPlace(*record, *frame);
        });
    });
}

void WindowManager::openedFloating(ManagedWindow& window, std::optional<Rect> at) {
    if (window.manualFloat || !floatsByRule(window)) return;
    const auto places = floatPlaces();
    auto it = places.find(window.bundleID);
    if (it == places.end() || it->second.size() != 4) return;
    const auto& p = it->second;
    // A finite frame picks the display it lies on, and no frame at all picks the first display. A
    // frame that is given but not finite picks none, and the window stays where it is.
    std::optional<Display> d;
    if (at && at->isFinite())
        d = displayFor(*at);
    else if (!at && !displays.empty())
        d = displays.front();
    if (!d || !usableArea(d->visible)) return;
    const Rect V = d->visible;
    // Undoes the fractions on this display: 0.25, 0, 0.5, 1 on a visible frame at 0,25 of
    // 1920×1055 gives 480,25 and 960×1055.
    const Rect wanted{V.minX() + p[0] * V.width(), V.minY() + p[1] * V.height(), p[2] * V.width(),
                      p[3] * V.height()};
    // A stored place too large to compute, or one without area, is no place to open at.
    if (!usableArea(wanted)) return;
    const Rect frame = integral(Parking::fit(wanted, V));
    if (!frame.isFinite()) return;
    EngineLog::layout()(
        [&] { return window.logName() + " opens where " + window.appName + "'s last one was"; });
    send(window.id, frame, true);
    animator->assume(window.id, frame);
    writer->noteApplied(window.id, frame);
}

void WindowManager::forgetFloatPlaces(const std::optional<std::string>& bundleID) {
    auto places = floatPlaces();
    if (bundleID)
        places.erase(*bundleID);
    else
        places.clear();
    learned::writeFloatPlaces(defaults.get(), places);
    forgetWhenLearned(LearnedKind::floatPlace, bundleID);
    EngineLog::layout()([&] {
        return (bundleID ? *bundleID + "'s" : std::string("floating windows'")) + " places forgotten";
    });
}

// ---- Scratchpad window placement --------------------------------------------------------------

std::optional<Display> WindowManager::scratchpadTarget() const {
    if (auto d = displayAt(input->pointer())) return d;
    if (!displays.empty()) return displays.front();
    return std::nullopt;
}

void WindowManager::scratchpadWindowAppeared(const ManagedWindow& window) {
    if (!config.scratchpadApp || window.bundleID != *config.scratchpadApp || !scratchpadCalled) return;
    // The negated comparison also turns away a time difference that is not a number.
    if (!(scheduler->now() - *scratchpadCalled < scratchpadLaunchWindow)) return;
    const auto target = scratchpadTarget();
    if (!target) return;
    // One call brings one window: with the mark cleared, a second window of the app stays where it
    // opens. Without a target display the mark is kept.
    scratchpadCalled.reset();
    bringScratchpad(window, *target);
}

void WindowManager::bringScratchpad(const ManagedWindow& window, const Display& to) {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    const std::uint64_t run = generation;
    const WindowHandle handle = window.handle;
    const ProcessID pid = window.pid;
    const Rect V = to.visible;
    system->frame(handle, pid, [weak, run, handle, pid, V](std::optional<Rect> frame) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(run) || !frame) return;
        const Rect F = *frame;
        if (!usableArea(V) || !usableArea(F)) return;
        const Rect shown = F.intersection(V);
        const double shownArea = shown.width() * shown.height();
        // A window with at least half its area inside V stays put; for 800×600 that is 240000 of
        // 480000.
        if (!shown.isEmpty() && !(shownArea < F.width() * F.height() / 2)) return;
        // Shrinks a window that is too big but enlarges none: with V 1440 wide, 1400 becomes 1224,
        // and 800 stays 800.
        const double w = std::min(F.width(), scratchpadShare * V.width());
        const double h = std::min(F.height(), scratchpadShare * V.height());
        self->system->setFrame(handle, pid,
                               {std::round(V.midX() - w / 2), std::round(V.midY() - h / 2), w, h});
    });
}

} // namespace varandel
