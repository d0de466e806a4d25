/*
 * Drives the window manager's lookups, insertions and reports one at a time, mostly by writing its
 * displays, strips, windows and shown levels directly and then calling a single method. A strip is
 * addressed by display, Space and level, so most expectations come down to which key, or which
 * window order under a key, comes back. Since strips and the window map are filled separately, a
 * test may hold a window in one and not in the other. The tab bar test is the exception that
 * starts and stops the engine, because its queries answer only while tiling runs.
 */
#include "VarandelEngine/WindowManagerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace window_manager_strip_keys_tests {
namespace {

using wmtest::Engine;

// The left display covers x from 0 to 1440 and the right one from 1440 to 3360, so they touch with
// no gap. The edge lookups and the parking cases both depend on that shared edge.
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const Display kRight = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");
// Below the left display, with a gap of 100 points between them.
const Display kBelow = TestPlatform::display("below", {0, 1000, 1440, 900}, 3, "Below");

// Registers a tiled window under its id and its handle but puts it in no strip. The key only says
// where it belongs, so a test must still insert it or build a strip that lists its id.
std::shared_ptr<ManagedWindow> tracked(Engine& e, WindowID id, std::string bundleID, std::string title,
                                       std::optional<StripKey> key, std::string app = "App") {
    auto w = std::make_shared<ManagedWindow>(id, 10, testHandle(id), std::move(bundleID), std::move(app),
                                             std::move(title));
    w->state = ManagedWindow::State::tiled;
    w->key = std::move(key);
    e.wm->windows[id] = w;
    e.wm->handles[w->handle] = id;
    return w;
}

TEST(StripKeysDisplays, LookupsAtEdgesAndBetweenDisplays) {
    Engine e;
    e.wm->displays = {kLeft, kRight, kBelow};
    struct PointCase {
        Point at;
        std::optional<std::string> expected;
    };
    // A display owns its left and top edges but not its right and bottom ones. So x = 1439.5 is
    // still left while x = 1440 is right, and y = 900 belongs to nothing until the display below
    // begins at 1000.
    for (const auto& c : std::vector<PointCase>{{{0, 0}, "left"},
                                                {{1439.5, 10}, "left"},
                                                {{1440, 10}, "right"},      // the left display's right edge
                                                {{100, 900}, std::nullopt}, // its bottom edge, in the gap
                                                {{100, 1000}, "below"},
                                                {{-1, 10}, std::nullopt}}) {
        auto d = e.wm->displayAt(c.at);
        EXPECT_EQ(d ? std::optional<std::string>(d->uuid) : std::nullopt, c.expected)
            << c.at.x << "," << c.at.y;
    }
    struct RectCase {
        Rect rect;
        std::string expected;
    };
    // Overlap decides first: a rectangle from x = 1300 to 1500 has 140 points on the left display
    // and 60 on the right. Without any overlap the distance from the centre decides: y = 905 with
    // height 40 has its centre at 925, 25 points from the left display and 75 from the one below,
    // while y = 930 puts it at 950, 50 from each.
    for (const auto& c : std::vector<RectCase>{
             {{1340, 100, 200, 200}, "left"},  // half on each side: equal areas, the earlier wins
             {{1300, 100, 200, 200}, "left"},  // mostly left
             {{1400, 100, 200, 200}, "right"}, // mostly right
             {{100, 905, 200, 40}, "left"},    // in the gap, centre nearer the left display
             {{100, 950, 200, 40}, "below"},   // in the gap, centre nearer the display below
             {{100, 930, 200, 40}, "left"},    // exactly between: the earlier wins
             {{5000, 5000, 10, 10}, "right"},  // far off: the nearest frame
         }) {
        auto d = e.wm->displayFor(c.rect);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->uuid, c.expected) << c.rect.x() << "," << c.rect.y();
    }
    EXPECT_EQ(e.wm->display("right")->name, "Right");
    EXPECT_FALSE(e.wm->display("gone"));
    e.wm->displays.clear();
    // Unlike a point, a rectangle finds a display however far off it lies, so an empty display
    // list is the case where displayFor has no answer.
    EXPECT_FALSE(e.wm->displayFor({0, 0, 10, 10}));
    EXPECT_FALSE(e.wm->displayAt({0, 0}));
}

