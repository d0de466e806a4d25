/*
 * Checks how one live strip is divided when its windows were saved on several levels of the same
 * display and Space. Three tests call split directly with a strip, its key, hand-made matches and
 * a saved session; the result is either nothing, so the strip stays whole, or one new strip per
 * level. savedAt builds the saved side, and spreadOf turns a result into plain maps by level. The
 * last test goes through restoreNewStrips and checks the strips, window keys and seen set it
 * leaves in the manager.
 */
#include "VarandelEngine/SessionController.h"

#include "VarandelEngine/InputTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace varandel {
namespace session_split_tests {
namespace {

using wmtest::Engine;

// The live strip sits on display "main", Space 5. Saved strips are given as display, Space and
// level; windows are matched to them by hand.
const StripKey kKey{"main", 5, 0};

// The defaults are the place of kKey, and a missing level stands for level 0, so {} means saved
// exactly where the live strip is.
struct SavedPlace {
    std::string display = "main";
    SpaceID space = 5;
    std::optional<int> level;
};

// The order of places matters: places[0] becomes the strip with index 0, and the first number of a
// SavedRef is such an index.
SavedSession savedAt(const std::vector<SavedPlace>& places) {
    SavedSession session;
    for (const auto& place : places) {
        SavedStrip strip;
        strip.display = place.display;
        strip.space = place.space;
        strip.level = place.level;
        // Room for a few windows, so every ref below points at a saved window.
        strip.columns.push_back(SavedColumn{0.5, false, {1, 1, 1, 1}, std::vector<SavedWindow>(4)});
        session.strips.push_back(strip);
    }
    return session;
}

// Level to the windows of its strip, each in a column of its own, with those columns' widths.
struct Spread {
    // Both maps are filled together, so widths[level][i] belongs to the column that holds
    // windows[level][i].
    std::map<int, std::vector<WindowID>> windows;
    std::map<int, std::vector<double>> widths;
    bool operator==(const Spread&) const = default;
};

// Besides converting, this checks what a split has to keep to: the display and Space of the live
// strip, no name, and a single window in each column.
Spread spreadOf(const std::map<StripKey, Strip>& parts) {
    Spread spread;
    for (const auto& [key, strip] : parts) {
        EXPECT_EQ(key.display, kKey.display);
        EXPECT_EQ(key.space, kKey.space);
        EXPECT_FALSE(strip.name);
        for (const auto& column : strip.columns) {
            EXPECT_EQ(column.windows.size(), 1u) << "one window a column";
            spread.windows[key.level].push_back(column.windows.at(0));
            spread.widths[key.level].push_back(column.width);
        }
    }
    return spread;
}

TEST(SessionSplit, AStripIsSpreadOverTheLevelsItsWindowsWereSavedOn) {
    struct Case {
        const char* what;
        std::vector<SavedPlace> saved;
        std::map<WindowID, int> matchedInto; // window to saved strip index
        // Expected windows by level, or nullopt where split should return nothing.
        std::optional<std::map<int, std::vector<WindowID>>> spread;
    };
    const Strip strip({Column({1, 2}, 0.4), Column({3}, 0.6), Column({4, 5, 6}, 0.3)});
    // The levels in use are closed up from 0, and a window without a usable match goes to the
    // lowest. With levels 1 and 4, window 2 was saved on 1 and windows 1 and 4 on 4, so 1 becomes
    // 0 and 4 becomes 1; windows 3, 5 and 6 have no match and join window 2 on level 0. Strips of
    // another display or Space give no usable level, and a single level in use means no split.
    const Case cases[] = {
        {"no window matched", {{}, {.level = 1}}, {}, std::nullopt},
        {"every match from one level, even level 3", {{.level = 3}}, {{1, 0}, {3, 0}, {5, 0}}, std::nullopt},
        {"levels 0 and 2 close up to 0 and 1",
         {{}, {.level = 2}},
         {{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}},
         std::map<int, std::vector<WindowID>>{{0, {1, 3, 6}}, {1, {2, 4, 5}}}},
        {"levels 1 and 4 with unmatched windows",
         {{.level = 4}, {.level = 1}},
         {{1, 0}, {2, 1}, {4, 0}},
         std::map<int, std::vector<WindowID>>{{0, {2, 3, 5, 6}}, {1, {1, 4}}}},
        {"another display's level neither counts nor moves its window",
         {{}, {.level = 2}, {.display = "other", .level = 7}},
         {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 0}},
         std::map<int, std::vector<WindowID>>{{0, {1, 2, 4, 5, 6}}, {1, {3}}}},
        {"another Space's level neither",
         {{}, {.space = 9, .level = 2}},
         {{1, 0}, {3, 1}, {4, 1}, {5, 1}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        // split also looks at the manager's own levels for this place, so the strip is installed
        // there as well as passed in.
        e.wm->strips[kKey] = strip;
        SessionMatches matches;
        for (const auto& [window, index] : c.matchedInto)
            matches[window] = SavedRef{index, 0, 0};
        const auto parts = e.wm->session().split(strip, kKey, matches, savedAt(c.saved));
        ASSERT_EQ(parts.has_value(), c.spread.has_value());
        if (!parts) continue;
        const Spread spread = spreadOf(*parts);
        EXPECT_EQ(spread.windows, *c.spread);
        // A multiset keeps duplicates, so a window placed on two levels would show up as an extra
        // entry, which a set would hide.
        std::multiset<WindowID> all;
        for (const auto& [level, ids] : spread.windows)
            all.insert(ids.begin(), ids.end());
        EXPECT_EQ(all, (std::multiset<WindowID>{1, 2, 3, 4, 5, 6})) << "every window in exactly one strip";
    }
}

// Windows 1, 2 and 3 share a column of width 0.45, and 2 was saved on the other level. Each gets
// its own column of 0.45, while 4 keeps 0.7. These are the widths of the live columns; the saved
// ones from savedAt are 0.5.
TEST(SessionSplit, AStackBecomesOneColumnPerWindowWithTheStacksWidth) {
    Engine e;
    const Strip strip({Column({1, 2, 3}, 0.45), Column({4}, 0.7)});
    e.wm->strips[kKey] = strip;
    SessionMatches matches{{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 0, 1}}, {4, {1, 0, 1}}};
    const auto parts = e.wm->session().split(strip, kKey, matches, savedAt({{}, {.level = 1}}));
    ASSERT_TRUE(parts);
    const Spread spread = spreadOf(*parts);
    EXPECT_EQ(spread.windows, (std::map<int, std::vector<WindowID>>{{0, {1, 3}}, {1, {2, 4}}}));
    EXPECT_EQ(spread.widths, (std::map<int, std::vector<double>>{{0, {0.45, 0.45}}, {1, {0.45, 0.7}}}));
    for (const auto& [key, part] : *parts)
        EXPECT_EQ(part.focused, 0);
}

// The matches by themselves would split this strip, window 1 to level 0 and window 2 to level 1.
// Parts are numbered from 0, so in the first case the part for level 1 would fall on a strip that
// already has a window.
TEST(SessionSplit, NoSplitWhileThePlaceHasAnotherLevel) {
    struct Case {
        const char* what;
        void (*arrange)(WindowManager&);
    };
    const Case cases[] = {
        {"a second level with windows",
         [](WindowManager& m) { m.strips[kKey.at(1)] = Strip({Column({9}, 0.5)}); }},
        {"another level is shown", [](WindowManager& m) { m.shownLevels[kKey.place()] = 1; }},
    };
    const Strip strip({Column({1}, 0.5), Column({2}, 0.5)});
    const SessionMatches matches{{1, {0, 0, 0}}, {2, {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.wm->strips[kKey] = strip;
        c.arrange(*e.wm);
        EXPECT_FALSE(e.wm->session().split(strip, kKey, matches, savedAt({{}, {.level = 1}})));
    }
}

// The strip starts on level 2 and its windows go to levels 0 and 1, so no part takes the old
// strip's key. If the old strip stayed as it was, windows 1, 2 and 3 would be listed there and on
// their new levels too.
TEST(SessionSplit, AStripOnALevelTheSpreadDoesNotUseIsClearedSoNoWindowIsInTwoStrips) {
    Engine e;
    e.system().setDisplays({TestPlatform::mainDisplay()});
    e.system().addApp(10, "com.example.editor", "Editor");
    // The place shows its level 2, which holds every window; they were saved on levels 0 and 1.
    const StripKey shown = kKey.at(2);
    e.wm->shownLevels[kKey.place()] = 2;
    e.wm->strips[shown] = Strip({Column({1, 2}, 0.5), Column({3}, 0.5)});
    for (WindowID id : {1u, 2u, 3u}) {
        // The engine is not started, so the windows are registered by hand. The titles w1 to w3
        // are what ties them to the saved windows, whose ids are 0.
        auto window = std::make_shared<ManagedWindow>(id, 10, testHandle(id), "com.example.editor", "Editor",
                                                      "w" + std::to_string(id));
        window->state = ManagedWindow::State::tiled;
        window->key = shown;
        e.wm->windows[id] = window;
    }
    SavedSession saved = savedAt({{}, {.level = 1}});
    saved.strips[0].columns = {
        SavedColumn{0.3, false, {1, 1}, {{0, "com.example.editor", "w1"}, {0, "com.example.editor", "w3"}}}};
    saved.strips[1].columns = {SavedColumn{0.9, false, {1}, {{0, "com.example.editor", "w2"}}}};
    saved.strips[1].name = "Second";
    e.wm->session().unseen = saved.strips;
    e.wm->session().restoreNewStrips();

    std::multiset<WindowID> placed;
    for (const auto& [key, strip] : e.wm->strips)
        for (WindowID id : strip.windows())
            placed.insert(id);
    EXPECT_EQ(placed, (std::multiset<WindowID>{1, 2, 3}));
    // The old strip may be erased or left empty; both are accepted.
    EXPECT_FALSE(e.wm->strips.count(shown) && !e.wm->strips.at(shown).isEmpty());
    ASSERT_TRUE(e.wm->strips.count(kKey.at(0)));
    ASSERT_TRUE(e.wm->strips.count(kKey.at(1)));
    // Windows 1 and 3 share a column, as in the first saved strip, although a split by itself
    // gives each its own: the saved shape is applied to the parts as well.
    EXPECT_EQ(e.wm->strips.at(kKey.at(0)).columns.at(0).windows, (std::vector<WindowID>{1, 3}));
    EXPECT_EQ(e.wm->strips.at(kKey.at(1)).windows(), std::vector<WindowID>{2});
    EXPECT_EQ(e.wm->strips.at(kKey.at(1)).name, "Second");
    EXPECT_EQ(e.wm->windows.at(2)->key, kKey.at(1));
    EXPECT_EQ(e.wm->windows.at(3)->key, kKey.at(0));
    for (const auto& key : {kKey.at(0), kKey.at(1)})
        EXPECT_TRUE(e.wm->session().seen.count(key));
}

} // namespace
} // namespace session_split_tests
} // namespace varandel
