// Which images the snapshot writes, in which order and showing what, decided without a toolkit: a
// recording renderer stands in for Qt. Also the state dump's overlay keys.
#include "Brevant/Commands.h"
#include "Host/Foundation/Files.h"
#include "Snapshots/SnapshotRig.h"
#include "Varandel/AppCommands.h"
#include "Varandel/Practice.h"
#include "Varandel/WindowManagerCommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace varandel {
namespace snapshots_tests {
namespace {

using snapshottest::kAllFiles;
using snapshottest::kEdgeTabFiles;
using snapshottest::SnapshotRig;
namespace fs = std::filesystem;

// Remembers what it was asked to draw and answers with a short text in place of a PNG; the kinds
// in `failing` give no picture.
class RecordingRenderer : public SnapshotRenderer {
  public:
    // One entry for each stripBar call, in call order. The tests below rely on that order: 0 and 1
    // are the classic look collapsed and expanded, 2 and 3 the glass look likewise, 4 the keyboard
    // image.
    std::vector<stripbar::StripBarModel> bars;
    // Filled in the same call as bars, so an index means the same image in both.
    std::vector<bool> keyboard;
    std::vector<BorderStyle> borders;
    std::vector<std::string> queries; // the Overview model's query at each render
    // Runs index for index with queries; a count is enough here, so the model itself is not kept.
    std::vector<std::size_t> cards;
    // Replaced by each checklist call, not added to, so it shows the last call alone.
    std::set<Practice::Item> practiced;
    std::vector<bool> coffee;
    // Holds the names passed to picture(), not file names: "bar" would fail all five timeline
    // images at once, while each edge tab has a name of its own. Fill it before the run.
    std::set<std::string> failing;

