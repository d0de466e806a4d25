/*
 * Checks what toggleScratchpad does depending on the state of the scratchpad app: it launches the
 * app, focuses one of its windows, hides the app, or asks for the settings when no app is set.
 * ScratchDesk gives the tests a fixed start with another app in front, and note adds scratchpad
 * windows in a chosen state. Results are read from the requests the fake system recorded, the
 * focus, the log and scratchpadCalled, the launch time that a later window is held against.
 */
#include "VarandelEngine/QueriesTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace scratchpad_toggle_tests {
namespace {

using queriestest::Desk;
using queriestest::State;
using trackertest::LogCapture;

const std::string kNotes = "com.example.notes";
const StripKey kMainKey{"main", 0, 0};

Config withScratchpad() {
    Config config;
    config.scratchpadApp = kNotes;
    return config;
}

// Tiling with the scratchpad app set, another app (pid 40) whose window 8 was focused last, and
// the scratchpad app (pid 30) running or not.
struct ScratchDesk : Desk {
    // Window 8 has to be tracked before it is focused. With its app in front and its window in the
    // focus history, the first toggle calls the scratchpad up and a second has somewhere to return
    // to.
    explicit ScratchDesk(bool notesRunning = true) : Desk(withScratchpad()) {
        system().addApp(40, "com.example.mail", "Mail");
        system().addWindow(TestWindow{.id = 8, .pid = 40, .frame = {700, 100, 600, 500}});
        track(8, 40, "com.example.mail", "Mail", State::floating);
        if (notesRunning) system().addApp(30, kNotes, "Notes");
        system().setFrontmost(40);
        wm->setFocusedID(8);
        input().setPointer({100, 100});
    }
    // Enters the window in the fake system and in the engine's records without discovery, so its
    // state is the one given here and not one the engine worked out.
    std::shared_ptr<ManagedWindow> note(WindowID id, State state, Rect frame = {100, 100, 800, 600}) {
        system().addWindow(TestWindow{.id = id, .pid = 30, .frame = frame});
        return track(id, 30, kNotes, "Notes", state);
    }
    std::vector<WindowID> focusRequests() {
        std::vector<WindowID> out;
        for (const auto& r : system().requests("focus"))
            if (r.window) out.push_back(*r.window);
        return out;
    }
};

TEST(ScratchpadToggle, CalledUpThenSentAway) {
    LogCapture log;
    ScratchDesk desk;
    desk.note(7, State::floating);

    desk.wm->toggleScratchpad();
    // The engine's focus changes within the call, while the app's coming to the front is only
    // looked at after the clock has run.
    EXPECT_EQ(desk.wm->focusedID(), 7u);
    desk.advance(2);
    EXPECT_EQ(desk.system().frontmostApp(), 30);
    EXPECT_TRUE(desk.setFrames(7).empty()) << "already on the pointer's display";

    // Drops the requests of the first toggle, so the one setHidden below belongs to the second,
    // which hides the app because it is now in front.
    desk.system().clearRequests();
    desk.wm->toggleScratchpad();
    ASSERT_EQ(desk.system().requests("setHidden").size(), 1u);
    EXPECT_EQ(desk.system().requests("setHidden")[0].pid, 30);
    EXPECT_EQ(desk.system().requests("setHidden")[0].flag, true);
    EXPECT_EQ(desk.wm->focusedID(), 8u) << "back to the most recent window of another app";
    EXPECT_EQ(log.count("scratchpad called up: Notes#7", "windows"), 1);
    EXPECT_EQ(log.count("scratchpad sent away", "windows"), 1);
}

TEST(ScratchpadToggle, SentAwayWithNoOtherWindowToReturnTo) {
    ScratchDesk desk;
    desk.note(7, State::floating);
    desk.wm->windows.at(8)->state = State::minimized; // the other app's window cannot take focus
    desk.wm->setFocusedID(7);
    desk.system().setFrontmost(30);
    desk.system().clearRequests();
    desk.wm->toggleScratchpad();
    EXPECT_EQ(desk.system().requests("setHidden").size(), 1u);
    EXPECT_TRUE(desk.focusRequests().empty()) << "no window is focused";
    // Hiding the app does not clear the focus: with nowhere to go it stays on the scratchpad's own
    // window.
    EXPECT_EQ(desk.wm->focusedID(), 7u);
}

TEST(ScratchpadToggle, LaunchedWhenNotRunning) {
    LogCapture log;
    ScratchDesk desk(false);
    desk.advance(1);
    desk.wm->toggleScratchpad();
    EXPECT_EQ(desk.wm->scratchpadCalled, desk.now());
    ASSERT_EQ(desk.system().requests("launch").size(), 1u);
    EXPECT_EQ(desk.system().requests("launch")[0].text, kNotes);
    EXPECT_EQ(log.count("opening the scratchpad, com.example.notes", "windows"), 1);
}

TEST(ScratchpadToggle, OnlyMinimizedWindowsLaunchTheAppAgain) {
    LogCapture log;
    ScratchDesk desk;
    desk.note(7, State::minimized);
    // A full screen window is passed over like a minimized one, so the app has nothing to call up
    // and is launched although it already runs.
    desk.note(9, State::fullscreen);
    desk.system().clearRequests();
    desk.wm->toggleScratchpad();
    EXPECT_EQ(desk.system().requests("launch").size(), 1u);
    EXPECT_EQ(desk.wm->scratchpadCalled, desk.now());
    EXPECT_EQ(desk.wm->focusedID(), 8u) << "nothing is focused";
    EXPECT_TRUE(desk.focusRequests().empty());
    EXPECT_EQ(log.count("opening the scratchpad, com.example.notes", "windows"), 0) << "nothing is logged";
}

TEST(ScratchpadToggle, FrontmostButHiddenIsShownAndCalledUp) {
    ScratchDesk desk;
    desk.note(7, State::hidden);
    desk.system().testApp(30)->isHidden = true;
    // Being in front would otherwise send the scratchpad away. As the app is hidden, the toggle
    // unhides it, hence the flag false below, and focuses its window.
    desk.system().setFrontmost(30);
    desk.wm->toggleScratchpad();
    const auto hidden = desk.system().requests("setHidden");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].flag, false);
    EXPECT_EQ(desk.wm->focusedID(), 7u);
}

