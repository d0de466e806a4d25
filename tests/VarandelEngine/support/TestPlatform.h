#pragma once

#include "VarandelEngine/support/TestFrameWriter.h"
#include "VarandelEngine/support/TestInputSource.h"
#include "VarandelEngine/support/TestOverlays.h"
#include "VarandelEngine/support/TestScheduler.h"
#include "VarandelEngine/support/TestWindowSystem.h"

#include <memory>
#include <string>

namespace varandel {

// The five in-memory platform objects, wired together the way the real ones meet: one virtual
// clock for all, and frames the writer applies move the desktop's windows. Hand the shared
// pointers to the engine; drive the world through `system` and `input`; move time with advance().
struct TestPlatform {
    std::shared_ptr<TestScheduler> scheduler;
    std::shared_ptr<TestWindowSystem> system;
    std::shared_ptr<TestFrameWriter> writer;
    std::shared_ptr<TestInputSource> input;
    std::shared_ptr<TestOverlays> overlays;

    TestPlatform();

    // Puts another desktop (a test's own kind, say) in the place of `system`: frames the writer
    // applies move its windows from then on.
    void useSystem(std::shared_ptr<TestWindowSystem> desktop);

    // A display with a 25-point bar at the top of its visible frame.
    static Display display(std::string uuid, Rect frame, std::uint32_t id = 1, std::string name = "Display");
    // One 1440 × 900 display, "main", at the origin.
    static Display mainDisplay() { return display("main", {0, 0, 1440, 900}, 1, "Built-in"); }

    // An app with `count` windows of the given size, side by side; returns the window ids.
    std::vector<WindowID> addAppWithWindows(ProcessID pid, const std::string& bundleID,
                                            const std::string& name, int count, Size size = {800, 600});

    void advance(double seconds) { scheduler->advance(seconds); }
    void runDue() { scheduler->runDue(); }
    // Runs the clock until nothing is scheduled (at most `limit` seconds); true when it settled.
    bool settle(double limit = 30) { return scheduler->runUntilIdle(limit); }
};

} // namespace varandel
