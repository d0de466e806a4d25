/*
 * Tests elements for windows, apps and the whole system, and the observers that report their
 * changes, against a window server running on a private display. A test has a client open windows
 * described by option strings, waits until the server shows them, and then reads or writes
 * attributes through an element. Element writes are read back with no wait in between, so a write
 * has to have taken effect by the time it returns. Observer callbacks run on the shared
 * accessibility thread and push into recorders that the test thread waits on. To show that
 * something did not arrive, a test first lets the event hub catch up.
 */
#include "Host/Desktop/Accessibility.h"
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/EventHub.h"
#include "Host/Desktop/support/DesktopTest.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <thread>

namespace accessibility_tests {

using desktoptest::DesktopTest;
using desktoptest::Recorder;
using desktoptest::TestClient;
using host::Desktop;
using host::Element;
using host::ElementError;
using host::ElementObserver;
using host::ElementValue;
using host::Point;
using host::Rect;
using host::Size;

namespace {

// Owns what the tests share: the desktop, the observers made on it, and the recorders their
// callbacks write into. These have to go in the order observers, desktop, recorders, which
// TearDown and the member order see to together.
class AccessibilityFixture : public DesktopTest {
  protected:
    // A fatal failure here makes the test framework skip the test body but still run TearDown,
    // which copes because clearing an empty vector and resetting a null pointer do nothing.
    void SetUp() override {
        DesktopTest::SetUp();
        Desktop::Options options;
        options.displayName = display();
        // With no folder of desktop entries, an app's title can come only from its windows. That
        // is why a later test expects "Alpha", the window class.
        options.applicationFolders = {};
        std::string error;
        desktop = Desktop::open(options, &error);
        ASSERT_TRUE(desktop) << error;
        // The window server has to hold the screen before a client opens anything, or early
        // windows would be mapped without it.
        ASSERT_TRUE(desktop->windowServer()->waitUntilGranted(true, 10.0));
    }
    void TearDown() override {
        // Observers were created on this desktop and call into the recorders, so the fixture lets
        // go of them before it closes the desktop.
        observers.clear();
        desktop.reset();
        DesktopTest::TearDown();
    }
    Element window(xcb_window_t w) { return Element::window(desktop, w); }
    Element app(std::int32_t pid) { return Element::application(desktop, pid); }
    // Gives nullopt both when the read fails and when the value has another type. Comparing the
    // result with a plain value is therefore strict: a failed read of "minimized" does not pass as
    // false, because an empty optional equals no value.
    template <typename T> std::optional<T> read(const Element& e, const std::string& attribute) {
        ElementValue v;
        if (host::copyAttributeValue(e, attribute, v) != ElementError::success) return std::nullopt;
        if (const T* t = std::get_if<T>(&v)) return *t;
        return std::nullopt;
    }
    // Asks the server through the test's own connection x(), not through an element, so waiting
    // for a window does not depend on the attributes being tested.
    bool viewable(xcb_window_t w) { return host::readWindow(x(), w, host::readAttributes).viewable(); }

