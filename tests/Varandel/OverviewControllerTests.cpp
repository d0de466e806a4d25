/*
 * Drives the Overview controller against a rig that records what it does to its panel, its Escape
 * claim, its captures and its host, with a window manager behind it whose strips the tests set by
 * hand. A test typically builds a rig, calls show, then sends a key, calls a model callback or
 * changes the strips and refreshes. What came of it is read from the model, the panel and the
 * manager. Panel fades end only when a test calls finishFades, so the test decides whether a
 * fade's completion comes before or after the next step.
 */
#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

namespace varandel::overview::test {
namespace overview_controller_tests {
namespace {

namespace keys = keycodes;

// Two rows: the shown strip holds windows 0, 1 and 2 (1 focused), the one below holds 3 and 4.
struct TwoRows : ControllerRig {
    // Focus sits on window 1 and not on the first, so a test can tell a selection taken from the
    // focus from one that merely falls on the first card.
    TwoRows(Config config = noGap()) : ControllerRig(5, std::move(config)) {
        Strip top = stripOf({id(0), id(1), id(2)});
        top.focused = 1;
        levels({top, stripOf({id(3), id(4)})});
    }
};

TEST(OverviewController, ShowOpensOverTheWholeDisplayWithTheFocusedWindowSelected) {
    eventstest::LogCapture log;
    TwoRows rig;
    rig.overview->show(kMain.at(0));
    ASSERT_TRUE(rig.overview->isOpen());
    EXPECT_EQ(rig.overview->openKey(), std::optional<StripKey>(kMain));
    EXPECT_EQ(rig.overview->rowKeys(), (std::vector<StripKey>{kMain, kMain.at(1)}));
    EXPECT_TRUE(rig.claims.escapeClaimed());
    ASSERT_NE(rig.panel, nullptr);
    EXPECT_EQ(rig.panel->frame(), (Rect{0, 0, 1512, 982}));
    EXPECT_TRUE(rig.panel->shown);
    // The fade is recorded, not played: alpha stays at its start of 0 while the entry in fades
    // carries the target 1 and the 0.16 seconds.
    EXPECT_EQ(rig.panel->alpha(), 0);
    ASSERT_EQ(rig.panel->fades.size(), 1u);
    EXPECT_EQ(rig.panel->fades[0].to, 1);
    EXPECT_EQ(rig.panel->fades[0].seconds, 0.16);
    EXPECT_EQ(rig.model().selected, std::optional<WindowID>(rig.id(1)));
    EXPECT_EQ(rig.model().focusRequests, 1);
    EXPECT_EQ(log.count("overview of 2 strips, 5 windows"), 1);
    EXPECT_EQ(rig.overview->debugDescription(), "open 2 strips, 5 windows, 0,0 1512×982, taking keys");
    // The description reads the panel's state at the time of the call, so changing the panel alone
    // is enough to change the text.
    rig.panel->typing = true;
    rig.panel->key = false;
    EXPECT_EQ(rig.overview->debugDescription(),
              "open 2 strips, 5 windows, 0,0 1512×982, not taking keys, search field typing");

    // A second show rebuilds and fades in again, on the same panel, whose frame is not written again.
    rig.model().search("editor 3");
    // The search above leaves a query behind, which show has to clear.
    rig.overview->show(kMain);
    EXPECT_EQ(rig.panelsMade, 1);
    EXPECT_EQ(rig.panel->frameWrites, 1);
    EXPECT_EQ(rig.model().query, "");
    EXPECT_EQ(rig.model().focusRequests, 2);
}

// Each block takes away one thing show needs: a strip with windows, a display of the key's name,
// or the window manager. Show must find this out before it claims Escape or makes a panel, since
// nothing would be open to give the claim back.
TEST(OverviewController, ShowDoesNothingWithoutWindowsADisplayOrAManager) {
    {
        ControllerRig rig(2);
        rig.levels({Strip{}});
        rig.overview->show(kMain);
        EXPECT_FALSE(rig.overview->isOpen());
        EXPECT_FALSE(rig.claims.escapeClaimed());
        EXPECT_EQ(rig.panelsMade, 0);
        EXPECT_EQ(rig.overview->debugDescription(), "closed");
    }
    {
        ControllerRig rig(2);
        rig.overview->show(StripKey{"elsewhere", 0, 0});
        EXPECT_FALSE(rig.overview->isOpen());
    }
    {
        ControllerRig rig(2);
        rig.host.wm.reset();
        rig.overview->show(kMain);
        EXPECT_FALSE(rig.overview->isOpen());
    }
}

TEST(OverviewController, FadesFollowReducedMotionAndTheAnimateSetting) {
    struct Case {
        const char* name;
        bool reduceMotion;
        bool animate;
        double alphaShown;
        std::size_t fadesIn;
        bool fadesOut;
    };
    const std::vector<Case> cases{
        {"animated", false, true, 0, 1, true},
        {"animate off still fades out", false, false, 1, 0, true},
        {"reduced motion", true, true, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = noGap();
        config.animate = c.animate;
        TwoRows rig(config);
        rig.reduceMotion = c.reduceMotion;
        rig.overview->show(kMain);
        EXPECT_EQ(rig.panel->alpha(), c.alphaShown);
        EXPECT_EQ(rig.panel->fades.size(), c.fadesIn);
        // Finishing the fade-in empties the list, so the single entry expected after close can
        // only be the fade-out.
        rig.panel->finishFades();
        rig.overview->close(std::nullopt);
        if (c.fadesOut) {
            ASSERT_EQ(rig.panel->fades.size(), 1u);
            EXPECT_EQ(rig.panel->fades[0].seconds, 0.14);
            // The panel stays on the screen while it fades; the completion is what takes it off.
            EXPECT_TRUE(rig.panel->shown);
            rig.panel->finishFades();
        }
        EXPECT_FALSE(rig.panel->shown);
    }
}

// A fade-out hides the panel in its completion, which can run after show has opened the Overview
// again. It must have no effect by then, or the controller would say it is open with nothing on
// the screen.
TEST(OverviewController, ReopeningDuringTheFadeOutKeepsThePanel) {
    TwoRows rig;
    rig.overview->show(kMain);
    rig.panel->finishFades();
    rig.overview->close(std::nullopt);
    rig.overview->show(kMain);
    rig.panel->finishFades(); // the fade-out's completion arrives after the reopening
    EXPECT_TRUE(rig.panel->shown);
    EXPECT_TRUE(rig.overview->isOpen());
}

// The second close finds nothing open: the log still holds one claim and one release of key 53,
// and the edge tabs are refreshed once. Callers may therefore close without asking first.
TEST(OverviewController, ClosingReleasesEscapeOnceAndChoosingFocusesTheWindow) {
    TwoRows rig;
    rig.overview->show(kMain);
    rig.overview->close(std::nullopt);
    rig.overview->close(std::nullopt);
    EXPECT_EQ(rig.claims.log, (std::vector<std::string>{"claim 53", "release 53"}));
    EXPECT_EQ(rig.host.edgeTabRefreshes, 1);
    EXPECT_FALSE(rig.claims.escapeClaimed());

    rig.overview->show(kMain);
    rig.model().selected = rig.id(4);
    EXPECT_TRUE(rig.press(keys::returnKey));
    EXPECT_FALSE(rig.overview->isOpen());
    // The focus is read after the rig's clock has moved on, not straight after the key, whereas
    // the Overview is closed as soon as the key returns.
    rig.advance(1);
    EXPECT_EQ(rig.wm->focusedID(), std::optional<WindowID>(rig.id(4)));

    // Without a manager closing still hides and releases, and tells nobody.
    rig.overview->show(kMain);
    rig.panel->finishFades();
    rig.host.wm.reset();
    // A window is named here, but with the manager gone nothing can focus it; close must still get
    // through its own steps.
    rig.overview->close(rig.id(0));
    rig.panel->finishFades();
    EXPECT_FALSE(rig.panel->shown);
    EXPECT_FALSE(rig.claims.escapeClaimed());
}

// The handler's answer decides whether a key stops at the panel. Arrows, Return and Escape count
// as used even when there is nothing to move to or choose; letters and Tab must come back false,
// or they would not reach the search field.
TEST(OverviewController, KeysOfThePanel) {
    struct Case {
        const char* name;
        std::uint32_t code;
        bool shift;
        bool used;
    };
    const std::vector<Case> cases{
        {"Left", keys::left, false, true},
        {"Right", keys::right, false, true},
        {"Up", keys::up, false, true},
        {"Down", keys::down, false, true},
        {"Return", keys::returnKey, false, true},
        {"keypad Enter", keys::keypadEnter, false, true},
        {"Escape", keys::escape, false, true},
        {"a letter goes on to the field", 0, false, false},
        {"Tab goes on to the field", 48, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoRows rig;
        rig.overview->show(kMain);
        // Return now has no window to choose and the arrows have no place to start from. The query
        // is written directly, because search would also pick a selection.
        rig.model().selected.reset();
        rig.model().query = "nothing matches";
        EXPECT_EQ(rig.press(c.code, c.shift), c.used);
    }

    TwoRows rig;
    rig.overview->show(kMain);
    // From window 1, Right goes to 2, the third in its row. The row below has just two, so Down
    // lands on its last, window 4.
    EXPECT_TRUE(rig.press(keys::right));
    EXPECT_EQ(rig.model().selected, std::optional<WindowID>(rig.id(2)));
    EXPECT_TRUE(rig.press(keys::down));
    EXPECT_EQ(rig.model().selected, std::optional<WindowID>(rig.id(4)));
    // Escape: the query first, then the Overview; the claimed hot key does the same.
    rig.model().search("editor");
    rig.claims.pressEscape();
    EXPECT_EQ(rig.model().query, "");
    EXPECT_TRUE(rig.overview->isOpen());
    EXPECT_TRUE(rig.press(keys::escape));
    EXPECT_FALSE(rig.overview->isOpen());
}

// Shift with an arrow moves the window, not the selection. Up with window 0 selected turns
// {0,1,2}, {3,4} into {0}, {1,2}, {3,4}; Down with window 4 selected then gives {0}, {1,2}, {3},
// {4}. The window is in the outermost row each time, so a new strip has to be made for it.
TEST(OverviewController, ShiftArrowsSendToNewStripsPastTheEdges) {
    TwoRows rig;
    rig.overview->show(kMain);
    rig.model().selected = rig.id(0);
    EXPECT_TRUE(rig.press(keys::up, true));
    // The window went to a new strip above all: three levels now, the top one holding it alone.
    const auto levels = rig.wm->levels(kMain);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(rig.stripWindows(levels[0]), (std::vector<WindowID>{rig.id(0)}));

    // The strips have changed under the open Overview; refreshing brings its rows up to the three
    // levels before the next key is pressed.
    rig.overview->refresh();
    rig.model().selected = rig.id(4);
    EXPECT_TRUE(rig.press(keys::down, true));
    const auto after = rig.wm->levels(kMain);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(rig.stripWindows(after.back()), (std::vector<WindowID>{rig.id(4)}));
}

// Window titles count from 1 and ids from 0, so "editor 4" finds id 3. Refresh keeps the selection
// while its window is still there.
TEST(OverviewController, RefreshKeepsOrRepairsTheSelectionAndClosesWhenItCannotShow) {
    TwoRows rig;
    rig.overview->show(kMain);
    rig.model().search("editor 4");
    ASSERT_EQ(rig.model().selected, std::optional<WindowID>(rig.id(3)));
    rig.overview->refresh();
    EXPECT_EQ(rig.model().selected, std::optional<WindowID>(rig.id(3)));
    EXPECT_EQ(rig.model().query, "editor 4");

    // The selected window goes: the shown strip's focused window is picked, the query kept.
    Strip top = stripOf({rig.id(0), rig.id(1), rig.id(2)});
    // The focus moves to window 2 so that the repaired selection differs from the focus the rig
    // began with. The kept query has no say in it: it still asks for "editor 4", whose window is
    // gone.
    top.focused = 2;
    rig.levels({top, stripOf({rig.id(4)})});
    rig.overview->refresh();
    EXPECT_EQ(rig.model().selected, std::optional<WindowID>(rig.id(2)));
    EXPECT_EQ(rig.model().query, "editor 4");

    // Another Space on the display: no active key of the Overview's place is left.
    rig.wm->currentSpace["main"] = 7;
    rig.overview->refresh();
    EXPECT_FALSE(rig.overview->isOpen());
    EXPECT_FALSE(rig.claims.escapeClaimed());
}

TEST(OverviewController, RefreshClosesWhenTilingStopsOrTheStripsEmpty) {
    {
        TwoRows rig;
        rig.overview->show(kMain);
        // Only the flag is switched. The strips are still full, so the stopped tiling alone must
        // close the Overview.
        rig.wm->running = false;
        rig.overview->refresh();
        EXPECT_FALSE(rig.overview->isOpen());
        rig.wm->running = true;
    }
    {
        TwoRows rig;
        rig.overview->show(kMain);
        // One strip is left but it has no windows, so there is no card to show.
        rig.levels({Strip{}});
        rig.overview->refresh();
        EXPECT_FALSE(rig.overview->isOpen());
    }
}

// The model names a row by its index, which the controller turns into a strip key. With two rows,
// 0 and 1 stand for strips, while 2 and -1 lie just outside and must be dropped. A rename to
// nullopt takes the name away.
TEST(OverviewController, RenamesTheRowsStripAndIgnoresRowsThatDoNotExist) {
    TwoRows rig;
    rig.overview->show(kMain);
    rig.model().onRename(1, std::string("Mail"));
    EXPECT_EQ(rig.strip(kMain.at(1)).name, std::optional<std::string>("Mail"));
    rig.model().onRename(2, std::string("Nowhere"));
    rig.model().onRename(-1, std::string("Nowhere"));
    EXPECT_EQ(rig.wm->stripNames(), (std::vector<std::string>{"Mail"}));
    rig.model().onRename(1, std::nullopt);
    EXPECT_EQ(rig.strip(kMain.at(1)).name, std::nullopt);

    // A still model for a snapshot leaves the row keys alone.
    rig.levels({stripOf({rig.id(0)})});
    OverviewModel still;
    still.still = true;
    // The still model is built from the one strip now left and gets 1 row, while the open Overview
    // keeps its 2 keys. If this build replaced them, the index of an open row could lead to the
    // wrong strip or to none.
    rig.overview->build(kMain, laptop(), still);
    EXPECT_EQ(still.rows.size(), 1u);
    EXPECT_EQ(rig.overview->rowKeys().size(), 2u);
}

TEST(OverviewController, PreviewsAreCapturedAtTheScreensScaleAndDroppedAfterClosing) {
    Config config = noGap();
    config.overviewPreviews = true;
    TwoRows rig(config);
    // The first screen spans x from -1920 to 0 and only touches the display's left edge. The
    // second covers the display, so its scale of 2.5 is the one to use.
    rig.screens = {{Rect{-1920, 0, 1920, 1080}, 1}, {Rect{0, 0, 1512, 982}, 2.5}};
    rig.overview->show(kMain);
    ASSERT_EQ(rig.captures.size(), 1u);
    EXPECT_EQ(rig.captures[0].scale, 2.5);
    EXPECT_EQ(rig.captures[0].wanted.size(), 5u);
    EXPECT_EQ(rig.captures[0].wanted.at(rig.id(3)), rig.model().card(rig.id(3))->frame.size);

    auto picture = std::make_shared<PreviewImage>();
    rig.captures[0].each(rig.id(0), picture);
    EXPECT_EQ(rig.model().previews.at(rig.id(0)), picture);
    EXPECT_EQ(rig.overview->debugDescription(),
              "open 2 strips, 5 windows, 0,0 1512×982, taking keys, 1 previews");
    rig.overview->close(std::nullopt);
    // This picture comes after the close, so the count stays at 1, the one that arrived while the
    // Overview was open.
    rig.captures[0].each(rig.id(1), picture);
    EXPECT_EQ(rig.model().previews.size(), 1u);

    // No screen meets the display: scale 2.
    rig.screens.clear();
    rig.overview->show(kMain);
    ASSERT_EQ(rig.captures.size(), 2u);
    EXPECT_EQ(rig.captures[1].scale, 2);
}

// A capture needs both the setting and the permission, and each block lacks one of them. The model
// also learns of the missing permission.
TEST(OverviewController, NoCaptureWithPreviewsOffOrWithoutPermission) {
    {
        TwoRows rig;
        rig.overview->show(kMain);
        EXPECT_TRUE(rig.captures.empty());
    }
    Config config = noGap();
    config.overviewPreviews = true;
    TwoRows rig(config);
    rig.allowed = false;
    rig.overview->show(kMain);
    EXPECT_TRUE(rig.captures.empty());
    EXPECT_FALSE(rig.model().previewsAllowed);
}

// The button switches the setting on in either case. With permission the capture starts at once
// and the Overview stays; without it the Overview closes and access is asked for once.
TEST(OverviewController, ThePreviewsButtonTurnsThemOnOrAsksForPermission) {
    {
        TwoRows rig;
        rig.overview->show(kMain);
        rig.model().onPreviews();
        EXPECT_TRUE(rig.wm->config.overviewPreviews);
        EXPECT_TRUE(rig.model().previewsWanted);
        EXPECT_EQ(rig.captures.size(), 1u);
        EXPECT_TRUE(rig.overview->isOpen());
    }
    TwoRows rig;
    rig.allowed = false;
    rig.overview->show(kMain);
    rig.model().onPreviews();
    EXPECT_TRUE(rig.wm->config.overviewPreviews);
    EXPECT_FALSE(rig.overview->isOpen());
    EXPECT_EQ(rig.accessRequests, 1);
    EXPECT_TRUE(rig.captures.empty());
}

TEST(OverviewController, ThePresenterClosesJumpLabelsAndTheTimelineFirstAndHidesWhenTilingStops) {
    TwoRows rig;
    rig.overview->present(kMain);
    EXPECT_EQ(rig.host.closed, (std::vector<std::string>{"jump labels", "timeline"}));
    EXPECT_TRUE(rig.overview->isOpen());
    rig.overview->presenterRefresh();
    EXPECT_TRUE(rig.overview->isOpen());
    rig.wm->stop();
    rig.overview->presenterRefresh();
    EXPECT_FALSE(rig.overview->isOpen());
}

// The Escape claim, the model and the panel each hold a callback that may be called after the
// controller has gone. Such a late call must do nothing, and the key handler must answer false, as
// for a key it does not use.
TEST(OverviewController, CallbacksDoNothingOnceTheControllerIsGone) {
    TwoRows rig;
    rig.overview->show(kMain);
    auto escape = rig.claims.claimed.at({53, 0});
    OverviewModel& model = rig.model();
    auto onClose = model.onClose;
    auto keysOfPanel = rig.panelKeys;
    // From here on nothing may be read through the rig's panel pointer or through model, so the
    // callbacks were copied out beforehand.
    rig.panel = nullptr;
    rig.overview.reset();
    escape();
    onClose();
    EXPECT_FALSE(keysOfPanel(OverviewKeyPress{keys::escape, false}));
    // A close that had run would have refreshed the edge tabs, so 0 shows that neither callback
    // got that far.
    EXPECT_EQ(rig.host.edgeTabRefreshes, 0);
}

} // namespace
} // namespace overview_controller_tests
} // namespace varandel::overview::test
