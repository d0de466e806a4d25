#pragma once

#include "VarandelCore/Geometry.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class UserDefaults;
}

namespace varandel {

// The per-app habits the engine learns, as stored in the user defaults. Nothing is cached: every
// use reads the store and every change writes the whole dictionary back, so forgetting takes
// effect at once and two callers never see different copies.
//
// Reading is forgiving entry by entry: a stored dictionary with one damaged entry loses that entry
// only, and the next write keeps the rest. A value that is not a dictionary at all reads as empty.
namespace learned {

inline constexpr const char* ownSizesKey = "learnedOwnSizes";
inline constexpr const char* widthsKey = "learnedWidths";
inline constexpr const char* floatPlacesKey = "learnedFloatPlaces";
inline constexpr const char* datesKey = "learnedOn";

// Bundle identifier to sizes the app keeps windows at, oldest first.
using OwnSizes = std::map<std::string, std::vector<Size>>;
// Bundle identifier to the opening width fraction.
using Widths = std::map<std::string, double>;
// Bundle identifier to the last place of a floating window, as fractions of a visible frame.
using FloatPlaces = std::map<std::string, std::vector<double>>;
// "<kind> <bundle identifier>" to the date learned, wall-clock seconds since 2001.
using Dates = std::map<std::string, double>;

// The identifier a window of an app without one is filed under ("pid." and the process id). It
// names one process only, so nothing learned under it could ever apply again.
bool isStandIn(std::string_view bundleID);

// Inner pairs that are not two finite numbers are skipped; entries that are not lists are skipped.
OwnSizes readOwnSizes(const host::UserDefaults* defaults);
// Entries that are not finite numbers are skipped.
Widths readWidths(const host::UserDefaults* defaults);
// Entries that are not lists of finite numbers are skipped; a list of another length than four is
// kept as stored (whoever uses it decides).
FloatPlaces readFloatPlaces(const host::UserDefaults* defaults);
// Entries that are not finite numbers are skipped.
Dates readDates(const host::UserDefaults* defaults);

void writeOwnSizes(host::UserDefaults* defaults, const OwnSizes& sizes);
void writeWidths(host::UserDefaults* defaults, const Widths& widths);
void writeFloatPlaces(host::UserDefaults* defaults, const FloatPlaces& places);
void writeDates(host::UserDefaults* defaults, const Dates& dates);

} // namespace learned
} // namespace varandel
