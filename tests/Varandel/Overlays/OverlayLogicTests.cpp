/*
 * Runs the overlay code against in-memory fakes and reads back what the fake panels recorded:
 * frames, visibility, stacking order and counts of calls. Most controller, focus and drop tests
 * build an OverlayRig, change a setting, window or display, and then call refresh(),
 * followFrames(), spaceChanged() or showDropIndicator(), or advance the platform's clock, before
 * they look at a panel. The stacking list is shared: the fake toolkit is built on it and the
 * controller reads it, so a panel's place can be checked against the windows. The tests of drawn
 * views and glass need no rig and compare plain functions with worked numbers.
 */
#include "Host/Desktop/PropertyDecoders.h"
#include "Overlays/OverlayFakes.h"
#include "Varandel/Overlays/AppIcons.h"
#include "Varandel/Overlays/DrawnViews.h"
#include "Varandel/Overlays/DropPreview.h"
#include "Varandel/Overlays/FocusOverlay.h"
#include "Varandel/Overlays/Glass.h"
#include "Varandel/WindowManagerCommands.h"
#include "VarandelEngine/WindowManagerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varandel {
namespace overlay_logic_tests {
namespace {

using namespace overlaytest;

const Display kMain = TestPlatform::mainDisplay(); // 1440 × 900 at the origin

// A settled strip of three windows on one display, the engine's focus on one of them, and the
// overlay controller over an in-memory stacking list in which the focused window is in front.
struct OverlayRig {
    wmtest::Engine e;
    // Declared ahead of the toolkit and the controller, which are both built on it. Members are
    // destroyed in reverse order, so the stack outlives the rig's hold on them.
    FakeStack stack;
    std::shared_ptr<FakeEnvironment> env = std::make_shared<FakeEnvironment>();
    std::shared_ptr<FakeToolkit> toolkit;
    std::shared_ptr<Overlays> overlays;
    std::vector<WindowID> ids;
    // Stays 0 when the manager reports no focused tiled window, so 0 here means no window.
    WindowID focused = 0;

    // The order matters: displays, Spaces and windows are set up before the engine starts, the
    // focus is moved once it has settled, and the stack is filled last because it needs to know
    // the focused window.
    explicit OverlayRig(Config config = {}, bool spaces = false) : e(std::move(config)) {
        e.system().setDisplays({kMain});
        if (spaces) {
            e.system().setSupportsSpaces(true);
            e.system().setCurrentSpace(kMain.uuid, 1);
        }
        ids = e.platform.addAppWithWindows(10, "com.example.editor", "Editor", 3, {400, 400});
        e.input().setPointer({5, 5});
        e.startAndSettle();
        e.system().userFocus(ids[1]);
        e.platform.advance(1);
        focused = e.wm->focusedTiledWindow().value_or(0);
        // Windows are added front to back: with ids[1] focused the stack reads ids[1], ids[0],
        // ids[2]. Each frame is asked for through a lambda, so a window that moves later is seen
        // at its new place without touching the stack. The lambdas hold this, so a rig must stay
        // where it was built and not be copied.
        stack.addWindow(focused, [this] { return frameOf(focused); });
        for (WindowID id : ids)
            if (id != focused) stack.addWindow(id, [this, id] { return frameOf(id); });
        toolkit = std::make_shared<FakeToolkit>(stack);
        // The stack is a member of the rig, not a heap object, so the shared pointer gets a
        // deleter that does nothing. The default one would try to delete part of the rig.
        overlays = Overlays::create({toolkit, std::shared_ptr<WindowList>(&stack, [](WindowList*) {}), env,
                                     e.platform.scheduler, e.platform.input});
        overlays->manager = e.wm;
    }
    // Drops the controller while every member is still alive. Left to member order, focused and
    // ids would go first, and the stack's frame function for the focused window reads focused.
    ~OverlayRig() { overlays.reset(); }