    // The single place where failure is decided. The drawing methods record their arguments before
    // they call it, so a kind that fails still leaves its trace in the vectors. "welcome" gives
    // "drawn welcome", or nothing if it is in failing.
    snapshots::Picture picture(const std::string& kind) {
        if (failing.count(kind)) return std::nullopt;
        return "drawn " + kind;
    }
    std::vector<std::pair<std::string, snapshots::Picture>> edgeTabs() override {
        std::vector<std::pair<std::string, snapshots::Picture>> out;
        // The order of this list is the order in which the files are expected back. A tab that
        // fails keeps its pair, with an empty picture, so leaving it out falls to the code that
        // writes the files.
        for (const auto& row : {"edge-tab-resting", "edge-tab-near", "edge-tab-right", "edge-tab-left"})
            out.emplace_back(row, picture(row));
        return out;
    }
    snapshots::Picture stripBar(const stripbar::StripBarModel& model, bool keys) override {
        bars.push_back(model);
        keyboard.push_back(keys);
        return picture("bar");
    }
    snapshots::Picture focusBorder(const BorderStyle& style) override {
        borders.push_back(style);
        return picture("border");
    }
    // The model arrives as a mutable reference, so its query and card count are copied at once; a
    // later change to the same model cannot alter what was recorded. Size and flag are ignored.
    snapshots::Picture overview(overview::OverviewModel& model, Size, bool) override {
        queries.push_back(model.query);
        cards.push_back(model.cards.size());
        return picture("overview");
    }
    snapshots::Picture welcome() override { return picture("welcome"); }
    snapshots::Picture checklist(Practice& practice) override {
        practiced = practice.done();
        return picture("checklist");
    }
    // The flag is kept so that a test can check the order of the two variants, since both answer
    // with the same text.
    snapshots::Picture coffeeButton(bool dark) override {
        coffee.push_back(dark);
        return picture("coffee");
    }
    snapshots::Picture menuBarIcons() override { return picture("icons"); }
};

TEST(Snapshots, WithoutAWindowManagerOnlyTheFourEdgeTabsAreWritten) {
    auto renderer = std::make_shared<RecordingRenderer>();
    SnapshotRig rig(renderer, {2});
    // Taken away after the rig is built, so the overlay layer itself is there and just its manager
    // is gone. The edge tabs need nothing from the manager; the other images are all skipped.
    rig.overlays->manager.reset();
    EXPECT_EQ(rig.run(), kEdgeTabFiles);
    EXPECT_TRUE(renderer->bars.empty());
    EXPECT_EQ(host::readFile(rig.folder / "edge-tab-near.png"),
              std::optional<std::string>("drawn edge-tab-near"))
        << "the folder was made and the picture written as given";
}

TEST(Snapshots, WhenEveryShownStripIsEmptyOnlyTheFourEdgeTabsAreWritten) {
    auto renderer = std::make_shared<RecordingRenderer>();
    SnapshotRig rig(renderer, {});
    // Makes sure the case is the intended one: there are shown strips, and they are empty. Without
    // this the test would also pass if no strip were shown at all.
    ASSERT_FALSE(rig.wm->activeKeys().empty());
    EXPECT_EQ(rig.run(), kEdgeTabFiles);
    EXPECT_TRUE(renderer->borders.empty());
}

TEST(Snapshots, AFullRunWritesTheSeventeenFilesInOrderAndASecondRunOverwritesThem) {
    auto renderer = std::make_shared<RecordingRenderer>();
    SnapshotRig rig(renderer, {1, 2});
    EXPECT_EQ(rig.run(), kAllFiles);
    // A file left from before in a name of the set is replaced whole.
    ASSERT_TRUE(host::writeFileAtomically(rig.folder / "welcome.png", "an older picture"));
    // Must give the full list again: an existing file is no reason to leave a name out.
    EXPECT_EQ(rig.run(), kAllFiles);
    EXPECT_EQ(host::readFile(rig.folder / "welcome.png"), std::optional<std::string>("drawn welcome"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(rig.folder)) {
        EXPECT_EQ(entry.path().extension(), ".png") << "no temporary file stays behind: " << entry.path();
        ++files;
    }
    // 4 edge tabs, 5 timelines, 1 border, 2 overviews, 2 welcome images, 2 buttons and 1 icon
    // sheet make 17. Counting the folder's entries after two runs also shows that the second added
    // no new names.
    EXPECT_EQ(files, 17u);
}

TEST(Snapshots, OneColumnOfThreeWindowsIsOneRowCollapsedAndThreeExpanded) {
    auto renderer = std::make_shared<RecordingRenderer>();
    SnapshotRig rig(renderer, {3});
    rig.run();
    // An assertion that ends the test, because the fixed indices 0 to 4 below would otherwise read
    // past the end of the vector.
    ASSERT_EQ(renderer->bars.size(), 5u);
    struct Case {
        std::size_t index;
        TimelineLook look;
        bool expanded;
        int rows;
    };
    for (const Case& c : {Case{0, TimelineLook::classic, false, 1}, Case{1, TimelineLook::classic, true, 3},
                          Case{2, TimelineLook::glass, false, 1}, Case{3, TimelineLook::glass, true, 3}}) {
        const auto& bar = renderer->bars[c.index];
        EXPECT_EQ(bar.metrics().look, c.look) << c.index;
        EXPECT_EQ(bar.expanded(), c.expanded) << c.index;
        // The tile holds all three windows either way; only the number of rows differs. Collapsed,
        // the column takes 1 row; expanded, it takes one row for each window, so 3.
        EXPECT_EQ(bar.metrics().rows, c.rows) << c.index;
        EXPECT_EQ(bar.metrics().columns, 1) << c.index;
        ASSERT_EQ(bar.tiles().size(), 1u);
        EXPECT_EQ(bar.tiles()[0].windows.size(), 3u);
        EXPECT_FALSE(renderer->keyboard[c.index]);
        EXPECT_FALSE(bar.takesKeys());
    }
    // The keyboard image is checked apart from the others because it alone takes keys and has a
    // selection to compare. It is expanded like images 1 and 3.
    const auto& keys = renderer->bars[4];
    EXPECT_TRUE(renderer->keyboard[4]);
    EXPECT_TRUE(keys.takesKeys());
    EXPECT_TRUE(keys.expanded());
    EXPECT_EQ(keys.metrics().rows, 3);
    EXPECT_EQ(keys.selected(), std::optional<WindowID>(rig.ids[0])) << "the single tile's first window";
}

TEST(Snapshots, TheKeyboardTimelineSelectsTheSecondTilesFirstWindowAndFollowsTheConfiguredLook) {
    for (TimelineLook look : {TimelineLook::classic, TimelineLook::glass}) {
        auto renderer = std::make_shared<RecordingRenderer>();
        Config config = enginetest::stillConfig();
        config.timelineLook = look;
        // The ids run column by column: ids[0] is the first column, ids[1] and ids[2] the second,
        // ids[3] the third. The second tile's first window is therefore ids[1].
        SnapshotRig rig(renderer, {1, 2, 1}, config);
        rig.run();
        ASSERT_EQ(renderer->bars.size(), 5u);
        EXPECT_EQ(renderer->bars[4].selected(), std::optional<WindowID>(rig.ids[1]));
        EXPECT_EQ(renderer->bars[4].metrics().look, look);
        // The columns hold 1, 2 and 1 windows, and the expanded bar needs as many rows as the
        // largest of them.
        EXPECT_EQ(renderer->bars[4].metrics().rows, 2) << "the tallest column";
        EXPECT_EQ(renderer->bars[0].metrics().look, TimelineLook::classic)
            << "the look images show both looks";
        EXPECT_EQ(renderer->bars[2].metrics().look, TimelineLook::glass);
    }
}

TEST(Snapshots, TimelineLabelsAreOnInAllFiveImagesUnlessTurnedOff) {
    struct Case {
        TimelineLabels labels;
        bool on;
        double label; // the label line's height in the metrics
    };
    for (const Case& c : {Case{TimelineLabels::off, false, 0}, Case{TimelineLabels::appName, true, 15},
                          Case{TimelineLabels::windowTitle, true, 15}}) {
        auto renderer = std::make_shared<RecordingRenderer>();
        Config config = enginetest::stillConfig();
        config.timelineLabels = c.labels;
        SnapshotRig rig(renderer, {2});
        // Set on the manager after the rig is built, so the run has to read the configuration as
        // it stands when the images are made.
        rig.wm->config.timelineLabels = c.labels;
        rig.run();
        ASSERT_EQ(renderer->bars.size(), 5u);
        for (const auto& bar : renderer->bars) {
            EXPECT_EQ(bar.labels(), c.on) << toString(c.labels);
            // Both label modes reserve the same 15-point line, whatever text goes in it; with
            // labels off the height is 0 and the tiles take no extra room.
            EXPECT_EQ(bar.metrics().label, c.label) << toString(c.labels);
        }
    }
}

TEST(Snapshots, TheFocusBorderTakesTheConfiguredColourAndRadiusWithAThreePointLine) {
    struct Case {
        std::optional<double> radius;
        double drawn;
    };
    // With no radius configured the border is drawn with 10; a configured one, here 22, is taken
    // as it is.
    for (const Case& c : {Case{std::nullopt, 10}, Case{22, 22}}) {
        auto renderer = std::make_shared<RecordingRenderer>();
        SnapshotRig rig(renderer, {1});
        rig.wm->config.borderRadius = c.radius;
        // Deliberately different from the 3 expected below: the snapshot's line width does not
        // follow the configuration, while colour and radius do.
        rig.wm->config.borderWidth = 8;
        rig.wm->config.borderColor = {1, 0.5, 0, 1};
        rig.run();
        ASSERT_EQ(renderer->borders.size(), 1u);
        EXPECT_EQ(renderer->borders[0], (BorderStyle{{1, 0.5, 0, 1}, 3, c.drawn}));
    }
}

TEST(Snapshots, TheOverviewIsSearchedForTheFirstThreeCharactersOfTheFirstAppName) {
    auto renderer = std::make_shared<RecordingRenderer>();
    SnapshotRig rig(renderer, {1, 1});
    rig.run();
    ASSERT_EQ(renderer->queries.size(), 2u);
    EXPECT_EQ(renderer->queries[0], "");
    EXPECT_EQ(renderer->queries[1], "Edi") << "the editor's name, Editor";
    // The render without a query has a card for each of the two windows.
    EXPECT_EQ(renderer->cards[0], 2u);

    struct Case {
        std::string name, query;
    };
    // Characters are counted, not bytes: "Écl" is 4 bytes in UTF-8 and "日本語" is 9, and a cut after
    // three bytes would split a character. A name shorter than three characters is used whole, and
    // an empty one gives an empty query.
    for (const Case& c : {Case{"Editor", "Edi"}, Case{"Go", "Go"}, Case{"", ""}, Case{"Éclair", "Écl"},
                          Case{"日本語です", "日本語"}})
        EXPECT_EQ(snapshots::searchQuery(c.name), c.query) << c.name;
}

TEST(Snapshots, TheChecklistShowsFocusAndSizeDoneAndTheButtonDarkThenLight) {
    auto renderer = std::make_shared<RecordingRenderer>();
    SnapshotRig rig(renderer, {1});
    rig.run();
    // The whole set is compared, so any further item marked as done fails the test too.
    EXPECT_EQ(renderer->practiced, (std::set<Practice::Item>{Practice::Item::focus, Practice::Item::size}));
    EXPECT_EQ(renderer->coffee, (std::vector<bool>{true, false}));
}

TEST(Snapshots, WhatCannotBeRenderedOrWrittenIsLeftOutAndTheRestIsWritten) {
    auto renderer = std::make_shared<RecordingRenderer>();
    // "welcome" stops welcome.png alone, since the checklist is drawn under its own kind and
    // welcome-checklist.png is still expected. With the blocked border file, 17 less 3 leaves 14
    // names, still in their usual order.
    renderer->failing = {"edge-tab-near", "welcome"};
    SnapshotRig rig(renderer, {1, 1});
    // A folder in the place of one image: its rename fails, and the folder is left as it was.
    fs::create_directories(rig.folder / "focus-border.png");
    std::vector<std::string> expected;
    for (const auto& name : kAllFiles)
        if (name != "edge-tab-near.png" && name != "welcome.png" && name != "focus-border.png")
            expected.push_back(name);
    EXPECT_EQ(rig.run(), expected);
    EXPECT_TRUE(fs::is_directory(rig.folder / "focus-border.png"));
    // The blocking folder passes this check as well, as its own name ends in .png; what would fail
    // it is a leftover from the rename that could not be done.
    for (const auto& entry : fs::directory_iterator(rig.folder))
        EXPECT_EQ(entry.path().extension(), ".png") << "no temporary file stays behind: " << entry.path();
}

TEST(Snapshots, AFolderThatCannotBeMadeGivesAnEmptyList) {
    auto renderer = std::make_shared<RecordingRenderer>();
    SnapshotRig rig(renderer, {1});
    fs::create_directories(rig.folder);
    ASSERT_TRUE(host::writeFileAtomically(rig.folder / "plain", "a file, not a folder"));
    // A path that runs through a plain file cannot be created by any user, so this half also holds
    // when the tests run as root.
    EXPECT_TRUE(rig.overlays->debugSnapshot(rig.folder / "plain" / "snapshots").empty());
    // A folder the user may not write to: the same, when the test runs as one the mode binds.
    if (::geteuid() != 0) {
        // Created first and then set to 0500, which lets the owner list and enter it but not add
        // files. Root is not held by these bits, hence the condition around this block.
        fs::create_directories(rig.folder / "locked");
        ::chmod((rig.folder / "locked").c_str(), 0500);
        // Here the folder already exists, so making it is not what fails: each file is refused in
        // turn and the list ends up empty.
        EXPECT_TRUE(rig.overlays->debugSnapshot(rig.folder / "locked").empty());
        ::chmod((rig.folder / "locked").c_str(), 0700);
    }
}

// `varandel help` says what the snapshot writes: every kind of image among its files is named on
// the command's help line, so a kind added later cannot go unmentioned.
TEST(Snapshots, TheHelpLineNamesEveryKindOfImageItWrites) {
    // Each pair is the start of a stem and the words the help line must contain for it. One prefix
    // may cover several stems: "overview" also takes in "overview-search", and "welcome" takes in
    // "welcome-checklist".
    const std::pair<std::string_view, std::string_view> kinds[] = {
        {"edge-tab-", "edge tabs"},       {"timeline-", "timeline"},
        {"focus-border", "focus border"}, {"overview", "Overview"},
        {"welcome", "welcome window"},    {"coffee-button-", "donation button"},
        {"menu-bar-icons", "tray icons"},
    };
    // The command registry is shared by the whole process, so it is emptied before the commands
    // are added and again after the lookup, to keep other tests from seeing them.
    brevant::Commands::resetForTesting();
    AppCommands::add();
    const auto snapshot = brevant::Commands::command("snapshot");
    // Comes before the assertion, because a failed ASSERT leaves the test at once and would leave
    // the registry filled.
    brevant::Commands::resetForTesting();
    ASSERT_TRUE(snapshot);
    for (std::string_view stem : snapshots::allStems) {
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const auto& k) { return stem.starts_with(k.first); });
        // Has to end the test on failure, since the next check reads through the iterator.
        ASSERT_NE(kind, std::end(kinds)) << stem << " is a kind of image this test does not know";
        EXPECT_NE(snapshot->summary.find(kind->second), std::string::npos)
            << "\"" << snapshot->summary << "\" does not name the " << kind->second << " (" << stem << ")";
    }
}

TEST(Snapshots, WithoutARendererNothingIsWritten) {
    SnapshotRig rig(nullptr, {1});
    // Even the edge tabs, which do without a window manager, need a renderer.
    EXPECT_TRUE(rig.run().empty());
}

TEST(Snapshots, TheMenuBarSheetOfATwentyBySixteenIcon) {
    const auto sheet = snapshots::menuBarSheet({20, 16});
    // Icons are drawn at 4 times (80 × 64) and 2 times (40 × 32). Columns are 144 apart, so 4 ×
    // 144 plus 10 on either side is 596. A row is 12 + 64 + 12 = 88 high, and two rows make 176.
    EXPECT_EQ(sheet.size, (Size{596, 176}));
    // The light row starts at y 0, yet the finished PNG has it at the bottom, as the Qt tests
    // check: y counts upwards in this sheet.
    EXPECT_EQ(sheet.rows[0].frame, Rect(0, 0, 596, 88));
    EXPECT_FALSE(sheet.rows[0].dark);
    EXPECT_EQ(sheet.rows[1].frame, Rect(0, 88, 596, 88));
    EXPECT_TRUE(sheet.rows[1].dark);
    ASSERT_EQ(sheet.icons.size(), 8u);
    struct Case {
        std::size_t index;
        Rect large, small;
    };
    // Icons 0 to 3 fill the light row and 4 to 7 the dark one, 88 further on. The small icon
    // starts 8 after the large one, 10 + 80 + 8 = 98, and is centred on its height: 12 + (64 - 32)
    // / 2 = 28.
    for (const Case& c :
         {Case{0, {10, 12, 80, 64}, {98, 28, 40, 32}}, Case{1, {154, 12, 80, 64}, {242, 28, 40, 32}},
          Case{3, {442, 12, 80, 64}, {530, 28, 40, 32}}, Case{4, {10, 100, 80, 64}, {98, 116, 40, 32}}}) {
        EXPECT_EQ(sheet.icons[c.index].large, c.large) << c.index;
        EXPECT_EQ(sheet.icons[c.index].small, c.small) << c.index;
    }
    // The variant is an index into menuBarVariants, which the next two checks read directly.
    EXPECT_EQ(sheet.icons[3].variant, 3);
    EXPECT_TRUE(snapshots::menuBarVariants[3].dot);
    EXPECT_EQ(snapshots::menuBarVariants[2].state, StatusIconState::needsPermission);
}

TEST(Snapshots, DisplaysSharingTheirFirstEightCharactersKeepAnEntryEach) {
    // An identifier is cut to eight characters only if no other display shares them; otherwise
    // both stay whole, so neither entry replaces the other in the map. "left" is shorter than
    // eight and stays as it is.
    EXPECT_EQ(snapshots::displayLabels({"left", "0123456789", "abcdefgh-1", "abcdefgh-2"}),
              (std::map<std::string, std::string>{{"left", "left"},
                                                  {"0123456789", "01234567"},
                                                  {"abcdefgh-1", "abcdefgh-1"},
                                                  {"abcdefgh-2", "abcdefgh-2"}}));
    // Clashes count within one prefix: the two timelines keep their full identifiers, while
    // "abcdefgh-1" is cut for the minimap, where nothing else starts that way. An entry without a
    // value, like "zz", is dropped.
    EXPECT_EQ(snapshots::glassEntries({{"timeline ", "abcdefgh-1", 0.5},
                                       {"timeline ", "abcdefgh-2", 0.25},
                                       {"minimap ", "abcdefgh-1", 0.75},
                                       {"minimap ", "zz", std::nullopt}}),
              (std::map<std::string, double>{
                  {"timeline abcdefgh-1", 0.5}, {"timeline abcdefgh-2", 0.25}, {"minimap abcdefgh", 0.75}}));
}

// ---- The state dump's overlay keys ----

const Display kTwinA = TestPlatform::display("abcdefgh-A", {0, 0, 1440, 900}, 1, "A");
// Placed directly right of the first display, without overlap. The two identifiers share
// "abcdefgh-" and differ in the tenth character, past the eight that a short label keeps.
const Display kTwinB = TestPlatform::display("abcdefgh-B", {1440, 0, 1440, 900}, 2, "B");

// Returns the state as a value although debugState answers through a callback. Time is moved on by
// 2 so that an answer that is not immediate can arrive while the local it is stored in still
// exists.
json::Value dump(SnapshotRig& rig) {
    WindowManagerCommands commands(rig.wm);
    std::optional<json::Value> state;
    commands.debugState([&](json::Value v) { state = std::move(v); });
    rig.platform.advance(2);
    // Not an ASSERT, which cannot be used in a function that returns a value; a missing answer is
    // reported here and the caller gets a null value.
    EXPECT_TRUE(state.has_value());
    return state ? *state : json::Value();
}

TEST(StateOverlayKeys, EveryOverlayKeyIsThereWithItsType) {
    SnapshotRig rig(nullptr, {2});
    const json::Value state = dump(rig);
    EXPECT_TRUE(state["swipe"].is_boolean());
    EXPECT_EQ(state["glass"], json::Value::object()) << "no system glass material here";
    EXPECT_TRUE(state["timeline"].is_object());
    EXPECT_TRUE(state["edgeTabs"].is_array());
    EXPECT_EQ(state["jumpLabels"], "closed");
    EXPECT_EQ(state["focusOverlay"].is_string(), true);
    EXPECT_EQ(state["overview"], "closed");
    EXPECT_TRUE(state["strips"].is_array()) << "the window manager's own dump is underneath";
}

TEST(StateOverlayKeys, WithoutTheOverlayLayerTheKeysStillSayNothingIsShown) {
    // The manager is built by hand on the plain engine rig because SnapshotRig would bring the
    // overlay layer along. The keys must still be there with their resting values, so readers of
    // the dump need no special case.
    enginetest::EngineRig rig;
    rig.system().setDisplays({snapshottest::kScreen});
    rig.wm = WindowManager::create(enginetest::stillConfig(), rig.platform.system, rig.platform.writer,
                                   rig.platform.input, rig.platform.scheduler, rig.platform.overlays,
                                   rig.store, rig.defaults);
    rig.startAndSettle();
    WindowManagerCommands commands(rig.wm);
    std::optional<json::Value> state;
    commands.debugState([&](json::Value v) { state = std::move(v); });
    rig.advance(2);
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["glass"], json::Value::object());
    EXPECT_EQ((*state)["timeline"], json::Value::object());
    EXPECT_EQ((*state)["edgeTabs"], json::Value::array());
    EXPECT_EQ((*state)["jumpLabels"], "closed");
    EXPECT_EQ((*state)["focusOverlay"], "none");
    EXPECT_EQ((*state)["overview"], "closed");
    rig.wm->stop();
}

