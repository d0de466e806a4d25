#pragma once

#include <optional>
#include <span>
#include <vector>

#include "VarandelCore/SessionRecords.h"
#include "VarandelCore/Strip.h"

namespace varandel::SessionRestore {

// Which open window was which saved one. Three passes over the live windows in the given order:
// same window number and app, then same app and the same non-empty title, then same app. In each
// pass a live window takes the earliest free saved window in strip, column, row order. Only the
// session's strips are searched, never its setups. Every saved window is given to at most one live
// window and every live window gets at most one saved window.
//
// Titles and bundle identifiers are compared as exact text: byte equality once both sides are
// valid UTF-8 (bad bytes stand for U+FFFD on either side). No Unicode normalisation and no case
// folding, so a title differing only in composed versus decomposed accents does not match.
SessionMatches match(std::span<const LiveWindow> live, const SavedSession& session);

// The saved strip holding most of the given windows according to matches (a number given twice
// counts twice); among equal counts the lowest index. nullopt when none of them is matched.
// Refs with a negative strip index point nowhere and are not counted.
std::optional<int> dominantStrip(std::span<const WindowID> windows, const SessionMatches& matches);

// As above, counting only refs that point at a window of session, so that an index it returns can
// always be read.
std::optional<int> dominantStrip(std::span<const WindowID> windows, const SessionMatches& matches,
                                 const SavedSession& session);

// The strip reshaped like its dominant saved strip: that strip's windows come back in their saved
// columns, rows, widths, weights and tab states (saved columns none of whose windows are here leave
// nothing behind); every other window follows in a column of its own at its live width. Focus stays
// on the window that had it; the result has no previous column, no scroll offset and no name.
// Without a dominant saved strip the strip comes back unchanged.
//
// Refs that do not point at a window of session count as unmatched. Saved weights that are zero,
// negative or not finite become 1; saved widths are brought into 0.1...1.0, and one that is not
// finite takes the live width of the column its first window came from.
Strip rebuild(const Strip& strip, const SessionMatches& matches, const SavedSession& session);

} // namespace varandel::SessionRestore