    // Gives the fake system's frame, which need not be the one the manager means to show; tests
    // that care use shownFrame(). The id must be a window the system knows, since the result is
    // dereferenced unchecked.
    Rect frameOf(WindowID id) { return e.system().window(id)->frame; }
    FocusOverlay& focus() { return overlays->focus(); }
    const FakeBorderPanel* border() { return pairBorder(focus().space()); }
    // Null when no pair of panels has been made for that Space, so a test should assert on it
    // before reading the panel if that is in question. The cast is unchecked and holds because the
    // rig's controller gets its panels from a FakeToolkit.
    const FakeBorderPanel* pairBorder(SpaceID space) {
        auto* p = focus().pairOf(space);
        return p ? static_cast<const FakeBorderPanel*>(p->border.get()) : nullptr;
    }
    // Looks up the pair of the Space the focus overlay currently names, as border() does, so its
    // answer can change after a Space switch or a rebuild of the panels.
    const FakeShadePanel* veil() {
        auto* p = focus().pairOf(focus().space());
        return p ? static_cast<const FakeShadePanel*>(p->dim.get()) : nullptr;
    }
};

// Sets both switches outright, so no test depends on the defaults in Config.
Config decorated(bool border, bool dim) {
    Config c;
    c.focusBorder = border;
    c.dimInactive = dim;
    return c;
}

// ---- Controller ---------------------------------------------------------------------------------

TEST(OverlayController, RefreshWithoutAManagerHidesEverythingAndBuildsTheDropPanel) {
    // Put together by hand because OverlayRig gives its controller a manager, and this test needs
    // one without.
    FakeStack stack;
    auto toolkit = std::make_shared<FakeToolkit>(stack);
    TestPlatform platform;
    auto overlays =
        Overlays::create({toolkit, std::shared_ptr<WindowList>(&stack, [](WindowList*) {}),
                          std::make_shared<FakeEnvironment>(), platform.scheduler, platform.input});
    EXPECT_FALSE(overlays->hasMadeDrop());
    // The drop panel is made on demand. This first refresh makes it and at once orders it out,
    // hence one panel and one orderOut below.
    overlays->refresh();
    ASSERT_TRUE(overlays->hasMadeDrop());
    ASSERT_EQ(toolkit->drops.size(), 1u);
    EXPECT_FALSE(toolkit->drops[0]->isVisible());
    EXPECT_EQ(toolkit->drops[0]->count("orderOut"), 1);
    EXPECT_EQ(overlays->focus().report(), "none");
    EXPECT_FALSE(overlays->timelineOpen());
    EXPECT_FALSE(overlays->overviewOpen());
    EXPECT_FALSE(overlays->jumpLabelsOpen());
    EXPECT_EQ(overlays->jump().report(), "closed");
    EXPECT_TRUE(overlays->edges().report().empty());
}

TEST(OverlayController, ARectangleIsOnScreenWithMoreThanFortyPointsOfWidthOverADisplay) {
    OverlayRig rig;
    struct Case {
        Rect rect;
        bool onScreen;
    };
    // The display spans x 0 to 1440 and y 0 to 900. In the fourth row the left edge moves out by
    // half a point and the width grows by the same half, so the right edge stays at 40 and the
    // answer does not change. The sixth row has 300 points of width within the display's x range,
    // but starts at y 1000 and so never meets it.
    const Case cases[] = {
        {{1400, 100, 300, 300}, false},     // 40 points over the right edge
        {{1399.5, 100, 300, 300}, true},    // 40.5 points
        {{-260, 100, 300, 300}, false},     // 40 points over the left edge
        {{-260.5, 100, 300.5, 300}, false}, // still 40
        {{-259.5, 100, 300, 300}, true},    // 40.5
        {{100, 1000, 300, 300}, false},     // below the display
        {{100, 100, 300, 300}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.overlays->isOnScreen(c.rect), c.onScreen) << c.rect.x() << " " << c.rect.width();
    // The same rectangle passed as the last case above, so the only thing that turns the answer to
    // false is the missing manager.
    rig.overlays->manager.reset();
    EXPECT_FALSE(rig.overlays->isOnScreen({100, 100, 300, 300})) << "no manager, no screen";
}

// The rule itself is the strip bar's (StripOverlayTest); the controller asks it with its manager's
// settings, the columns and the display, and reserves nothing without a manager or a rule.
TEST(OverlayController, ReservedHeightIsTheStripBarsRuleAskedWithTheManagersSettings) {
    OverlayRig rig;
    // 300 points wide, unlike the rig's own display, so the width noted below proves that the
    // display passed in is the one handed to the rule.
    const Display narrow = TestPlatform::display("narrow", {0, 0, 300, 900});
    EXPECT_DOUBLE_EQ(rig.overlays->reservedHeight(5, narrow), 0) << "no rule given, nothing reserved";
    struct Asked {
        StripIndicator indicator;
        bool always;
        int columns;
        double visibleWidth;
    };
    std::vector<Asked> asked;
    rig.overlays->barReserve = [&](const Config& config, int columns, const Display& display) {
        asked.push_back(
            {config.stripIndicator, config.stripIndicatorAlways, columns, display.visible.width()});
        return 80.0;
    };
    // Changed after the rule was installed: the settings must be read at the time of each
    // question, not kept from when the rule was set.
    rig.e.wm->config.stripIndicator = StripIndicator::minimap;
    rig.e.wm->config.stripIndicatorAlways = true;
    EXPECT_DOUBLE_EQ(rig.overlays->reservedHeight(5, narrow), 80);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].indicator, StripIndicator::minimap);
    EXPECT_TRUE(asked[0].always);
    EXPECT_EQ(asked[0].columns, 5);
    EXPECT_DOUBLE_EQ(asked[0].visibleWidth, 300);
    rig.overlays->manager.reset();
    EXPECT_DOUBLE_EQ(rig.overlays->reservedHeight(5, narrow), 0) << "no manager, nothing reserved";
    // Still one entry: without a manager the rule is not even called, rather than called and its
    // 80 thrown away.
    EXPECT_EQ(asked.size(), 1u);
}

// Children that note what they are asked, so the controller's routing can be read.
struct Notes {
    std::vector<std::string> said;
    StripOverlay::Timeline timeline = StripOverlay::Timeline::off;
    bool overviewOpen = false;
    bool jumpOpen = false;
};
struct NotingIndicator : StripOverlay {
    Notes& n;
    explicit NotingIndicator(Notes& n) : n(n) {}
    Timeline timeline() const override { return n.timeline; }
    void beginPeek(const StripKey&) override { n.said.push_back("peek"); }
    void closeTimeline() override { n.said.push_back("closeTimeline"); }
    void timelineFollows(const StripKey&) override { n.said.push_back("timelineFollows"); }
};
struct NotingOverview : OverviewController {
    Notes& n;
    explicit NotingOverview(Notes& n) : n(n) {}
    bool hasPanel() const override { return n.overviewOpen; }
    // Only notes the call and leaves overviewOpen as it was, so the test alone decides whether the
    // Overview counts as open.
    void show(const StripKey&) override { n.said.push_back("overview"); }
};
struct NotingJump : JumpLabelsChild {
    Notes& n;
    explicit NotingJump(Notes& n) : n(n) {}
    bool isOpen() const override { return n.jumpOpen; }
    void close() override { n.said.push_back("closeJump"); }
};
struct NotingLevels : StripLevels {
    Notes& n;
    explicit NotingLevels(Notes& n) : n(n) {}
    void show(const StripKey&, const std::optional<std::string>& note) override {
        // A missing note is written as a dash, which lets the test tell "no note" from an empty
        // one.
        n.said.push_back("levels " + note.value_or("-"));
    }
};

TEST(OverlayController, HandsEachRequestToItsChildInOrder) {
    OverlayRig rig;
    Notes notes;
    // The factories are swapped before the first request, so the children the controller makes on
    // demand are the noting ones.
    rig.overlays->factories.indicator = [&](Overlays&) { return std::make_unique<NotingIndicator>(notes); };
    rig.overlays->factories.overview = [&](Overlays&) { return std::make_unique<NotingOverview>(notes); };
    rig.overlays->factories.jump = [&](Overlays&) { return std::make_unique<NotingJump>(notes); };
    rig.overlays->factories.levels = [&](Overlays&) { return std::make_unique<NotingLevels>(notes); };
    const StripKey key{"main", 0, 0};

    notes.overviewOpen = true;
    rig.overlays->beginTimelinePeek(key);
    EXPECT_TRUE(notes.said.empty()) << "no peek while the Overview is open";
    notes.overviewOpen = false;
    rig.overlays->beginTimelinePeek(key);
    rig.overlays->showOverview(key);
    rig.overlays->showLevels(key);
    // One entry from the peek, two from showOverview(), which closes the jump labels before it
    // opens the Overview, and two from showLevels(), which shows the levels and then tells the
    // timeline to follow. The refused peek left nothing.
    EXPECT_EQ(notes.said,
              (std::vector<std::string>{"peek", "closeJump", "overview", "levels -", "timelineFollows"}));

    notes.said.clear();
    notes.timeline = StripOverlay::Timeline::peeking;
    // Peeking counts as open but not as pinned, and clickedElsewhere() goes by that difference: it
    // closes a pinned timeline only, while the jump labels are closed in both cases.
    EXPECT_TRUE(rig.overlays->timelineOpen());
    EXPECT_FALSE(rig.overlays->timelinePinned());
    rig.overlays->clickedElsewhere();
    EXPECT_EQ(notes.said, (std::vector<std::string>{"closeJump"})) << "a peeking timeline stays";
    notes.said.clear();
    notes.timeline = StripOverlay::Timeline::pinned;
    rig.overlays->clickedElsewhere();
    EXPECT_EQ(notes.said, (std::vector<std::string>{"closeTimeline", "closeJump"}));
}

TEST(OverlayController, RefreshWithTilingStoppedHidesEveryOverlay) {
    OverlayRig rig(decorated(true, true));
    rig.overlays->refresh();
    // Puts the drop panel to use as well, so the refresh after the stop has a border, a veil and a
    // drop panel to hide.
    rig.overlays->showDropIndicator(Rect{10, 10, 300, 300}, std::nullopt);
    ASSERT_TRUE(rig.border()->isVisible());
    rig.e.wm->stop();
    rig.overlays->refresh();
    EXPECT_FALSE(rig.border()->isVisible());
    EXPECT_FALSE(rig.veil()->isVisible());
    EXPECT_FALSE(rig.toolkit->drops[0]->isVisible());
}

TEST(OverlayController, AppIconsAreKeptUntilTheirAppEndsAndMissingOnesAreAskedAgainLater) {
    AppIcons icons;
    double now = 100;
    // The clock reads a local variable, so the test moves time by assigning to now and needs no
    // waiting.
    icons.setClock([&] { return now; });
    std::vector<std::int32_t> asked;
    icons.setLookup([&](std::int32_t pid) -> std::optional<IconImage> {
        asked.push_back(pid);
        if (pid == 7) return IconImage{2, 1, {0xff000000u, 0xffffffffu}};
        if (pid == 8) return IconImage{2, 2, {0xff000000u}}; // fewer pixels than its size says
        return std::nullopt;
    });
    EXPECT_EQ(icons.icon(99), nullptr) << "not running";
    EXPECT_FALSE(icons.holds(99));
    // Every tile of an app without an icon asks; the desktop is read once per 5 s for it.
    EXPECT_EQ(icons.icon(99), nullptr);
    // 4.9 s after the first question at 100, so the earlier miss still answers and the lookup is
    // not called. The list checked below holds 99 only once.
    now = 104.9;
    EXPECT_EQ(icons.icon(99), nullptr);
    ASSERT_NE(icons.icon(7), nullptr);
    EXPECT_EQ(icons.icon(7)->width, 2);
    // The lookup did return an image, but it claims 2 × 2 pixels and brings one. It is refused
    // like a missing icon, so nobody who draws it can read past its pixels.
    EXPECT_EQ(icons.icon(8), nullptr);
    EXPECT_EQ(asked, (std::vector<std::int32_t>{99, 7, 8})) << "a found icon is asked for once";
    // Exactly 5 s after the miss at 100: the limit itself already counts as long enough.
    now = 105;
    EXPECT_EQ(icons.icon(99), nullptr);
    EXPECT_EQ(asked.back(), 99) << "a missing icon is asked for again after 5 s";
    icons.appTerminated(7);
    EXPECT_FALSE(icons.holds(7));
    icons.icon(7);
    EXPECT_EQ(asked.back(), 7) << "asked afresh after the app ended";
}

TEST(OverlayController, WindowIconsAreReadSafelyFromWhatAppsPublish) {
    // Two images, 1 × 1 and 2 × 2, then one whose pixels run past the end.
    const std::vector<std::uint32_t> words{1, 1, 0xffff0000u, 2, 2, 1, 2, 3, 4, 64, 64, 5};
    struct Case {
        std::vector<std::uint32_t> words;
        int preferred;
        std::optional<int> width;
    };
    // With 64 preferred, the widths that can be read are 1 and 2, so the larger is taken; the
    // broken 64-wide image does not count although its width would fit. With 1 preferred, both are
    // wide enough and the smaller wins.
    const Case cases[] = {
        {words, 64, 2}, // none as wide: the largest
        {words, 1, 1},  // the smallest at least as wide
        {words, 2, 2},
        {{}, 64, std::nullopt},
        {{0, 5, 1, 2}, 64, std::nullopt},    // a zero side ends the list
        {{4000, 4000, 1}, 64, std::nullopt}, // oversized
        {{3, 3, 1, 2, 3}, 64, std::nullopt}, // short of pixels
        {{1, 1, 9, 2, 2, 1}, 64, 1},         // what came before a broken image stands
    };
    for (const Case& c : cases) {
        auto icon = host::decodeIcon(c.words, c.preferred);
        EXPECT_EQ(icon ? std::optional<int>(icon->width) : std::nullopt, c.width) << c.words.size();
        if (icon) {
            EXPECT_EQ(icon->argb.size(), size_t(icon->width) * size_t(icon->height));
        }
    }
}

TEST(OverlayController, TheStateDumpCarriesTheOverlaysReports) {
    // Built by hand because the manager takes the controller when it is created, whereas
    // OverlayRig makes its controller after the manager already exists.
    TestPlatform platform;
    platform.system->setDisplays({kMain});
    FakeStack stack;
    auto overlays = Overlays::create(
        {std::make_shared<FakeToolkit>(stack), std::shared_ptr<WindowList>(&stack, [](WindowList*) {}),
         std::make_shared<FakeEnvironment>(), platform.scheduler, platform.input});
    auto store = SessionStore::create(std::nullopt, platform.scheduler);
    auto wm =
        WindowManager::create(Config{}, platform.system, platform.writer, platform.input, platform.scheduler,
                              overlays, store, std::make_shared<host::InMemoryDefaults>());
    overlays->manager = wm;
    wm->start();
    platform.advance(2);
    WindowManagerCommands commands(wm);
    std::optional<json::Value> dump;
    // The state comes through a callback that need not run at once, so the clock is advanced
    // before dump is read. The assert fails if no answer has come by then.
    commands.debugState([&](json::Value v) { dump = std::move(v); });
    platform.advance(2);
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["focusOverlay"], json::Value("none"));
    EXPECT_EQ((*dump)["jumpLabels"], json::Value("closed"));
    EXPECT_EQ((*dump)["overview"], json::Value("closed"));
    EXPECT_EQ((*dump)["edgeTabs"], json::Value::array());
    EXPECT_EQ((*dump)["glass"], json::Value::object());
    wm->stop();
}

