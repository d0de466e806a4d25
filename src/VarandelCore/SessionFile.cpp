/*
 * Converts a saved session to JSON text and back, and loads one from disk. The writers build the
 * tree from the session down to single windows, and the readers mirror them key by key, so a key
 * changed on one side must change on the other. Writers replace or omit non-finite numbers;
 * readers pass a failure upwards as nullopt until decode refuses the document or gives up only the
 * setups. load and read turn every such failure into an empty session.
 */
#include "VarandelCore/SessionFile.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "Json/Json.h"

namespace varandel::SessionFile {
namespace {

using json::Ordered;
using json::Value;

// ---- Writing ----

double encodableWidth(double width) {
    // JSON has no notation for infinity or NaN, so such a width is replaced before it reaches the
    // writer.
    return std::isfinite(width) ? width : fallbackWidth;
}
double encodableWeight(double weight) {
    // Only non-finite weights are replaced here; zero and negative ones are written as they are
    // and become 1.0 in decodeWeight.
    return std::isfinite(weight) ? weight : 1.0;
}

Ordered encodeWindow(const SavedWindow& w) {
    Ordered o = Ordered::object();
    o["id"] = w.id;
    o["bundleID"] = w.bundleID;
    o["title"] = w.title;
    return o;
}

// Weights and windows are written as separate arrays in their stored order, so a weight belongs to
// a window by position only.
Ordered encodeColumn(const SavedColumn& c) {
    Ordered o = Ordered::object();
    o["width"] = encodableWidth(c.width);
    o["tabbed"] = c.tabbed;
    Ordered weights = Ordered::array();
    for (double w : c.weights)
        weights.push_back(encodableWeight(w));
    o["weights"] = std::move(weights);
    Ordered windows = Ordered::array();
    for (const auto& w : c.windows)
        windows.push_back(encodeWindow(w));
    o["windows"] = std::move(windows);
    return o;
}

void encodeSeen(Ordered& o, const std::optional<SessionDate>& seen) {
    // A date that is not finite has no meaning to keep; without one the record simply never ages.
    if (seen && std::isfinite(*seen)) o["seen"] = *seen;
}

Ordered encodeStrip(const SavedStrip& s) {
    Ordered o = Ordered::object();
    o["display"] = s.display;
    o["space"] = s.space;
    // Level 0 and no level mean the same and are both left out. decodeStrip does likewise, so a
    // level of 0 comes back as none.
    if (s.level && *s.level != 0) o["level"] = *s.level;
    if (s.name) o["name"] = *s.name;
    Ordered columns = Ordered::array();
    for (const auto& c : s.columns)
        columns.push_back(encodeColumn(c));
    o["columns"] = std::move(columns);
    encodeSeen(o, s.seen);
    return o;
}

Ordered encodeStrips(const std::vector<SavedStrip>& strips) {
    Ordered a = Ordered::array();
    for (const auto& s : strips)
        a.push_back(encodeStrip(s));
    return a;
}

// The strips have the same form as those at the root, so both go through encodeStrips and, on
// reading, decodeStrip.
Ordered encodeSetup(const SavedSetup& s) {
    Ordered o = Ordered::object();
    Ordered displays = Ordered::array();
    for (const auto& d : s.displays)
        displays.push_back(d);
    o["displays"] = std::move(displays);
    o["strips"] = encodeStrips(s.strips);
    encodeSeen(o, s.seen);
    return o;
}

// ---- Reading ----
// Each reader returns nullopt for anything that is not exactly the record's form; the caller then
// drops the whole document (or, for "setups", just the setups).

// A key that may be absent or null: nullptr in both cases.
using json::optionalMember;

// All or nothing: a single element that cannot be read fails the array, while an empty array is a
// valid result. A null pointer is accepted and fails too, so callers can pass the result of a
// member lookup without checking it. If the second of three strips lacks its "space", none of the
// three is returned.
template <class T, class Decode> std::optional<std::vector<T>> decodeArray(const Value* v, Decode decodeOne) {
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        auto one = decodeOne(element);
        if (!one) return std::nullopt;
        out.push_back(std::move(*one));
    }
    return out;
}

std::optional<SavedWindow> decodeWindow(const Value& v) {
    if (!v.is_object()) return std::nullopt;
    const Value* id = json::member(v, "id");
    const Value* bundleID = json::member(v, "bundleID");
    const Value* title = json::member(v, "title");
    // Presence is checked before the values are read, because the readers below take references.
    if (!id || !bundleID || !title) return std::nullopt;
    auto idValue = json::readInteger<std::uint32_t>(*id);
    auto bundleValue = json::readString(*bundleID);
    auto titleValue = json::readString(*title);
    if (!idValue || !bundleValue || !titleValue) return std::nullopt;
    return SavedWindow{*idValue, std::move(*bundleValue), std::move(*titleValue)};
}

// Something that is not a number makes the column unreadable, but a number that cannot serve as a
// weight is only replaced: 2, 0, 1 is read as 2, 1, 1.
std::optional<double> decodeWeight(const Value& v) {
    auto weight = json::readDouble(v);
    if (!weight) return std::nullopt;
    // Only ratios of weights matter, and a zero, negative or endless one breaks every ratio.
    return std::isfinite(*weight) && *weight > 0 ? *weight : 1.0;
}

// All four keys are required, though both arrays may be empty. The arrays are read independently
// and their lengths are not compared here.
std::optional<SavedColumn> decodeColumn(const Value& v) {
    if (!v.is_object()) return std::nullopt;
    const Value* width = json::member(v, "width");
    const Value* tabbed = json::member(v, "tabbed");
    if (!width || !tabbed) return std::nullopt;
    auto widthValue = json::readDouble(*width);
    auto tabbedValue = json::readBool(*tabbed);
    auto weights = decodeArray<double>(json::member(v, "weights"), decodeWeight);
    auto windows = decodeArray<SavedWindow>(json::member(v, "windows"), decodeWindow);
    if (!widthValue || !tabbedValue || !weights || !windows) return std::nullopt;
    return SavedColumn{*widthValue, *tabbedValue, std::move(*weights), std::move(*windows)};
}

// Absent or null is no date; a number is the date; anything else makes the record unreadable.
bool decodeSeen(const Value& object, std::optional<SessionDate>& seen) {
    const Value* v = optionalMember(object, "seen");
    if (!v) return true;
    auto date = json::readDouble(*v);
    if (!date) return false;
    // A non-finite date is treated as absent, matching encodeSeen, and does not fail the record.
    if (std::isfinite(*date)) seen = *date;
    return true;
}

// "display", "space" and "columns" must be there. "level", "name" and "seen" may be missing or
// null, but one that is present with an unreadable value still fails the strip.
std::optional<SavedStrip> decodeStrip(const Value& v) {
    if (!v.is_object()) return std::nullopt;
    SavedStrip strip;
    const Value* display = json::member(v, "display");
    const Value* space = json::member(v, "space");
    if (!display || !space) return std::nullopt;
    auto displayValue = json::readString(*display);
    auto spaceValue = json::readInteger<std::uint64_t>(*space);
    if (!displayValue || !spaceValue) return std::nullopt;
    strip.display = std::move(*displayValue);
    strip.space = *spaceValue;

    if (const Value* level = optionalMember(v, "level")) {
        auto levelValue = json::readInteger<int>(*level);
        if (!levelValue) return std::nullopt;
        if (*levelValue != 0) strip.level = *levelValue;
    }
    if (const Value* name = optionalMember(v, "name")) {
        auto nameValue = json::readString(*name);
        if (!nameValue) return std::nullopt;
        strip.name = std::move(*nameValue);
    }
    auto columns = decodeArray<SavedColumn>(json::member(v, "columns"), decodeColumn);
    if (!columns) return std::nullopt;
    strip.columns = std::move(*columns);
    if (!decodeSeen(v, strip.seen)) return std::nullopt;
    return strip;
}

// Gives decodeArray an element reader for plain strings.
std::optional<std::string> decodeDisplayID(const Value& v) {
    return json::readString(v);
}

std::optional<SavedSetup> decodeSetup(const Value& v) {
    if (!v.is_object()) return std::nullopt;
    auto displays = decodeArray<std::string>(json::member(v, "displays"), decodeDisplayID);
    auto strips = decodeArray<SavedStrip>(json::member(v, "strips"), decodeStrip);
    if (!displays || !strips) return std::nullopt;
    // The date starts out as none, and decodeSeen fills it in only if the record has one.
    SavedSetup setup{std::move(*displays), std::move(*strips), std::nullopt};
    if (!decodeSeen(v, setup.seen)) return std::nullopt;
    return setup;
}

} // namespace

