#pragma once

#include "Varandel/Overlays/KeyClaimStack.h"
#include "Varandel/Overlays/OverlayChildren.h"
#include "Varandel/Overlays/OverlayPanel.h"
#include "Varandel/Overlays/WindowList.h"
#include "VarandelEngine/Config.h"
#include "VarandelEngine/Platform/InputSource.h"
#include "VarandelEngine/Platform/OverlayPresenter.h"
#include "VarandelEngine/Platform/Scheduler.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

class WindowManager;
class FocusOverlay;
class DropPreview;
class EdgeTabPointer;
class SnapshotRenderer;

// The app's overlay layer: the engine's presenter, handing every call to the child that owns the
// decoration. Children are made on first use and live as long as the controller; each reaches the
// engine only through the controller's weak `manager`, so no overlay keeps the engine alive.
// Main thread only.
class Overlays final : public OverlayPresenter, public std::enable_shared_from_this<Overlays> {
  public:
    struct Services {
        std::shared_ptr<OverlayToolkit> toolkit;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<OverlayEnvironment> environment;
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<InputSource> input;
    };
    template <typename Child> using Factory = std::function<std::unique_ptr<Child>(Overlays&)>;
    // How the children drawn elsewhere are made; an empty factory makes a hidden stand-in. Set
    // before the child's first use.
    struct Factories {
        Factory<TabBars> tabBars;
        Factory<StripOverlay> indicator;
        Factory<OverviewController> overview;
        Factory<EdgeTabsChild> edges;
        Factory<JumpLabelsChild> jump;
        Factory<StripLevels> levels;
    };

    static std::shared_ptr<Overlays> create(Services services);
    ~Overlays() override;
    Overlays(const Overlays&) = delete;
    Overlays& operator=(const Overlays&) = delete;

    // The engine; empty until the composition root assigns it right after building the manager.
    std::weak_ptr<WindowManager> manager;
    Factories factories;
    // The desktop's pointer moves, as the edge tabs watch them; assigned by the composition root
    // next to `manager`, and read when the edge tabs are made. None: the tabs never sense nearness.
    std::shared_ptr<EdgeTabPointer> edgePointer;
    // The claims of plain keys (Escape) by the overlays that take the keyboard for a while, one
    // stack for all of them so that one closing never ends another's claim. None: nothing claims.
    std::shared_ptr<KeyClaimStack> keyClaims;
    // The strip bar's rule for the height an always-shown bar takes off the bottom of a display,
    // asked with the manager's settings; while none is given nothing is reserved (there is no bar
    // to make room for).
    std::function<double(const Config& config, int columns, const Display& display)> barReserve;
    // Draws the snapshot command's images; none: the snapshot writes nothing.
    std::shared_ptr<SnapshotRenderer> snapshotRenderer;

    // ---- the command line's diagnostics ----
    // Renders the sample overlays, bars and windows into PNG files in the folder (made when
    // missing) and gives the files written, in writing order. Never fails as a whole: an image that
    // cannot be rendered or written is left out. Main thread only.
    std::vector<std::filesystem::path> debugSnapshot(const std::filesystem::path& folder);
    // The opacity of the system glass material's highlight in each strip-bar and minimap panel,
    // under "timeline " or "minimap " and the display's label. Makes the strip overlay if needed.
    std::map<std::string, double> glassReport();

    // ---- children, each made on first use ----
    FocusOverlay& focus() const;
    TabBars& tabBars() const;
    StripOverlay& indicator() const;
    DropPreview& drop() const;
    OverviewController& overview() const;
    EdgeTabsChild& edges() const;
    JumpLabelsChild& jump() const;
    StripLevels& levels() const;
    bool hasMadeDrop() const { return drop_ != nullptr; }

    // ---- what the children use ----
    OverlayToolkit& toolkit() const { return *services_.toolkit; }
    const WindowList& windowList() const { return *services_.windowList; }
    const OverlayEnvironment& environment() const { return *services_.environment; }
    Scheduler& scheduler() const { return *services_.scheduler; }
    const std::shared_ptr<InputSource>& input() const { return services_.input; }

    // Whether a top-left rectangle lies on some display enough to be seen: more than 40 points of
    // its width over one display's whole frame.
    bool isOnScreen(const Rect& rect) const;

    // ---- OverlayPresenter ----
    void refresh() override;
    void followFrames() override;
    void spaceChanged() override;
    void hideAll() override;
    void showStrip(const StripKey& key, bool hold) override;
    void showLevels(const StripKey& key, const std::optional<std::string>& note) override;
    using OverlayPresenter::showLevels;
    void showDropIndicator(const std::optional<Rect>& frame, std::optional<WindowID> below) override;
    void clickedElsewhere() override;
    bool timelineOpen() const override;
    bool timelinePinned() const override;
    void beginTimelinePeek(const StripKey& key) override;
    void endTimelinePeek(bool pin) override;
    void closeTimeline() override;
    double reservedHeight(int columns, const Display& display) const override;
    bool overviewOpen() const override;
    void showOverview(const StripKey& key) override;
    void closeOverview() override;
    bool jumpLabelsOpen() const override;
    void showJumpLabels(const std::vector<JumpLabel>& labels) override;
    void closeJumpLabels() override;

  private:
    explicit Overlays(Services services);
    Services services_;
    mutable std::unique_ptr<FocusOverlay> focus_;
    mutable std::unique_ptr<TabBars> tabBars_;
    mutable std::unique_ptr<StripOverlay> indicator_;
    mutable std::unique_ptr<DropPreview> drop_;
    mutable std::unique_ptr<OverviewController> overview_;
    mutable std::unique_ptr<EdgeTabsChild> edges_;
    mutable std::unique_ptr<JumpLabelsChild> jump_;
    mutable std::unique_ptr<StripLevels> levels_;
};

} // namespace varandel