// ---- Focus border and dimming ---------------------------------------------------------------------

TEST(FocusOverlay, BothSettingsOffMeansNoTarget) {
    OverlayRig rig(decorated(false, false));
    // Makes sure there is a focused window, so that "none" below is due to the settings and not to
    // a lack of focus.
    ASSERT_NE(rig.focused, 0u);
    rig.overlays->refresh();
    EXPECT_EQ(rig.focus().report(), "none");
    EXPECT_FALSE(rig.focus().target());
    // Walks the panels the toolkit has made instead of calling border(), which may be null here:
    // with no target, no pair need exist.
    for (auto* b : rig.toolkit->borders)
        EXPECT_FALSE(b->isVisible());
}

TEST(FocusOverlay, TheBorderStandsJustBelowTheFocusedWindowAndFollowsIt) {
    OverlayRig rig(decorated(true, false));
    rig.overlays->refresh();
    ASSERT_EQ(rig.focus().target(), rig.focused);
    ASSERT_TRUE(rig.border());
    EXPECT_EQ(rig.focus().report(), "around #" + std::to_string(rig.focused) + ", border");
    EXPECT_EQ(rig.stack.behind(rig.focused), rig.border()->windowNumber());
    Rect f = rig.frameOf(rig.focused);
    // A negative inset grows the frame: 3 for the line width plus 10 gives 13 points on each side.
    EXPECT_EQ(rig.border()->frame(), f.insetBy(-13, -13)) << "grown by the width and 10";
    EXPECT_EQ(rig.border()->style, (BorderStyle{rig.e.wm->config.borderColor, 3, 10}));
    EXPECT_EQ(rig.border()->settings(), PanelSettings::focusDecoration(false));

    // Another window comes in front of it and the focused one moves: the border restacks and moves.
    rig.stack.toFront(rig.ids[0] == rig.focused ? rig.ids[1] : rig.ids[0]);
    rig.stack.toFront(rig.focused);
    // Sends the border to the very back of the list, so the check further down holds only if
    // refresh() puts it behind the focused window again.
    rig.stack.putBelow(rig.border()->windowNumber(), rig.stack.order.back());
    rig.e.wm->config.borderRadius = 6;
    rig.e.system().userMoveWindow(rig.focused, f.offsetBy(0, 30));
    rig.e.platform.advance(1);
    rig.overlays->refresh();
    EXPECT_EQ(rig.stack.behind(rig.focused), rig.border()->windowNumber());
    // The expected place comes from the manager and not from f moved by 30, because the manager
    // may lay the window out elsewhere after the user's move.
    Rect shown = *rig.e.wm->shownFrame(rig.focused);
    // The radius is now 6 and the frame still grows by 13, so the 10 in it is a fixed margin and
    // does not follow the corner radius.
    EXPECT_EQ(rig.border()->frame(), shown.insetBy(-13, -13));
    EXPECT_DOUBLE_EQ(rig.border()->style.radius, 6);
}

