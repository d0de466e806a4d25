/*
 * Opens, refreshes and closes the overview of one display's strips. key_ is the open state: show
 * sets it, close clears it, and refresh, arriving previews and the end of the fade-out test it.
 * show and refresh fill the model through build, which also records the strip behind each row. Key
 * presses and the Escape claim act on the model, and the model's callbacks lead back here to
 * close, send or rename. Those callbacks hold the controller weakly, so they neither keep it alive
 * nor act once it is gone.
 */
#include "Varandel/Overview/OverviewController.h"

#include <cmath>
#include <string>

namespace varandel::overview {

namespace {

// One non-empty strip is enough; a level without an entry in strips counts as empty.
bool hasWindows(const WindowManager& manager, const std::vector<StripKey>& levels) {
    for (const auto& level : levels) {
        auto it = manager.strips.find(level);
        if (it != manager.strips.end() && !it->second.isEmpty()) return true;
    }
    return false;
}

std::string whole(double v) {
    // Fractions are cut toward zero, 12.9 giving 12 and -0.5 giving 0. Infinities and NaN are
    // caught here and the rest is clamped below, because converting a value that does not fit into
    // long long is undefined.
    if (!std::isfinite(v)) return "0";
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(v, -1e15, 1e15))));
}

} // namespace

std::shared_ptr<OverviewController> OverviewController::create(OverviewHostLink& host, HotkeyClaims& claims,
                                                               OverviewServices services) {
    // The callbacks are installed after construction because shared_from_this needs an owning
    // shared_ptr, which does not exist yet inside the constructor.
    std::shared_ptr<OverviewController> made(new OverviewController(host, claims, std::move(services)));
    made->install();
    return made;
}

OverviewController::OverviewController(OverviewHostLink& host, HotkeyClaims& claims,
                                       OverviewServices services)
    : host_(host), claims_(claims), services_(std::move(services)) {}

void OverviewController::install() {
    std::weak_ptr<OverviewController> weak = shared_from_this();
    model_.onChoose = [weak](WindowID window) {
        if (auto self = weak.lock()) self->close(window);
    };
    model_.onClose = [weak] {
        if (auto self = weak.lock()) self->close(std::nullopt);
    };
    model_.onPreviews = [weak] {
        if (auto self = weak.lock()) self->turnOnPreviews();
    };
    model_.onSend = [weak](WindowID window, int row) {
        auto self = weak.lock();
        if (!self) return;
        if (auto manager = self->host_.manager()) manager->sendToStrip(window, row);
    };
    model_.onRename = [weak](int row, std::optional<std::string> name) {
        auto self = weak.lock();
        if (!self) return;
        auto manager = self->host_.manager();
        // The row is an index into the keys of the latest build, so one outside that range is
        // ignored.
        if (!manager || row < 0 || row >= static_cast<int>(self->rowKeys_.size())) return;
        // Naming refreshes the Overview, which rebuilds rowKeys_: the key is passed as a copy.
        const StripKey key = self->rowKeys_[static_cast<std::size_t>(row)];
        manager->name(key, name);
    };
}

OverviewLayoutInputs OverviewController::layoutInputs() const {
    // Gathered anew for each build, so the capture permission is asked for again every time and
    // not remembered.
    return OverviewLayoutInputs{services_.icon, captureAllowed(), services_.defaultRadius};
}

void OverviewController::build(const StripKey& key, const Display& display, OverviewModel& into) {
    auto manager = host_.manager();
    if (!manager) return;
    auto levels = buildOverview(*manager, key, display, into, layoutInputs());
    // A still model is filled from the same data but leaves rowKeys_ alone; otherwise drawing a
    // picture could change which strip a rename in the open overview reaches.
    if (!into.still) rowKeys_ = std::move(levels);
}

void OverviewController::present(const StripKey& key) {
    // Both are closed before show decides whether it can open, so they go away even when there is
    // no window to show.
    host_.closeJumpLabels();
    host_.closeTimeline();
    show(key);
}

void OverviewController::presenterRefresh() {
    auto manager = host_.manager();
    // Without a manager the call falls through to refresh, which then returns and leaves the
    // overview as it is.
    if (manager && !manager->running) {
        close(std::nullopt);
        return;
    }
    refresh();
}