TEST(ScratchpadToggle, ChoosesTheMostRecentlyFocusedElseTheLowestNumber) {
    struct Case {
        const char* name;
        std::vector<WindowID> history; // focused in this order, the last most recently
        WindowID chosen;
    };
    // Window 9 is tracked before 5 in each run, so with an empty history 5 is chosen for its lower
    // number and not for coming first. With {5, 9} the history wins over the number.
    const std::vector<Case> cases{
        {"the older focused more recently", {9, 5}, 5},
        {"the newer focused more recently", {5, 9}, 9},
        {"neither in the history", {}, 5},
    };
    for (const auto& c : cases) {
        ScratchDesk desk;
        desk.note(9, State::floating);
        desk.note(5, State::floating);
        for (WindowID id : c.history)
            desk.wm->setFocusedID(id);
        desk.wm->setFocusedID(8);
        desk.wm->toggleScratchpad();
        EXPECT_EQ(desk.wm->focusedID(), c.chosen) << c.name;
    }
}

TEST(ScratchpadToggle, AWindowElsewhereIsBroughtToThePointersDisplay) {
    ScratchDesk desk;
    desk.note(7, State::floating, {1500, 0, 800, 600});
    desk.wm->toggleScratchpad();
    desk.advance(1);
    EXPECT_EQ(desk.setFrames(7), std::vector<Rect>{Rect(320, 163, 800, 600)});
    EXPECT_TRUE(desk.writer().callsFor(7).empty());
}

TEST(ScratchpadToggle, AWindowTiledByHandIsFocusedInItsStripNotMoved) {
    ScratchDesk desk;
    Strip strip;
    // Window 7 is in the second column, so focusing it has to move the strip's focus to index 1.
    strip.columns = {Column({3}, 0.5), Column({7}, 0.5)};
    desk.wm->strips[kMainKey] = strip;
    auto seven = desk.note(7, State::tiled, {1500, 0, 800, 600});
    seven->key = kMainKey;
    seven->manualFloat = false;
    desk.wm->toggleScratchpad();
    desk.advance(1);
    EXPECT_TRUE(desk.setFrames(7).empty()) << "only the frame writer moves a tiled window";
    EXPECT_EQ(desk.wm->focusedID(), 7u);
    EXPECT_EQ(desk.strip(kMainKey).focused, 1);
}

TEST(ScratchpadToggle, WithoutAnAppTheSettingsAreAskedFor) {
    // A plain Desk with default settings, which name no scratchpad app.
    Desk desk;
    int missing = 0;
    desk.wm->onScratchpadMissing = [&] { ++missing; };
    desk.wm->toggleScratchpad();
    EXPECT_EQ(missing, 1);
    desk.wm->stop();
    desk.wm->toggleScratchpad();
    EXPECT_EQ(missing, 1) << "stopped: nothing happens";
}

} // namespace
} // namespace scratchpad_toggle_tests
} // namespace varandel