TEST(FocusOverlay, NoTargetWhileTheAppIsActiveOrItsOwnTitledWindowIsInFront) {
    OverlayRig rig(decorated(true, true));
    // Names window 777 as one of the app's own. It must also be in the stack, since what counts is
    // whether it lies in front of the focused window.
    rig.env->own = {777};
    rig.stack.addWindow(777, [] { return Rect{50, 50, 300, 200}; });
    rig.stack.toFront(777);
    rig.overlays->refresh();
    EXPECT_FALSE(rig.focus().target());
    EXPECT_EQ(rig.focus().report(), "none");

    rig.stack.remove(777);
    rig.stack.order.push_back(777); // behind every window now
    rig.overlays->refresh();
    EXPECT_EQ(rig.focus().target(), rig.focused) << "one of ours behind the window is no matter";

    // 777 is still behind, so the app being active is enough by itself to take the target away.
    // The panels made by the previous refresh must then be hidden.
    rig.env->active = true;
    rig.overlays->refresh();
    EXPECT_FALSE(rig.focus().target());
    EXPECT_FALSE(rig.border()->isVisible());
    EXPECT_FALSE(rig.veil()->isVisible());
}

TEST(FocusOverlay, DraggingTheFocusedWindowHidesTheBorderAndTheVeil) {
    OverlayRig rig(decorated(true, true));
    rig.overlays->refresh();
    ASSERT_TRUE(rig.border()->isVisible());
    ASSERT_TRUE(rig.veil()->isVisible());
    Rect f = rig.frameOf(rig.focused);
    Point grab = f.center();
    // The button goes down first, then the pointer and the window move by the same 40 points. The
    // assert on dragging() makes sure the manager took this for a drag before anything is
    // concluded from the panels.
    rig.e.input().mouseDown(grab);
    rig.e.input().setPointer({grab.x + 40, grab.y});
    rig.e.system().userMoveWindow(rig.focused, f.offsetBy(40, 0));
    rig.e.platform.advance(0.05);
    ASSERT_EQ(rig.e.wm->dragging(), rig.focused);
    rig.overlays->refresh();
    EXPECT_FALSE(rig.border()->isVisible());
    EXPECT_FALSE(rig.veil()->isVisible());
    // The target is kept during the drag; only the parts that name visible panels are gone from
    // the report. The decorations can thus return without a new target being found.
    EXPECT_EQ(rig.focus().report(), "around #" + std::to_string(rig.focused));
}

