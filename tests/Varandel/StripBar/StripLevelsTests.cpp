/*
 * Checks the panel that lists a display's strips as rows: which icons and labels the rows get, how
 * large the panel is, and when it shows, fades and goes. The static calls rows(), label() and
 * size() are tested on plain data, while show(), refresh() and hideAll() run against a fake host,
 * fake windows and a hand-driven clock. That clock starts at 1000, so a due time reads as 1000
 * plus the delay. Advancing the scheduler starts a fade and the test itself ends it with
 * finishFade(), so nothing waits on real time.
 */
#include "StripBarFakes.h"
#include "Varandel/StripBar/StripLevels.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <gtest/gtest.h>

namespace varandel::stripbar {
namespace strip_levels_tests {
namespace {

using namespace varandel::stripbar::test;

class StripLevelsTest : public testing::Test {
  protected:
    // The default member initialisers below have run before this body starts, so wm() can already
    // reach through host.
    StripLevelsTest() {
        Display d;
        d.uuid = "D1";
        d.frame = {0, 0, 1000, 800};
        // The visible area starts 30 below the top of the frame, so the placement test can tell
        // the two apart: the panel lands at y 42, which is 30 + 12.
        d.visible = {0, 30, 1000, 770};
        wm().displayList = {d};
        for (int pid = 1; pid <= 12; ++pid)
            host->icons[pid] = makeIcon();
        levels = StripLevels::create(host, windows, scheduler, std::make_shared<FakeMeasure>());
    }
    FakeManager& wm() { return *host->wm; }
    void addWindow(WindowID id, ProcessID pid) { wm().windowTable[id] = {pid, "App", ""}; }

