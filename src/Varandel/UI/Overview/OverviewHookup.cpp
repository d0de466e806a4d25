#include "Varandel/UI/Overview/OverviewHookup.h"

#include "BrevantCore/Log.h"
#include "Varandel/Overlays/OverviewChild.h"
#include "Varandel/UI/Overview/OverviewServices.h"

#include <string>

namespace varandel::ui {

namespace {

// Window previews opened on first use; a display that cannot be reached is tried again at the next
// request.
struct LazyPreviews {
    std::string displayName;
    std::shared_ptr<WindowPreviews> previews;

    WindowPreviews* get() {
        if (!previews && !displayName.empty()) {
            std::string error;
            if (auto capture = host::WindowCapture::open(displayName, &error))
                previews = WindowPreviews::onDesktop(std::move(capture));
            else
                brevant::Log::lifecycle().error("Window previews are unavailable: " + error);
        }
        return previews.get();
    }
};

} // namespace

Overlays::Factory<OverviewController> appOverviewFactory(const std::shared_ptr<host::Desktop>& desktop) {
    std::string displayName = desktop ? desktop->x().displayName() : std::string();
    return [displayName](Overlays& overlays) -> std::unique_ptr<OverviewController> {
        // The child can be made before the controller is given the window manager (hiding
        // everything makes it), so the manager is looked up at each question rather than once.
        overview::OverviewServices services =
            appOverviewServices([&overlays] { return overlays.manager.lock(); }, nullptr);
        auto lazy = std::make_shared<LazyPreviews>(LazyPreviews{displayName, nullptr});
        services.capturePreviews = [lazy](const std::map<WindowID, Size>& wanted, double scale,
                                          overview::OverviewServices::Each each) {
            if (wanted.empty()) return;
            WindowPreviews* previews = lazy->get();
            if (!previews) return;
            previews->capture(wanted, scale,
                              [each = std::move(each)](WindowID id, const PreviewImage& image) {
                                  each(id, std::make_shared<const PreviewImage>(image));
                              });
        };
        auto icons = std::make_shared<OverviewIcons>(AppIcons::shared());
        services.icon = [icons](ProcessID pid) { return icons->icon(pid); };
        return std::make_unique<OverviewChild>(overlays, std::move(services));
    };
}

} // namespace varandel::ui