TEST(FocusOverlay, DimmingWithoutTheBorderPutsTheVeilBelowTheWindowWithTheBordersRadius) {
    Config c = decorated(false, true);
    c.borderRadius = 7;
    c.dimAmount = 0.35;
    OverlayRig rig(c);
    rig.overlays->refresh();
    ASSERT_TRUE(rig.veil());
    // The pair holds a border panel even when the border is switched off, so there is one to ask;
    // it is just not shown.
    EXPECT_FALSE(rig.border()->isVisible());
    EXPECT_TRUE(rig.veil()->isVisible());
    EXPECT_EQ(rig.stack.behind(rig.focused), rig.veil()->windowNumber());
    EXPECT_EQ(rig.veil()->frame(), kMain.frame) << "the display's whole frame";
    EXPECT_DOUBLE_EQ(rig.veil()->alpha(), 0.35);
    // The shade is given the window's shown frame and the radius 7 from borderRadius, although no
    // border is drawn here.
    EXPECT_EQ(rig.veil()->shape, (ShadeShape{*rig.e.wm->shownFrame(rig.focused), 7}));
    EXPECT_EQ(rig.focus().report(), "around #" + std::to_string(rig.focused) + ", dimming");
}

TEST(FocusOverlay, BorderAndVeilStackTargetThenBorderThenVeil) {
    OverlayRig rig(decorated(true, true));
    rig.overlays->refresh();
    EXPECT_EQ(rig.stack.behind(rig.focused), rig.border()->windowNumber());
    EXPECT_EQ(rig.stack.behind(rig.border()->windowNumber()), rig.veil()->windowNumber());
    EXPECT_EQ(rig.focus().report(), "around #" + std::to_string(rig.focused) + ", border, dimming");
    // Restacking when nothing moved changes nothing.
    int before = rig.veil()->count("orderBelow") + rig.border()->count("orderBelow");
    // Time passes without any change of frame or order. Counting orderBelow on both panels
    // together would show a needless restack of either one.
    rig.e.platform.advance(0.3);
    EXPECT_EQ(rig.veil()->count("orderBelow") + rig.border()->count("orderBelow"), before);
}