    // An observer of one app whose callbacks record (notification, window, thread name).
    struct Seen {
        std::string name;
        std::uint32_t window;
        std::string thread;
        bool operator==(const Seen&) const = default;
    };
    // Makes an observer for one app and puts its source on the shared accessibility loop, where
    // the callbacks then run. It registers for no notification; the test does that with
    // addNotification. The recorder is captured by reference, so it must outlive the observer,
    // which is why tests take theirs from recorder().
    std::shared_ptr<ElementObserver> observe(std::int32_t pid, Recorder<Seen>& into) {
        std::shared_ptr<ElementObserver> o;
        EXPECT_EQ(ElementObserver::create(
                      desktop, pid,
                      [&into](ElementObserver&, const Element& e, const std::string& n) {
                          into.push({n, e.windowID(), host::currentThreadName()});
                      },
                      o),
                  ElementError::success);
        host::RunLoopThread::accessibility().runLoop().addSource(o->runLoopSource());
        // The fixture keeps its own reference, so an observer lives until TearDown even if the
        // test drops the returned pointer.
        observers.push_back(o);
        return o;
    }
    // Builds a condition for Recorder::waitFor. It captures its arguments by value because the
    // returned function outlives this call. An entry recorded earlier satisfies it too, so a test
    // that waits for the same notification a second time has to clear the recorder first.
    static std::function<bool(const std::vector<Seen>&)> has(std::string name, std::uint32_t window) {
        return [name, window](const std::vector<Seen>& list) {
            return std::any_of(list.begin(), list.end(),
                               [&](const Seen& s) { return s.name == name && s.window == window; });
        };
    }
    // The flag is shared with the hub's loop, which may still set it after a wait that gave up.
    void catchUp() {
        auto caught = std::make_shared<std::atomic<bool>>(false);
        // The hub calls back once it has worked through the events so far. Without this barrier,
        // an empty recorder might only mean that the notification was still on its way.
        desktop->hub().whenCaughtUp([caught] { *caught = true; });
        // A failed assertion in a helper returns from the helper alone; the calling test goes on,
        // though it is marked as failed.
        ASSERT_TRUE(watcher().waitUntil([&] { return caught->load(); }));
    }

    // A recorder that outlives every observer calling into it: the fixture keeps it until the test
    // object goes, after TearDown has released the observers.
    Recorder<Seen>& recorder() { return recorders.emplace_back(); }

    // A deque, because adding at its end leaves references to earlier elements valid. Some tests
    // hold two recorders by reference at once, and a vector could move the first when the second
    // is added.
    std::deque<Recorder<Seen>> recorders; // declared first: destroyed last
    std::shared_ptr<Desktop> desktop;
    std::vector<std::shared_ptr<ElementObserver>> observers;
};

using AccessibilityElements = AccessibilityFixture;

// Runs one table of window options through the same checks. What varies is the subrole, whether
// the size can be set, and, for the window that belongs to another, the position.
TEST_F(AccessibilityElements, WindowAttributesReadAsTheWindowsTellThem) {
    auto c = client();
    struct Case {
        std::string options;
        std::string subrole;
        // True where the minimum and maximum sizes are equal, which leaves no other size to
        // choose, so "size" must read as not settable.
        bool fixed;
    };
    const std::vector<Case> cases = {
        {"", "standardWindow", false},
        {"type=dialog", "dialog", false},
        // A normal window that belongs to another: the window server opens it centred over
        // `first` (10,10 200x150), kept on the screen: at 0,0 (the case below checks that).
        {"transient=first", "dialog", false},
        {"states=modal", "dialog", false},
        {"type=utility", "floatingWindow", false},
        {"type=splash", "unknown", false},
        {"min=300x200 max=300x200", "standardWindow", true},
        {"min=100x100 max=500x500", "standardWindow", false},
    };
    // Opened before the loop because the transient case refers to it by name. It has the same
    // process as the cases, so they all belong to one app.
    c->open("first", "pid=8100");
    for (size_t i = 0; i < cases.size(); ++i) {
        xcb_window_t w =
            c->open("w" + std::to_string(i),
                    "pid=8100 x=" + std::to_string(10 * i) + " y=30 w=300 h=200 title=" +
                        TestClient::encode("Window " + std::to_string(i)) + " " + cases[i].options);
        ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w); }));
        Element e = window(w);
        EXPECT_EQ(read<std::string>(e, "role"), "window");
        EXPECT_EQ(read<std::string>(e, "subrole"), cases[i].subrole) << cases[i].options;
        EXPECT_EQ(read<std::string>(e, "title"), "Window " + std::to_string(i));
        const bool transient = cases[i].options == "transient=first";
        // Centred over `first`, a 300x200 window would start at x = 10 + 100 - 150 = -40 and y =
        // 10 + 75 - 100 = -15. Both lie off the screen, so both become 0, and the requested 20,30
        // is not used. Other windows keep the place they ask for.
        EXPECT_EQ(read<Point>(e, "position"), (transient ? Point{0, 0} : Point{10.0 * i, 30}));
        EXPECT_EQ(read<Size>(e, "size"), (Size{300, 200}));
        EXPECT_EQ(read<bool>(e, "minimized"), false);
        EXPECT_EQ(read<bool>(e, "fullScreen"), false);
        bool settable = true;
        EXPECT_EQ(host::isAttributeSettable(e, "size", settable), ElementError::success);
        EXPECT_EQ(settable, !cases[i].fixed) << cases[i].options;
        EXPECT_EQ(host::isAttributeSettable(e, "position", settable), ElementError::success);
        // For the window of fixed size the variable was false just before, so this also shows that
        // the call writes its answer and that a window which cannot be resized can still be moved.
        EXPECT_TRUE(settable);
        std::uint32_t number = 0;
        EXPECT_EQ(host::windowNumber(e, number), ElementError::success);
        EXPECT_EQ(number, w);
        std::int32_t pid = 0;
        EXPECT_EQ(host::processID(e, pid), ElementError::success);
        // The process is the one the window names in its properties; no process with that number
        // needs to run.
        EXPECT_EQ(pid, 8100);
    }
    ElementValue v;
    // An attribute that windows do not have is told apart from a window that is gone, which
    // answers invalidUIElement instead.
    EXPECT_EQ(host::copyAttributeValue(window(c->open("z", "pid=8100")), "zoomButton", v),
              ElementError::attributeUnsupported);
}

