#pragma once

#include "Varandel/Overview/OverviewController.h"
#include "VarandelEngine/EventsTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A running manager over the in-memory platform on a 1512 × 982 display whose visible frame is
// 1512 × 944 (a 38-point bar above), with strips set by hand, and fakes of what the Overview
// controller uses besides the manager: its host, the hot-key claims, the panel and the services.
namespace varandel::overview::test {

using eventstest::kMain;

inline Display laptop() {
    return Display{1, "main", "Built-in", Rect{0, 0, 1512, 982}, Rect{0, 38, 1512, 944}};
}

// The fraction of the usable width that makes a column of 1500 points with no gap.
inline constexpr double k1500 = 1500.0 / 1512.0;

inline Config noGap() {
    Config c;
    c.gap = 0;
    return c;
}

// One column per window of the given width fraction.
inline Strip stripOf(const std::vector<WindowID>& windows, double width = k1500, double scroll = 0,
                     std::optional<std::string> name = std::nullopt) {
    Strip s;
    for (WindowID id : windows)
        s.columns.push_back(Column({id}, width));
    s.scroll = scroll;
    s.name = std::move(name);
    return s;
}

struct Rig : eventstest::Scene {
    std::vector<WindowID> ids; // the editor's windows "Editor 1", "Editor 2", … in that order

    explicit Rig(int windows = 5, Config config = noGap()) : Scene(std::move(config), {laptop()}) {
        ids = startWithEditor(windows);
        std::sort(ids.begin(), ids.end());
    }
    WindowID id(int i) const { return ids.at(static_cast<std::size_t>(i)); }

    // Replaces every level of the main display with these strips, `shown` being the shown level.
    void levels(std::vector<Strip> strips, int shown = 0) {
        std::erase_if(wm->strips, [](const auto& item) { return item.first.place() == kMain; });
        for (int n = 0; n < static_cast<int>(strips.size()); ++n) {
            for (const auto& column : strips[static_cast<std::size_t>(n)].columns)
                for (WindowID w : column.windows)
                    if (auto tracked = window(w)) tracked->key = kMain.at(n);
            wm->strips[kMain.at(n)] = std::move(strips[static_cast<std::size_t>(n)]);
        }
        wm->shownLevels[kMain] = shown;
        wm->activeKey = kMain.at(shown);
    }
};

class FakeHost : public OverviewHostLink {
  public:
    std::weak_ptr<WindowManager> wm;
    int edgeTabRefreshes = 0;
    std::vector<std::string> closed; // "timeline", "jump labels", in order
    std::shared_ptr<WindowManager> manager() const override { return wm.lock(); }
    void refreshEdgeTabs() override { ++edgeTabRefreshes; }
    void closeTimeline() override { closed.push_back("timeline"); }
    void closeJumpLabels() override { closed.push_back("jump labels"); }
};

class FakeClaims : public HotkeyClaims {
  public:
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::function<void()>> claimed;
    std::vector<std::string> log;
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        claimed[{combo.keyCode, combo.modifiers}] = std::move(action);
        log.push_back("claim " + std::to_string(combo.keyCode));
    }
    void release(const brevant::KeyCombo& combo) override {
        claimed.erase({combo.keyCode, combo.modifiers});
        log.push_back("release " + std::to_string(combo.keyCode));
    }
    bool escapeClaimed() const { return claimed.count({53, 0}) > 0; }
    void pressEscape() {
        auto it = claimed.find({53, 0});
        if (it != claimed.end()) it->second();
    }
};

// The panel: keeps its frame, alpha and whether it is shown; fades finish when the test says so.
class FakePanel : public OverviewSurface {
  public:
    Rect frame_;
    double alpha_ = 1;
    bool shown = false;
    bool key = false;
    bool typing = false;
    int frameWrites = 0;
    struct Fade {
        double to;
        double seconds;
        std::function<void()> done;
    };
    std::vector<Fade> fades;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& f) override {
        frame_ = f;
        ++frameWrites;
    }
    double alpha() const override { return alpha_; }
    void setAlpha(double a) override { alpha_ = a; }
    void fade(double to, double seconds, std::function<void()> done) override {
        fades.push_back({to, seconds, std::move(done)});
    }
    void orderFrontTakingKeys() override {
        shown = true;
        key = true;
    }
    void orderOut() override {
        shown = false;
        key = false;
    }
    bool isKey() const override { return key; }
    bool searchFieldTyping() const override { return typing; }
    // Ends every fade under way, in order.
    void finishFades() {
        auto pending = std::move(fades);
        fades.clear();
        for (auto& f : pending) {
            alpha_ = f.to;
            if (f.done) f.done();
        }
    }
};

// A controller over the rig's manager with every fake in place.
struct ControllerRig : Rig {
    FakeHost host;
    FakeClaims claims;
    FakePanel* panel = nullptr; // owned by the controller once made
    std::function<bool(OverviewKeyPress)> panelKeys;
    bool reduceMotion = false;
    bool allowed = true;
    int accessRequests = 0;
    int panelsMade = 0;
    struct CaptureCall {
        std::map<WindowID, Size> wanted;
        double scale;
        OverviewServices::Each each;
    };
    std::vector<CaptureCall> captures;
    std::vector<OverviewScreen> screens;
    std::shared_ptr<OverviewController> overview;

    explicit ControllerRig(int windows = 5, Config config = noGap()) : Rig(windows, std::move(config)) {
        host.wm = wm;
        OverviewServices services;
        services.makePanel = [this](OverviewModel&, std::function<bool(OverviewKeyPress)> keys) {
            auto made = std::make_unique<FakePanel>();
            panel = made.get();
            panelKeys = std::move(keys);
            ++panelsMade;
            return made;
        };
        services.reduceMotion = [this] { return reduceMotion; };
        services.captureAllowed = [this] { return allowed; };
        services.requestCaptureAccess = [this] { ++accessRequests; };
        services.capturePreviews = [this](const std::map<WindowID, Size>& wanted, double scale,
                                          OverviewServices::Each each) {
            captures.push_back({wanted, scale, std::move(each)});
        };
        services.screens = [this] { return screens; };
        services.turnOnPreviewsSetting = [this] {
            Config c = wm->config;
            c.overviewPreviews = true;
            wm->apply(c);
        };
        overview = OverviewController::create(host, claims, std::move(services));
    }
    OverviewModel& model() { return overview->model(); }
    bool press(std::uint32_t code, bool shift = false) { return panelKeys(OverviewKeyPress{code, shift}); }
};

} // namespace varandel::overview::test