TEST(StateOverlayKeys, TwoDisplaysSharingTheirFirstEightCharactersHaveATimelineEntryEach) {
    Config config = enginetest::stillConfig();
    config.stripIndicator = StripIndicator::icons;
    SnapshotRig rig(nullptr, {1, 1}, config, {kTwinA, kTwinB});
    const auto keys = rig.wm->activeKeys();
    // Ends the test unless there is one key for each display; the loop below indexes keys with 0
    // and 1.
    ASSERT_EQ(keys.size(), 2u);
    // A window on each display.
    for (std::size_t i = 0; i < 2; ++i) {
        Strip strip;
        strip.columns.push_back(Column({rig.ids[i]}, 0.5));
        rig.wm->strips[keys[i]] = strip;
        // The strip and the window's own key must name the same place, so both are set together;
        // the windows may have started out on another strip.
        rig.wm->windows.at(rig.ids[i])->key = keys[i];
    }
    for (const auto& key : keys)
        rig.overlays->showStrip(key, true);
    const json::Value state = dump(rig);
    ASSERT_TRUE(state["timeline"].is_object());
    // Cut to eight characters, both would be "abcdefgh" and the second entry would overwrite the
    // first, leaving a size of 1.
    EXPECT_EQ(state["timeline"].size(), 2u) << state["timeline"];
    EXPECT_TRUE(state["timeline"].contains("abcdefgh-A"));
    EXPECT_TRUE(state["timeline"].contains("abcdefgh-B"));
    EXPECT_EQ(state["glass"], json::Value::object()) << "bars exist, but no system glass highlight";
}

} // namespace
} // namespace snapshots_tests
} // namespace varandel
