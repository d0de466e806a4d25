/*
 * Fills in the callbacks through which the Overview controller reaches the panel, the window
 * manager, the previews, the screens and the settings.
 */
#include "Varandel/UI/Overview/OverviewServices.h"

#include "Varandel/Settings.h"
#include "Varandel/UI/Overview/OverviewPanel.h"

namespace varandel::ui {

void turnOnOverviewPreviews() {
    // Changes a copy of the whole configuration and stores it back, so the other settings keep
    // their values.
    Config config = Settings::shared().config();
    config.overviewPreviews = true;
    Settings::shared().setConfig(std::move(config));
}

overview::OverviewServices appOverviewServices(std::function<std::shared_ptr<WindowManager>()> manager,
                                               std::shared_ptr<WindowPreviews> previews) {
    overview::OverviewServices services;
    services.makePanel = makeOverviewPanel;
    services.reduceMotion = [manager] {
        // Without a manager or its system the answer is false: motion stays on.
        auto m = manager ? manager() : nullptr;
        return m && m->system && m->system->reduceMotion();
    };
    services.captureAllowed = [] { return true; };
    services.requestCaptureAccess = [] {};
    services.capturePreviews = [previews](const std::map<WindowID, Size>& wanted, double scale,
                                          overview::OverviewServices::Each each) {
        if (!previews || wanted.empty()) return;
        previews->capture(wanted, scale, [each = std::move(each)](WindowID id, const PreviewImage& image) {
            // Copied into a shared image, so the receiver can keep it after this callback returns.
            each(id, std::make_shared<const PreviewImage>(image));
        });
    };
    services.screens = qtScreens;
    services.turnOnPreviewsSetting = turnOnOverviewPreviews;
    return services;
}

} // namespace varandel::ui
