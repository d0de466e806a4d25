/*
 * Each presenter call is first added to a log and then applied to a few flags, so a test can check
 * both what was asked and what would be showing. The log entry is written even when the state
 * change is skipped, as with a peek during an open Overview. The one exception is the height
 * query, which only bumps a counter.
 */
#include "VarandelEngine/support/TestOverlays.h"

#include <algorithm>

namespace varandel {

void TestOverlays::hideAll() {
    record({"hideAll"});
    timelineOpen_ = timelinePinned_ = overviewOpen_ = jumpLabelsOpen_ = false;
    dropIndicator_.reset();
    labels_.clear();
}

void TestOverlays::showStrip(const StripKey& key, bool hold) {
    record({.name = "showStrip", .key = key, .flag = hold});
}

void TestOverlays::showLevels(const StripKey& key, const std::optional<std::string>& note) {
    record({.name = "showLevels", .key = key, .note = note});
}

void TestOverlays::showDropIndicator(const std::optional<Rect>& frame, std::optional<WindowID> below) {
    record({.name = "showDropIndicator", .frame = frame, .window = below});
    dropIndicator_ = frame;
}

// An unpinned peek survives the click, and so does the Overview; closing a pinned timeline clears
// both flags together.
void TestOverlays::clickedElsewhere() {
    record({"clickedElsewhere"});
    if (timelinePinned_) timelineOpen_ = timelinePinned_ = false;
    if (jumpLabelsOpen_) {
        jumpLabelsOpen_ = false;
        labels_.clear();
    }
}

void TestOverlays::beginTimelinePeek(const StripKey& key) {
    record({.name = "beginTimelinePeek", .key = key});
    if (overviewOpen_) return; // a peek is ignored while the Overview is open
    timelineOpen_ = true;
}

// The pin flag decides both states: true leaves the timeline open and pinned, false closes it.
// With no open timeline the pin has no effect, so a pinned timeline is always an open one.
void TestOverlays::endTimelinePeek(bool pin) {
    record({.name = "endTimelinePeek", .flag = pin});
    if (!timelineOpen_) return;
    timelinePinned_ = pin;
    timelineOpen_ = pin;
}

void TestOverlays::closeTimeline() {
    record({"closeTimeline"});
    timelineOpen_ = timelinePinned_ = false;
}

// With no rule set the answer is 0. The counter is mutable because this query is const.
double TestOverlays::reservedHeight(int columns, const Display& display) const {
    ++reservedQueries_;
    return reserve_ ? reserve_(columns, display) : 0;
}

void TestOverlays::showOverview(const StripKey& key) {
    record({.name = "showOverview", .key = key});
    overviewOpen_ = true;
}

void TestOverlays::closeOverview() {
    record({"closeOverview"});
    overviewOpen_ = false;
}

void TestOverlays::showJumpLabels(const std::vector<JumpLabel>& labels) {
    record({.name = "showJumpLabels", .labels = labels});
    labels_ = labels;
    jumpLabelsOpen_ = true;
}

void TestOverlays::closeJumpLabels() {
    record({"closeJumpLabels"});
    labels_.clear();
    jumpLabelsOpen_ = false;
}

std::vector<std::string> TestOverlays::names() const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        out.push_back(c.name);
    return out;
}

int TestOverlays::count(const std::string& name) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const OverlayCall& c) { return c.name == name; }));
}

// Searches from the newest call backwards and returns a copy, which stays valid after clear().
std::optional<OverlayCall> TestOverlays::last(const std::string& name) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->name == name) return *it;
    return std::nullopt;
}

} // namespace varandel
