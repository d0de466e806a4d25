/*
 * Sets up a window manager that is already running with a chosen arrangement of columns, then has
 * its overlays write their debug images and returns the file names. Construction goes in a fixed
 * order: displays, overlays with their children and renderer, the manager, its start, and only
 * then the strip, which has to exist before it can be rearranged. run() can then be called, and
 * the destructor takes everything down and deletes the folder. The two lists at the end name the
 * image files in order; the shorter one is the beginning of the longer.
 */
#pragma once

#include "Overlays/OverlayFakes.h"
#include "StripBar/StripBarFakes.h"
#include "Varandel/Overlays/OverviewChild.h"
#include "Varandel/Overlays/Snapshots.h"
#include "Varandel/Overlays/StripBarChildren.h"
#include "VarandelEngine/EngineTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The overlay controller as the app composes it (strip bar and Overview children over in-memory
// panels) over the in-memory engine, with a renderer of the test's choice, and a folder of its own
// for the images.
namespace varandel::snapshottest {

namespace fs = std::filesystem;

inline const Display kScreen = TestPlatform::display("main", {0, 0, 1440, 900}, 1, "Built-in");

struct SnapshotRig : enginetest::EngineRig {
    // The overlays refer to this object without owning it, so it must outlive them; the destructor
    // sees to that.
    overlaytest::FakeStack stack;
    std::shared_ptr<Overlays> overlays;
    std::vector<WindowID> ids;
    fs::path folder;

    // The shown strip holds one column per entry of `columns`, with that many windows each; no
    // entries, no windows.
    SnapshotRig(std::shared_ptr<SnapshotRenderer> renderer, std::vector<int> columns,
                Config config = enginetest::stillConfig(), std::vector<Display> displays = {kScreen}) {
        system().setDisplays(std::move(displays));
        // The window list is the member above, so it is passed with a deleter that does nothing.
        // An ordinary shared_ptr would delete a member of this struct.
        overlays = Overlays::create({std::make_shared<overlaytest::FakeToolkit>(stack),
                                     std::shared_ptr<WindowList>(&stack, [](WindowList*) {}),
                                     std::make_shared<overlaytest::FakeEnvironment>(), platform.scheduler,
                                     platform.input});
        StripBarParts parts;
        parts.windows = std::make_shared<stripbar::test::FakeWindows>();
        parts.scheduler = platform.scheduler;
        parts.pointer = std::make_shared<stripbar::test::FakePointer>();
        parts.appearance = std::make_shared<stripbar::test::FakeAppearance>();
        parts.measure = std::make_shared<stripbar::test::FakeMeasure>();
        parts.icons = [](ProcessID) { return stripbar::test::makeIcon(); };
        useStripBarChildren(*overlays, std::move(parts));
        overlays->factories.overview = [](Overlays& o) -> std::unique_ptr<OverviewController> {
            return std::make_unique<OverviewChild>(o, overview::OverviewServices{});
        };
        overlays->snapshotRenderer = std::move(renderer);
        wm = WindowManager::create(std::move(config), platform.system, platform.writer, platform.input,
                                   platform.scheduler, overlays, store, defaults);
        // The manager takes the overlays when it is created, so the link back can only be set
        // afterwards.
        overlays->manager = wm;
        int total = 0;
        for (int n : columns)
            total += n;
        if (total > 0)
            ids = platform.addAppWithWindows(10, "com.example.editor", "Editor", total, {400, 300});
        startAndSettle();
        if (total > 0) {
            // The columns as asked, in place of the one column per window that tiling made.
            const StripKey key = wm->activeKeys().front();
            // A copy is edited and stored back whole, so the manager's strip is replaced in one
            // assignment.
            Strip strip = wm->strips.at(key);
            strip.columns.clear();
            std::size_t next = 0;
            for (int n : columns) {
                // Takes the next n ids in turn: for columns {2, 1} the first column gets ids 0 and
                // 1 and the second gets id 2. The local name hides the member of the same name
                // inside this loop.
                std::vector<WindowID> stack(ids.begin() + static_cast<long>(next),
                                            ids.begin() + static_cast<long>(next + n));
                next += static_cast<std::size_t>(n);
                strip.columns.push_back(Column(stack, 0.5));
            }
            strip.focused = 0;
            wm->strips[key] = strip;
        }
        // The process id and the test name keep runs side by side from sharing a folder. The test
        // info is null outside a running test, so the rig has to be created inside one.
        folder =
            fs::temp_directory_path() / ("varandel-snapshots-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, so old images can't be
        // mixed with new ones.
        fs::remove_all(folder);
    }
    ~SnapshotRig() {
        // The order is spelled out because wm belongs to the base, which is destroyed after this
        // struct's own members, stack among them.
        if (wm) wm->stop();
        // The panels leave the stacking list as they go, so they go before it does.
        wm.reset();
        overlays.reset();
        std::error_code ignored;
        // The overload with an error code doesn't throw on a file system error; an exception
        // leaving a destructor would end the whole test program.
        fs::remove_all(folder, ignored);
    }

    // The file names a run wrote, in order.
    std::vector<std::string> run() {
        std::vector<std::string> names;
        // Checks that each file lies directly in the folder before its path is cut down to the
        // name, since the name alone would no longer show that.
        for (const auto& file : overlays->debugSnapshot(folder)) {
            EXPECT_EQ(file.parent_path(), folder);
            names.push_back(file.filename().string());
        }
        return names;
    }
};

inline const std::vector<std::string> kEdgeTabFiles{"edge-tab-resting.png", "edge-tab-near.png",
                                                    "edge-tab-right.png", "edge-tab-left.png"};

inline const std::vector<std::string> kAllFiles{"edge-tab-resting.png",
                                                "edge-tab-near.png",
                                                "edge-tab-right.png",
                                                "edge-tab-left.png",
                                                "timeline-classic.png",
                                                "timeline-classic-expanded.png",
                                                "timeline-glass.png",
                                                "timeline-glass-expanded.png",
                                                "timeline-keys.png",
                                                "focus-border.png",
                                                "overview.png",
                                                "overview-search.png",
                                                "welcome.png",
                                                "welcome-checklist.png",
                                                "coffee-button-dark.png",
                                                "coffee-button-light.png",
                                                "menu-bar-icons.png"};

} // namespace varandel::snapshottest