void OverviewController::show(const StripKey& requested) {
    using Field = OverviewModel::Field;
    auto manager = host_.manager();
    if (!manager) return;
    auto display = manager->display(requested.display);
    if (!display) return;
    // The last of the refusals, all made before key_ or the model is touched, so a refused request
    // leaves an already open overview unchanged.
    if (!hasWindows(*manager, manager->levels(requested))) return;

    // The overview is kept under at(0) of the request, while the focused window below is read from
    // the strip actually requested.
    key_ = requested.at(0);
    build(*key_, *display, model_);

    std::optional<WindowID> focused;
    if (auto it = manager->strips.find(requested); it != manager->strips.end())
        focused = it->second.focusedWindow();
    // The selection starts at the requested strip's focused window, or at none when that strip has
    // no entry.
    model_.write(model_.selected, focused, Field::selected);
    model_.search("");
    model_.requestFocus();

    // The panel is made once and kept for later openings, since close only orders it out. Its
    // handler reports a key as unused once the controller is gone.
    if (!panel_ && services_.makePanel) {
        std::weak_ptr<OverviewController> weak = weak_from_this();
        panel_ = services_.makePanel(model_, [weak](OverviewKeyPress press) {
            auto self = weak.lock();
            return self ? self->key(press) : false;
        });
    }
    bool fading = false;
    if (panel_) {
        if (panel_->frame() != display->frame) panel_->setFrame(display->frame);
        if (reduceMotion() || !manager->animates()) {
            panel_->setAlpha(1);
        } else {
            // Made transparent before it is ordered in, so it does not flash at full strength
            // ahead of the fade.
            panel_->setAlpha(0);
            fading = true;
        }
        panel_->orderFrontTakingKeys();
        if (fading) panel_->fade(1, fadeIn, {});
    }

    std::weak_ptr<OverviewController> weak = weak_from_this();
    claims_.claim(escapeCombo, [weak] {
        if (auto self = weak.lock()) self->model_.escape();
    });
    capturePreviews(*display);
    const auto rows = model_.rows.size();
    const auto cards = model_.cards.size();
    EngineLog::layout()([&] {
        return "overview of " + std::to_string(rows) + " strips, " + std::to_string(cards) + " windows";
    });
}

void OverviewController::close(std::optional<WindowID> choosing) {
    // Closing twice does nothing, so each opening releases its claim once. key_ is cleared before
    // the other steps, so a refresh they might set off finds the overview already closed.
    if (!key_) return;
    key_.reset();
    claims_.release(escapeCombo);
    if (panel_) {
        // Unlike the fade in, the fade out runs with animations off too: only reduced motion skips it.
        if (panel_->alpha() > 0 && !reduceMotion()) {
            std::weak_ptr<OverviewController> weak = weak_from_this();
            panel_->fade(0, fadeOut, [weak] {
                auto self = weak.lock();
                // Opened again while fading out: the panel stays.
                if (self && !self->key_ && self->panel_) self->panel_->orderOut();
            });
        } else {
            panel_->orderOut();
        }
    }
    // This does not wait for the fade: the chosen window is focused while the panel may still be
    // disappearing.
    if (auto manager = host_.manager()) {
        if (choosing)
            manager->focusWindow(*choosing);
        else
            manager->overlayClosed();
    }
    host_.refreshEdgeTabs();
}

void OverviewController::refresh() {
    using Field = OverviewModel::Field;
    if (!key_) return;
    auto manager = host_.manager();
    if (!manager) return;
    std::optional<StripKey> active;
    // Matched by display and space only, so moving to another strip there keeps the same overview
    // open.
    for (const auto& k : manager->activeKeys())
        if (k.display == key_->display && k.space == key_->space) {
            active = k;
            break;
        }
    if (!active || !manager->running || !hasWindows(*manager, manager->levels(*active))) {
        close(std::nullopt);
        return;
    }
    auto display = manager->display(key_->display);
    if (!display) {
        close(std::nullopt);
        return;
    }
    build(*key_, *display, model_);
    // A selection whose card survived the rebuild stays, and an empty selection stays empty; only
    // a selection that lost its card is replaced.
    if (!model_.selected || model_.card(*model_.selected)) return;
    std::optional<WindowID> next;
    if (auto it = manager->strips.find(*active); it != manager->strips.end())
        next = it->second.focusedWindow();
    // The focused window counts only if it has a card, then the first card is taken, then none.
    // With cards 4 and 6 and the focus on 9, the selection becomes 4.
    if (next && !model_.card(*next)) next.reset();
    if (!next && !model_.cards.empty()) next = model_.cards.front().id;
    model_.write(model_.selected, next, Field::selected);
}