TEST(StripKeysQueries, ActiveKeysFollowSpacesLevelsAndDisabledDisplays) {
    Config config;
    config.disabledDisplays = {"below"};
    Engine e(config);
    e.wm->displays = {kLeft, kRight, kBelow};
    // A display with no entry in currentSpace counts as Space 0, and a place with no entry in
    // shownLevels shows level 0. The disabled display yields no key although it is in the list.
    EXPECT_EQ(e.wm->activeKeys(), (std::vector<StripKey>{{"left", 0, 0}, {"right", 0, 0}}));

    e.wm->currentSpace = {{"left", 7}, {"right", 9}};
    // The map is keyed by the place at level 0 and holds the level in view, so this entry turns
    // the left display's active key into level 2 of Space 7.
    e.wm->shownLevels[StripKey{"left", 7, 0}] = 2;
    EXPECT_EQ(e.wm->activeKeys(), (std::vector<StripKey>{{"left", 7, 2}, {"right", 9, 0}}));

    struct Case {
        StripKey key;
        bool onShownSpace, active;
    };
    // isOnShownSpace looks at display and Space and ignores the level, while isActive also needs
    // the level in view. That is why level 0 of Space 7 passes the first and fails the second.
    for (const auto& c : std::vector<Case>{{{"left", 7, 2}, true, true},
                                           {{"left", 7, 0}, true, false},
                                           {{"left", 8, 2}, false, false},
                                           {{"below", 0, 0}, false, false}, // disabled
                                           {{"gone", 0, 0}, false, false}}) {
        EXPECT_EQ(e.wm->isOnShownSpace(c.key), c.onShownSpace) << c.key.display << c.key.space << c.key.level;
        EXPECT_EQ(e.wm->isActive(c.key), c.active) << c.key.display << c.key.space << c.key.level;
    }
    // isShown takes a bare Space number and accepts it if a display shows it: 9 is current on the
    // right display, 8 on neither.
    EXPECT_TRUE(e.wm->isShown(9));
    EXPECT_FALSE(e.wm->isShown(8));
    EXPECT_EQ(e.wm->keyOn(kLeft), (StripKey{"left", 7, 2}));
}

TEST(StripKeysQueries, CurrentKeyNeedsWindowsWorkingKeyDoesNot) {
    Engine e;
    e.wm->displays = {kLeft, kRight};
    const StripKey left{"left", 0, 0}, right{"right", 0, 0};
    // An empty strip may still be the active one. currentKey passes over it in search of windows,
    // while workingKey keeps it, since a strip without windows can still be the place to work on.
    e.wm->strips[left] = Strip{};
    e.wm->strips[right] = Strip({wmtest::column({5}, 0.5)});
    e.wm->activeKey = left;
    e.input().setPointer({1500, 100});
    EXPECT_EQ(e.wm->currentKey(), right); // the active strip is empty: the strip under the pointer
    EXPECT_EQ(e.wm->workingKey(), left);

    e.input().setPointer({100, 100});
    EXPECT_EQ(e.wm->currentKey(), right); // nothing under the pointer either: the first with windows
    e.wm->activeKey.reset();
    EXPECT_EQ(e.wm->workingKey(), left); // the display under the pointer

    // With no windows left currentKey has nothing to return, yet workingKey goes on falling back,
    // from the active key to the display under the pointer to the first shown strip, and fails
    // only without displays.
    e.wm->strips[right] = Strip{};
    EXPECT_FALSE(e.wm->currentKey());
    e.input().setPointer({-500, -500});
    EXPECT_EQ(e.wm->workingKey(), left); // the first shown strip
    e.wm->displays.clear();
    EXPECT_FALSE(e.wm->workingKey());
}

