// The jump labels apart from any drawing: labels per display, who takes the keyboard, typed keys,
// clicks on chips, the Escape claim among overlays, the report and the log line.
#include "EdgeTabsTestSupport.h"
#include "VarandelEngine/QueriesTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace jump_label_logic_tests {
namespace {

using edgetabstest::FakeClaims;
using edgetabstest::FakeHost;
using edgetabstest::FakeJumpPanel;
using edgetabstest::PanelLog;
using queriestest::Desk;
using queriestest::State;
namespace G = JumpLabelGeometry;

// The three displays stand side by side with borders at x 1000 and 2000, and the windows below fit
// their height, so a window's x range alone decides which display gets its label.
const Display kA = TestPlatform::display("A", {0, 0, 1000, 800}, 1, "A");
const Display kB = TestPlatform::display("B", {1000, 0, 1000, 800}, 2, "B");
const Display kC = TestPlatform::display("C", {2000, 0, 1000, 800}, 3, "C");
// The first number is what the fake registry writes in its call log, so the expected entries below
// read "claim 53" and "release 53". Changing it here means changing those strings too.
const brevant::KeyCombo kEscape{53, 0};

// Runs the real labels and the real claim stack over a fake host, fake panels and a fake key
// registry. The callbacks handed to the labels capture this rig's address, so a rig must stay
// where it was built and not be copied or moved. The labels are declared last, so the rig lets go
// of them before the members those callbacks read.
struct Rig {
    Desk desk;
    FakeHost host;
    std::shared_ptr<PanelLog> log = std::make_shared<PanelLog>();
    // Plain pointers for looking into the panels; whoever called the factory owns them. An entry
    // is good only while its panel lives, and a second panel made for the same display would
    // replace it.
    std::map<std::string, FakeJumpPanel*> made;
    std::shared_ptr<FakeClaims> registry = std::make_shared<FakeClaims>();
    std::shared_ptr<KeyClaimStack> claims = std::make_shared<KeyClaimStack>(registry);
    // Read through a callback, so a test may move the pointer after the rig is built and before it
    // shows labels. It starts on display A.
    Point pointer{500, 400};
    std::shared_ptr<JumpLabels> jump;

