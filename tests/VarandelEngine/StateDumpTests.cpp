/*
 * Checks the dump that debugState hands to a completion: when it comes, what it says of displays,
 * strips, columns and windows, and the exact text it becomes. A test builds a desk with a known
 * layout, passes Received's callback to debugState, moves the in-memory clock and then reads the
 * stored dump through small helpers. The dump waits for the frames asked of the apps, and after a
 * second and a half comes without those still missing. Clock steps therefore come before the
 * reads: received.dump is empty until the completion has run.
 */
#include "VarandelEngine/QueriesTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace varandel {
namespace state_dump_tests {
namespace {

using queriestest::Desk;
using queriestest::State;

const StripKey kMainKey{"main", 0, 0};

// The dump handed to the completion, and how often it came.
struct Received {
    int calls = 0;
    std::optional<StateDictionary> dump;
    // The function captures this, so the Received must stay where it is for as long as the manager
    // may still call it. Counting calls, and not just keeping the dump, lets a test tell one
    // delivery from two equal ones.
    std::function<void(StateDictionary)> callback() {
        return [this](StateDictionary d) {
            ++calls;
            dump = std::move(d);
        };
    }
};

const StateValue& at(const StateDictionary& d, const std::string& key) {
    return d.at(key);
}
const StateValue::Dictionaries& dicts(const StateValue& v) {
    return std::get<StateValue::Dictionaries>(v.value);
}
const StateValue::Strings& strings(const StateValue& v) {
    return std::get<StateValue::Strings>(v.value);
}
// Walks strips, then columns, then windows. An index past the end throws from at, so a missing
// strip or column fails the test where it is read.
std::vector<std::string> windowLines(const StateDictionary& dump, std::size_t strip, std::size_t column) {
    return strings(at(dicts(at(dicts(at(dump, "strips")).at(strip), "columns")).at(column), "windows"));
}

// Notes (pid 30) has windows 7 and 9, Mail (pid 31) window 8; 7 and 8 share a strip on "main".
struct DumpDesk : Desk {
    DumpDesk() {
        system().addApp(30, "com.example.notes", "Notes");
        system().addApp(31, "com.example.mail", "Mail");
        // Fractions are cut towards zero in the dump, not rounded down: 10.9 and 35.2 print as
        // 10,35 and Mail's -300.5 as -300.
        system().addWindow(TestWindow{.id = 7, .pid = 30, .title = "Draft", .frame = {10.9, 35.2, 700, 500}});
        system().addWindow(
            TestWindow{.id = 8, .pid = 31, .title = "Inbox", .frame = {-300.5, 35, 640.4, 480}});
        system().addWindow(TestWindow{.id = 9, .pid = 30, .title = "List", .frame = {400, 300, 300, 200}});
        track(7, 30, "com.example.notes", "Notes", State::tiled, kMainKey, "Draft");
        track(8, 31, "com.example.mail", "Mail", State::tiled, kMainKey, "Inbox");
        track(9, 30, "com.example.notes", "Notes", State::floating, std::nullopt, "List");
        Strip strip;
        // 77 is in the strip but was neither opened nor tracked, so its line begins with a
        // question mark and shows no actual frame.
        strip.columns = {Column({7}, 0.5), Column({8, 77}, 0.25, true)};
        strip.focused = 1;
        strip.scroll = 12.5;
        wm->strips.clear();
        wm->strips[kMainKey] = strip;
    }
};

TEST(StateDump, WithoutWindowsItComesAtOnceInTheWritersExactForm) {
    trackertest::Rig rig; // never started
    rig.wm->displays = {TestPlatform::mainDisplay()};
    Received received;
    rig.wm->debugState(true, received.callback());
    ASSERT_EQ(received.calls, 1) << "before debugState returns";
    const auto text = json::write(toJson(*received.dump), {.pretty = false, .sortKeys = true});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "{\"displays\":[{\"name\":\"Built-in\",\"space\":0,\"strip\":0,\"strips\":1,\"uuid\":\"main\","
              "\"visible\":\"0,25 1440\u00D7875\"}],\"running\":false,\"spacesSupported\":false,"
              "\"strips\":[],\"trusted\":true,\"untiled\":[]}");
    rig.advance(2);
    EXPECT_EQ(received.calls, 1);
}

TEST(StateDump, AnAppThatNeverAnswersShowsQuestionMarksAfterASecondAndAHalf) {
    DumpDesk desk;
    desk.system().setAnswerDelay(30, 5); // Notes is stuck
    Received received;
    desk.wm->debugState(true, received.callback());
    // 1.4 s is short of the time-out and 1.4 + 0.2 = 1.6 s is past it. Mail has answered by then
    // and shows its frame; Notes, due after 5 s, gets a question mark.
    desk.advance(1.4);
    EXPECT_EQ(received.calls, 0);
    desk.advance(0.2);
    ASSERT_EQ(received.calls, 1);
    EXPECT_EQ(windowLines(*received.dump, 0, 0),
              (std::vector<std::string>{"Notes \u2014 Draft | target ? | actual ?"}));
    EXPECT_EQ(windowLines(*received.dump, 0, 1),
              (std::vector<std::string>{"Mail \u2014 Inbox | target ? | actual -300,35 640\u00D7480",
                                        "? #77 | target ? | actual ?"}));
    desk.advance(10);
    EXPECT_EQ(received.calls, 1) << "late answers change nothing";
}

TEST(StateDump, AnswersFromEveryAppFinishTheDumpAtOnce) {
    DumpDesk desk;
    // The animator's moves give windows their targets. Window 8 exists, so its frame follows and
    // target and actual agree; 77 gets a target, but there is no window whose frame could be read.
    desk.wm->animator->move({{8, Rect{100.7, -25.2, 800.9, 600}}}, false, 0);
    desk.wm->animator->move({{77, Rect{-10.5, 20, 300, 400}}}, false, 0);
    Received received;
    // With false the lines name windows by id, as in Notes #7, where true gives the title.
    desk.wm->debugState(false, received.callback());
    EXPECT_EQ(received.calls, 0) << "the frames are asked for first";
    // Runs what is due without moving the clock: the answers alone complete the dump, not the
    // time-out.
    desk.platform.runDue();
    ASSERT_EQ(received.calls, 1);
    const StateDictionary& dump = *received.dump;
    EXPECT_EQ(windowLines(dump, 0, 0),
              (std::vector<std::string>{"Notes #7 | target ? | actual 10,35 700\u00D7500"}));
    EXPECT_EQ(windowLines(dump, 0, 1),
              (std::vector<std::string>{"Mail #8 | target 100,-25 800\u00D7600 | actual 100,-25 800\u00D7600",
                                        "? #77 | target -10,20 300\u00D7400 | actual ?"}));
    EXPECT_EQ(strings(at(dump, "untiled")), (std::vector<std::string>{"floating: Notes #9"}));
    desk.advance(2);
    EXPECT_EQ(received.calls, 1) << "the time-out finds the dump delivered";
}

// Where the window system keeps a record of the frames, the dump is made from it at once: no
// app is asked, however many windows there are. Only windows without a record are asked.
TEST(StateFromMemory, RecordedFramesAreUsedAndOnlyTheOthersAsked) {
    struct Case {
        std::set<WindowID> recorded;
        std::vector<WindowID> asked;
        int callsBeforeReturn;
    };
    // With all three windows recorded nothing is left to ask, and the completion runs inside
    // debugState. Without a record for 8, that one window is asked and the dump waits for its
    // answer. 77 has no record either, yet is asked for in neither case.
    for (const Case& c : {Case{{7, 8, 9}, {}, 1}, Case{{7, 9}, {8}, 0}}) {
        DumpDesk desk;
        desk.system().setRecordedFrames(c.recorded);
        desk.system().clearRequests();
        Received received;
        desk.wm->debugState(false, received.callback());
        EXPECT_EQ(received.calls, c.callsBeforeReturn);
        std::vector<WindowID> asked;
        for (const auto& request : desk.system().requests("frame"))
            asked.push_back(request.window.value_or(0));
        EXPECT_EQ(asked, c.asked);
        desk.platform.runDue();
        ASSERT_EQ(received.calls, 1);
        EXPECT_EQ(windowLines(*received.dump, 0, 0),
                  (std::vector<std::string>{"Notes #7 | target ? | actual 10,35 700\u00D7500"}));
        EXPECT_EQ(windowLines(*received.dump, 0, 1),
                  (std::vector<std::string>{"Mail #8 | target ? | actual -300,35 640\u00D7480",
                                            "? #77 | target ? | actual ?"}));
        desk.advance(2);
        EXPECT_EQ(received.calls, 1);
    }
}

TEST(StateDump, StripsAndDisplaysCarryTheirKeys) {
    DumpDesk desk;
    // 2^63 + 5 is past the range of a signed 64-bit number, and a double would round it to 2^63.
    // It comes through whole only if it stays an unsigned integer down to the text.
    desk.wm->currentSpace["main"] = 9223372036854775813ull;
    // Only level 1 of the new Space gets a strip, yet the display counts two, as the shown level 0
    // counts without one. The strip made by the fixture is in Space 0 and is left out of that
    // count.
    desk.wm->strips[StripKey{"main", 9223372036854775813ull, 1}].columns = {Column({99}, 1.0)};
    desk.wm->strips[StripKey{"main", 9223372036854775813ull, 1}].name = "Later";
    desk.wm->windows[9]->state = State::minimized;
    Received received;
    desk.wm->debugState(true, received.callback());
    desk.advance(2);
    ASSERT_EQ(received.calls, 1);
    const StateDictionary& dump = *received.dump;
    EXPECT_EQ(at(dump, "running"), StateValue(true));
    EXPECT_EQ(at(dump, "spacesSupported"), StateValue(false));
    const auto& display = dicts(at(dump, "displays")).at(0);
    EXPECT_EQ(at(display, "space"), StateValue(std::uint64_t{9223372036854775813ull}));
    EXPECT_EQ(at(display, "strip"), StateValue(0));
    EXPECT_EQ(at(display, "strips"), StateValue(2)) << "levels 0 (shown) and 1 of the current Space";

    const auto& strips = dicts(at(dump, "strips"));
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(at(strips[0], "name"), StateValue("")) << "no name: an empty string";
    EXPECT_EQ(at(strips[0], "space"), StateValue(std::uint64_t{0}));
    EXPECT_EQ(at(strips[0], "active"), StateValue(false)) << "its Space is not the shown one";
    EXPECT_EQ(at(strips[0], "focused"), StateValue(1));
    EXPECT_EQ(at(strips[0], "scroll"), StateValue(12.5));
    const auto& columns = dicts(at(strips[0], "columns"));
    EXPECT_EQ(at(columns[1], "width"), StateValue(0.25));
    EXPECT_EQ(at(columns[1], "tabbed"), StateValue(true));
    EXPECT_EQ(at(strips[1], "name"), StateValue("Later"));
    EXPECT_EQ(at(strips[1], "level"), StateValue(1));
    EXPECT_EQ(strings(at(dump, "untiled")), (std::vector<std::string>{"minimized: Notes \u2014 List"}));

    const auto text = json::write(toJson(at(display, "space")), {.sortKeys = true});
    EXPECT_EQ(text, "9223372036854775813") << "Space ids keep every bit";
}

TEST(StateDump, TheRectangleForm) {
    struct Case {
        Rect visible;
        std::string text;
    };
    const double nan = std::nan("");
    // Cutting towards zero turns -0.5 into 0, with no minus sign, and -1.5 into -1. One number
    // that is not finite, or is far too large for an integer, makes the whole rectangle a single
    // question mark, not just its own place.
    for (const auto& c : std::vector<Case>{{{100.7, -25.2, 800.9, 600}, "100,-25 800\u00D7600"},
                                           {{-0.5, -1.5, 0.9, 1e6}, "0,-1 0\u00D71000000"},
                                           {{nan, 0, 10, 10}, "?"},
                                           {{1e300, 0, 10, 10}, "?"}}) {
        trackertest::Rig rig;
        Display d = TestPlatform::mainDisplay();
        d.visible = c.visible;
        rig.wm->displays = {d};
        Received received;
        rig.wm->debugState(false, received.callback());
        ASSERT_EQ(received.calls, 1);
        EXPECT_EQ(at(dicts(at(*received.dump, "displays")).at(0), "visible"), StateValue(c.text)) << c.text;
    }
}

TEST(StateDump, AStoppedManagerStillListsItsDisplays) {
    DumpDesk desk;
    desk.wm->stop();
    Received received;
    desk.wm->debugState(true, received.callback());
    desk.advance(2);
    ASSERT_EQ(received.calls, 1);
    EXPECT_EQ(at(*received.dump, "running"), StateValue(false));
    EXPECT_TRUE(dicts(at(*received.dump, "strips")).empty());
    EXPECT_EQ(dicts(at(*received.dump, "displays")).size(), 1u);
}

TEST(StateDump, NoDumpOnceTheManagerIsGone) {
    DumpDesk desk;
    desk.system().setAnswerDelay(30, 5);
    Received received;
    desk.wm->debugState(true, received.callback());
    // The request is still open when the manager goes. Ten seconds then cover both the time-out at
    // 1.5 s and the late answer at 5 s, and neither may reach the completion.
    desk.wm.reset();
    desk.advance(10);
    EXPECT_EQ(received.calls, 0);
}

TEST(StateDump, ADoubleThatIsNotANumberIsWrittenAsNull) {
    // JSON has no way to write NaN, so the writer puts null there and goes on with the other keys.
    StateDictionary d{{"scroll", StateValue(std::nan(""))}, {"width", StateValue(0.5)}};
    EXPECT_EQ(json::write(toJson(d), {.sortKeys = true}), "{\"scroll\":null,\"width\":0.5}");
}

} // namespace
} // namespace state_dump_tests
} // namespace varandel
