#include "VarandelEngine/Platform/Events.h"
#include "VarandelEngine/Windows/ManagedWindow.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace varandel {
namespace engine_records_tests {
namespace {

// An element that the "platform" compares by the window number it wraps, like two separately made
// references to the same window.
class NumberElement : public WindowElement {
  public:
    explicit NumberElement(WindowID n) : number(n) {}
    // An element of another class makes the cast yield null and compares unequal, without any look
    // at its number.
    bool sameElement(const WindowElement& other) const override {
        auto* o = dynamic_cast<const NumberElement*>(&other);
        return o && o->number == number;
    }
    // Hashes just the number that sameElement compares. Equal elements must hash alike, or a
    // lookup through a second reference to the same window would miss.
    std::size_t hashValue() const override { return std::hash<WindowID>{}(number); }
    WindowID number;
};

// Makes a new element on each call, so two handles for one number are equal but never share an
// object.
WindowHandle handleFor(WindowID n) {
    return WindowHandle(std::make_shared<NumberElement>(n));
}

// place() sets the level to 0 and keeps the other fields, while at() replaces only the level. So
// {D1, 7, 3} gives {D1, 7, 0}, and at(3) leads back to the start.
TEST(EngineRecordsStripKey, PlaceAndLevelsRoundTrip) {
    StripKey key{"D1", 7, 3};
    EXPECT_EQ(key.place(), (StripKey{"D1", 7, 0}));
    EXPECT_EQ(key.place().at(3), key);
    EXPECT_EQ(key.at(0), key.place());
}

TEST(EngineRecordsStripKey, EveryFieldTellsKeysApartInBothKindsOfTable) {
    // Each later key differs from the first in exactly one field. A comparison or hash table
    // equality that ignored a field would merge two entries and shrink the table. The list is
    // already in sorted order, which the checks on the first and last entry rely on.
    const std::vector<StripKey> keys{{"D1", 0, 0}, {"D1", 0, 1}, {"D1", 1, 0}, {"D2", 0, 0}};
    std::map<StripKey, int> ordered;
    std::unordered_map<StripKey, int> hashed;
    for (int i = 0; i < int(keys.size()); ++i) {
        ordered[keys[i]] = i;
        hashed[keys[i]] = i;
    }
    EXPECT_EQ(ordered.size(), keys.size());
    EXPECT_EQ(hashed.size(), keys.size());
    for (int i = 0; i < int(keys.size()); ++i)
        EXPECT_EQ(hashed.at(keys[i]), i);
    // Ordered tables list display first, then Space, then level, so dumps are stable.
    EXPECT_EQ(ordered.begin()->first, keys[0]);
    EXPECT_EQ(std::prev(ordered.end())->first, keys[3]);
}

TEST(EngineRecordsHandle, EqualityIsThePlatformsNotIdentity) {
    WindowHandle a = handleFor(5), b = handleFor(5), c = handleFor(6);
    // Guards the test itself: were both handles to share one object, the equality below would
    // prove nothing.
    ASSERT_NE(a.object, b.object);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<WindowHandle>{}(a), std::hash<WindowHandle>{}(b));
    EXPECT_NE(a, c);
    // An empty handle equals another empty one but no handle that holds an element, so comparing
    // must cope with a missing object on either side.
    EXPECT_NE(a, WindowHandle{});
    EXPECT_EQ(WindowHandle{}, WindowHandle{});