TEST(FocusOverlay, WithoutBlendingThereIsNoVeilButTheBorderStillShows) {
    OverlayRig rig(decorated(true, true));
    rig.env->blends = false;
    rig.overlays->refresh();
    EXPECT_TRUE(rig.border()->isVisible());
    EXPECT_FALSE(rig.veil()->isVisible());
    EXPECT_EQ(rig.focus().report(), "around #" + std::to_string(rig.focused) + ", border");
    // Dimming stayed on in the settings all along, so the veil must return on a plain refresh:
    // whether the desktop blends is asked anew each time.
    rig.env->blends = true;
    rig.overlays->refresh();
    EXPECT_TRUE(rig.veil()->isVisible());
}

TEST(FocusOverlay, ASpaceSwitchLeavesTheOldSpacesBorderAlone) {
    // The second argument turns Spaces on, which the rig leaves off otherwise. The focus overlay
    // looks up its panels by Space, and this test relies on that.
    OverlayRig rig(decorated(true, false), true);
    rig.overlays->refresh();
    const SpaceID old = rig.focus().space();
    ASSERT_TRUE(rig.border()->isVisible());
    const Rect before = rig.border()->frame();

    rig.e.system().switchSpace(kMain.uuid, old + 7);
    rig.e.platform.advance(1);
    rig.overlays->spaceChanged();
    // Leaves time for anything still scheduled to run, so the checks also cover work done after
    // spaceChanged() has returned.
    rig.e.platform.advance(0.5);
    EXPECT_FALSE(rig.focus().target());
    // With no target on the new Space the overlay goes on naming the old one.
    EXPECT_EQ(rig.focus().space(), old);
    ASSERT_TRUE(rig.pairBorder(old));
    EXPECT_TRUE(rig.pairBorder(old)->isVisible()) << "left alone on its own Space";
    EXPECT_EQ(rig.pairBorder(old)->frame(), before);
    // Being visible now would not rule out a short flicker; a count of 0 shows that the panel was
    // not ordered out at any time.
    EXPECT_EQ(rig.pairBorder(old)->count("orderOut"), 0);

    rig.e.system().switchSpace(kMain.uuid, old);
    rig.e.platform.advance(1);
    // No refresh() is needed on the way back: spaceChanged() itself finds the target again.
    rig.overlays->spaceChanged();
    EXPECT_EQ(rig.focus().target(), rig.focused);
    EXPECT_TRUE(rig.pairBorder(old)->isVisible());
    EXPECT_EQ(rig.pairBorder(old)->frame(), before);
}

TEST(FocusOverlay, AWindowResizingItselfIsFollowedLiveFromTheWindowServersFrame) {
    OverlayRig rig(decorated(true, false));
    rig.overlays->refresh();
    ASSERT_TRUE(rig.border()->isVisible());
    Rect drawn{300, 120, 500, 420};
    // Overrides what the stack reports for this window. The lambda reads drawn by reference, so
    // assigning to drawn later resizes the window as the window server would show it.
    rig.stack.bounds[rig.focused] = [&] { return drawn; };
    // Marks the window as resizing by itself for the next 0.5 s. The live following lasts while
    // this holds, so the step of 0.05 s falls inside it and the step of 1 s goes past its end.
    rig.e.wm->resizingOnItsOwn[rig.focused] = rig.e.now() + 0.5;
    rig.overlays->followFrames();
    EXPECT_TRUE(rig.focus().isFollowingLive());
    EXPECT_EQ(rig.border()->frame(), drawn.insetBy(-13, -13)) << "placed at once";
    drawn = {300, 120, 560, 420};
    rig.e.platform.advance(0.05);
    EXPECT_EQ(rig.border()->frame(), drawn.insetBy(-13, -13)) << "and on every tick";
    rig.e.platform.advance(1);
    EXPECT_FALSE(rig.focus().isFollowingLive()) << "the timer stops once the window is done";
    // The stack still reports drawn, so this shows that the border has gone back to the manager's
    // frame once the live following is over.
    EXPECT_EQ(rig.border()->frame(), rig.e.wm->shownFrame(rig.focused)->insetBy(-13, -13));
}

TEST(FocusOverlay, ChangingTheCaptureSettingRebuildsThePanels) {
    OverlayRig rig(decorated(true, false));
    rig.overlays->refresh();
    ASSERT_EQ(rig.toolkit->borders.size(), 1u);
    rig.e.wm->config.decorationsInCaptures = true;
    rig.overlays->refresh();
    // The toolkit lists each panel made, so 2 means a second border was built instead of the first
    // being altered. Ask border() again after such a change and do not keep an earlier pointer.
    ASSERT_EQ(rig.toolkit->borders.size(), 2u);
    EXPECT_TRUE(rig.border()->inCaptures());
    EXPECT_TRUE(rig.border()->isVisible());
}

TEST(FocusOverlay, AWindowOverlappingTheDisplayByFortyPointsGetsNoBorder) {
    OverlayRig rig(decorated(true, false));
    rig.overlays->refresh();
    ASSERT_TRUE(rig.border()->isVisible());
    // The displays change under the window so that only 40 points of its width lie on one.
    Rect shown = *rig.e.wm->shownFrame(rig.focused);
    Display far = TestPlatform::display("main", {shown.maxX() - 40, 0, 1000, 900});
    // Written straight into the manager and not through the fake system, so that the display
    // changes while the window stays at the frame measured above.
    rig.e.wm->displays = {far};
    rig.overlays->followFrames();
    EXPECT_FALSE(rig.border()->isVisible());
    // Half a point more, 40.5 in all, and the border is back. Calling followFrames() is enough in
    // both directions, with no refresh() between.
    rig.e.wm->displays = {TestPlatform::display("main", {shown.maxX() - 40.5, 0, 1000, 900})};
    rig.overlays->followFrames();
    EXPECT_TRUE(rig.border()->isVisible());
}