TEST(StripKeysInsertion, NewWindowsFollowTheirAppsPlacement) {
    struct Case {
        std::optional<AppRule::Placement> placement;
        std::optional<double> width;
        std::vector<WindowID> order;
        double expectWidth;
    };
    // The strip starts as 1, 2, 3 with the first column focused, so "beside the focus" puts window
    // 9 second. A case without a width expects 0.5, the others expect exactly the rule's width.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, {1, 9, 2, 3}, 0.5}, // after the focused column
        {AppRule::Placement::besideFocus, 0.25, {1, 9, 2, 3}, 0.25},
        {AppRule::Placement::start, std::nullopt, {9, 1, 2, 3}, 0.5},
        {AppRule::Placement::end, 0.75, {1, 2, 3, 9}, 0.75},
    };
    for (const auto& c : cases) {
        Config config;
        // The case without a placement adds no rule at all, so it covers an app that nothing in
        // the configuration mentions.
        if (c.placement)
            config.appRules.push_back(AppRule("com.example.new", std::nullopt, false, c.width, *c.placement));
        Engine e(config);
        e.wm->displays = {kLeft};
        const StripKey key{"left", 0, 0};
        e.wm->strips[key] =
            Strip({wmtest::column({1}, 0.5), wmtest::column({2}, 0.5), wmtest::column({3}, 0.5)});
        // The window carries its key before it is inserted, and insertNew takes the target strip
        // from that key unless a rule names another one.
        auto w = tracked(e, 9, "com.example.new", "New", key);
        e.wm->insertNew(*w, true);
        EXPECT_EQ(e.strip(key).windows(), c.order);
        auto at = e.strip(key).locate(9);
        ASSERT_TRUE(at);
        EXPECT_EQ(e.strip(key).columns[at->column].width, c.expectWidth);
        EXPECT_EQ(e.strip(key).focusedWindow(), 9u);
        EXPECT_EQ(e.wm->activeKey, key);

        // Inserting it again changes nothing and moves no focus.
        e.wm->strips.at(key).focusColumn(0);
        const Strip before = e.strip(key);
        e.wm->insertNew(*w, true);
        EXPECT_EQ(e.strip(key), before);
    }
}

TEST(StripKeysInsertion, RuleNamingAStripSendsTheWindowThereWithoutFocus) {
    Config config;
    // The name is given with blanks around it, yet the strip ends up called "Mail", so names are
    // trimmed before they are compared or stored.
    config.appRules.push_back(AppRule("com.example.mail", std::nullopt, false, std::nullopt,
                                      AppRule::Placement::besideFocus, "  Mail "));
    Engine e(config);
    e.wm->displays = {kLeft};
    const StripKey shown{"left", 0, 0};
    e.wm->strips[shown] = Strip({wmtest::column({1}, 0.5)});
    e.wm->activeKey = shown;

    // No strip has that name yet, so insertNew makes one on level 1, the first free level, and
    // rewrites the window's key from the shown strip to it. The request for focus is dropped
    // because that level is not in view.
    auto first = tracked(e, 20, "com.example.mail", "Inbox", shown, "Mail");
    e.wm->insertNew(*first, true);
    ASSERT_TRUE(first->key);
    EXPECT_EQ(*first->key, (StripKey{"left", 0, 1}));
    EXPECT_EQ(e.strip(*first->key).name, "Mail");
    EXPECT_EQ(e.strip(*first->key).windows(), std::vector<WindowID>{20});
    EXPECT_EQ(e.wm->activeKey, shown) << "a hidden level does not take focus";
    EXPECT_EQ(e.strip(shown).windows(), std::vector<WindowID>{1});
    auto note = e.overlays().last("showLevels");
    ASSERT_TRUE(note);
    // The note is attached to the strip on screen, not to the one that received the window. Its
    // text gives the app's name first and the strip's name second.
    EXPECT_EQ(note->key, shown);
    EXPECT_EQ(note->note, "Mail opened on Mail");

    // The next one finds the strip by name, whatever its capitals.
    e.wm->strips.at(StripKey{"left", 0, 1}).name = "MAIL";
    // The match ignores capitals and the strip keeps its own spelling, which is what the note then
    // quotes.
    auto second = tracked(e, 21, "com.example.mail", "Draft", shown, "Mail");
    e.wm->insertNew(*second, false);
    EXPECT_EQ(*second->key, (StripKey{"left", 0, 1}));
    EXPECT_EQ(e.overlays().last("showLevels")->note, "Mail opened on MAIL");

    // Already on the named level: no note.
    e.overlays().clear();
    auto third = tracked(e, 22, "com.example.mail", "Other", StripKey{"left", 0, 1}, "Mail");
    e.wm->insertNew(*third, false);
    EXPECT_EQ(e.overlays().count("showLevels"), 0);
    // Windows 21 and 22 were inserted without focus, so 20 stays the focused column and each
    // newcomer lands right after it: 20, then 20 21, then 20 22 21.
    EXPECT_EQ(e.strip(StripKey{"left", 0, 1}).windows(), (std::vector<WindowID>{20, 22, 21}));
}