// Sets size and position one after the other and reads them back with no wait, so each setter must
// return only once the server has the new frame.
TEST_F(AccessibilityElements, MovedAndResizedWindowsReadBackTheirNewFrameAtOnce) {
    auto c = client();
    xcb_window_t w = c->open("w", "pid=8200 x=10 y=10 w=200 h=150");
    xcb_window_t bounded = c->open("bounded", "pid=8200 min=150x100 max=400x300");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w) && viewable(bounded); }));
    struct Case {
        xcb_window_t window;
        Point position;
        Size size;
        // The frame expected afterwards, which differs from the request wherever rounding or the
        // window's own size limits step in.
        Rect readBack;
    };
    // In the second case 700.4 becomes 700, 1.2 becomes 1 and 2.6 becomes 3. That window covers x
    // from -100 to -99, wholly off the screen, so a requested position is not pulled back onto it.
    // The bounded window is asked for 1000x1000 and stops at 400x300, then for 10x10 and stops at
    // 150x100.
    for (const Case& k :
         {Case{w, {321, 123}, {640, 480}, Rect(321, 123, 640, 480)},
          Case{w, {-100, 700.4}, {1.2, 2.6}, Rect(-100, 700, 1, 3)}, // rounded, at least one point
          Case{bounded, {0, 0}, {1000, 1000}, Rect(0, 0, 400, 300)}, // kept to its maximum
          Case{bounded, {5, 5}, {10, 10}, Rect(5, 5, 150, 100)}}) {  // and its minimum
        Element e = window(k.window);
        ASSERT_EQ(host::setAttributeValue(e, "size", k.size), ElementError::success);
        // The size goes first and both are read at the end, so the check also covers that moving a
        // window leaves its new size alone.
        ASSERT_EQ(host::setAttributeValue(e, "position", k.position), ElementError::success);
        EXPECT_EQ(read<Point>(e, "position"), k.readBack.origin);
        EXPECT_EQ(read<Size>(e, "size"), k.readBack.size);
    }
}