// ---- Drop preview ---------------------------------------------------------------------------------

TEST(DropPreview, TheFirstShowLandsAtOnceAndTheSameFrameTwiceStartsNoAnimation) {
    OverlayRig rig;
    const Rect frame{200, 100, 500, 600};
    rig.overlays->showDropIndicator(frame, rig.focused);
    ASSERT_EQ(rig.toolkit->drops.size(), 1u);
    FakeDropPanel& panel = *rig.toolkit->drops[0];
    EXPECT_EQ(panel.settings(), PanelSettings::dropPreview());
    EXPECT_EQ(panel.count("animate"), 0) << "no slide from the 10 × 10 it was made with";
    EXPECT_EQ(panel.frame(), frame);
    EXPECT_EQ(rig.stack.behind(rig.focused), panel.windowNumber());
    ASSERT_TRUE(panel.rim);
    EXPECT_EQ(*panel.rim, (RGBA{0.0, 0.478, 1.0, 0.85}));

    rig.overlays->showDropIndicator(frame, rig.focused);
    EXPECT_EQ(panel.count("animate"), 0);
    // The count stays at the one from the first show: an unchanged frame is not set again, while
    // the order is renewed on every show because other windows may have moved in between.
    EXPECT_EQ(panel.count("setFrame"), 1);
    EXPECT_EQ(panel.count("orderBelow"), 2) << "re-ordered all the same";

    rig.e.wm->config.animationDuration = 0.3;
    rig.overlays->showDropIndicator(Rect{700, 100, 500, 600}, std::nullopt);
    ASSERT_EQ(panel.count("animate"), 1);
    // The panel is ordered after its animation is started, so the animate entry, whose value is
    // the duration, is the last but one in the list of calls.
    EXPECT_DOUBLE_EQ(panel.calls[panel.calls.size() - 2].value, 0.3);
    EXPECT_EQ(rig.stack.order.front(), panel.windowNumber()) << "in front of all without a window";

    // The frame differs from the last one and the duration is still 0.3, so only the reduced
    // motion setting can keep the count of animations at 1.
    rig.env->reduce = true;
    rig.overlays->showDropIndicator(Rect{100, 100, 500, 600}, rig.focused);
    EXPECT_EQ(panel.count("animate"), 1) << "reduced motion: at once";
    EXPECT_EQ(panel.frame(), (Rect{100, 100, 500, 600}));

    rig.overlays->showDropIndicator(std::nullopt, rig.focused);
    EXPECT_FALSE(panel.isVisible());
    // The panel is already hidden at this point, so the check is that such a frame does not bring
    // it back.
    rig.overlays->showDropIndicator(Rect{0, 0, NAN, 10}, rig.focused);
    EXPECT_FALSE(panel.isVisible()) << "a frame that is no number shows nothing";
}

// ---- Drawn views' measures ------------------------------------------------------------------------

TEST(DrawnViews, BorderGeometryKeepsAShineOfOnePointAtLineWidthZero) {
    struct Case {
        double lineWidth, radius;
        BorderGeometry expected;
    };
    // In 100 × 80 with width 4 and radius 10, the rim is inset by 10 + 4 / 2 = 12 and its radius
    // is 10 + 2 = 12. The shine lies a quarter of the width further in, at 13 with radius 11, and
    // is 0.4 × 4 = 1.6 wide. At width 0 that would vanish, so 1 is used. In the last row -4 + 4
    // gives a rim radius of 0, and the shine's radius stops at 0 instead of going to -2.
    const Case cases[] = {
        {0, 12, {{10, 10, 80, 60}, 12, 0, {10, 10, 80, 60}, 12, 1}},
        {4, 10, {{12, 12, 76, 56}, 12, 4, {13, 13, 74, 54}, 11, 1.6}},
        {4, 0, {{12, 12, 76, 56}, 2, 4, {13, 13, 74, 54}, 1, 1.6}},
        {8, -4, {{14, 14, 72, 52}, 0, 8, {16, 16, 68, 48}, 0, 3.2}},
    };
    for (const Case& c : cases) {
        BorderGeometry g = borderGeometry({100, 80}, c.lineWidth, c.radius);
        EXPECT_EQ(g.rim, c.expected.rim);
        EXPECT_DOUBLE_EQ(g.rimRadius, c.expected.rimRadius);
        EXPECT_EQ(g.shine, c.expected.shine);
        EXPECT_DOUBLE_EQ(g.shineRadius, c.expected.shineRadius);
        // Compared with a tolerance because a factor such as 0.4 has no exact binary form.
        EXPECT_NEAR(g.shineWidth, c.expected.shineWidth, 1e-12);
    }
}