TEST(StripKeysInsertion, SlotsAreRememberedAndReturnedTo) {
    struct Case {
        std::optional<ManagedWindow::Slot> slot;
        bool focus;
        std::vector<WindowID> order;
        double width;
    };
    // A slot is a column index and a width. Index 1 goes between windows 1 and 2, index 7 is cut
    // back to the end of the strip, and no slot at all means after the focused column at 0.5.
    for (const auto& c :
         std::vector<Case>{{ManagedWindow::Slot{1, 0.8}, false, {1, 9, 2}, 0.8},
                           {ManagedWindow::Slot{7, 0.3}, true, {1, 2, 9}, 0.3}, // past the end
                           {std::nullopt, false, {1, 9, 2}, 0.5}}) {
        Engine e;
        const StripKey key{"left", 0, 0};
        e.wm->strips[key] = Strip({wmtest::column({1}, 0.5), wmtest::column({2}, 0.5)});
        auto w = tracked(e, 9, "com.example.app", "W", key);
        w->slot = c.slot;
        e.wm->insertAtSlot(*w, c.focus);
        // Inserting uses the slot up, so it serves one return and has to be recorded again before
        // the next departure.
        EXPECT_FALSE(w->slot);
        EXPECT_EQ(e.strip(key).windows(), c.order);
        auto at = e.strip(key).locate(9);
        EXPECT_EQ(e.strip(key).columns[at->column].width, c.width);
        // activeKey starts out unset, so it has a value here exactly when the insertion was asked
        // to take the focus.
        EXPECT_EQ(e.wm->activeKey.has_value(), c.focus);

        // Leaving again remembers where it was.
        e.wm->rememberSlot(*w);
        ASSERT_TRUE(w->slot);
        EXPECT_EQ(w->slot->column, at->column);
        EXPECT_EQ(w->slot->width, c.width);
        // The slot is recorded while the window still stands in its column, and only then is it
        // taken out. Removal returns the key of the strip it left but leaves the window's own key
        // alone, so a later insertAtSlot still knows the place.
        EXPECT_EQ(e.wm->removeFromStrip(*w), key);
        EXPECT_FALSE(e.strip(key).contains(9));
        EXPECT_EQ(w->key, key);
        EXPECT_FALSE(e.wm->removeFromStrip(*w)) << "no longer in it";
    }
    // A window without a key loses its slot and goes nowhere.
    Engine e;
    // Without a key there is no strip to go to: the slot is dropped, the focus request has no
    // effect and no empty strip is created on the way.
    auto loose = tracked(e, 3, "com.example.app", "W", std::nullopt);
    loose->slot = ManagedWindow::Slot{0, 0.5};
    e.wm->insertAtSlot(*loose, true);
    EXPECT_FALSE(loose->slot);
    EXPECT_TRUE(e.wm->strips.empty());
}

