/*
 * Decides which release notes to present after an update, and compares dotted version numbers to
 * do so. The app calls configure() first, then showIfUpdated() at launch, which reads the last
 * seen version, records the running one and passes the releases in between to the app's presenter.
 * Releases, callbacks and test overrides live in one process-wide state. The title and feature
 * helpers turn a list of releases into what is displayed.
 */
#include "Brevant/WhatsNew.h"

#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/Log.h"

#include <charconv>
#include <cstdint>

namespace brevant {

namespace {

// The initial callbacks do nothing harmful when called, so the class can be used before
// configure(): onboarding counts as done and presenting does nothing.
struct State {
    std::vector<WhatsNew::Release> releases;
    std::optional<std::string> assumedSeen;
    std::function<bool()> onboarded = [] { return true; };
    WhatsNew::Present present = [](const std::vector<WhatsNew::Release>&) {};
    std::shared_ptr<host::UserDefaults> defaults;
    std::optional<std::string> runningVersion;
};

State& state() {
    static State shared;
    return shared;
}

// The views point into `version`, so its text must outlive them. "1..2." gives "1" and "2", and an
// empty string gives no pieces.
std::vector<std::string_view> pieces(std::string_view version) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t dot = version.find('.', start);
        std::string_view piece =
            version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!piece.empty()) out.push_back(piece);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

// The usual decimal parse: an optional sign and one or more ASCII digits, nothing else, in range.
std::optional<std::int64_t> wholeNumber(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        negative = piece[0] == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    // Parsed with its sign so that the most negative number fits.
    std::string text = (negative ? "-" : "") + std::string(piece);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond 64 bits ends up here as well, and is treated like text that is no number.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::shared_ptr<host::UserDefaults> defaults() {
    auto& s = state();
    return s.defaults ? s.defaults : host::UserDefaults::standard();
}

std::string runningVersion() {
    auto& s = state();
    return s.runningVersion ? *s.runningVersion : AppIdentity::current().version();
}

} // namespace

void WhatsNew::configure(std::vector<Release> releases, std::optional<std::string> assumedSeen,
                         std::function<bool()> onboarded, Present present) {
    auto& s = state();
    s.releases = std::move(releases);
    s.assumedSeen = std::move(assumedSeen);
    // Empty functions are replaced, because calling an empty std::function throws.
    s.onboarded = onboarded ? std::move(onboarded) : [] { return true; };
    s.present = present ? std::move(present) : [](const std::vector<Release>&) {};
}

// Refers to the live list: a later configure() or resetForTesting() changes its contents.
const std::vector<WhatsNew::Release>& WhatsNew::releases() {
    return state().releases;
}

void WhatsNew::showIfUpdated() {
    auto& s = state();
    auto store = defaults();
    // Read before the running version is written below; otherwise the running version would be
    // compared with itself and no release would qualify.
    const std::optional<std::string> stored = store->string(seenVersionKey);
    const std::string running = runningVersion();
    // Recorded before anything else decides, so a launch that shows nothing still counts. A
    // version that can't be read is no version: recording it would make every release look new
    // to the next build.
    if (isParseable(running))
        store->setString(seenVersionKey, running);
    else
        Log::lifecycle()(
            [&] { return "what's new: the running version \"" + running + "\" isn't recorded"; });
    // The version is already recorded by now, so releases held back during onboarding don't come
    // up at the next launch.
    if (!s.onboarded()) return;
    // A stored version wins over the assumed one. With neither there is nothing to compare
    // against, as on a first launch, and nothing is shown.
    std::optional<std::string> seen = stored ? stored : s.assumedSeen;
    if (!seen) return;
    std::vector<Release> kept;
    // Keeps releases after the seen version, up to and including the running one, in their given
    // order. With 0.7.1 seen and 0.7.4 running, 0.7.2 and 0.7.4 stay while 0.7.1 and 0.7.5 drop
    // out.
    for (const auto& release : s.releases)
        if (isNewer(release.version, *seen) && !isNewer(release.version, running)) kept.push_back(release);
    // The list is local to this call, so a presenter that needs it later must copy it.
    if (!kept.empty()) s.present(kept);
}

void WhatsNew::showLatest() {
    auto& s = state();
    if (s.releases.empty()) return;
    // Takes the first entry, so configure() must be given the newest release first. The seen
    // version isn't touched.
    s.present({s.releases.front()});
}

// The first differing piece decides, as a number: 1.10 is newer than 1.9. Since missing pieces are
// 0, 1.0 and 1 are equal and neither is newer.
bool WhatsNew::isNewer(std::string_view a, std::string_view b) {
    auto left = pieces(a), right = pieces(b);
    const std::size_t count = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t x = i < left.size() ? wholeNumber(left[i]).value_or(0) : 0;
        std::int64_t y = i < right.size() ? wholeNumber(right[i]).value_or(0) : 0;
        if (x != y) return x > y;
    }
    return false;
}

// Stricter than isNewer(): "1.2-beta" fails because of its piece "2-beta", which the comparison
// would count as 0.
bool WhatsNew::isParseable(std::string_view version) {
    auto all = pieces(version);
    if (all.empty()) return false;
    for (auto piece : all)
        if (!wholeNumber(piece)) return false;
    return true;
}

std::string WhatsNew::titleVersion(const std::vector<Release>& releases) {
    // Kept in a named string because the pieces below are views into it. 0.7.4 becomes "0.7", and
    // a lone "2" stays "2".
    const std::string version = releases.empty() ? runningVersion() : releases.front().version;
    auto all = pieces(version);
    std::string out;
    for (std::size_t i = 0; i < all.size() && i < 2; ++i)
        out += (i ? "." : "") + std::string(all[i]);
    return out;
}

std::string WhatsNew::heading(const std::vector<Release>& releases) {
    return "What's new in " + AppIdentity::current().name + " " + titleVersion(releases);
}

std::vector<WhatsNew::Feature> WhatsNew::features(const std::vector<Release>& releases) {
    std::vector<Feature> out;
    for (const auto& release : releases)
        out.insert(out.end(), release.features.begin(), release.features.end());
    return out;
}

void WhatsNew::setDefaultsForTesting(std::shared_ptr<host::UserDefaults> defaults) {
    state().defaults = std::move(defaults);
}

void WhatsNew::setRunningVersionForTesting(std::optional<std::string> version) {
    state().runningVersion = std::move(version);
}

// Drops the configured releases and callbacks along with the test overrides, so configure() is
// needed again afterwards.
void WhatsNew::resetForTesting() {
    state() = State{};
}

} // namespace brevant
