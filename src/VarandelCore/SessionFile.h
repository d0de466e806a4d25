#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VarandelCore/SessionRecords.h"

namespace varandel::SessionFile {

// Where the file lives under the user's Application Support folder. The folder is this fixed word,
// whatever the app calls itself, so renaming the app never loses a user's session.
inline constexpr std::string_view relativePath = "Varandel/session.json";

// What a column's width becomes when it cannot be known: a value that is not a finite number, or a
// window with no live column to take it from.
inline constexpr double fallbackWidth = 0.5;

// The compact document: keys in record order, absent optionals left out, level 0 never written,
// "/" escaped, Space ids as exact integers. A number that is not finite cannot be written and would
// make every later save fail, so it is corrected here: a width becomes fallbackWidth, a weight 1,
// and a `seen` date is left out. nullopt only if the writer still refuses the document.
std::optional<std::string> encode(const SavedSession& session);

// Strict reading: a missing required key, a wrong JSON type, a fractional or negative id or Space,
// a number out of range for its field, garbage or nesting past the parser's limit make the whole
// document unreadable (nullopt). A damaged "setups" alone reads as no setups and keeps the strips.
// Height weights that are zero, negative or not finite read as 1 so no later layout divides by
// them; "level": 0 reads as an absent level, the one form of level 0 the rest of the system knows.
std::optional<SavedSession> decode(std::string_view bytes);

// decode, with an unreadable document giving the empty session.
SavedSession read(std::string_view bytes);

// The session stored at path: the empty session when the file is missing, unreadable or damaged.
SavedSession load(const std::filesystem::path& path);

} // namespace varandel::SessionFile