TEST_F(AccessibilityElements, BadValuesAreRefusedAndChangeNothing) {
    auto c = client();
    xcb_window_t w = c->open("w", "pid=8300 x=10 y=20 w=200 h=150");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w); }));
    Element e = window(w);
    struct Case {
        std::string attribute;
        ElementValue value;
        ElementError error;
    };
    // Three kinds of refusal share illegalArgument: numbers that are not finite or far too large
    // for X's 16-bit coordinates, values of the wrong type (an integer 1 is not taken as true),
    // and writes to a read-only attribute. A name that does not exist gets attributeUnsupported,
    // whatever the value.
    const std::vector<Case> cases = {
        {"position", Point{std::nan(""), 0}, ElementError::illegalArgument},
        {"position", Point{1e12, 0}, ElementError::illegalArgument},
        {"size", Size{INFINITY, 10}, ElementError::illegalArgument},
        {"position", std::string("10,10"), ElementError::illegalArgument},
        {"minimized", std::int64_t{1}, ElementError::illegalArgument},
        {"title", std::string("renamed"), ElementError::illegalArgument}, // read-only
        {"bogus", true, ElementError::attributeUnsupported},
    };
    for (const Case& k : cases)
        EXPECT_EQ(host::setAttributeValue(e, k.attribute, k.value), k.error) << k.attribute;
    // Read from the server after the whole table has run, so a refused value that had been partly
    // applied would show here.
    EXPECT_EQ(desktoptest::geometryOf(x(), w), Rect(10, 20, 200, 150));
    EXPECT_EQ(host::performAction(e, "press"), ElementError::actionUnsupported);
    EXPECT_EQ(host::setMessagingTimeout(e, -1), ElementError::illegalArgument);
    ElementValue none;
    // A default-made element stands for nothing at all. That counts as a wrong argument, not as an
    // element that has gone.
    EXPECT_EQ(host::copyAttributeValue(Element(), "role", none), ElementError::illegalArgument);
}

TEST_F(AccessibilityElements, GoneWindowsAnswerInvalidElement) {
    auto c = client();
    xcb_window_t w = c->open("w", "pid=8400");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w); }));
    // No wait follows, so the test relies on the window being gone from the server when command()
    // returns.
    c->command("destroy w");
    // Making an element for a window that no longer exists succeeds; it is the calls made with it
    // that notice and answer invalidUIElement.
    Element e = window(w);
    ElementValue v;
    bool settable;
    EXPECT_EQ(host::copyAttributeValue(e, "position", v), ElementError::invalidUIElement);
    EXPECT_EQ(host::copyAttributeValue(e, "title", v), ElementError::invalidUIElement);
    EXPECT_EQ(host::setAttributeValue(e, "position", Point{1, 1}), ElementError::invalidUIElement);
    EXPECT_EQ(host::setAttributeValue(e, "size", Size{10, 10}), ElementError::invalidUIElement);
    EXPECT_EQ(host::setAttributeValue(e, "minimized", true), ElementError::invalidUIElement);
    EXPECT_EQ(host::isAttributeSettable(e, "size", settable), ElementError::invalidUIElement);
    EXPECT_EQ(host::performAction(e, "raise"), ElementError::invalidUIElement);
    // Starts at 1 so that the zero checked below must have been written by the failing call.
    std::uint32_t number = 1;
    EXPECT_EQ(host::windowNumber(e, number), ElementError::invalidUIElement);
    EXPECT_EQ(number, 0u);
    // An app with neither a process nor windows has gone too.
    EXPECT_EQ(host::copyAttributeValue(app(desktoptest::noProcess(8499)), "windows", v),
              ElementError::invalidUIElement);
}