TEST(StripKeysOverlays, TabBarsListTabbedColumnsOfShownStrips) {
    Engine e;
    e.system().setDisplays({kLeft, kRight});
    e.startAndSettle();
    const StripKey left{"left", 0, 0}, hidden{"left", 0, 1};
    tracked(e, 1, "com.a", "One", left, "Alpha");
    tracked(e, 2, "com.a", "", left, "Alpha");
    tracked(e, 3, "com.b", "Three", left, "Beta");
    // Window 77 is in the column but was never registered. The second column is not tabbed, so it
    // gets no bar.
    Strip strip({wmtest::column({1, 2, 77}, 0.5, true), wmtest::column({3}, 0.5)});
    strip.columns[0].active = 1;
    e.wm->strips[left] = strip;
    // This column is tabbed too, but it lies on level 1 while level 0 is shown, so it must not add
    // a second bar.
    e.wm->strips[hidden] = Strip({wmtest::column({3}, 0.5, true)});

    auto bars = e.wm->tabBars();
    ASSERT_EQ(bars.size(), 1u);
    // Each tab is labelled with the window's title, or with the app's name when the title is
    // empty, or with nothing for an untracked window. An untracked window still gets its tab,
    // which keeps ids and labels the same length.
    EXPECT_EQ(bars[0], (WindowManager::TabBar{left, 0, {1, 2, 77}, {"One", "Alpha", ""}, 1}));

    e.wm->setFocusedID(1);
    EXPECT_EQ(e.wm->focusedTiledWindow(), 1u);
    e.wm->shownLevels[left] = 1;
    EXPECT_FALSE(e.wm->focusedTiledWindow()) << "its level is not shown";
    // The count is of tracked tiled windows, whatever level they are on: 1, 2 and 3 count, while
    // 77 does not although a strip lists it.
    EXPECT_EQ(e.wm->tiledCount(), 3);
    e.wm->stop();
    EXPECT_TRUE(e.wm->tabBars().empty());
    EXPECT_FALSE(e.wm->focusedTiledWindow());
}

TEST(StripKeysLevels, LevelsListWindowsAndTheShownLevel) {
    Engine e;
    const StripKey place{"left", 4, 0};
    e.wm->strips[place.at(0)] = Strip({wmtest::column({1}, 0.5)});
    e.wm->strips[place.at(1)] = Strip{};
    e.wm->strips[place.at(3)] = Strip({wmtest::column({2}, 0.5)});
    e.wm->strips[StripKey{"left", 5, 2}] = Strip({wmtest::column({3}, 0.5)});
    e.wm->strips[StripKey{"right", 4, 2}] = Strip({wmtest::column({4}, 0.5)});
    // The level in the argument does not matter; its display and Space do. Level 1 is left out
    // because its strip is empty, and the strips on Space 5 and on the right display belong to
    // other places.
    EXPECT_EQ(e.wm->levels(place.at(3)), (std::vector<StripKey>{place.at(0), place.at(3)}));
    e.wm->shownLevels[place] = 5; // shown though empty
    EXPECT_EQ(e.wm->levels(place), (std::vector<StripKey>{place.at(0), place.at(3), place.at(5)}));
    // Level 0 is listed even for a place that has no strips, so the result is never empty.
    EXPECT_EQ(e.wm->levels(StripKey{"other", 0, 2}), (std::vector<StripKey>{StripKey{"other", 0, 0}}));
}

TEST(StripKeysLevels, ParkedFrameLeansToTheNearerSideAndKeepsOffOtherDisplays) {
    Engine e;
    e.wm->displays = {kLeft, kRight};
    struct Case {
        Rect frame;
        Rect expected;
    };
    // Right of centre: the right edge overlaps the right display, so the left edge is used.
    for (const auto& c : std::vector<Case>{{{100, 100, 500, 400}, {-499, 100, 500, 400}},
                                           {{900, 100, 500, 400}, {-499, 100, 500, 400}}}) {
        // parkedFrame starts from the last frame the writer applied. It keeps the size and the y
        // position and leaves one point on the display: x = -499 with width 500 ends at x = 1.
        e.writer().noteApplied(1, c.frame);
        EXPECT_EQ(e.wm->parkedFrame(1, kLeft), c.expected);
    }
    // The centre, 1750, is left of the display's centre at 2400, but parking on the left would
    // cover the left display. The window goes to the right edge instead, with one point showing
    // from x = 3359.
    e.writer().noteApplied(2, {1500, 100, 500, 400});
    EXPECT_EQ(e.wm->parkedFrame(2, kRight), (Rect{1440 + 1920 - 1, 100, 500, 400}));
    EXPECT_FALSE(e.wm->parkedFrame(3, kLeft)) << "no frame known";
}