    StripKey k0{"D1", 0, 0}, k1{"D1", 0, 1}, k2{"D1", 0, 2};
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<TestScheduler> scheduler = std::make_shared<TestScheduler>();
    // Serves the direct size() calls only; levels measures with the instance made in the
    // constructor.
    FakeMeasure measure;
    std::shared_ptr<StripLevels> levels;
};

TEST_F(StripLevelsTest, RowsListEveryLevelWithItsIconsAndTheShownOneMarked) {
    Strip named;
    named.name = "Mail";
    for (WindowID id = 1; id <= 12; ++id) {
        named.columns.push_back(Column({id}, 0.5));
        addWindow(id, static_cast<ProcessID>(id));
    }
    wm().stripTable[k0] = named;
    wm().levelTable["D1"] = {k0, k1};
    // k1 has no strip but is in the level list, so it still gets a row. Of the twelve windows on
    // k0 eight become icons, and the other 12 − 8 = 4 are counted in more.
    auto rows = StripLevels::rows(wm(), *host, k1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Mail");
    EXPECT_EQ(rows[0].icons.size(), 8u);
    EXPECT_EQ(rows[0].more, 4);
    EXPECT_FALSE(rows[0].shown);
    // The shown level of a fresh place: no strip, no icons.
    EXPECT_EQ(rows[1].name, std::nullopt);
    EXPECT_TRUE(rows[1].icons.empty());
    EXPECT_TRUE(rows[1].shown);
    EXPECT_EQ(StripLevels::label(rows[1], 1), "Strip 2");
}

TEST_F(StripLevelsTest, AnAppWithoutAnIconKeepsItsSlotForTheFallbackAndOneAppRepeats) {
    Strip s;
    for (WindowID id = 1; id <= 12; ++id) {
        s.columns.push_back(Column({id}, 0.5));
        addWindow(id, id == 2 ? 99 : 5); // process 99 has no icon
    }
    wm().stripTable[k0] = s;
    // No level list is set for D1 here, yet the shown level gives a row.
    auto rows = StripLevels::rows(wm(), *host, k0);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].icons.size(), 8u);
    EXPECT_EQ(rows[0].icons[0], host->icons[5]);
    EXPECT_EQ(rows[0].icons[1], nullptr) << "the view draws the plain window symbol there";
    // Icons go by window, not by process, so process 5 repeats. The null slot of window 2 keeps
    // the later icons from moving up.
    EXPECT_EQ(rows[0].icons[7], host->icons[5]);
    EXPECT_EQ(rows[0].more, 4);
}

TEST_F(StripLevelsTest, AStripOfAppsWithoutIconsIsNeverEmpty) {
    Strip s;
    for (WindowID id = 1; id <= 3; ++id) {
        s.columns.push_back(Column({id}, 0.5));
        addWindow(id, 99);
    }
    wm().stripTable[k0] = s;
    auto rows = StripLevels::rows(wm(), *host, k0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].icons, (std::vector<IconRef>{nullptr, nullptr, nullptr}));
    // Three slots: still the narrowest panel.
    EXPECT_EQ(StripLevels::size(rows, std::nullopt, measure), Size(140, 80));
}

TEST_F(StripLevelsTest, AShownPanelFollowsAStripNamedWhileItShowsAndKeepsItsTime) {
    wm().levelTable["D1"] = {k0, k1};
    wm().stripTable[k1] = Strip{};
    levels->show(k1, std::nullopt);
    auto& panel = *windows->levels[0];
    ASSERT_EQ(panel.rows.size(), 2u);
    EXPECT_EQ(StripLevels::label(panel.rows[1], 1), "Strip 2");
    scheduler->advance(0.5);
    // Named right after it was shown (a strip made by name), then the overlays refresh.
    wm().stripTable[k1].name = "Chat";
    levels->refresh();
    ASSERT_EQ(panel.rows.size(), 2u);
    EXPECT_EQ(StripLevels::label(panel.rows[1], 1), "Chat");
    EXPECT_TRUE(panel.rows[1].shown);
    // A restarted timer would be due at 1000.5 + 0.9 = 1001.4 instead.
    EXPECT_EQ(scheduler->timerDueTimes(), std::vector<double>({1000.9})) << "the hide keeps its time";
    // Once hidden, a refresh brings nothing back.
    scheduler->advance(0.4);
    panel.finishFade();
    wm().stripTable[k1].name = "Talk";
    levels->refresh();
    EXPECT_FALSE(panel.visible);
    EXPECT_EQ(StripLevels::label(panel.rows[1], 1), "Chat");
}

TEST_F(StripLevelsTest, SizeFollowsRowsIconsLabelsAndNote) {
    // Three rows and a note: 3 × 60 + 20 + 26.
    std::vector<LevelsRow> three(3);
    EXPECT_EQ(StripLevels::size(three, std::string("Put on Mail"), measure), Size(140, 226));
    // One unnamed level with three icons: 140 wide ("Strip 1" is 42 + 44), 80 high.
    LevelsRow row;
    row.icons = {makeIcon(), makeIcon(), makeIcon()};
    EXPECT_EQ(StripLevels::size({row}, std::nullopt, measure), Size(140, 80));
    // Eight icons and more: 9 slots × 34 − 6 + 44.
    row.icons.assign(8, makeIcon());
    row.more = 4;
    EXPECT_EQ(StripLevels::size({row}, std::nullopt, measure), Size(344, 80));
    // A long name counts 264 at most; a long note widens by its width + 36.
    LevelsRow longName;
    longName.name = std::string(40, 'x');
    // At 6 for each character the name would need 40 × 6 + 44 = 284, which is cut to 264.
    EXPECT_EQ(StripLevels::size({longName}, std::nullopt, measure), Size(264, 80));
    // The note gives 50 × 6 + 36 = 336; one row and the note line give 60 + 20 + 26 = 106.
    EXPECT_EQ(StripLevels::size({LevelsRow{}}, std::string(50, 'n'), measure), Size(336, 106));
}

TEST_F(StripLevelsTest, ShowPlacesThePanelAtTheTopCentreAndHidesItAfterItsTime) {
    levels->show(k0, std::nullopt);
    ASSERT_EQ(windows->levels.size(), 1u);
    auto& panel = *windows->levels[0];
    EXPECT_TRUE(panel.visible);
    // Centred across the display: (1000 − 140) / 2 = 430.
    EXPECT_EQ(panel.frame(), Rect(430, 42, 140, 80));
    EXPECT_EQ(scheduler->timerDueTimes(), std::vector<double>({1000.9}));
    scheduler->advance(0.9);
    EXPECT_EQ(panel.fadeSeconds, std::vector<double>({0.3}));
    panel.finishFade();
    EXPECT_FALSE(panel.visible);
    // With a note: 2.2 s, and the note reaches the view.
    levels->show(k0, std::string("Editor went to Strip 1"));
    EXPECT_EQ(panel.note, std::string("Editor went to Strip 1"));
    EXPECT_EQ(scheduler->timerDueTimes(), std::vector<double>({1003.1}));
}

TEST_F(StripLevelsTest, ShowingAgainRestartsTheTimeAndRevivesAFadingPanel) {
    levels->show(k0, std::nullopt);
    scheduler->advance(0.5);
    levels->show(k0, std::nullopt);
    scheduler->advance(0.5);
    auto& panel = *windows->levels[0];
    // The clock is at 1001.0, past the first due time of 1000.9, so the second show() must have
    // replaced the first timer. The new one runs out at 1001.4.
    EXPECT_TRUE(panel.fadeSeconds.empty());
    scheduler->advance(0.4);
    EXPECT_EQ(panel.fadeSeconds.size(), 1u);
    levels->show(k0, std::nullopt);
    // The earlier fade completes after the panel has been shown again; acting on that would order
    // out a panel in use.
    panel.finishFade(true);
    EXPECT_TRUE(panel.visible);
    EXPECT_EQ(panel.alpha(), 1);
}

TEST_F(StripLevelsTest, AnUnknownDisplayShowsNothingAndHideAllOrdersEverythingOut) {
    levels->show(StripKey{"GONE", 0, 0}, std::nullopt);
    EXPECT_TRUE(windows->levels.empty());
    EXPECT_EQ(scheduler->pendingTimers(), 0);
    levels->show(k0, std::nullopt);
    levels->hideAll();
    EXPECT_FALSE(windows->levels[0]->visible);
    // A timer left behind would later try to fade a panel that is already out.
    EXPECT_EQ(scheduler->pendingTimers(), 0);
    EXPECT_FALSE(levels->hidePending("D1"));
}

} // namespace
} // namespace strip_levels_tests
} // namespace varandel::stripbar
