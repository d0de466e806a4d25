#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// The saved arrangement of windows: what outlives a restart of tiling or of the app. Plain values;
// the file form lives in SessionFile.h, the matching against open windows in SessionRestore.h.

// Dates in the session file are seconds since 2001-01-01 00:00:00 UTC, with fraction.
using SessionDate = double;

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
inline constexpr double kSessionDateEpochOffset = 978307200.0;

inline SessionDate sessionDate(std::chrono::system_clock::time_point when) {
    // Whole seconds and the fraction apart, so a whole-second instant gives an exact whole number
    // and the fraction keeps its precision instead of drowning in a nanosecond count.
    auto whole = std::chrono::floor<std::chrono::seconds>(when);
    double fraction = std::chrono::duration<double>(when - whole).count();
    return static_cast<double>(whole.time_since_epoch().count()) - kSessionDateEpochOffset + fraction;
}

struct SavedWindow {
    std::uint32_t id = 0; // the window number when saved
    std::string bundleID; // empty when the engine had no record of the window
    std::string title;    // empty when unknown
    bool operator==(const SavedWindow&) const = default;
};

struct SavedColumn {
    double width = 0; // fraction of the visible width
    bool tabbed = false;
    std::vector<double> weights; // one height weight per row as a rule; nothing enforces it
    std::vector<SavedWindow> windows;
    bool operator==(const SavedColumn&) const = default;
};

struct SavedStrip {
    std::string display;      // the display's uuid
    std::uint64_t space = 0;  // the Space id
    std::optional<int> level; // absent means level 0, and level 0 is always saved absent
    std::optional<std::string> name;
    std::vector<SavedColumn> columns;
    std::optional<SessionDate> seen; // when the strip was last live

    int levelOrZero() const { return level.value_or(0); }
    bool operator==(const SavedStrip&) const = default;
};

struct SavedSetup {
    std::vector<std::string> displays; // display uuids in ascending order
    std::vector<SavedStrip> strips;
    std::optional<SessionDate> seen;
    bool operator==(const SavedSetup&) const = default;
};

struct SavedSession {
    std::vector<SavedStrip> strips;
    std::vector<SavedSetup> setups;

    bool empty() const { return strips.empty() && setups.empty(); }
    bool operator==(const SavedSession&) const = default;
};

// An open window offered to matching; never persisted.
struct LiveWindow {
    std::uint32_t id = 0;
    std::string bundleID;
    std::string title;
    bool operator==(const LiveWindow&) const = default;
};

// Where a saved window sits inside a SavedSession's strips; never persisted.
struct SavedRef {
    int strip = 0;
    int column = 0;
    int row = 0;
    bool operator==(const SavedRef&) const = default;
    auto operator<=>(const SavedRef&) const = default;
};

// Live window number to the saved window it was matched to. Ordered, so dumps are deterministic.
using SessionMatches = std::map<std::uint32_t, SavedRef>;

} // namespace varandel

template <> struct std::hash<varandel::SavedRef> {
    std::size_t operator()(const varandel::SavedRef& r) const noexcept {
        // strip, column and row in that order, each folded into the running value.
        std::size_t h = std::hash<int>{}(r.strip);
        h = h * 1000003u ^ std::hash<int>{}(r.column);
        h = h * 1000003u ^ std::hash<int>{}(r.row);
        return h;
    }
};
