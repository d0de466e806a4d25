// The session file, as a user, a backup or another build of ours may leave it: decoded, written
// again, and matched and rebuilt against a few open windows as a restart does.
#include "VarandelCore/SessionFile.h"
#include "FuzzCheck.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/SessionRestore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using namespace varandel;

// A few open windows: the first saved windows of the file as they were, one of them under another
// number, and one the file does not know.
std::vector<LiveWindow> liveWindows(const SavedSession& session) {
    // At most six windows come from the file and one more is added at the end, so the result holds
    // one to seven, even for a session without windows.
    std::vector<LiveWindow> live;
    for (const auto& strip : session.strips)
        for (const auto& column : strip.columns)
            for (const auto& window : column.windows) {
                // This leaves the innermost loop only, but the size stays at six, so the columns
                // that follow stop here too.
                if (live.size() >= 6) break;
                // A file can name the same id twice. The first one wins and the later ones are
                // skipped, whatever their app or title.
                const bool duplicate = std::any_of(live.begin(), live.end(),
                                                   [&](const LiveWindow& w) { return w.id == window.id; });
                if (!duplicate) live.push_back({window.id, window.bundleID, window.title});
            }
    if (!live.empty()) live.front().id ^= 0x40000000u; // the same app and title under a new number
    live.push_back({0x7ffffff0u, "org.example.unknown", "not in the file"});
    return live;
}

// Compares the strip before and after a rebuild, then checks the ranges that the rest of the code
// relies on. Sorting copies of both id lists lets windows change place freely, while a lost or
// repeated id still makes the lists differ.
void checkRebuilt(const Strip& before, const Strip& after) {
    std::vector<WindowID> a = before.windows(), b = after.windows();
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    FUZZ_CHECK(a == b, "rebuilding lost or doubled a window");
    for (const auto& column : after.columns) {
        // Weights belong to windows by position, so both lists must have the same length.
        FUZZ_CHECK(!column.windows.empty(), "rebuilding left an empty column");
        FUZZ_CHECK(column.weights.size() == column.windows.size(), "a rebuilt column's weights do not fit");
        FUZZ_CHECK(std::isfinite(column.width) && column.width >= kMinColumnWidth &&
                       column.width <= kMaxColumnWidth,
                   "a rebuilt width is outside 0.1...1.0");
        for (double w : column.weights)
            FUZZ_CHECK(std::isfinite(w) && w > 0, "a rebuilt weight is not a positive number");
        // The column was checked for windows above. With three windows the active row may be 0, 1
        // or 2.
        FUZZ_CHECK(column.active >= 0 && column.active < static_cast<int>(column.windows.size()),
                   "a rebuilt column's active row is outside it");
    }
    // An empty strip has no column to focus, so its focus index is not looked at.
    FUZZ_CHECK(after.isEmpty() || (after.focused >= 0 && after.focused < after.count()),
               "the rebuilt strip's focus is outside it");
    const LayoutConfig config{10, CenterMode::onOverflow, 26};
    // Finite widths and weights can still give a bad frame once they are combined, so the rebuilt
    // strip is laid out as well.
    for (const auto& p : Layout::placements(after, Rect{0, 25, 1440, 875}, config, {}, {}))
        FUZZ_CHECK(p.frame.isFinite(), "a rebuilt strip lays out to a frame that is not finite");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzcheck::noThrow("session file", [&] {
        // The result is dropped on purpose: this call only has to return without throwing.
        SessionFile::read(bytes);
        auto session = SessionFile::decode(bytes);
        // Bytes that do not decode are an accepted outcome and end the run here.
        if (!session) return;
        // Round trip: what was decoded has to encode, decode again and compare equal.
        auto encoded = SessionFile::encode(*session);
        FUZZ_CHECK(encoded.has_value(), "a decoded session does not encode again");
        auto again = SessionFile::decode(*encoded);
        FUZZ_CHECK(again.has_value(), "an encoded session does not decode");
        FUZZ_CHECK(*again == *session, "a session changes on its way through the file");

        const auto live = liveWindows(*session);
        Strip strip;
        for (const auto& window : live)
            strip.insertWindow(window.id, 0.5, std::nullopt, false);
        const auto matches = SessionRestore::match(live, *session);
        for (const auto& [id, ref] : matches) {
            FUZZ_CHECK(strip.contains(id), "a match names a window that is not open");
            // The reference holds an index into the session's strips, so it has to lie below their
            // number.
            FUZZ_CHECK(ref.strip >= 0 && ref.strip < static_cast<int>(session->strips.size()),
                       "a match points outside the session");
        }
        const auto windows = strip.windows();
        if (auto dominant = SessionRestore::dominantStrip(windows, matches, *session))
            FUZZ_CHECK(*dominant >= 0 && *dominant < static_cast<int>(session->strips.size()),
                       "the dominant strip is not one of the session's");
        checkRebuilt(strip, SessionRestore::rebuild(strip, matches, *session));
    });
    return 0;
}