// Two apps are open: 8500 with two shown windows and an iconic one, and 8501, whose single window
// is opened last and so has the focus. The first half reads 8500 from the background, the second
// after one of its windows has been given the focus.
TEST_F(AccessibilityElements, AppElementsListWindowsFrontToBackAndTheFocusedOne) {
    auto c = client();
    xcb_window_t a = c->open("a", "pid=8500 class=Alpha");
    xcb_window_t b = c->open("b", "pid=8500 class=Alpha");
    xcb_window_t hidden = c->open("hidden", "pid=8500 iconic=1");
    xcb_window_t other = c->open("other", "pid=8501");
    // The window server maps a new window first and focuses it after: the last one opened is
    // both on screen and the active window.
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(other) && desktop->activeWindow() == other; }));
    auto windows = read<std::vector<Element>>(app(8500), "windows");
    ASSERT_TRUE(windows);
    std::vector<std::uint32_t> ids;
    for (auto& e : *windows)
        ids.push_back(e.windowID());
    // The windows a, b and hidden; the one of process 8501 must not be among them.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), hidden), 1); // iconic windows are the app's too
    // A smaller index is nearer the front. Window b was opened after a, so it comes first.
    EXPECT_LT(std::find(ids.begin(), ids.end(), b) - ids.begin(),
              std::find(ids.begin(), ids.end(), a) - ids.begin());
    EXPECT_EQ(read<std::string>(app(8500), "role"), "application");
    EXPECT_EQ(read<std::string>(app(8500), "title"), "Alpha");
    // Not the frontmost app: its focused window is its front one.
    EXPECT_EQ(read<Element>(app(8500), "focusedWindow"), window(b));
    EXPECT_EQ(read<bool>(app(8500), "frontmost"), false);
    EXPECT_EQ(read<bool>(app(8501), "frontmost"), true);
    // Focusing a window also brings its app to the front. From here on the app's focused window is
    // the window that really has the focus, no longer just its front one.
    ASSERT_EQ(host::setAttributeValue(window(a), "focused", true), ElementError::success);
    EXPECT_EQ(read<Element>(app(8500), "focusedWindow"), window(a));
    EXPECT_EQ(read<bool>(window(a), "main"), true);
    EXPECT_EQ(read<bool>(window(b), "main"), false);
    EXPECT_EQ(read<Element>(Element::systemWide(desktop), "focusedApplication"), app(8500));
    EXPECT_EQ(read<Element>(window(a), "parent"), app(8500));
}

