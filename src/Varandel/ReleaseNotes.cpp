/*
 * Builds the what's-new list and links its entries to the rest of the app. makeReleases writes out
 * the releases through plain and the two feature overloads, and releases() builds that list on
 * first request and keeps it. The entries hold closures instead of results: a badge reads the
 * settings when it is asked for, and a button looks up its handler when it is pressed. The
 * handlers sit in two function-local slots that the setters fill, so the list may be built before
 * or after the app sets them.
 */
#include "Varandel/ReleaseNotes.h"

#include "Brevant/KeyNames.h"
#include "Varandel/Settings.h"

namespace varandel {

namespace {

// The slot for the "Try It" handler, returned by reference so the setter can replace what the
// buttons read. As a function-local static it is constructed on first use, so it is ready even for
// a caller that runs during static initialization.
std::function<void(Action)>& performer() {
    static std::function<void(Action)> perform;
    return perform;
}

// The same kind of slot for the "Settings…" handler. It is separate from performer(), so either
// can be set while the other is still empty.
std::function<void(SettingsPane)>& opener() {
    static std::function<void(SettingsPane)> open;
    return open;
}

// The common base of every entry: the four texts, with no badge and no button. The feature
// overloads start from this and fill in what their target needs.
brevant::WhatsNew::Feature plain(std::string id, std::string symbol, std::string title, std::string detail) {
    return {std::move(id), std::move(symbol), std::move(title), std::move(detail), nullptr, std::nullopt};
}

// The texts are shown exactly as written; the key symbols in them are part of the text.
std::vector<brevant::WhatsNew::Release> makeReleases() {
    using brevant::WhatsNew;
    // Releases are pushed newest first, from 0.7.4 down to 0.5.0, and nothing sorts them
    // afterwards, so a newer release belongs above the first block. Feature ids are distinct
    // across the whole list, not just within one release.
    std::vector<WhatsNew::Release> releases;
    {
        WhatsNew::Release release{"0.7.4", {}};
        // This refers into the local release, so every push has to come before the release is
        // moved into the list at the end of the block. The braces around each block let the next
        // one reuse both names.
        auto& features = release.features;
        // Adjacent string literals are joined with nothing between them, so each piece of a
        // sentence carries its own trailing space. Leaving it out would run two words together on
        // screen.
        features.push_back(ReleaseNotes::feature(
            "learned", "lightbulb", "What Varandel has learned",
            "Settings › Layout lists what Varandel learned about your apps by itself, "
            "like the width you last gave each one, with when, and Forget for each. In a "
            "terminal, varandel why says what decided a window's place.",
            SettingsPane::layout));
        releases.push_back(std::move(release));
    }
    {
        WhatsNew::Release release{"0.7.3", {}};
        auto& features = release.features;
        // Made with plain, so this entry is text only: no badge and no button.
        features.push_back(plain(
            "voiceover", "speaker.wave.2", "Your screen reader hears where you are",
            "With a screen reader such as Orca on, Varandel says what its actions did: the strip you went "
            "to, where a column went, how wide it is, and the jump letters with their "
            "apps. Every button in Settings has a name."));
        // The type of the last argument picks the overload. A SettingsPane gives the entry a
        // "Settings…" button and leaves it without a badge.
        features.push_back(ReleaseNotes::feature(
            "border-behind", "square.on.square", "The border stays behind",
            "A window in front of the focused one, like an app's settings, is no longer outlined over or "
            "dimmed. Swiping between desktops, each one's border and dimming slide along with it.",
            SettingsPane::appearance));
        releases.push_back(std::move(release));
    }
    {
        WhatsNew::Release release{"0.7.2", {}};
        auto& features = release.features;
        features.push_back(
            ReleaseNotes::feature("strip-gesture", "rectangle.stack", "Change strips with a gesture",
                                  "Hold Ctrl+Alt and scroll up or down with two fingers to go to the strip "
                                  "below or above. Sideways "
                                  "still moves along the strip. With a mouse wheel, use Ctrl+Alt+Shift.",
                                  SettingsPane::trackpad));
        features.push_back(ReleaseNotes::feature(
            "float-keys", "macwindow.on.rectangle", "Floating windows from the keyboard",
            "With a floating window in front, the keys that move and size columns place it instead: either "
            "half of the screen, the center, the whole screen, wider or narrower. An app that floats by rule "
            "opens its next window where you put the last one.",
            SettingsPane::shortcuts));
        features.push_back(ReleaseNotes::feature(
            "own-size", "pip", "Calls and huddles float",
            "A window its app keeps on top, like a Slack huddle, floats from the start. One that keeps a "
            "size of its own floats too, or stays in the strip at its own height if you'd rather.",
            SettingsPane::layout));
        features.push_back(
            ReleaseNotes::feature("screen-sharing", "eye.slash", "Out of your screen shares",
                                  "The focus border, the dimming and edge tabs stay out of screen shares and "
                                  "recordings, so people in a call see your windows plainly.",
                                  SettingsPane::appearance));
        releases.push_back(std::move(release));
    }
    {
        WhatsNew::Release release{"0.7.0", {}};
        auto& features = release.features;
        // An Action as the last argument gives both a "Try It" button and a badge, which shows the
        // first shortcut bound to Action::overview at the time it is read.
        features.push_back(ReleaseNotes::feature("overview-strips", "rectangle.3.group",
                                                 "Every strip in the Overview",
                                                 "The Overview shows all of a desktop's strips. Type to find "
                                                 "a window on any of them, or drag one to another strip.",
                                                 Action::overview));
        features.push_back(ReleaseNotes::feature(
            "named-strips", "character.cursor.ibeam", "Named strips",
            "Click a strip's name in the Overview to give it one, and a window rule can open an app's "
            "windows there, making the strip again whenever it's needed.",
            SettingsPane::rules));
        features.push_back(ReleaseNotes::feature(
            "timeline-strips", "rectangle.split.3x1", "Strips in the timeline",
            "Hold Ctrl+Alt and press Super+Down to flip through your strips, the timeline showing each one. "
            "Pinned, Shift+Super+Up and Shift+Super+Down send a window to another strip, and its dots go "
            "there with a click.",
            Action::toggleTimeline));
        releases.push_back(std::move(release));
    }
    {
        WhatsNew::Release release{"0.6.0", {}};
        auto& features = release.features;
        // The keys named in the detail are fixed, while the badge follows the bindings. The badge
        // here belongs to Action::focusStripBelow, the way down, and the text names the keys for
        // the way back up.
        features.push_back(ReleaseNotes::feature(
            "strips", "square.stack.3d.up", "Strips above one another",
            "A desktop can hold several strips, one for each thing you're doing. Go down to a new one, and "
            "Ctrl+Alt+Super+Up brings you back up. With Shift, the column you're in comes along.",
            Action::focusStripBelow));
        features.push_back(
            plain("crashes", "exclamationmark.bubble", "A note after a crash",
                  "If Varandel crashes, or stops responding and has to be quit, it says so the next time it "
                  "starts, with a report to copy. Nothing is sent anywhere."));
        releases.push_back(std::move(release));
    }
    {
        WhatsNew::Release release{"0.5.0", {}};
        auto& features = release.features;
        features.push_back(ReleaseNotes::feature(
            "jump", "textformat.abc", "Jump to any window",
            "A letter appears on every window you can see, on every display. Type one to go there.",
            Action::jumpLabels));
        features.push_back(
            ReleaseNotes::feature("scratchpad", "rectangle.on.rectangle", "A scratchpad app",
                                  "Choose an app, a terminal or notes, and one shortcut calls it up over "
                                  "everything and sends it away again. It never takes a column.",
                                  Action::toggleScratchpad));
        features.push_back(plain("edge", "arrow.right.to.line", "Drag files to an app out of sight",
                                 "Hold a file, some text or a floating window at the screen's edge and the "
                                 "strip scrolls, so you can drop it on any app."));
        features.push_back(ReleaseNotes::feature(
            "widths", "arrow.left.and.right", "Widths it remembers",
            "Resize an app's column and its next windows open that wide.", SettingsPane::layout));
        features.push_back(ReleaseNotes::feature("titles", "text.magnifyingglass", "Rules for some windows",
                                                 "Float or size only the windows whose title contains some "
                                                 "text, such as a browser's Picture in Picture.",
                                                 SettingsPane::rules));
        features.push_back(ReleaseNotes::feature("tabs", "sidebar.right", "Edge tabs",
                                                 "Turn them on to see what's out of sight past each edge of "
                                                 "the screen, and go there with a click.",
                                                 SettingsPane::appearance));
        releases.push_back(std::move(release));
    }
    return releases;
}

} // namespace

const std::vector<brevant::WhatsNew::Release>& ReleaseNotes::releases() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. Keeping it does not freeze shortcuts or handlers, because the entries fetch
    // those through their closures.
    static const std::vector<brevant::WhatsNew::Release> list = makeReleases();
    return list;
}