    explicit Rig(std::vector<Display> displays = {kA, kB, kC}) : desk(Config{}, std::move(displays)) {
        host.wm = desk.wm;
        JumpLabelsEnvironment env;
        // The raw pointer has to be noted before the return, because returning the panel hands its
        // ownership to the caller.
        env.makePanel = [this](const std::string& uuid) {
            auto panel = std::make_unique<FakeJumpPanel>(uuid, log);
            made[uuid] = panel.get();
            return panel;
        };
        env.claims = claims;
        env.pointer = [this] { return pointer; };
        jump = JumpLabels::create(host, env);
    }
    // A display without a panel makes at() throw, which fails the test, where operator[] would
    // insert a null pointer and then dereference it.
    FakeJumpPanel& panel(const std::string& uuid) { return *made.at(uuid); }
    // Requests to focus a window the engine sent the desktop.
    std::vector<WindowID> focusRequests() const {
        // Goes through the desktop's recorded requests in order and leaves out those that name no
        // window. A test that wants only new ones must remember the size beforehand and skip that
        // many.
        std::vector<WindowID> out;
        for (const auto& r : desk.desk->requests("focus"))
            if (r.window) out.push_back(*r.window);
        return out;
    }
};

// Places the label at its window's centre: the frame {100, 100, 400, 300} gives (300, 250).
JumpLabel label(const std::string& key, WindowID window, Rect frame) {
    return {key, window, frame, frame.center()};
}

TEST(JumpLabelsOverlayDisplays, ALabelGoesToTheDisplayHoldingTheLargerPartOfItsWindow) {
    const std::vector<Display> displays{kA, kB, kC};
    struct Case {
        const char* name;
        Rect frame;
        std::optional<int> home;
    };
    // The display with the larger overlap wins. A frame from x 900 to 1200 has 100 on A and 200 on
    // B, so B; from 800 to 1100 it has 200 on A and 100 on B, so A. From 850 to 1150 both get 150,
    // and the lower index is kept.
    const std::vector<Case> cases{
        {"inside the second", {1100, 100, 300, 300}, 1},
        {"more on the second", {900, 100, 300, 300}, 1},
        {"more on the first", {800, 100, 300, 300}, 0},
        {"equal parts: the earlier display", {850, 100, 300, 300}, 0},
        {"equal parts of the second and third", {1850, 100, 300, 300}, 1},
        {"meets no display: the first", {5000, 5000, 100, 100}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::homeDisplay(c.frame, displays), c.home) << c.name;
    // With no displays there is no index to return, unlike a window off every display, which still
    // falls back to index 0.
    EXPECT_EQ(G::homeDisplay({0, 0, 10, 10}, {}), std::nullopt);
}

TEST(JumpLabelsOverlayDisplays, EachDisplayWithLabelsGetsItsChipsAndOnlyThose) {
    Rig rig;
    rig.desk.place(7, 30, {1100, 100, 400, 300}, State::floating);
    // The focus is set before the labels are shown, because the chips' focus marks are checked
    // straight after showing.
    rig.desk.wm->setFocusedID(7);
    const std::vector<JumpLabel> labels{
        label("a", 5, {100, 100, 400, 300}),
        label("s", 6, {850, 100, 300, 300}), // across A and B in equal parts: A
        label("d", 7, {1100, 100, 400, 300}),
    };
    rig.jump->show(labels);
    EXPECT_TRUE(rig.jump->isOpen());
    ASSERT_EQ(rig.made.size(), 2u) << "the third display holds no labels and gets no panel";
    // Chip centres are the label's point less the display's origin. For "s" that is 850 + 150 =
    // 1000 on A, whose origin is 0, so its centre lies right on A's far edge. For "d" it is 1300 -
    // 1000 = 300 on B.
    EXPECT_EQ(rig.panel("A").chips,
              (std::vector<JumpChip>{{"a", {300, 250}, false}, {"s", {1000, 250}, false}}));
    EXPECT_EQ(rig.panel("B").chips, (std::vector<JumpChip>{{"d", {300, 250}, true}}))
        << "centres relative to the display; the focused window's chip is marked";
    EXPECT_EQ(rig.panel("A").frame, kA.frame) << "the whole display, not its visible frame";
    EXPECT_EQ(rig.panel("B").frame, kB.frame);
    EXPECT_TRUE(rig.panel("A").shown && rig.panel("B").shown);
}

TEST(JumpLabelsOverlayDisplays, ThePointersDisplayTakesTheKeysElseTheFirstWithLabels) {
    struct Case {
        const char* name;
        Point pointer;
        std::string keys;
    };
    const std::vector<Case> cases{
        {"pointer on the second, which has labels", {1500, 400}, "B"},
        {"pointer on the first, which has none", {500, 400}, "B"},
        {"pointer on the third", {2500, 400}, "C"},
        {"pointer off every display", {-500, -500}, "B"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.pointer = c.pointer;
        // Only B and C hold labels. With the pointer on A, or off the displays altogether, the
        // choice falls to B, the first display that has some.
        rig.jump->show({label("a", 5, {1100, 100, 400, 300}), label("s", 6, {2100, 100, 400, 300})});
        EXPECT_EQ(rig.jump->keyDisplay(), c.keys) << c.name;
        for (const auto& [uuid, panel] : rig.made)
            for (const auto& chip : panel->chips)
                EXPECT_FALSE(chip.focused) << c.name << ": no window is focused, no chip is marked";
        // The panels share one log, so counting its entries also catches a second panel that takes
        // the keyboard.
        int keys = 0;
        for (const auto& call : rig.log->calls)
            if (call.ends_with(" keys")) {
                ++keys;
                EXPECT_EQ(call, c.keys + " keys") << c.name;
            }
        EXPECT_EQ(keys, 1) << c.name;
    }
}

TEST(JumpLabelsOverlayKeys, WhatAKeyTypes) {
    struct Case {
        const char* name;
        bool escape;
        std::string characters;
        std::optional<std::string> key;
    };
    // An empty result means the key closes the labels. The last two cases are both two bytes long
    // in UTF-8, yet "dd" closes and "é" is a key, so characters have to be counted and not bytes.
    const std::vector<Case> cases{
        {"a letter", false, "d", "d"},
        {"Shift makes no difference", false, "D", "d"},
        {"a digit types itself", false, "4", "4"},
        {"Return", false, "\r", "\r"},
        {"Escape closes", true, "\x1b", std::nullopt},
        {"no character closes", false, "", std::nullopt},
        {"two characters close", false, "dd", std::nullopt},
        {"one character of two bytes", false, "é", "é"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::typedKey(c.escape, c.characters), c.key) << c.name;
}

TEST(JumpLabelsOverlayKeys, OnlyALabelsLetterJumpsEverythingElseClosesWithoutAJump) {
    struct Case {
        const char* name;
        bool escape;
        std::string characters;
        std::optional<WindowID> jumpsTo;
    };
    const std::vector<Case> cases{
        {"its letter", false, "s", 7},
        {"its letter with Shift", false, "S", 7},
        {"a letter no label has", false, "q", std::nullopt},
        {"a digit", false, "1", std::nullopt},
        {"Return", false, "\r", std::nullopt},
        {"Space", false, " ", std::nullopt},
        {"a key without a character", false, "", std::nullopt},
        {"Escape", true, "\x1b", std::nullopt},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.desk.place(7, 30, {100, 100, 300, 300}, State::floating);
        rig.desk.place(8, 30, {500, 100, 300, 300}, State::floating);
        // Time passes before the count is taken, so that requests caused by placing the windows
        // are not mistaken for the jump's.
        rig.desk.advance(1.0);
        const auto before = rig.focusRequests().size();
        rig.jump->show({label("a", 8, {500, 100, 300, 300}), label("s", 7, {100, 100, 300, 300})});
        auto& panel = rig.panel("A");
        // Does the panel's part: a typed key goes to its key callback, and a press that yields
        // none goes to its close callback. A digit or Return therefore arrives as a key, and the
        // labels themselves must find that no label has it.
        if (auto key = G::typedKey(c.escape, c.characters))
            panel.key(*key);
        else
            panel.close();
        EXPECT_FALSE(rig.jump->isOpen()) << c.name;
        EXPECT_FALSE(panel.shown) << c.name;
        EXPECT_EQ(rig.jump->report(), "closed") << c.name;
        // The jump's request is looked for only after time has moved on, which also gives an
        // unwanted one the chance to appear in the cases that expect none.
        rig.desk.advance(1.0);
        const auto requests = rig.focusRequests();
        const std::vector<WindowID> after(requests.begin() + static_cast<long>(before), requests.end());
        if (c.jumpsTo)
            EXPECT_EQ(after, std::vector<WindowID>{*c.jumpsTo}) << c.name;
        else
            EXPECT_TRUE(after.empty()) << c.name;
    }
}

TEST(JumpLabelsOverlayKeys, AChipClickHasSixPointsOfTolerance) {
    // The chip's square around (100, 100) is 73…127 on both axes; with the tolerance 67…133,
    // minimum edges inside, maximum edges outside.
    EXPECT_EQ(G::chipSquare({100, 100}), (Rect{73, 73, 54, 54}));
    // The square reaches 27 points each way. Across, 73.5 to 127.5 becomes 73 to 128, and down,
    // 73.25 to 127.25 becomes the same, so each side grows from 54 to 55.
    EXPECT_EQ(G::chipSquare({100.5, 100.25}), (Rect{73, 73, 55, 55})) << "rounded outward";
    const std::vector<JumpChip> chips{{"a", {100, 100}, false}, {"s", {300, 100}, false}};
    struct Case {
        Point at;
        std::optional<std::string> key;
    };
    // With the tolerance, the chip at x 300 covers 267 up to but not including 333, so (267, 67)
    // is its first corner inside. An x of 200 falls in the gap between 133 and 267.
    for (const Case& c :
         {Case{{100, 100}, "a"}, Case{{67, 100}, "a"}, Case{{132.9, 132.9}, "a"},
          Case{{66.9, 100}, std::nullopt}, Case{{133, 100}, std::nullopt}, Case{{100, 133}, std::nullopt},
          Case{{267, 67}, "s"}, Case{{200, 100}, std::nullopt}})
        EXPECT_EQ(G::chipAt(chips, c.at), c.key) << c.at.x << "," << c.at.y;
    // Overlapping grown squares: the first chip wins.
    EXPECT_EQ(G::chipAt({{"a", {100, 100}, false}, {"s", {160, 100}, false}}, {131, 100}), "a");
}

TEST(JumpLabelsOverlayReport, UpperCaseKeysWithWindowNumbersOrClosed) {
    Rig rig;
    EXPECT_EQ(rig.jump->report(), "closed");
    // The third window is on B and the others on A, but the report is one line in the order the
    // labels were given, not grouped by display.
    rig.jump->show({label("a", 12, {100, 100, 300, 300}), label("s", 4021, {500, 100, 300, 300}),
                    label("d", 7, {1500, 100, 300, 300})});
    EXPECT_EQ(rig.jump->report(), "A:12 S:4021 D:7");
    rig.jump->close();
    EXPECT_EQ(rig.jump->report(), "closed");
    EXPECT_TRUE(rig.jump->labels().empty());
}

TEST(JumpLabelsOverlayReport, ShowingLogsTheKeysOnTheLayoutChannel) {
    enginetest::LogCapture capture;
    Rig rig;
    rig.jump->show({label("a", 12, {100, 100, 300, 300}), label("s", 4021, {500, 100, 300, 300}),
                    label("d", 7, {1500, 100, 300, 300})});
    // The log keeps the lower-case keys and joins them without separators. One line is expected
    // for the whole showing, although the labels fall on two displays.
    EXPECT_EQ(capture.count("jump labels: asd", "layout"), 1);
}

TEST(JumpLabelsOverlayLifecycle, WithoutAManagerNothingHappensAndShowingAgainReplaces) {
    Rig rig;
    // Only the host loses its manager here; the desk keeps its own pointer, from which the host
    // gets it back below.
    rig.host.wm.reset();
    rig.jump->show({label("a", 12, {100, 100, 300, 300})});
    EXPECT_FALSE(rig.jump->isOpen());
    EXPECT_TRUE(rig.made.empty());
    EXPECT_TRUE(rig.registry->calls.empty()) << "nothing claimed";

    rig.host.wm = rig.desk.wm;
    rig.jump->show({label("a", 12, {100, 100, 300, 300}), label("s", 13, {1100, 100, 300, 300})});
    auto* a = rig.made.at("A");
    // Shown while the first labels are still open. The only window now lies on B, so A's panel has
    // to be hidden and B's reused.
    rig.jump->show({label("a", 14, {1200, 100, 300, 300})});
    EXPECT_EQ(rig.jump->report(), "A:14");
    EXPECT_EQ(rig.made.at("A"), a) << "panels are kept per display";
    EXPECT_FALSE(rig.panel("A").shown) << "a display without labels now stays hidden";
    EXPECT_TRUE(rig.panel("B").shown);
    // The labels were shown twice but appear once among the claimants, so a single close is enough
    // to give Escape up.
    EXPECT_EQ(rig.claims->claimants(kEscape), std::vector<std::string>{"jump labels"});

    rig.jump->close();
    rig.log->calls.clear();
    rig.jump->close();
    EXPECT_TRUE(rig.log->calls.empty()) << "closing closed labels does nothing";
}

TEST(JumpLabelsOverlayEscape, EscapeClosesTheLabelsAndThenStillWorksForTheOverlayThatClaimedItBefore) {
    Rig rig;
    int overviewCloses = 0;
    rig.claims->claim(kEscape, "overview", [&] { ++overviewCloses; });
    rig.jump->show({label("a", 12, {100, 100, 300, 300})});
    EXPECT_EQ(rig.claims->claimants(kEscape), (std::vector<std::string>{"overview", "jump labels"}));

    // The press runs the action claimed last, the labels' own. By the time it returns, that action
    // has closed them and withdrawn their claim, so the next press finds the overview's.
    ASSERT_TRUE(rig.registry->press(kEscape));
    EXPECT_FALSE(rig.jump->isOpen()) << "Escape closed the labels";
    EXPECT_EQ(overviewCloses, 0);
    ASSERT_TRUE(rig.registry->press(kEscape)) << "Escape is still claimed";
    EXPECT_EQ(overviewCloses, 1) << "and reaches the overlay that claimed it before";

    // Closing by a typed key likewise leaves the earlier claim alone.
    rig.jump->show({label("a", 12, {100, 100, 300, 300})});
    // No label has "q", so this closes without a jump, by way of the panel and not of the claimed
    // Escape.
    rig.panel("A").key("q");
    EXPECT_FALSE(rig.jump->isOpen());
    EXPECT_EQ(rig.claims->claimants(kEscape), std::vector<std::string>{"overview"});
    ASSERT_TRUE(rig.registry->press(kEscape));
    EXPECT_EQ(overviewCloses, 2);

    // With no other claimant the registry's claim ends.
    rig.claims->release(kEscape, "overview");
    rig.jump->show({label("a", 12, {100, 100, 300, 300})});
    rig.jump->close();
    // A press reports false when nothing is claimed, so the stack must have passed the last
    // release on to the registry.
    EXPECT_FALSE(rig.registry->press(kEscape));
    EXPECT_EQ(rig.registry->calls.back(), "release 53");
}

TEST(JumpLabelsOverlayEscape, TheClaimStackHandsACombinationBackInOrder) {
    auto registry = std::make_shared<FakeClaims>();
    KeyClaimStack stack(registry);
    std::vector<std::string> ran;
    stack.claim(kEscape, "timeline", [&] { ran.push_back("timeline"); });
    stack.claim(kEscape, "overview", [&] { ran.push_back("overview"); });
    stack.claim(kEscape, "jump labels", [&] { ran.push_back("jump labels"); });

    stack.release(kEscape, "overview"); // below the top: the keyboard keeps the top's action
    registry->press(kEscape);
    // Releasing under a name that holds no claim changes nothing: the next press still runs the
    // top action.
    stack.release(kEscape, "nobody");
    registry->press(kEscape);
    // The overview's claim is already gone from the middle, so the combination goes back to the
    // timeline.
    stack.release(kEscape, "jump labels");
    registry->press(kEscape);
    // Claiming again under the same name replaces the action and adds no second entry, which is
    // why one release below empties the stack.
    stack.claim(kEscape, "timeline", [&] { ran.push_back("timeline again"); });
    registry->press(kEscape);
    stack.release(kEscape, "timeline");
    EXPECT_FALSE(registry->press(kEscape));
    EXPECT_EQ(ran, (std::vector<std::string>{"jump labels", "jump labels", "timeline", "timeline again"}));
    EXPECT_TRUE(stack.claimants(kEscape).empty());
    // The first three entries are the three claims, the fourth hands the key back to the timeline,
    // and the fifth is its new action. Releasing "overview" and "nobody" leaves no entry, and the
    // registry's release comes only with the last claimant.
    EXPECT_EQ(registry->calls, (std::vector<std::string>{"claim 53", "claim 53", "claim 53", "claim 53",
                                                         "claim 53", "release 53"}));
}

} // namespace
} // namespace jump_label_logic_tests
} // namespace varandel
