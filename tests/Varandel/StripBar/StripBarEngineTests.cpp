/*
 * Drives the strip bar overlays against a working window manager, so that a key, click or drop can
 * be followed through to the strips the manager holds. EngineBar hands the scene's manager to the
 * host and gives the overlays recording fakes for windows, hotkey claims, pointer and text widths.
 * After a change that goes through the manager, a test settles the platform before it reads the
 * strips. Fades are checked by advancing the platform's time, since the fake windows only note
 * that one was asked for.
 */
#include "StripBarFakes.h"
#include "Varandel/StripBar/EngineStripBar.h"
#include "Varandel/StripBar/StripBarOverlays.h"
#include "VarandelEngine/LevelsTestSupport.h"

#include <gtest/gtest.h>

namespace varandel::stripbar {
namespace strip_bar_engine_tests {
namespace {

using namespace varandel::stripbar::test;
using levelstest::kMain;
using levelstest::Levels;

// The strip bar over the real window manager on the in-memory platform.
struct EngineBar {
    // The host gets its manager before the overlays are built, so they find one from their first
    // call. The overlays are made in the body, after the member initialisers below have filled the
    // shared fakes they receive.
    explicit EngineBar(Levels& scene) : scene(scene) {
        host->setManager(scene.wm);
        overlays = std::make_unique<StripBarOverlays>(StripBarOverlays::Services{
            host, windows, scene.platform.scheduler, claims, pointer,
            std::make_shared<AppearancePreferences>(), std::make_shared<FakeMeasure>()});
    }
    // Only a reference: one test destroys its scene while the bar lives on, and from then on this
    // must not be read.
    Levels& scene;
    std::shared_ptr<EngineStripBarHost> host = std::make_shared<EngineStripBarHost>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<FakeClaims> claims = std::make_shared<FakeClaims>();
    std::shared_ptr<FakePointer> pointer = std::make_shared<FakePointer>();
    std::unique_ptr<StripBarOverlays> overlays;
};

TEST(StripOverlayOnTheEngine, APinnedTimelineMovesTheSelectionAndReturnFocusesThatWindow) {
    Levels s(3);
    EngineBar bar(s);
    // Columns count from 0, so this focuses the third one, which tile 2 must show as focused
    // below.
    s.wm->focusColumnIn(2, kMain);
    s.platform.settle();
    bar.overlays->beginTimelinePeek(kMain);
    bar.overlays->endTimelinePeek(true);
    ASSERT_TRUE(bar.overlays->timelinePinned());
    // While the timeline is pinned, key 53 without modifiers is held as a claim; closing it must
    // give the claim back.
    EXPECT_TRUE(bar.claims->claimed({53, 0}));
    auto& model = bar.overlays->indicator().bar(kMain.display)->model();
    ASSERT_EQ(model.tiles().size(), 3u);
    EXPECT_TRUE(model.expanded());
    EXPECT_TRUE(model.tiles()[2].focused);
    // An arrow moves only the selection inside the model. The manager's focus follows at Return,
    // through the selection callback.
    EXPECT_TRUE(model.key({StripBarModel::keyLeft, false, false}));
    EXPECT_EQ(model.selected(), s.ids[1]);
    EXPECT_TRUE(model.key({StripBarModel::keyReturn, false, false}));
    s.platform.settle();
    EXPECT_EQ(s.wm->strips[kMain].focused, 1);
    EXPECT_FALSE(bar.overlays->timelineOpen());
    EXPECT_FALSE(bar.claims->claimed({53, 0}));
    EXPECT_FALSE(model.expanded());
}

TEST(StripOverlayOnTheEngine, EscapeClosesAndTheIndicatorFadesLater) {
    Levels s(2);
    EngineBar bar(s);
    bar.overlays->beginTimelinePeek(kMain);
    bar.overlays->endTimelinePeek(true);
    // Runs the action stored with the claim, as the hotkey would, without passing through the
    // model's key handling.
    bar.claims->press({53, 0});
    EXPECT_FALSE(bar.overlays->timelineOpen());
    auto& window = *bar.windows->bars.at(0);
    EXPECT_TRUE(window.visible);
    // Closing leaves the window visible; only after this time has passed is a single fade of 0.35
    // seconds requested. The fake keeps it pending, so nothing here finishes it.
    s.platform.advance(1.2);
    EXPECT_EQ(window.fadeSeconds, std::vector<double>({0.35}));
}

TEST(StripOverlayOnTheEngine, ATileClickFocusesItsColumnAndADropMovesTheWindow) {
    Levels s(3);
    EngineBar bar(s);
    bar.overlays->showStrip(kMain, false);
    auto& model = bar.overlays->indicator().bar(kMain.display)->model();
    model.onSelectColumn(0);
    s.platform.settle();
    EXPECT_EQ(s.wm->strips[kMain].focused, 0);
    const auto first = s.ids[0];
    // Stacks the first window into column 1 at row 1, below the second window. Its old column is
    // left empty and goes, so the target column becomes column 0 and two columns remain.
    model.onDrop(first, DropStack{1, 1});
    s.platform.settle();
    EXPECT_EQ(s.wm->strips[kMain].count(), 2);
    EXPECT_EQ(s.wm->strips[kMain].columns[0].windows, std::vector<WindowID>({s.ids[1], first}));
}

TEST(StripOverlayOnTheEngine, NothingIsShownOrReservedOnceTheManagerIsGone) {
    auto scene = std::make_unique<Levels>(2);
    scene->wm->config.stripIndicatorAlways = true;
    EngineBar bar(*scene);
    Display d;
    d.visible = {0, 0, 1000, 800};
    // Classic, 2 columns: 44 + 16, then 14.
    EXPECT_EQ(bar.overlays->reservedHeight(2, d), 74);
    bar.overlays->showStrip(kMain, false);
    ASSERT_TRUE(bar.windows->bars.at(0)->visible);
    // Shows that the scene held the last owner: if the host or the overlays kept the manager
    // alive, this would not expire.
    const std::weak_ptr<WindowManager> weak = scene->wm;
    scene.reset();
    ASSERT_TRUE(weak.expired());
    EXPECT_EQ(bar.host->manager(), nullptr);
    EXPECT_EQ(bar.overlays->reservedHeight(2, d), 0);
    bar.overlays->refresh();
    EXPECT_FALSE(bar.windows->bars.at(0)->visible);
}

// A stored gap larger than the display holds: the timeline and minimap measure the columns with
// the gap the layout gives them, a quarter of the visible height of 900 points, not the stored 300.
TEST(StripOverlayOnTheEngine, TheMinimapMeasuresColumnsWithTheLayoutsGap) {
    Levels s(3);
    s.wm->config.gap = 300;
    Strip strip;
    for (WindowID id : s.ids)
        strip.columns.push_back(Column({id}, 0.5));
    // The view covers 600 to 2040. The first column ends at 225 + 383 = 608, hence the 8 points;
    // the third ends at 1824 and is wholly inside.
    strip.scroll = 600;
    s.wm->strips[kMain] = strip;
    EngineBar bar(s);
    const Display display = s.wm->displays.front();
    ASSERT_EQ(display.visible, (Rect{0, 25, 1440, 900}));

    const MinimapContents contents = bar.overlays->indicator().minimapContents(strip, display);
    // Columns of round((1440 - 225) × 0.5 - 225) = round(382.5) = 383 points, 225 apart.
    EXPECT_EQ(contents.spans, (std::vector<Span>{{225, 383}, {833, 383}, {1441, 383}}));
    // The end of the third column plus one more gap: 1441 + 383 + 225.
    EXPECT_EQ(contents.hi, 2049);
    // Of the first column, 8 of its 383 points are in view at scroll 600: not on screen.
    const auto tiles = bar.overlays->indicator().tiles(strip, display);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_FALSE(tiles[0].onScreen);
    EXPECT_TRUE(tiles[1].onScreen);
    EXPECT_TRUE(tiles[2].onScreen);
}

} // namespace
} // namespace strip_bar_engine_tests
} // namespace varandel::stripbar
