#pragma once

#include "Varandel/Overlays/OverlayFakes.h"
#include "Varandel/Overlays/OverviewChild.h"
#include "Varandel/OverviewTestSupport.h"
#include "Varandel/WindowManagerCommands.h"
#include "VarandelEngine/EngineTestSupport.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::hookuptest {

using overview::OverviewKeyPress;
using overview::test::FakePanel;

inline const Display kScreen = TestPlatform::mainDisplay(); // 1440 × 900 at the origin

// Children beside the Overview that say what they were asked.
struct SayingIndicator : StripOverlay {
    std::vector<std::string>& said;
    explicit SayingIndicator(std::vector<std::string>& said) : said(said) {}
    void closeTimeline() override { said.push_back("closeTimeline"); }
};
struct SayingJump : JumpLabelsChild {
    std::vector<std::string>& said;
    explicit SayingJump(std::vector<std::string>& said) : said(said) {}
    void close() override { said.push_back("closeJump"); }
};
struct SayingEdges : EdgeTabsChild {
    std::vector<std::string>& said;
    explicit SayingEdges(std::vector<std::string>& said) : said(said) {}
    void refresh() override { said.push_back("refreshEdges"); }
};

// The window manager over the in-memory platform with the overlay controller as its presenter, the
// Overview made by the controller as the app makes it (a fake panel in place of Qt's), and an
// editor of three windows tiled on one display.
struct HookupRig : enginetest::EngineRig {
    overlaytest::FakeStack stack;
    std::shared_ptr<Overlays> overlays;
    FakePanel* panel = nullptr;
    std::function<bool(OverviewKeyPress)> panelKeys;
    std::vector<std::string> said;
    std::vector<WindowID> ids;

    // Without a factory, the Overview's panel is a fake; an empty factory leaves the hidden stand-in.
    explicit HookupRig(std::optional<Overlays::Factory<OverviewController>> overview = std::nullopt,
                       Config config = enginetest::stillConfig()) {
        system().setDisplays({kScreen});
        overlays = Overlays::create({std::make_shared<overlaytest::FakeToolkit>(stack),
                                     std::shared_ptr<WindowList>(&stack, [](WindowList*) {}),
                                     std::make_shared<overlaytest::FakeEnvironment>(), platform.scheduler,
                                     platform.input});
        overlays->factories.indicator = [this](Overlays&) { return std::make_unique<SayingIndicator>(said); };
        overlays->factories.jump = [this](Overlays&) { return std::make_unique<SayingJump>(said); };
        overlays->factories.edges = [this](Overlays&) { return std::make_unique<SayingEdges>(said); };
        if (overview)
            overlays->factories.overview = std::move(*overview);
        else
            overlays->factories.overview = [this](Overlays& o) -> std::unique_ptr<OverviewController> {
                overview::OverviewServices services;
                services.makePanel = [this](overview::OverviewModel&,
                                            std::function<bool(OverviewKeyPress)> k) {
                    auto made = std::make_unique<FakePanel>();
                    panel = made.get();
                    panelKeys = std::move(k);
                    return made;
                };
                return std::make_unique<OverviewChild>(o, std::move(services));
            };
        // Made before the controller has a window manager, as hiding everything may make it in the app.
        overlays->overview();
        wm = WindowManager::create(std::move(config), platform.system, platform.writer, platform.input,
                                   platform.scheduler, overlays, store, defaults);
        overlays->manager = wm;
        ids = platform.addAppWithWindows(10, "com.example.editor", "Editor", 3, {400, 400});
        startAndSettle();
        system().userFocus(ids[0]);
        advance(1);
    }
    ~HookupRig() {
        if (wm) wm->stop();
        // The panels leave the stacking list as they go, so they go before it does.
        wm.reset();
        overlays.reset();
    }

    OverviewChild& child() { return dynamic_cast<OverviewChild&>(overlays->overview()); }
    overview::OverviewController& controller() { return child().controller(); }
    bool press(std::uint32_t code) { return panelKeys && panelKeys(OverviewKeyPress{code, false}); }
    std::optional<std::string> dumped() {
        WindowManagerCommands commands(wm);
        std::optional<json::Value> dump;
        commands.debugState([&](json::Value v) { dump = std::move(v); });
        platform.advance(1);
        if (!dump || !(*dump)["overview"].is_string()) return std::nullopt;
        return (*dump)["overview"].get<std::string>();
    }
};

} // namespace varandel::hookuptest