TEST(DrawnViews, MinimapBlocksCaptionsAndViewport) {
    MinimapModel m;
    m.spans = {{0, 100}, {110, 0.5}, {120, 80}};
    m.rows = {2, 1}; // the third column has no entry: one window
    m.focused = 0;
    m.focusedRow = 1;
    m.viewportX = 50;
    m.viewportWidth = 100;
    m.lo = 0;
    m.hi = 200;
    // Bounds 224 × 60: the area is 200 × 40 from (12, 10), scale 1.
    MinimapDrawing d = minimapDrawing(m, {224, 60});
    // Two blocks for the first column and one for each of the others. Two rows share 40 points
    // less a gap of 2, so each is 19 high and the second starts at 10 + 19 + 2 = 31. Only row 1 of
    // column 0 is focused, so only that block is accented.
    ASSERT_EQ(d.blocks.size(), 4u);
    EXPECT_EQ(d.blocks[0], (MinimapDrawing::Block{{12, 10, 100, 19}, false}));
    EXPECT_EQ(d.blocks[1], (MinimapDrawing::Block{{12, 31, 100, 19}, true}));
    EXPECT_EQ(d.blocks[2], (MinimapDrawing::Block{{122, 10, 2, 40}, false})) << "2 points however narrow";
    EXPECT_EQ(d.blocks[3], (MinimapDrawing::Block{{132, 10, 80, 40}, false}));
    EXPECT_TRUE(d.captions.empty());
    // Starts at 12 + 50 = 62 and reaches 4 points beyond the area above and below: 10 - 4 = 6, and
    // 40 + 8 = 48 high.
    EXPECT_EQ(d.viewport, (Rect{62, 6, 100, 48}));

    m.labels = {"one", "two"};
    m.focused = 2;
    // Beyond the rows of the third column, which has one window. The row must not matter there.
    m.focusedRow = 5;
    d = minimapDrawing(m, {224, 60});
    // 40 - 14 leaves 26, and two rows with a gap of 2 get 12 each.
    EXPECT_EQ(d.blocks[0].rect, (Rect{12, 10, 100, 12})) << "the area loses 14 points at the bottom";
    EXPECT_TRUE(d.blocks[3].accent) << "a one-window column is all accent when focused";
    // Three columns but two labels: a column without a label gets no caption.
    ASSERT_EQ(d.captions.size(), 2u);
    EXPECT_EQ(d.captions[0], (MinimapDrawing::Caption{{12, 42, 100, 12}, "one", false}));
    EXPECT_EQ(d.captions[1].rect, (Rect{122, 42, 2, 12}));

    // An empty range leaves nothing to scale by, since the area's width would be divided by 0. The
    // result is an empty drawing, the same as for no model at all.
    m.hi = m.lo;
    EXPECT_TRUE(minimapDrawing(m, {224, 60}).empty());
    EXPECT_TRUE(minimapDrawing(std::nullopt, {224, 60}).empty());
}

TEST(DrawnViews, TabIndexUnderAClick) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        int count;
        double width;
        std::optional<int> index;
    };
    // Three tabs in 300 points are 100 wide each, so 99.9 is still tab 0 and 100 is tab 1.
    // Positions outside are held to the nearest tab: -5 gives 0, and 300 would give 3 but becomes
    // 2. No tabs, no width or a NaN gives no index; a NaN must be caught early because converting
    // it to an integer is undefined in C++.
    const Case cases[] = {
        {0, 3, 300, 0},
        {99.9, 3, 300, 0},
        {100, 3, 300, 1},
        {299.99, 3, 300, 2},
        {300, 3, 300, 2}, // the right edge of the last tab
        {-5, 3, 300, 0},
        {10, 0, 300, std::nullopt},
        {10, 3, 0, std::nullopt},
        {nan, 3, 300, std::nullopt},
        {10, 3, nan, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tabbar::indexAt(c.x, c.count, c.width), c.index) << c.x << " " << c.count << " " << c.width;
    // Tab 1 covers x 100 to 200. The tab is inset by 1 on each side, its highlight by 3 and its
    // title by 9, which leaves 98, 94 and 82 points. A title 14 high is centred in 28, so it
    // starts at 7. The element frame below keeps the full 100.
    EXPECT_EQ(tabbar::tabRect(1, 3, {300, 28}), (Rect{101, 0, 98, 28}));
    EXPECT_EQ(tabbar::highlightRect(1, 3, {300, 28}), (Rect{103, 2, 94, 24}));
    EXPECT_EQ(tabbar::titleRect(1, 3, {300, 28}, 14), (Rect{109, 7, 82, 14}));
    EXPECT_EQ(tabbar::elementFrame(2, 3, {300, 28}), (Rect{200, 0, 100, 28}));
}

// ---- Glass ----------------------------------------------------------------------------------------

TEST(Glass, RoundedMasksAndUpdates) {
    EXPECT_EQ(Glass::roundedMask(0), (Glass::RoundedMask{1, 0}));
    // The first number is 2 × 14 + 1 = 29, which leaves one point between the two corners. A
    // negative radius counts as 0 and gives 1.
    EXPECT_EQ(Glass::roundedMask(14), (Glass::RoundedMask{29, 14}));
    EXPECT_EQ(Glass::roundedMask(-3), (Glass::RoundedMask{1, 0}));

    const RGBA tint{0.2, 0.4, 0.6, 0.25};
    GlassLook look = Glass::frosted(14, tint, true);
    GlassLook same = look;
    Glass::update(look, std::nullopt, std::nullopt);
    EXPECT_EQ(look, same) << "both absent: nothing changes";
    // The outer optional says whether a tint was given at all, the inner one whether it is a
    // colour or none. It is built in place because a bare std::nullopt would leave the outer one
    // empty, which means "leave the tint as it is".
    Glass::update(look, std::nullopt, std::optional<std::optional<RGBA>>(std::in_place, std::nullopt));
    EXPECT_FALSE(look.tint) << "a tint given as none clears the wash";
    EXPECT_DOUBLE_EQ(look.cornerRadius, 14);
    Glass::update(look, 6.0, std::nullopt);
    EXPECT_DOUBLE_EQ(look.cornerRadius, 6);
    // Looks made and updated as plain values leave no entry in the report.
    EXPECT_EQ(Glass::report(), "{}");
}

} // namespace
} // namespace overlay_logic_tests
} // namespace varandel