// Drives window state through attributes and actions and checks it both through the element and on
// the server.
TEST_F(AccessibilityElements, MinimizeFullScreenRaiseAndMainThroughAttributes) {
    auto c = client();
    xcb_window_t w = c->open("w", "pid=8600 x=100 y=100 w=300 h=200");
    xcb_window_t over = c->open("over", "pid=8601 x=150 y=150 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w) && viewable(over); }));
    Element e = window(w);
    ASSERT_EQ(host::setAttributeValue(e, "minimized", true), ElementError::success);
    EXPECT_EQ(read<bool>(e, "minimized"), true);
    EXPECT_FALSE(viewable(w));
    ASSERT_EQ(host::setAttributeValue(e, "minimized", false), ElementError::success);
    EXPECT_EQ(read<bool>(e, "minimized"), false);
    EXPECT_TRUE(viewable(w));
    ASSERT_EQ(host::setAttributeValue(e, "fullScreen", true), ElementError::success);
    EXPECT_EQ(read<bool>(e, "fullScreen"), true);
    // The full size of the private screen. Leaving full screen must bring back the 300x200 from
    // before it, so the old frame has to be remembered.
    EXPECT_EQ(read<Size>(e, "size"), (Size{1280, 800}));
    ASSERT_EQ(host::setAttributeValue(e, "fullScreen", false), ElementError::success);
    EXPECT_EQ(read<Size>(e, "size"), (Size{300, 200}));

    // Gives whichever of the two windows is nearer the front, skipping others, or 0 if neither is
    // on screen. The 0 is unsigned because all returns of a lambda must have the same type.
    auto topOf = [&] {
        auto list = desktop->windowList(host::WindowListOption::onScreenOnly);
        for (auto& i : list)
            if (i.number == w || i.number == over) return i.number;
        return 0u;
    };
    // Puts `over` on top first, whatever the steps above did to the order, so that raising `w`
    // next has a visible effect.
    ASSERT_EQ(host::performAction(window(over), "raise"), ElementError::success);
    EXPECT_EQ(topOf(), over);
    ASSERT_EQ(host::performAction(e, "raise"), ElementError::success);
    EXPECT_EQ(topOf(), w);
    // Making a window the main one also brings it to the front.
    ASSERT_EQ(host::setAttributeValue(window(over), "main", true), ElementError::success);
    EXPECT_EQ(topOf(), over);
}

using ElementObserverNotifications = AccessibilityFixture;

// Follows one window from creation to destruction. Creation and focus changes are registered on
// the app element, because the window does not exist yet; the rest are registered on the window's
// own element once it does.
TEST_F(ElementObserverNotifications, WindowLifeArrivesOnTheEventThread) {
    Recorder<Seen>& seen = recorder();
    auto c = client();
    xcb_window_t first = c->open("first", "pid=9100");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(first); }));
    auto o = observe(9100, seen);
    for (const char* n : {"windowCreated", "focusedWindowChanged", "mainWindowChanged"})
        ASSERT_EQ(o->addNotification(app(9100), n), ElementError::success) << n;
    // The three refusals differ: the same pair registered twice, a name that is not known, and an
    // element that belongs to a process other than the observer's.
    EXPECT_EQ(o->addNotification(app(9100), "windowCreated"), ElementError::notificationAlreadyRegistered);
    EXPECT_EQ(o->addNotification(app(9100), "noSuchThing"), ElementError::notificationUnsupported);
    EXPECT_EQ(o->addNotification(app(9101), "windowCreated"), ElementError::illegalArgument); // another app's

    xcb_window_t w = c->open("w", "pid=9100 x=10 y=10 w=200 h=100");
    ASSERT_TRUE(seen.waitFor(has("windowCreated", w)));
    EXPECT_TRUE(seen.waitFor(has("focusedWindowChanged", w)));
    EXPECT_TRUE(seen.waitFor(has("mainWindowChanged", w)));
    for (const char* n : {"elementDestroyed", "windowMiniaturized", "windowDeminiaturized", "windowMoved",
                          "windowResized", "titleChanged"})
        ASSERT_EQ(o->addNotification(window(w), n), ElementError::success) << n;

    struct Step {
        std::string command;
        std::string notification;
    };
    // The order matters: a window can only be brought back by "activate" after "iconify" has
    // minimised it, and destroying it has to come last.
    for (const Step& s :
         {Step{"move w 300 200", "windowMoved"}, Step{"resize w 333 222", "windowResized"},
          Step{"title w Renamed", "titleChanged"}, Step{"iconify w", "windowMiniaturized"},
          Step{"activate w", "windowDeminiaturized"}, Step{"destroy w", "elementDestroyed"}}) {
        c->command(s.command);
        EXPECT_TRUE(seen.waitFor(has(s.notification, w))) << s.command;
    }
    // Through the element API too, and each change only once.
    xcb_window_t v = c->open("v", "pid=9100");
    ASSERT_TRUE(seen.waitFor(has("windowCreated", v)));
    // The registrations made for w do not cover v; a window's notifications are asked for window
    // by window.
    ASSERT_EQ(o->addNotification(window(v), "windowMoved"), ElementError::success);
    // Empties the record so that the count below starts at this one move.
    seen.clear();
    ASSERT_EQ(host::setAttributeValue(window(v), "position", Point{77, 88}), ElementError::success);
    EXPECT_TRUE(seen.waitFor(has("windowMoved", v)));
    // Seeing the first windowMoved does not rule out a second for the same change. After this wait
    // a duplicate would have been recorded as well.
    catchUp();
    auto items = seen.items();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const Seen& s) { return s.name == "windowMoved"; }), 1);
    for (const Seen& s : items)
        EXPECT_EQ(s.thread, "varandel.app-ev"); // the system keeps 15 bytes of the name
}

