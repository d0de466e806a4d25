/*
 * Turns a list of tiles into a sized and placed window, keeping the model and the window in step.
 * Placing runs from the row count to the metrics, then the surface, the model's flags and tiles,
 * and last the frame, which comes from the same metrics the view draws with. The panel remembers
 * the look it was last dressed in, so the surface is rebuilt when the look changes and not on
 * every placement.
 */
#include "Varandel/StripBar/StripBarPanel.h"

#include <algorithm>
#include <cmath>

namespace varandel::stripbar {

StripBarPanel::StripBarPanel(std::unique_ptr<StripBarWindow> window, std::shared_ptr<StripBarModel> model,
                             std::shared_ptr<const AppearancePreferences> appearance)
    : window_(std::move(window)), model_(std::move(model)), appearance_(std::move(appearance)) {
    // The other methods use both pointers unchecked, so a missing one gets a default here; the
    // window has none and must be given.
    if (!model_) model_ = std::make_shared<StripBarModel>();
    if (!appearance_) appearance_ = std::make_shared<AppearancePreferences>();
}

int StripBarPanel::rowsFor(const std::vector<StripBarModel::Tile>& tiles, bool expanded) {
    if (!expanded) return 1;
    int rows = 1;
    for (const auto& tile : tiles)
        rows = std::max(rows, static_cast<int>(tile.windows.size()));
    return rows;
}

Rect StripBarPanel::frameFor(Size size, const Display& display) {
    const auto& visible = display.visible;
    // y grows downwards, so maxY is the bottom edge. A bar 501 wide on a visible frame from 0 to
    // 1440 starts at 720 - 250.5 = 469.5, rounded to 470.
    return {std::round(visible.midX() - size.width / 2), visible.maxY() - size.height - 12, size.width,
            size.height};
}

void StripBarPanel::place(std::vector<StripBarModel::Tile> tiles, bool expanded, bool labels,
                          TimelineLook look, const Display& display, bool animate) {
    const double maxWidth = display.visible.width() - 80;
    const int rows = rowsFor(tiles, expanded);
    const auto m =
        StripBarModel::metrics(static_cast<int>(tiles.size()), rows, expanded, labels, look, maxWidth);
    if (m != model_->metrics()) {
        // Before the first dressing there is no surface to round; the dress call below then brings
        // the radius.
        if (m.radius != model_->metrics().radius && dressed_) window_->setCornerRadius(m.radius);
        model_->setMetrics(m);
    }
    if (!look_ || *look_ != look) dress(look, m.radius);
    model_->setExpanded(expanded);
    model_->setLabels(labels);
    model_->setAnimates(animate);
    model_->setTiles(std::move(tiles));

    const Rect frame = frameFor(StripBarModel::barSize(m), display);
    if (window_->frame() == frame) return;
    // A hidden bar jumps to its place instead of gliding in from where it last stood.
    const bool animated = window_->isVisible() && animate && !appearance_->reduceMotion();
    window_->setFrame(frame, animated);
}

void StripBarPanel::dress(TimelineLook look, double radius) {
    window_->dress(look, radius);
    dressed_ = true;
    look_ = look;
}

void StripBarPanel::takeKeys(bool on) {
    if (model_->takesKeys() == on) return;
    model_->setTakesKeys(on);
    // The window must be allowed the keyboard before makeKey asks for it.
    window_->setTakesKeys(on);
    if (on) {
        window_->makeKey();
    } else if (window_->isKeyWindow()) {
        // Gives the keyboard up by taking the bar off the screen, so it stays hidden until it is
        // ordered front again.
        window_->orderOut();
    }
}

std::string StripBarPanel::debugDescription() const {
    std::string out = look_ ? std::string(toString(*look_)) : "none";
    const auto surface = window_->surfaceName();
    out += " " + (surface.empty() ? std::string("no surface") : surface);
    const auto frame = window_->frame();
    auto whole = [](double v) {
        // Casting an infinite or NaN double to an integer is undefined, so such a size prints as
        // 0; 812.9 prints as 812.
        return std::isfinite(v) ? std::to_string(static_cast<long long>(std::trunc(v))) : std::string("0");
    };
    out += " " + whole(frame.width()) + "\u00d7" + whole(frame.height());
    if (window_->isVisible()) out += " visible";
    if (model_->expanded()) out += " expanded";
    if (window_->isKeyWindow()) out += " taking keys";
    return out;
}

} // namespace varandel::stripbar
