#pragma once

#include "BrevantCore/KeyCombo.h"
#include "Varandel/Overview/OverviewLayout.h"
#include "Varandel/Overview/OverviewModel.h"
#include "VarandelEngine/WindowManager.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varandel::overview {

// Virtual key codes of the keys the Overview acts on (physical positions, as key combinations keep
// them), and a key press as the panel hands it over: only Shift among the modifiers matters.
namespace keycodes {
inline constexpr std::uint32_t returnKey = 36;
inline constexpr std::uint32_t escape = 53;
inline constexpr std::uint32_t keypadEnter = 76;
inline constexpr std::uint32_t left = 123;
inline constexpr std::uint32_t right = 124;
inline constexpr std::uint32_t down = 125;
inline constexpr std::uint32_t up = 126;
} // namespace keycodes

struct OverviewKeyPress {
    std::uint32_t keyCode = 0;
    bool shift = false;
};

// The panel over the whole display that shows the Overview view; the UI makes the real one. It is
// made once, then only ordered in and out. Frames are in top-left coordinates.
class OverviewSurface {
  public:
    virtual ~OverviewSurface() = default;
    virtual Rect frame() const = 0;
    // Moves and redraws the panel.
    virtual void setFrame(const Rect& frame) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Animates the alpha; `done` (may be empty) runs on the main thread when the fade ends.
    virtual void fade(double to, double seconds, std::function<void()> done) = 0;
    // Shows the panel in front of everything and gives it the keyboard.
    virtual void orderFrontTakingKeys() = 0;
    virtual void orderOut() = 0;
    virtual bool isKey() const = 0;
    // The search field is the one typing.
    virtual bool searchFieldTyping() const = 0;
};

// What the Overview needs of the overlay controller that makes it.
class OverviewHostLink {
  public:
    virtual ~OverviewHostLink() = default;
    // None once the window manager is gone.
    virtual std::shared_ptr<WindowManager> manager() const = 0;
    // The edge tabs stay hidden while the Overview is open; this brings them back.
    virtual void refreshEdgeTabs() = 0;
    // The Overview and the timeline or the jump labels are never open together.
    virtual void closeTimeline() = 0;
    virtual void closeJumpLabels() = 0;
};

// Global hot-key claims kept per key combination: a later claim replaces an earlier one, and the
// release leaves the combination unclaimed.
class HotkeyClaims {
  public:
    virtual ~HotkeyClaims() = default;
    virtual void claim(const brevant::KeyCombo& combo, std::function<void()> action) = 0;
    virtual void release(const brevant::KeyCombo& combo) = 0;
};

// One screen as the toolkit lists it: its frame in top-left coordinates and its pixels per point.
struct OverviewScreen {
    Rect frame;
    double scale = 1;
};

// The platform services the Overview uses besides its host and the claims. Every function may be
// left empty: it then does nothing or answers no.
struct OverviewServices {
    using Each = std::function<void(WindowID, OverviewImage)>;
    // Makes the panel, hosting a view of the model; its key handler is called first on every key
    // press and returns true when it used the key.
    std::function<std::unique_ptr<OverviewSurface>(OverviewModel&, std::function<bool(OverviewKeyPress)>)>
        makePanel;
    std::function<bool()> reduceMotion;
    std::function<bool()> captureAllowed;
    std::function<void()> requestCaptureAccess;
    // Window id to wanted size in points, at a scale; `each` is called on the main thread per image.
    std::function<void(const std::map<WindowID, Size>&, double, Each)> capturePreviews;
    std::function<std::vector<OverviewScreen>()> screens;
    // Switches the previews setting on in the app's settings store, which applies it to the manager.
    std::function<void()> turnOnPreviewsSetting;
    std::function<OverviewImage(ProcessID)> icon;
    double defaultRadius = 10;
};

// The Overview of one display and Space: every strip of it as a row of window cards in a panel
// over the whole display, with search and keyboard selection. It keeps one model for its life,
// rebuilds it from the window manager, turns the model's callbacks into the manager's calls,
// claims Escape while open, fades the panel and fills the model with previews. Main thread only.
class OverviewController : public std::enable_shared_from_this<OverviewController> {
  public:
    static constexpr double fadeIn = 0.16;
    static constexpr double fadeOut = 0.14;
    static inline const brevant::KeyCombo escapeCombo{53, 0};

    static std::shared_ptr<OverviewController> create(OverviewHostLink& host, HotkeyClaims& claims,
                                                      OverviewServices services);

    // What the overlay presenter's requests come to: opening closes the timeline and the jump
    // labels first; the presenter's refresh reaches the Overview only while tiling runs, and
    // hiding everything closes it.
    void present(const StripKey& key);
    void presenterRefresh();

    void show(const StripKey& key);
    void close(std::optional<WindowID> choosing);
    void refresh();
    // The panel's key handling; true when the key was used.
    bool key(OverviewKeyPress press);
    std::string debugDescription() const;

    bool isOpen() const { return key_.has_value(); }
    const std::optional<StripKey>& openKey() const { return key_; }
    OverviewModel& model() { return model_; }
    const OverviewModel& model() const { return model_; }
    const std::vector<StripKey>& rowKeys() const { return rowKeys_; }
    OverviewSurface* panel() const { return panel_.get(); }

    // Lays out a model for a strip key on a display, as the Overview does; a still model (a
    // snapshot's) leaves the row keys alone.
    void build(const StripKey& key, const Display& display, OverviewModel& into);

  private:
    OverviewController(OverviewHostLink& host, HotkeyClaims& claims, OverviewServices services);
    void install();
    void capturePreviews(const Display& display);
    void turnOnPreviews();
    OverviewLayoutInputs layoutInputs() const;
    bool reduceMotion() const { return services_.reduceMotion && services_.reduceMotion(); }
    bool captureAllowed() const { return services_.captureAllowed && services_.captureAllowed(); }

    OverviewHostLink& host_;
    HotkeyClaims& claims_;
    OverviewServices services_;
    OverviewModel model_;
    std::unique_ptr<OverviewSurface> panel_;
    std::optional<StripKey> key_;
    std::vector<StripKey> rowKeys_;
};

} // namespace varandel::overview