// Two observers for two apps each ask for new windows. Each recorder must hold its own app's
// window and nothing else, although both observers share a thread and a hub.
TEST_F(ElementObserverNotifications, OnlyTheAppsOwnWindowsAndOnlyWhatWasAskedFor) {
    Recorder<Seen>& mine = recorder();
    Recorder<Seen>& theirs = recorder();
    auto c = client();
    auto o1 = observe(9200, mine);
    auto o2 = observe(9201, theirs);
    ASSERT_EQ(o1->addNotification(app(9200), "windowCreated"), ElementError::success);
    ASSERT_EQ(o2->addNotification(app(9201), "windowCreated"), ElementError::success);
    xcb_window_t a = c->open("a", "pid=9200");
    xcb_window_t b = c->open("b", "pid=9201");
    ASSERT_TRUE(mine.waitFor(has("windowCreated", a)));
    ASSERT_TRUE(theirs.waitFor(has("windowCreated", b)));
    // A move that no observer registered for. Only after the hub has caught up does its absence
    // from the records mean anything.
    c->command("move a 400 400");
    catchUp();
    for (const Seen& s : mine.items())
        EXPECT_EQ(s.window, a);
    for (const Seen& s : theirs.items())
        EXPECT_EQ(s.window, b);
    // Moves were never asked for.
    for (const Seen& s : mine.items())
        EXPECT_EQ(s.name, "windowCreated");
}

// Two observers watch the same window for the same notification, and one then has its source taken
// off the loop. The other proves that the later move was really reported, so that silence from the
// first means something.
TEST_F(ElementObserverNotifications, NothingArrivesAfterTheSourceIsRemoved) {
    Recorder<Seen>& removed = recorder();
    Recorder<Seen>& control = recorder();
    auto c = client();
    xcb_window_t w = c->open("w", "pid=9300");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w); }));
    auto o = observe(9300, removed);
    auto witness = observe(9300, control);
    ASSERT_EQ(o->addNotification(window(w), "windowMoved"), ElementError::success);
    ASSERT_EQ(witness->addNotification(window(w), "windowMoved"), ElementError::success);
    c->command("move w 50 50");
    ASSERT_TRUE(removed.waitFor(has("windowMoved", w)));
    ASSERT_TRUE(control.waitFor(has("windowMoved", w)));

    host::RunLoopThread::accessibility().runLoop().removeSource(o->runLoopSource());
    // Cleared after the removal, so that deliveries made before it do not count, and so that the
    // wait on `control` below cannot be met by the first move.
    removed.clear();
    control.clear();
    c->command("move w 60 60");
    ASSERT_TRUE(control.waitFor(has("windowMoved", w)));
    catchUp();
    EXPECT_TRUE(removed.items().empty());
    // Releasing an observer from another thread while its callbacks may be running is safe.
    o.reset();
    observers.erase(observers.begin());
    std::thread([&] { observers.clear(); }).join();
    c->command("move w 70 70");
    catchUp();
}

// A registration on a window is dropped when the window goes, without the test removing it.
TEST_F(ElementObserverNotifications, AWindowRegistrationEndsWithTheWindow) {
    Recorder<Seen>& seen = recorder();
    auto c = client();
    xcb_window_t w = c->open("w", "pid=9400");
    ASSERT_TRUE(watcher().waitUntil([&] { return viewable(w); }));
    auto o = observe(9400, seen);
    ASSERT_EQ(o->addNotification(window(w), "elementDestroyed"), ElementError::success);
    EXPECT_EQ(o->addNotification(window(w), "elementDestroyed"), ElementError::notificationAlreadyRegistered);
    c->command("destroy w");
    ASSERT_TRUE(seen.waitFor(has("elementDestroyed", w)));
    // Lets the hub finish with the destroy event before the test looks for the registration.
    catchUp();
    // The same pair counted as registered a moment ago, so it is the window's end that removed it.
    EXPECT_EQ(o->removeNotification(window(w), "elementDestroyed"), ElementError::notificationNotRegistered);
    EXPECT_EQ(o->addNotification(window(w), "windowMoved"), ElementError::invalidUIElement);
}

} // namespace
} // namespace accessibility_tests
