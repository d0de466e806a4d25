// Why a window is where it is: plain sentences from the window's state, the settings, the app's
// rule and what was learned about the app, for the command line's "why".
#include "Host/Foundation/DateText.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/NumberWords.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"

#include <algorithm>
#include <cmath>

namespace varandel {

namespace {

// Falls back to the bundle ID when the app name is empty, so the sentences still have something to
// call the app.
std::string who(const ManagedWindow& window) {
    return window.appName.empty() ? window.bundleID : window.appName;
}

// The words come from the action's own title, so these sentences follow along if the command is
// renamed.
std::string floatToggleTitle() {
    return std::string(title(Action::toggleFloat));
}

} // namespace

// The answer goes through done instead of a return value, because the facts arrive in a callback.
// An id that isn't tracked is answered with nullopt straight away; otherwise done is called from
// inside that callback.
void WindowManager::explain(WindowID id, Explanation done) {
    auto it = windows.find(id);
    if (it == windows.end()) {
        done(std::nullopt);
        return;
    }
    // Waiting for the facts keeps neither the manager nor the window alive; the callback answers
    // nullopt if either has gone.
    std::weak_ptr<WindowManager> weak = weak_from_this();
    std::weak_ptr<ManagedWindow> asked = it->second;
    const ManagedWindow& window = *it->second;
    system->facts(window.handle, window.pid,
                  [weak, asked, id, done = std::move(done)](std::optional<WindowFacts> facts) {
                      auto self = weak.lock();
                      auto window = asked.lock();
                      if (!self || !window) {
                          done(std::nullopt);
                          return;
                      }
                      // The id alone isn't enough: by now it may belong to another ManagedWindow.
                      // Comparing the pointers makes sure the sentences describe the window that
                      // was asked about.
                      auto now = self->windows.find(id);
                      if (now == self->windows.end() || now->second != window) {
                          done(std::nullopt);
                          return;
                      }
                      done(self->reasons(*window, facts));
                  });
}

// The state decides the first sentences. A tiled window also gets its place, what keeps it there
// and how new windows of its app open. The facts may be missing: only floatReason reads them, and
// it then passes over the tests that need them.
std::vector<std::string> WindowManager::reasons(const ManagedWindow& window,
                                                const std::optional<WindowFacts>& facts) {
    const std::string app = who(window);
    const AppRule* rule = config.rule(window.bundleID, window.title);
    const learned::Dates dates = learnedDates();
    // The dates are looked up by the kind's name, a space and the bundle ID, so this has to match
    // the way learnedDates() builds its keys. Without a date, or with one that can't be written
    // out, the clause is empty and the sentence simply ends earlier.
    auto since = [&](LearnedKind kind) -> std::string {
        auto it = dates.find(std::string(toString(kind)) + " " + window.bundleID);
        if (it == dates.end()) return {};
        const std::string date = host::abbreviatedDate(it->second);
        return date.empty() ? std::string() : ", learned " + date;
    };

    std::vector<std::string> lines;
    switch (window.state) {
    case ManagedWindow::State::floating:
        lines.push_back("Floats: " + floatReason(window, facts, rule, app) + ".");
        // manualFloat is unset until the user decides by hand, so this tests for no decision at
        // all, not for a decision to tile. The remembered place is mentioned only for windows that
        // a rule floats.
        if (rule && rule->float_ && !window.manualFloat && floatPlaces().contains(window.bundleID))
            lines.push_back("New " + app + " windows open where you last put one" +
                            since(LearnedKind::floatPlace) + ".");
        break;
    case ManagedWindow::State::minimized:
        lines.push_back("Minimized: it goes back to its place in the strip when it comes back.");
        break;
    case ManagedWindow::State::fullscreen:
        lines.push_back("In full screen: it goes back to its column when it leaves.");
        break;
    case ManagedWindow::State::hidden:
        lines.push_back("Hidden with " + app + ": it goes back to its place in the strip when " + app +
                        " is shown again.");
        break;
    case ManagedWindow::State::tiled: {
        if (window.key) {
            auto strip = strips.find(*window.key);
            if (strip != strips.end()) {
                // The place is told only when the key, its strip and the window's position in it
                // are all found. Otherwise this sentence is left out and the ones below still
                // follow.
                if (auto at = strip->second.locate(window.id)) {
                    const auto levelKeys = levels(*window.key);
                    auto position = std::find(levelKeys.begin(), levelKeys.end(), *window.key);
                    // Levels are counted from 1 for the reader: index 2 among 4 levels reads
                    // "strip 3 of 4". A key that isn't among the levels is given as strip 1.
                    const std::size_t level =
                        position == levelKeys.end()
                            ? 1
                            : static_cast<std::size_t>(position - levelKeys.begin()) + 1;
                    const Strip& s = strip->second;
                    const std::string name = s.name ? " (" + *s.name + ")" : std::string();
                    lines.push_back("In the strip: column " + std::to_string(at->column + 1) + " of " +
                                    std::to_string(s.columns.size()) + ", " +
                                    percent(s.columns[at->column].width) + " wide, on strip " +
                                    std::to_string(level) + " of " + std::to_string(levelKeys.size()) + name +
                                    ".");
                }
            }
        }
        // True only for an explicit decision to tile; an unset manualFloat doesn't equal false.
        if (window.manualFloat == false)
            lines.push_back("You tiled it by hand (" + floatToggleTitle() + "), so it stays in the strip.");
        // The finite check has to come before the cast, since turning an infinity or a NaN into an
        // integer is undefined. The height is cut, not rounded: 412.8 reads 412 pt.
        if (auto height = ownHeights.find(window.id);
            height != ownHeights.end() && std::isfinite(height->second))
            lines.push_back("It keeps a height of its own, " +
                            std::to_string(static_cast<long long>(std::trunc(height->second))) +
                            " pt, at the top of its column: windows with a size of their own stay in the "
                            "strip (Settings \u203A Layout).");

        // The widths opening uses, so the sentence names the width a new window really gets.
        std::optional<double> learnedWidth;
        // With learning switched off the learned width stays empty, even if one is stored, and the
        // default is named instead.
        if (config.learnWidths) {
            const auto widths = learnedWidths();
            if (auto it = widths.find(window.bundleID); it != widths.end())
                learnedWidth = Config::usableWidthFraction(it->second);
        }
        // One width is named, in this order: the rule's, the learned one, the default. An app with
        // both a rule width of 0.5 and a learned width of 0.7 is described by the rule's.
        if (auto ruleWidth = rule ? rule->usableWidth() : std::nullopt)
            lines.push_back("New " + app + " windows open " + percent(*ruleWidth) +
                            " wide: a window rule says so.");
        else if (learnedWidth)
            lines.push_back("New " + app + " windows open " + percent(*learnedWidth) +
                            " wide: the width you last gave one" + since(LearnedKind::width) + ".");
        else
            lines.push_back("New " + app + " windows open " + percent(config.usableDefaultWidth()) +
                            " wide, the default.");

        // Opening beside the focus gets no sentence. A placement added to the enum later would
        // read "end" here until it is given words of its own.
        if (rule && rule->placement != AppRule::Placement::besideFocus)
            lines.push_back(std::string("A window rule opens them at the ") +
                            (rule->placement == AppRule::Placement::start ? "start" : "end") +
                            " of the strip.");
        if (rule && rule->strip)
            lines.push_back("A window rule opens them on the strip " + *rule->strip + ".");
        break;
    }
    }

    // Stands outside the switch, so it is added whatever state the window is in.
    if (focus().slowToActivate.contains(window.bundleID))
        lines.push_back(app + " is slow to become active: focus waits for windows to stop moving" +
                        since(LearnedKind::slowToActivate) + ".");
    return lines;
}

// Returns a clause without a full stop, which reasons() sets between "Floats: " and ".". The first
// test that matches wins, so the order is the ranking: a scratchpad window that was also floated
// by hand is explained by the hand.
std::string WindowManager::floatReason(const ManagedWindow& window, const std::optional<WindowFacts>& facts,
                                       const AppRule* rule, const std::string& app) {
    if (window.manualFloat == true) return "you floated it by hand (" + floatToggleTitle() + ")";
    if (config.scratchpadApp && *config.scratchpadApp == window.bundleID)
        return app + " is the scratchpad app";
    if (rule && rule->float_) {
        if (rule->titleContains)
            return "a window rule floats " + app + "'s windows whose title contains \"" +
                   *rule->titleContains + "\"";
        return "a window rule floats " + app + "'s windows";
    }
    if (facts && facts->fixedSize) return "it can't be resized";
    // Being listed on two spaces is already taken to mean every desktop.
    if (facts && facts->spaces.size() >= 2) return "it's on every desktop";
    if (config.ownSizeWindows == OwnSizeWindows::float_ && window.apart) {
        // Reached only when own-size windows are set to float and apart holds a value, so the
        // dereference is valid. Each case returns.
        switch (*window.apart) {
        case ManagedWindow::Apart::onTop:
            return app + " keeps it above other windows";
        case ManagedWindow::Apart::keptItsSize:
            return "it shrank back to a size of its own when given a column's";
        case ManagedWindow::Apart::appsSize:
            return "it opened at a size " + app + " keeps windows at";
        }
    }
    // No key from the tracker means there is no strip for the window to join. This needs the
    // facts; without them the closing sentence is given.
    if (facts && !tracker().key(window, *facts)) return "its display or desktop isn't tiled";
    return "it floated when it opened, as it couldn't be sized then; moving or resizing it lets it join the "
           "strip";
}

} // namespace varandel