TEST(StripKeysAnnounce, ActionsAreSpokenAboutTheFocusedColumn) {
    Engine e;
    // The text is made from the strip as it stands after the action, so each case only moves the
    // focus to the column the action would have left focused. Columns are spoken counting from 1.
    Strip strip({wmtest::column({1}, 0.5), wmtest::column({2, 3}, 0.333), wmtest::column({4}, 1.0, true)}, 1);
    struct Case {
        Action action;
        int focused;
        std::optional<std::string> spoken;
    };
    // A width is spoken as a whole percentage, 0.333 as 33%. toggleTabbed names the state the
    // column is now in, and moves of focus or to another strip say nothing.
    for (const auto& c : std::vector<Case>{{Action::moveRight, 1, "Column 2 of 3"},
                                           {Action::moveTo3, 2, "Column 3 of 3"},
                                           {Action::cycleWidth, 1, "Width 33%"},
                                           {Action::fullWidth, 2, "Full width"},
                                           {Action::stackLeft, 1, "In a stack of 2"},
                                           {Action::popOutRight, 0, "A column of its own, column 1 of 3"},
                                           {Action::toggleTabbed, 2, "Tabs"},
                                           {Action::toggleTabbed, 1, "A stack"},
                                           {Action::moveToStripBelow, 1, std::nullopt},
                                           {Action::focusLeft, 1, std::nullopt}}) {
        e.spoken.clear();
        strip.focused = c.focused;
        e.wm->announce(c.action, strip);
        EXPECT_EQ(e.spoken.empty() ? std::nullopt : std::optional<std::string>(e.spoken.back()), c.spoken)
            << toString(c.action);
    }
    e.spoken.clear();
    // An empty strip has no focused column to describe, so even an action that is normally spoken
    // stays silent.
    e.wm->announce(Action::moveRight, Strip{});
    EXPECT_TRUE(e.spoken.empty());
}

TEST(StripKeysLevels, StripsAreFoundAndMadeByName) {
    Engine e;
    const StripKey place{"left", 0, 0};
    e.wm->strips[place] = Strip({wmtest::column({1}, 0.5)});
    EXPECT_FALSE(e.wm->stripKeyNamed("Work", place, false));
    // The last argument allows a strip to be made. Level 0 is taken, so the new one goes to level
    // 1 under the trimmed name; with false the same lookup finds nothing and creates nothing.
    auto made = e.wm->stripKeyNamed(" Work ", place, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, place.at(1));
    EXPECT_EQ(e.strip(*made).name, "Work");
    // Found once it holds a window, as the window its rule sent there makes it.
    e.wm->strips[*made].insertWindow(2, 0.5, std::nullopt, true);
    EXPECT_EQ(e.wm->stripKeyNamed("work", place.at(1), false), made);
    // A name of blanks alone is no name, so it neither matches a strip nor makes one, even when
    // making is allowed.
    EXPECT_FALSE(e.wm->stripKeyNamed("   ", place, true));
    e.wm->running = true; // names are given while tiling runs
    e.wm->name(place, std::string("  Home  "));
    EXPECT_EQ(e.strip(place).name, "Home");
    // Giving a blank name is how a strip's name is removed: the field becomes unset rather than an
    // empty string.
    e.wm->name(place, std::string(" "));
    EXPECT_FALSE(e.strip(place).name);
}

} // namespace
} // namespace window_manager_strip_keys_tests
} // namespace varandel