// The result tells the caller whether the key was used; anything not listed, such as a letter,
// gives false. Shift matters only for up and down, where it sends the selected window one row
// instead of moving the selection.
bool OverviewController::key(OverviewKeyPress press) {
    using Direction = OverviewModel::Direction;
    switch (press.keyCode) {
    case keycodes::escape:
        model_.escape();
        return true;
    case keycodes::returnKey:
    case keycodes::keypadEnter:
        model_.choose();
        return true;
    case keycodes::left:
        model_.move(Direction::left);
        return true;
    case keycodes::right:
        model_.move(Direction::right);
        return true;
    case keycodes::down:
        if (press.shift)
            model_.sendSelected(1);
        else
            model_.move(Direction::down);
        return true;
    case keycodes::up:
        if (press.shift)
            model_.sendSelected(-1);
        else
            model_.move(Direction::up);
        return true;
    default:
        return false;
    }
}

void OverviewController::capturePreviews(const Display& display) {
    auto manager = host_.manager();
    if (!manager || !manager->config.overviewPreviews || !captureAllowed() || !services_.capturePreviews)
        return;
    std::map<WindowID, Size> wanted;
    // Windows are asked for at the size of their cards, not at their own size.
    for (const auto& card : model_.cards)
        wanted.emplace(card.id, card.frame.size);
    // The first screen overlapping the display sets the scale; 2 remains when none overlaps or no
    // screen list is supplied.
    double scale = 2;
    if (services_.screens)
        for (const auto& screen : services_.screens())
            if (screen.frame.intersects(display.frame)) {
                scale = screen.scale;
                break;
            }
    std::weak_ptr<OverviewController> weak = weak_from_this();
    services_.capturePreviews(wanted, scale, [weak](WindowID id, OverviewImage image) {
        auto self = weak.lock();
        // Images can arrive after closing, and are then dropped, as are empty ones.
        if (!self || !self->key_ || !image) return;
        // The map is copied, extended and written back whole, so the change goes through the
        // model's write and images arriving one by one add to the earlier ones.
        auto previews = self->model_.previews;
        previews[id] = std::move(image);
        self->model_.write(self->model_.previews, std::move(previews), OverviewModel::Field::previews);
    });
}

void OverviewController::turnOnPreviews() {
    // Switched on before the permission is checked, so the setting has already been made when the
    // overview closes to ask for access.
    if (services_.turnOnPreviewsSetting) services_.turnOnPreviewsSetting();
    if (!captureAllowed()) {
        close(std::nullopt);
        if (services_.requestCaptureAccess) services_.requestCaptureAccess();
        return;
    }
    // With access already granted, an open overview gets its previews in place; when it is closed,
    // only the setting changes.
    if (!key_) return;
    auto manager = host_.manager();
    if (!manager) return;
    auto display = manager->display(key_->display);
    if (!display) return;
    model_.write(model_.previewsWanted, true, OverviewModel::Field::previewsWanted);
    capturePreviews(*display);
}

std::string OverviewController::debugDescription() const {
    // A panel still fading out already counts as closed, because close clears key_ first. An open
    // one 1440.5 by 900 at the origin reads "open 2 strips, 5 windows, 0,0 1440×900, taking keys".
    if (!key_ || !panel_) return "closed";
    const Rect f = panel_->frame();
    std::string out = "open " + std::to_string(model_.rows.size()) + " strips, " +
                      std::to_string(model_.cards.size()) + " windows, " + whole(f.x()) + "," + whole(f.y()) +
                      " " + whole(f.width()) + "×" + whole(f.height());
    out += panel_->isKey() ? ", taking keys" : ", not taking keys";
    if (panel_->searchFieldTyping()) out += ", search field typing";
    if (!model_.previews.empty()) out += ", " + std::to_string(model_.previews.size()) + " previews";
    return out;
}

} // namespace varandel::overview
