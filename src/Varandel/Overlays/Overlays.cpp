/*
 * Routes each presenter call to the child overlay that owns the decoration, building a child the
 * first time an accessor asks for it. The accessors are const and fill mutable slots, so even a
 * query such as timelineOpen can create one. The engine is reached by locking the weak manager at
 * the moment of use. When it is gone or stopped, refresh turns into hideAll, while isOnScreen and
 * reservedHeight answer false and 0.
 */
#include "Varandel/Overlays/Overlays.h"

#include "Varandel/Overlays/DropPreview.h"
#include "Varandel/Overlays/FocusOverlay.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

namespace {
template <typename Child>
Child& made(std::unique_ptr<Child>& slot, const Overlays::Factory<Child>& factory, Overlays& host) {
    // The factory is consulted only while the slot is empty, so replacing it later does not affect
    // a child that exists. An empty factory, or one that returns null, falls back to a
    // default-constructed Child, which keeps the returned reference valid. The slot is filled only
    // after the factory returns, so a factory must not ask the host for the child it is making.
    if (!slot) {
        if (factory) slot = factory(host);
        if (!slot) slot = std::make_unique<Child>();
    }
    return *slot;
}
} // namespace

std::shared_ptr<Overlays> Overlays::create(Services services) {
    // The constructor is private, which make_shared cannot reach, so the pointer is built from a
    // plain new.
    return std::shared_ptr<Overlays>(new Overlays(std::move(services)));
}

Overlays::Overlays(Services services) : services_(std::move(services)) {}
// Defined here because deleting the focus and drop children needs their full types, which the
// header only forward-declares. The child slots are declared last, so the children are destroyed
// before the services and the manager pointer.
Overlays::~Overlays() = default;

FocusOverlay& Overlays::focus() const {
    if (!focus_) focus_ = std::make_unique<FocusOverlay>(const_cast<Overlays&>(*this));
    return *focus_;
}
DropPreview& Overlays::drop() const {
    if (!drop_) drop_ = std::make_unique<DropPreview>(const_cast<Overlays&>(*this));
    return *drop_;
}
TabBars& Overlays::tabBars() const {
    return made(tabBars_, factories.tabBars, const_cast<Overlays&>(*this));
}
StripOverlay& Overlays::indicator() const {
    return made(indicator_, factories.indicator, const_cast<Overlays&>(*this));
}
OverviewController& Overlays::overview() const {
    return made(overview_, factories.overview, const_cast<Overlays&>(*this));
}
EdgeTabsChild& Overlays::edges() const {
    return made(edges_, factories.edges, const_cast<Overlays&>(*this));
}
JumpLabelsChild& Overlays::jump() const {
    return made(jump_, factories.jump, const_cast<Overlays&>(*this));
}
StripLevels& Overlays::levels() const {
    return made(levels_, factories.levels, const_cast<Overlays&>(*this));
}

bool Overlays::isOnScreen(const Rect& rect) const {
    auto m = manager.lock();
    if (!m) return false;
    for (const Display& d : m->displays) {
        Rect common = rect.intersection(d.frame);
        // Each display is judged alone and widths are not added up. On a display spanning 0 to
        // 1920, a window starting at x = 1890 shows 30 points and fails, while one starting at
        // 1870 shows 50 and passes.
        if (!common.isEmpty() && common.width() > 40) return true;
    }
    return false;
}

void Overlays::refresh() {
    auto m = manager.lock();
    if (!m || !m->running) {
        hideAll();
        return;
    }
    focus().refresh();
    tabBars().refresh();
    indicator().refresh();
    levels().refresh();
    overview().refresh();
    edges().refresh();
    // Runs last so that edge tabs refreshed just above are hidden again while the strip is moving.
    followFrames();
}

void Overlays::followFrames() {
    auto m = manager.lock();
    if (!m) return;
    focus().follow();
    tabBars().layout();
    if (m->stripIsMoving()) edges().hide();
}

void Overlays::spaceChanged() {
    focus().spaceChanged();
    edges().spaceChanged();
}

void Overlays::hideAll() {
    focus().hide();
    indicator().hideAll();
    tabBars().hide();
    drop().hide();
    overview().close(std::nullopt);
    edges().hide();
    jump().close();
    levels().hideAll();
}

void Overlays::showStrip(const StripKey& key, bool hold) {
    indicator().show(key, hold);
}

void Overlays::showLevels(const StripKey& key, const std::optional<std::string>& note) {
    levels().show(key, note);
    indicator().timelineFollows(key);
}

void Overlays::showDropIndicator(const std::optional<Rect>& frame, std::optional<WindowID> below) {
    drop().show(frame, below);
}

void Overlays::clickedElsewhere() {
    // Only a pinned timeline is closed by a click; one in any other state is left as it is.
    if (indicator().timeline() == StripOverlay::Timeline::pinned) indicator().closeTimeline();
    jump().close();
    focus().clicked();
}

bool Overlays::timelineOpen() const {
    return indicator().timeline() != StripOverlay::Timeline::off;
}
bool Overlays::timelinePinned() const {
    return indicator().timeline() == StripOverlay::Timeline::pinned;
}
void Overlays::beginTimelinePeek(const StripKey& key) {
    if (overview().hasPanel()) return;
    indicator().beginPeek(key);
}
void Overlays::endTimelinePeek(bool pin) {
    indicator().endPeek(pin);
}
void Overlays::closeTimeline() {
    indicator().closeTimeline();
}

double reservedHeightFor(const StripBarMetrics& m) {
    int rows = m.rows < 1 ? 1 : m.rows;
    // Rows below 1 count as 1, so the spacing term cannot turn negative. With 2 rows, spacing 8,
    // tile 48, label 16 and both pads 10, the result is 8 + 128 + 20 + 14 = 170.
    return (rows - 1) * m.rowSpacing + (m.tile + m.label) * rows + m.padTop + m.padBottom + 14;
}

double Overlays::reservedHeight(int columns, const Display& display) const {
    auto m = manager.lock();
    if (!m || m->config.stripIndicator != StripIndicator::icons || !m->config.stripIndicatorAlways) return 0;
    if (!barMetrics) return 0;
    StripBarQuery query;
    // The bar is measured as one collapsed row, so expanding it does not change the height
    // reserved.
    query.columns = columns;
    query.rows = 1;
    query.expanded = false;
    query.labels = m->config.timelineLabels != TimelineLabels::off;
    query.look = m->config.timelineLook;
    query.maxWidth = display.visible.width() - 80;
    auto metrics = barMetrics(query);
    if (!metrics) return 0;
    double height = reservedHeightFor(*metrics);
    // A measure that is no number reserves nothing rather than handing the layout a NaN.
    return std::isfinite(height) && height > 0 ? height : 0;
}

bool Overlays::overviewOpen() const {
    return overview().hasPanel();
}
void Overlays::showOverview(const StripKey& key) {
    jump().close();
    overview().show(key);
}
void Overlays::closeOverview() {
    overview().close(std::nullopt);
}
bool Overlays::jumpLabelsOpen() const {
    return jump().isOpen();
}
void Overlays::showJumpLabels(const std::vector<JumpLabel>& labels) {
    jump().show(labels);
}
void Overlays::closeJumpLabels() {
    jump().close();
}

} // namespace varandel