// Building the tree cannot yield nullopt; that result comes from json::write alone and is passed
// on, so callers must check it before storing anything.
std::optional<std::string> encode(const SavedSession& session) {
    Ordered root = Ordered::object();
    root["strips"] = encodeStrips(session.strips);
    Ordered setups = Ordered::array();
    for (const auto& s : session.setups)
        setups.push_back(encodeSetup(s));
    root["setups"] = std::move(setups);
    return json::write(root);
}

// Returns nullopt for an unusable document, which sets it apart from a valid but empty session. An
// object with an empty "strips" array is accepted; one without "strips" is refused.
std::optional<SavedSession> decode(std::string_view bytes) {
    auto root = json::parse(bytes);
    if (!root || !root->is_object()) return std::nullopt;
    auto strips = decodeArray<SavedStrip>(json::member(*root, "strips"), decodeStrip);
    if (!strips) return std::nullopt;
    SavedSession session;
    session.strips = std::move(*strips);
    // The remembered display combinations are a convenience: losing them to damage must not cost
    // the user the strips of the last run as well.
    if (const Value* setups = optionalMember(*root, "setups")) {
        if (auto decoded = decodeArray<SavedSetup>(setups, decodeSetup)) session.setups = std::move(*decoded);
    }
    return session;
}

// Damaged and empty input look the same to the caller here; use decode where the difference
// matters.
SavedSession read(std::string_view bytes) {
    return decode(bytes).value_or(SavedSession{});
}

SavedSession load(const std::filesystem::path& path) {
    // The stream library reports some read errors (a folder in the file's place) by throwing; at
    // this boundary every failure to read is just "no session".
    try {
        // Binary mode hands the bytes to the parser as stored, without line-ending translation.
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return {};
        return read(bytes);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace varandel::SessionFile