// Ties an entry to an action. The closures capture the action by value because they outlive this
// call, living on in the cached list.
brevant::WhatsNew::Feature ReleaseNotes::feature(std::string id, std::string symbol, std::string title,
                                                 std::string detail, Action action) {
    auto feature = plain(std::move(id), std::move(symbol), std::move(title), std::move(detail));
    // Stored as a function, not as text, so a shortcut changed in Settings shows up the next time
    // the badge is read, without rebuilding the list.
    feature.badge = [action] { return badge(action); };
    feature.button = brevant::WhatsNew::Button{tryItTitle, [action] {
                                                   // The slot is read at the press, so a performer set
                                                   // after the entry was made still takes effect. The
                                                   // test matters: calling an empty std::function
                                                   // throws std::bad_function_call, whereas here an
                                                   // unset performer makes the press do nothing.
                                                   if (auto& perform = performer()) perform(action);
                                               }};
    return feature;
}

// Ties an entry to a settings pane. Only the button is set; the badge stays as plain left it,
// since a pane has no shortcut to look up.
brevant::WhatsNew::Feature ReleaseNotes::feature(std::string id, std::string symbol, std::string title,
                                                 std::string detail, SettingsPane pane) {
    auto feature = plain(std::move(id), std::move(symbol), std::move(title), std::move(detail));
    feature.button = brevant::WhatsNew::Button{settingsTitle, [pane] {
                                                   // As with the performer, the opener is looked up at
                                                   // the press, and an empty one is skipped.
                                                   if (auto& open = opener()) open(pane);
                                               }};
    return feature;
}

// Looks the action up in the shared settings on each call, so it falls under their main-thread
// rule. The badge closures made by feature() end up here.
std::optional<std::string> ReleaseNotes::badge(Action action) {
    const Bindings& bindings = Settings::shared().config().bindings;
    // Bindings are keyed by the action's name as a string, so the name toString gives must match
    // the key the configuration uses.
    auto entry = bindings.find(std::string(toString(action)));
    // An action can be missing from the bindings or be there with an empty list; both count as
    // having no shortcut. The second test also protects front() below, which is undefined on an
    // empty list.
    if (entry == bindings.end() || entry->second.empty()) return std::nullopt;
    // With two shortcuts bound, only the first is shown, in the form KeyNames gives it under the
    // key layout set at that moment.
    return brevant::KeyNames::display(entry->second.front());
}

// Replaces any earlier performer, for entries already made as well as later ones. Passing an empty
// function turns the "Try It" buttons off again.
void ReleaseNotes::setActionPerformer(std::function<void(Action)> perform) {
    performer() = std::move(perform);
}

// Works like setActionPerformer, for the "Settings…" buttons.
void ReleaseNotes::setPaneOpener(std::function<void(SettingsPane)> open) {
    opener() = std::move(open);
}

} // namespace varandel
