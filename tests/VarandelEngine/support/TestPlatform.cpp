/*
 * Builds the set of test objects around one shared scheduler and links the frame writer to the
 * desktop, so that written frames move windows. The rest are helpers that lay out displays and
 * apps.
 */
#include "VarandelEngine/support/TestPlatform.h"

#include <utility>

namespace varandel {

TestPlatform::TestPlatform()
    : scheduler(std::make_shared<TestScheduler>()), system(std::make_shared<TestWindowSystem>(scheduler)),
      writer(std::make_shared<TestFrameWriter>(scheduler)), input(std::make_shared<TestInputSource>()),
      overlays(std::make_shared<TestOverlays>()) {
    useSystem(system);
}

// The callback holds the desktop weakly, so the writer does not keep a replaced one alive; frames
// for a desktop that is gone are dropped.
void TestPlatform::useSystem(std::shared_ptr<TestWindowSystem> desktop) {
    system = std::move(desktop);
    std::weak_ptr<TestWindowSystem> weak = system;
    writer->onFrameApplied = [weak](WindowID id, Rect frame) {
        if (auto d = weak.lock()) d->applyWrittenFrame(id, frame);
    };
}

Display TestPlatform::display(std::string uuid, Rect frame, std::uint32_t id, std::string name) {
    Rect visible{frame.x(), frame.y() + 25, frame.width(), frame.height() - 25};
    return Display{id, std::move(uuid), std::move(name), frame, visible};
}

// With a count of 3 the origins are (40, 60), (70, 90) and (100, 120), and the last window added
// is topmost.
std::vector<WindowID> TestPlatform::addAppWithWindows(ProcessID pid, const std::string& bundleID,
                                                      const std::string& name, int count, Size size) {
    system->addApp(pid, bundleID, name);
    std::vector<WindowID> ids;
    for (int i = 0; i < count; ++i) {
        Rect frame{40.0 + 30.0 * i, 60.0 + 30.0 * i, size.width, size.height};
        ids.push_back(system->addWindow(pid, name + " " + std::to_string(i + 1), frame).id);
    }
    return ids;
}

} // namespace varandel