    std::unordered_map<WindowHandle, WindowID> handles;
    handles[a] = 5;
    // Stored under a and found through b, which needs both the equal hash and the equality shown
    // above.
    ASSERT_TRUE(handles.contains(b));
    EXPECT_EQ(handles.at(b), 5u);
    EXPECT_FALSE(handles.contains(c));
}

TEST(EngineRecordsDisplay, EveryFieldCountsForEquality) {
    const Display base{1, "uuid-1", "Built-in", {0, 0, 1440, 900}, {0, 25, 1440, 875}};
    struct Case {
        const char* what;
        Display changed;
    };
    std::vector<Case> cases;
    // Edits a fresh copy of the base, so each case differs in one field only and a failure names
    // the field that equality overlooks.
    auto with = [&](const char* what, auto edit) {
        Display d = base;
        edit(d);
        cases.push_back({what, d});
    };
    with("id", [](Display& d) { d.id = 2; });
    with("uuid", [](Display& d) { d.uuid = "uuid-2"; });
    with("name", [](Display& d) { d.name = "Other"; });
    with("frame", [](Display& d) { d.frame.size.width = 1920; });
    // The frame stays as it was, so a change in the visible part alone, from y = 25 to 0, must
    // already make displays differ.
    with("visible only", [](Display& d) { d.visible.origin.y = 0; });
    EXPECT_EQ(base, Display(base));
    for (const auto& c : cases)
        EXPECT_NE(base, c.changed) << c.what;
    // Whole lists are compared to notice a changed display setup.
    EXPECT_NE((std::vector<Display>{base}), (std::vector<Display>{cases.back().changed}));
}

// Parsing is exact: a different capital or an added space gives no state instead of a near match.
// Rows with a state are also turned back into text, so both directions must agree.
TEST(EngineRecordsManagedWindow, StateRawValuesAreExact) {
    struct Case {
        const char* text;
        std::optional<ManagedWindow::State> state;
    };
    const Case cases[] = {
        {"tiled", ManagedWindow::State::tiled},
        {"floating", ManagedWindow::State::floating},
        {"minimized", ManagedWindow::State::minimized},
        {"fullscreen", ManagedWindow::State::fullscreen},
        {"hidden", ManagedWindow::State::hidden},
        {"Tiled", std::nullopt},
        {"full screen", std::nullopt},
        {"fullScreen", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(managedWindowStateFromString(c.text), c.state) << c.text;
        if (c.state) {
            EXPECT_EQ(toString(*c.state), c.text);
        }
    }
    EXPECT_EQ(kManagedWindowStateNames.allCases().size(), 5u);
}

// A new record starts as floating, with its optional fields unset and its seen count at 0. The log
// name joins the app name and window number, Editor and 42, and leaves out the title.
TEST(EngineRecordsManagedWindow, NewRecordFloatsUnplacedUntilClassified) {
    auto window =
        std::make_shared<ManagedWindow>(42, 300, handleFor(42), "org.example.Editor", "Editor", "Notes");
    EXPECT_EQ(window->state, ManagedWindow::State::floating);
    EXPECT_FALSE(window->key.has_value());
    EXPECT_FALSE(window->manualFloat.has_value());
    EXPECT_FALSE(window->apart.has_value());
    EXPECT_FALSE(window->slot.has_value());
    EXPECT_EQ(window->seen, 0);
    EXPECT_EQ(window->logName(), "Editor#42");
    EXPECT_EQ(ManagedWindow::fallbackBundleID(812), "pid.812");
}

// Shift and command neither help nor hinder: control and option must both be held, whatever else
// is.
TEST(EngineRecordsEvents, ChordNeedsBothControlAndOption) {
    struct Case {
        Modifiers held;
        bool chord;
    };
    const Case cases[] = {
        {Modifiers::none(), false},
        {Modifiers::control(), false},
        {Modifiers::option(), false},
        {Modifiers::control() | Modifiers::option(), true},
        {Modifiers::control() | Modifiers::option() | Modifiers::shift() | Modifiers::command(), true},
        {Modifiers::command() | Modifiers::shift(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.held.chordHeld(), c.chord) << c.held.rawValue;
    // The four modifiers together fill the lowest four bits, 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(
        (Modifiers::control() | Modifiers::option() | Modifiers::command() | Modifiers::shift()).rawValue,
        15);
}

// An unset first field differs from one set to 3, so unset is a value of its own in the
// comparison.
TEST(EngineRecordsEvents, InputOptionsCompareMemberwise) {
    EXPECT_EQ((InputOptions{std::nullopt, true, false}), (InputOptions{std::nullopt, true, false}));
    EXPECT_NE((InputOptions{3, true, false}), (InputOptions{4, true, false}));
    EXPECT_NE((InputOptions{3, true, false}), (InputOptions{std::nullopt, true, false}));
    EXPECT_NE((InputOptions{3, true, false}), (InputOptions{3, true, true}));
}

TEST(EngineRecordsEvents, EventsCarryTheirPayloads) {
    SystemEvent e = SystemEvent::Window{WindowEvent::resized, handleFor(9), 77};
    // Stops the test here if the kind is wrong, because as() returns null for a kind the event
    // does not hold and the next lines dereference it.
    ASSERT_TRUE(e.is<SystemEvent::Window>());
    EXPECT_EQ(e.as<SystemEvent::Window>()->pid, 77);
    EXPECT_EQ(e.as<SystemEvent::Window>()->handle, handleFor(9));
    EXPECT_EQ(e.as<SystemEvent::AppLaunched>(), nullptr);
    // Both carry the number 1, so only the kind of event can tell them apart.
    EXPECT_NE(SystemEvent(SystemEvent::AppLaunched{1}), SystemEvent(SystemEvent::AppTerminated{1}));

    InputEvent s = InputEvent::SwipeEnded{-2.5};
    ASSERT_NE(s.as<InputEvent::SwipeEnded>(), nullptr);
    // Exact comparison works here because -2.5 has an exact binary form.
    EXPECT_EQ(s.as<InputEvent::SwipeEnded>()->velocity, -2.5);
    EXPECT_EQ(toString(WindowEvent::titleChanged), "titleChanged");
    EXPECT_EQ(kWindowEventNames.allCases().size(), 8u);
}

} // namespace
} // namespace engine_records_tests
} // namespace varandel
