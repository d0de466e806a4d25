/*
 * Reads the settings from JSON one field at a time, writes them back, and gives out values bounded
 * for use. Decoding starts from a default Config, replaces every field whose value can be read,
 * records the ones that cannot, and then moves shortcuts from old default tables to today's.
 * Numbers are stored as they were read, however odd; the usable... methods bound them on the way
 * out and log each odd value once, through a set shared under a mutex. Title rules are matched on
 * text that the helpers at the top have decoded and case folded.
 */
#include "VarandelEngine/Config.h"

#include "BrevantCore/Log.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <map>
#include <mutex>
#include <set>

namespace varandel {

namespace {

// ---- Text helpers ------------------------------------------------------------------------------

// Decodes UTF-8 leniently: a bad byte becomes U+FFFD, so a title never breaks a comparison.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 || (c & 0xF0) == 0xE0 || (c & 0xF8) == 0xF0) {
            len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            // The mask drops the length bits of the lead byte, and each following byte adds six
            // bits. For C3 A9 the value starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
            char32_t value = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            bool ok = i + len <= text.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(text[i + k]);
                if ((cc & 0xC0) != 0x80)
                    ok = false;
                else
                    value = (value << 6) | (cc & 0x3F);
            }
            // A value below the minimum for its length is an overlong form: C0 80 would decode to
            // 0, which one byte already spells. Surrogates and values past 0x10FFFF are turned
            // down as well.
            const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (ok && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                cp = value;
            } else {
                // Only the lead byte is used up, so decoding resumes at the very next byte and
                // cannot swallow a good character. E2 82 at the end of the text gives two U+FFFD,
                // one for each byte.
                len = 1;
            }
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

bool isSpaceOrNewline(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Byte length of the UTF-8 sequence starting with this byte (1 for anything malformed).
std::size_t sequenceLength(unsigned char c) {
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

// Leading and trailing white space and newlines, Unicode's as well as ASCII's; empty gives none.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string& s = *text;
    std::size_t begin = 0, end = s.size();
    while (begin < end) {
        // The length is cut to what is left, so a sequence broken off at the end is not read past
        // it. A broken one decodes to U+FFFD, which is not white space, and the trimming stops
        // there.
        std::size_t len = std::min(sequenceLength(static_cast<unsigned char>(s[begin])), end - begin);
        std::u32string cp = decodeUtf8(std::string_view(s).substr(begin, len));
        if (cp.size() != 1 || !isSpaceOrNewline(cp[0])) break;
        begin += len;
    }
    // From the back the lead byte has to be found first: step over continuation bytes, taking four
    // bytes at most. For a trailing U+3000 (E3 80 80) this goes back two bytes to E3, decodes all
    // three together and drops them.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4)
            --start;
        std::u32string cp = decodeUtf8(std::string_view(s).substr(start, end - start));
        if (cp.size() != 1 || !isSpaceOrNewline(cp[0])) break;
        end = start;
    }
    // Text of nothing but white space has been used up by the first loop, so it counts as none,
    // like empty text.
    if (begin >= end) return std::nullopt;
    return s.substr(begin, end - begin);
}

// Case folding under the user's character locale when it is a UTF-8 one, else a neutral UTF-8
// locale; made once. Upper then lower folds pairs such as the final and medial sigma together.
locale_t foldingLocale() {
    static locale_t loc = [] {
        locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (user) {
            const char* codeset = nl_langinfo_l(CODESET, user);
            if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
                return user;
            // Only a locale that is returned may stay allocated. The returned one is kept in the
            // static for the life of the process and must not be freed by callers.
            freelocale(user);
        }
        // This can fail and give null where the system has no such locale; folded() then handles
        // ASCII letters only.
        locale_t neutral = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return neutral;
    }();
    return loc;
}

// Each code point maps to exactly one, so the length never changes and "ß" does not match "ss".
// Both sides of a comparison must go through here, or capitals on one side would not match.
std::u32string folded(std::string_view text) {
    std::u32string out = decodeUtf8(text);
    locale_t loc = foldingLocale();
    for (char32_t& c : out) {
        if (loc) {
            auto up = towupper_l(static_cast<wint_t>(c), loc);
            c = static_cast<char32_t>(towlower_l(up, loc));
        } else if (c >= U'A' && c <= U'Z') {
            c = c - U'A' + U'a';
        }
    }
    return out;
}

// ---- JSON readers: each returns none when the value is not of the field's type -----------------

// Numbers that are not finite cannot be written back, so they count as unreadable.
std::optional<double> readFiniteDouble(const json::Value& v) {
    auto d = json::readDouble(v);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

// One unreadable element voids the whole list instead of being left out, so a list is never
// quietly shortened. An empty array is readable and gives an empty list.
std::optional<std::vector<double>> readDoubles(const json::Value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<double> out;
    for (const auto& e : v) {
        auto d = readFiniteDouble(e);
        if (!d) return std::nullopt;
        out.push_back(*d);
    }
    return out;
}

std::optional<std::vector<std::string>> readStrings(const json::Value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : v) {
        auto s = json::readString(e);
        if (!s) return std::nullopt;
        out.push_back(std::move(*s));
    }
    return out;
}

// All four channels must be present and finite. The pairs hold pointers into `c`, so writing
// through `field` fills the colour even though each pair is a copy.
std::optional<RGBA> readColor(const json::Value& v) {
    if (!v.is_object()) return std::nullopt;
    RGBA c;
    for (auto [key, field] :
         {std::pair{"r", &c.r}, std::pair{"g", &c.g}, std::pair{"b", &c.b}, std::pair{"a", &c.a}}) {
        const json::Value* m = json::member(v, key);
        if (!m) return std::nullopt;
        auto d = readFiniteDouble(*m);
        if (!d) return std::nullopt;
        *field = *d;
    }
    return c;
}

// A single rule without a readable bundle ID voids them all, and decode() then keeps the rules it
// had before and reports the key.
std::optional<std::vector<AppRule>> readRules(const json::Value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<AppRule> out;
    for (const auto& e : v) {
        auto rule = AppRule::fromJson(e);
        if (!rule) return std::nullopt;
        out.push_back(std::move(*rule));
    }
    return out;
}

// An action with an empty array is kept with an empty list. That differs from a missing action,
// which decode() fills with its default. One unreadable combo voids all the bindings.
std::optional<Bindings> readBindings(const json::Value& v) {
    if (!v.is_object()) return std::nullopt;
    Bindings out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it.value().is_array()) return std::nullopt;
        std::vector<brevant::KeyCombo> combos;
        for (const auto& e : it.value()) {
            auto combo = brevant::KeyCombo::fromJson(e);
            if (!combo) return std::nullopt;
            combos.push_back(*combo);
        }
        out[it.key()] = std::move(combos);
    }
    return out;
}

// The returned reader holds `names` by reference, so the table must outlive it; do not pass a
// temporary. A string that the table does not know counts as unreadable, just like a value of
// another type.
template <class E, std::size_t N> auto enumReader(const EnumNames<E, N>& names) {
    return [&names](const json::Value& v) -> std::optional<E> {
        auto s = json::readString(v);
        return s ? names.fromString(*s) : std::nullopt;
    };
}

std::optional<CenterMode> readCenterMode(const json::Value& v) {
    auto s = json::readString(v);
    return s ? centerModeFromString(*s) : std::nullopt;
}

} // namespace

// ---- AppRule ------------------------------------------------------------------------------------

AppRule::AppRule(std::string bundleID, std::optional<std::string> titleContains, bool float_,
                 std::optional<double> width, Placement placement, std::optional<std::string> strip)
    : bundleID(std::move(bundleID)), titleContains(trimmedOrNone(titleContains)), float_(float_),
      width(width), placement(placement), strip(trimmedOrNone(strip)) {}

// The line break keeps the two parts apart, so several rules for one app differ by title: bundle
// "a.b" with title "Inbox" gives "a.b\nInbox", and without a title just "a.b".
std::string AppRule::id() const {
    return titleContains ? bundleID + "\n" + *titleContains : bundleID;
}

// Looks at the title alone; the callers compare the bundle ID themselves. A rule without a title
// part applies to every title, and otherwise the part may stand anywhere in it, whatever its case.
bool AppRule::applies(std::string_view title) const {
    if (!titleContains) return true;
    std::u32string haystack = folded(title);
    std::u32string needle = folded(*titleContains);
    return haystack.find(needle) != std::u32string::npos;
}

// An infinite width gives none here, as if the rule had no width. Passed on to
// usableWidthFraction, it would have been clamped to an end of the range.
std::optional<double> AppRule::usableWidth() const {
    if (!width || !std::isfinite(*width)) return std::nullopt;
    return Config::usableWidthFraction(*width);
}

// Optional members are left out when none, which fromJson reads back as none. The width is written
// as stored, not as usableWidth() bounds it.
json::Ordered AppRule::toJson() const {
    json::Ordered o = json::Ordered::object();
    o["bundleID"] = bundleID;
    if (titleContains) o["titleContains"] = *titleContains;
    o["float"] = float_;
    if (width) o["width"] = *width;
    o["placement"] = std::string(toString(placement));
    if (strip) o["strip"] = *strip;
    return o;
}

std::optional<AppRule> AppRule::fromJson(const json::Value& value) {
    const json::Value* id = json::member(value, "bundleID");
    if (!id) return std::nullopt;
    auto bundle = json::readString(*id);
    if (!bundle) return std::nullopt;
    // Only the bundle ID is essential. For the other members an unreadable value is treated like a
    // missing one, so a bad width costs the rule its width and not its existence. The explicit
    // return type lets nullopt and the reader's result share one expression.
    auto read = [&value](const char* key, auto reader) -> decltype(reader(value)) {
        const json::Value* m = json::member(value, key);
        return m ? reader(*m) : std::nullopt;
    };
    auto readStr = [](const json::Value& v) { return json::readString(v); };
    auto title = read("titleContains", readStr);
    auto floats = read("float", [](const json::Value& v) { return json::readBool(v); });
    auto width = read("width", readFiniteDouble);
    auto placement = read("placement", enumReader(kAppRulePlacementNames));
    auto strip = read("strip", readStr);
    return AppRule(std::move(*bundle), std::move(title), floats.value_or(false), width,
                   placement.value_or(Placement::besideFocus), std::move(strip));
}

// ---- Config: decoding -------------------------------------------------------------------------

std::optional<ConfigDecoding> Config::decode(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return std::nullopt;
    return decode(*value);
}

// An empty object is accepted and gives the defaults, because nothing fell back. An object holding
// only {"gap": "wide"} has read 0 and one fallback, so it gives none.
std::optional<Config> Config::fromJson(const json::Value& value) {
    auto decoded = decode(value);
    // Settings of which not one value can be read are none: taking them would put every default
    // in place of what the user has.
    if (!decoded || (decoded->read == 0 && !decoded->fellBack.empty())) return std::nullopt;
    return std::move(decoded->config);
}

std::optional<ConfigDecoding> Config::decode(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    ConfigDecoding out;
    Config& c = out.config;

    // A member counts only when present and not null; null reads like a missing key.
    auto present = [&value](const char* key) -> const json::Value* {
        const json::Value* m = json::member(value, key);
        return m && !m->is_null() ? m : nullptr;
    };
    // Takes a readable value; an unreadable one leaves the fallback and is reported.
    auto take = [&](const char* key, auto& field, auto reader) {
        // A missing or null key touches neither `read` nor `fellBack`: the field keeps its
        // fallback without a report.
        const json::Value* m = present(key);
        if (!m) return;
        if (auto v = reader(*m)) {
            field = std::move(*v);
            ++out.read;
        } else {
            out.fellBack.emplace_back(key);
            // The raw JSON is kept next to the key, so the caller still has what the field could
            // not take.
            out.unreadable[key] = *m;
        }
    };
    auto readBool = [](const json::Value& v) { return json::readBool(v); };
    auto readInt = [](const json::Value& v) { return json::readInteger<int>(v); };
    // In these two readers the outer optional says whether the value could be read, and the inner
    // one is the type of the field itself.
    auto readOptDouble = [](const json::Value& v) -> std::optional<std::optional<double>> {
        auto d = readFiniteDouble(v);
        if (!d) return std::nullopt;
        return std::optional<double>(*d);
    };
    auto readOptString = [](const json::Value& v) -> std::optional<std::optional<std::string>> {
        auto s = json::readString(v);
        if (!s) return std::nullopt;
        return std::optional<std::string>(std::move(*s));
    };

    // Keys written by earlier versions give the fallbacks of stripIndicator and appRules. They count
    // together: one of the wrong type voids both.
    {
        const json::Value* minimap = present("minimap");
        const json::Value* floating = present("floatingApps");
        std::optional<bool> legacyMinimap = minimap ? json::readBool(*minimap) : std::nullopt;
        std::optional<std::vector<std::string>> legacyFloating =
            floating ? readStrings(*floating) : std::nullopt;
        // With "minimap" false and "floatingApps" ["a.b"], `read` grows by 2, the indicator goes
        // off and one floating rule is added. If "floatingApps" were 5 instead, neither key would
        // be applied or counted, and neither would appear in `fellBack`.
        bool usable = (!minimap || legacyMinimap) && (!floating || legacyFloating);
        if (usable) out.read += (minimap ? 1 : 0) + (floating ? 1 : 0);
        if (usable) {
            // Only false changes anything; true leaves the indicator's default. This must come
            // before the take() calls below, so that a stored "stripIndicator" or "appRules"
            // replaces these fallbacks, the rules as a whole list.
            if (legacyMinimap && !*legacyMinimap) c.stripIndicator = StripIndicator::off;
            if (legacyFloating)
                for (const auto& bundle : *legacyFloating)
                    c.appRules.emplace_back(bundle, std::nullopt, true);
        }
    }
    // toJson leaves these two out when they are none, so a missing key has to mean none here,
    // whatever a fresh Config holds. Otherwise a cleared value could come back on the next load.
    c.borderRadius.reset();
    c.scratchpadApp.reset();
    // Bindings stored without a version predate versioning: they are first-generation ones.
    c.bindingsVersion = 1;

    // Each key must be spelled as in toJson, or the value is lost on a round trip. Numbers out of
    // range are taken as they are and count as read; bounding them is left to the usable...
    // methods.
    take("gap", c.gap, readFiniteDouble);
    take("defaultWidth", c.defaultWidth, readFiniteDouble);
    take("learnWidths", c.learnWidths, readBool);
    take("presetWidths", c.presetWidths, readDoubles);
    take("centerMode", c.centerMode, readCenterMode);
    take("animate", c.animate, readBool);
    take("animationDuration", c.animationDuration, readFiniteDouble);
    take("focusBorder", c.focusBorder, readBool);
    take("borderWidth", c.borderWidth, readFiniteDouble);
    take("borderColor", c.borderColor, readColor);
    take("borderRadius", c.borderRadius, readOptDouble);
    take("dimInactive", c.dimInactive, readBool);
    take("dimAmount", c.dimAmount, readFiniteDouble);
    take("stripIndicator", c.stripIndicator, enumReader(kStripIndicatorNames));
    take("stripIndicatorAlways", c.stripIndicatorAlways, readBool);
    take("edgeTabs", c.edgeTabs, readBool);
    take("decorationsInCaptures", c.decorationsInCaptures, readBool);
    take("overviewPreviews", c.overviewPreviews, readBool);
    take("timelineOnModifiers", c.timelineOnModifiers, readBool);
    take("timelineLabels", c.timelineLabels, enumReader(kTimelineLabelsNames));
    take("timelineLook", c.timelineLook, enumReader(kTimelineLookNames));
    take("swipeEnabled", c.swipeEnabled, readBool);
    take("swipeFingers", c.swipeFingers, readInt);
    take("swipeSensitivity", c.swipeSensitivity, readFiniteDouble);
    take("chordScroll", c.chordScroll, readBool);
    take("ownSizeWindows", c.ownSizeWindows, enumReader(kOwnSizeWindowsNames));
    take("focusFollowsMouse", c.focusFollowsMouse, readBool);
    take("mouseFollowsFocus", c.mouseFollowsFocus, readBool);
    take("appRules", c.appRules, readRules);
    take("scratchpadApp", c.scratchpadApp, readOptString);
    take("disabledDisplays", c.disabledDisplays, readStrings);
    take("bindings", c.bindings, readBindings);
    take("hasCompletedOnboarding", c.hasCompletedOnboarding, readBool);
    take("detailedLogging", c.detailedLogging, readBool);
    take("bindingsVersion", c.bindingsVersion, readInt);

    // Shortcuts stored under older default tables move to today's defaults, one generation at a time.
    const Bindings current = defaultBindings();
    // The steps chain: version 1 or lower runs this one and the next and ends at 3, version 2 runs
    // only the next, and 3 or higher runs neither. Both need the bindings and their version to
    // have been read already.
    if (c.bindingsVersion <= 1) {
        replaceOldDefaults(c.bindings, punctuationDefaults(), current);
        c.bindingsVersion = 2;
    }
    if (c.bindingsVersion == 2) {
        replaceOldDefaults(c.bindings, version2SizeDefaults(), current);
        c.bindingsVersion = 3;
    }
    // Actions new since the bindings were stored get their defaults; an empty list stays empty.
    for (const auto& [action, combos] : current)
        c.bindings.try_emplace(action, combos);

    // One message names all the keys that fell back, such as "gap, bindings". The values
    // themselves are not logged.
    if (!out.fellBack.empty()) {
        brevant::Log::lifecycle().error([&] {
            std::string keys;
            for (const auto& k : out.fellBack)
                keys += (keys.empty() ? "" : ", ") + k;
            return "Settings: unreadable values took their defaults: " + keys;
        });
    }
    return out;
}

void Config::replaceOldDefaults(Bindings& bindings, const Bindings& oldDefaults, const Bindings& current) {
    for (const auto& [action, oldList] : oldDefaults) {
        auto entry = bindings.find(action);
        // Only a list equal to the old default in full, order included, counts as untouched by the
        // user. If the old default is [A] and today's is [B], a stored [A] becomes [B], while [A,
        // C] stays.
        if (entry == bindings.end() || entry->second != oldList) continue;
        // An action that no longer has a default is dropped along with its old list. Erasing here
        // does not disturb the loop, which walks the other map.
        if (auto now = current.find(action); now != current.end())
            entry->second = now->second;
        else
            bindings.erase(entry);
    }
}

// ---- Config: encoding -------------------------------------------------------------------------

json::Ordered Config::toJson() const {
    // The mirror of decode(): a new field needs a line in both, under the same key and with a type
    // its reader accepts. Stored values are written unbounded, so what the user set survives even
    // when the engine uses something else.
    json::Ordered o = json::Ordered::object();
    o["gap"] = gap;
    o["defaultWidth"] = defaultWidth;
    o["learnWidths"] = learnWidths;
    o["presetWidths"] = presetWidths;
    o["centerMode"] = std::string(toString(centerMode));
    o["animate"] = animate;
    o["animationDuration"] = animationDuration;
    o["focusBorder"] = focusBorder;
    o["borderWidth"] = borderWidth;
    json::Ordered color = json::Ordered::object();
    color["r"] = borderColor.r;
    color["g"] = borderColor.g;
    color["b"] = borderColor.b;
    color["a"] = borderColor.a;
    o["borderColor"] = std::move(color);
    if (borderRadius) o["borderRadius"] = *borderRadius;
    o["dimInactive"] = dimInactive;
    o["dimAmount"] = dimAmount;
    o["stripIndicator"] = std::string(toString(stripIndicator));
    o["stripIndicatorAlways"] = stripIndicatorAlways;
    o["edgeTabs"] = edgeTabs;
    o["decorationsInCaptures"] = decorationsInCaptures;
    o["overviewPreviews"] = overviewPreviews;
    o["timelineOnModifiers"] = timelineOnModifiers;
    o["timelineLabels"] = std::string(toString(timelineLabels));
    o["timelineLook"] = std::string(toString(timelineLook));
    o["swipeEnabled"] = swipeEnabled;
    o["swipeFingers"] = swipeFingers;
    o["swipeSensitivity"] = swipeSensitivity;
    o["chordScroll"] = chordScroll;
    o["ownSizeWindows"] = std::string(toString(ownSizeWindows));
    o["focusFollowsMouse"] = focusFollowsMouse;
    o["mouseFollowsFocus"] = mouseFollowsFocus;
    json::Ordered rules = json::Ordered::array();
    for (const auto& r : appRules)
        rules.push_back(r.toJson());
    o["appRules"] = std::move(rules);
    if (scratchpadApp) o["scratchpadApp"] = *scratchpadApp;
    o["disabledDisplays"] = disabledDisplays;
    json::Ordered keys = json::Ordered::object();
    // An action without combos is written as an empty array, not left out. If it were missing,
    // decode() would give the action its default shortcuts again.
    for (const auto& [action, combos] : bindings) {
        json::Ordered list = json::Ordered::array();
        for (const auto& combo : combos)
            list.push_back(combo.toJson());
        keys[action] = std::move(list);
    }
    o["bindings"] = std::move(keys);
    o["hasCompletedOnboarding"] = hasCompletedOnboarding;
    o["detailedLogging"] = detailedLogging;
    // Without this number decode() would take the bindings for version 1 and replace every list
    // that happens to equal an old default.
    o["bindingsVersion"] = bindingsVersion;
    return o;
}

// ---- Config: rule lookups ----------------------------------------------------------------------

const AppRule* Config::rule(std::string_view bundleID) const {
    // The first match in list order wins, and rules with a title part are passed over. The pointer
    // leads into `appRules`, so it must not be kept across a change to that list.
    for (const auto& r : appRules)
        if (r.bundleID == bundleID && !r.titleContains) return &r;
    return nullptr;
}

// A matching title rule beats the app's general rule even when it stands later in the list. With a
// general rule first and an "Inbox" rule second, the title "inbox (3)" gets the second and
// "Drafts" the first.
const AppRule* Config::rule(std::string_view bundleID, std::string_view title) const {
    for (const auto& r : appRules)
        if (r.bundleID == bundleID && r.titleContains && r.applies(title)) return &r;
    return rule(bundleID);
}

// When this is false, the title makes no difference for the app: both overloads of rule() return
// the same rule.
bool Config::hasTitleRules(std::string_view bundleID) const {
    return std::any_of(appRules.begin(), appRules.end(),
                       [&](const AppRule& r) { return r.bundleID == bundleID && r.titleContains; });
}

// These are rule ids, so a floating rule with a title part appears as bundle ID, line break and
// title, not as a plain bundle ID.
std::vector<std::string> Config::floatRules() const {
    std::vector<std::string> out;
    for (const auto& r : appRules)
        if (r.float_) out.push_back(r.id());
    return out;
}

// ---- Config: usable values ---------------------------------------------------------------------

namespace {

// A stored value the engine had to bound is said once per setting and value, not on every use.
std::mutex boundedMutex;
// Made on first use. Callers must hold `boundedMutex` for as long as they use the returned
// reference.
std::set<std::pair<std::string, std::string>>& boundedLogged() {
    static std::set<std::pair<std::string, std::string>> logged;
    return logged;
}

// The text also serves as the key in the set of logged values. NaN has no place in the order of
// doubles, but as "nan" it is found again and logged once.
std::string numberText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    return json::formatDouble(value);
}

} // namespace

void Config::noteBounded(std::string_view setting, double stored, double used) {
    {
        std::lock_guard lock(boundedMutex);
        // The value used is not part of the key: a gap of -5 is logged the first time only, even
        // if a later call bounds it differently, while -8 is logged anew. The lock ends with this
        // block, so the message is written without holding it.
        if (!boundedLogged().emplace(std::string(setting), numberText(stored)).second) return;
    }
    brevant::Log::lifecycle().error("The setting \"" + std::string(setting) + "\" is " + numberText(stored) +
                                    ", which cannot be used as it is; " + numberText(used) +
                                    " is used instead (the stored value is kept).");
}

void Config::resetBoundedNotesForTesting() {
    std::lock_guard lock(boundedMutex);
    boundedLogged().clear();
}

double Config::usableWidthFraction(double fraction) {
    // NaN has to be caught first, since std::clamp would hand it back unchanged. Infinities need
    // no such care; they end up at the limits, and 1.7 becomes 1.0.
    if (std::isnan(fraction)) return 0.5;
    return std::clamp(fraction, minimumWidthFraction, 1.0);
}

double Config::usableGap() const {
    // A negative gap becomes 0 and one that is too large the maximum, but NaN and the infinities
    // take the default of a fresh Config, not a limit.
    const double used = std::isfinite(gap) ? std::clamp(gap, 0.0, maximumGap) : Config{}.gap;
    if (!(used == gap)) noteBounded("gap", gap, used);
    return used;
}

double Config::usableDefaultWidth() const {
    const double used = usableWidthFraction(defaultWidth);
    if (!(used == defaultWidth)) noteBounded("defaultWidth", defaultWidth, used);
    return used;
}

// Keeps the number and order of the presets, so a position in this list is the same position in
// the stored one. Bounding can make neighbours equal: 1.5 and 2 both come out as 1.0.
std::vector<double> Config::usablePresetWidths() const {
    std::vector<double> out;
    out.reserve(presetWidths.size());
    for (double w : presetWidths) {
        out.push_back(usableWidthFraction(w));
        if (!(out.back() == w)) noteBounded("presetWidths", w, out.back());
    }
    return out;
}

// Zero is a valid result, and Animator::move takes a duration of zero as not animated.
double Config::usableAnimationDuration() const {
    double used = std::isfinite(animationDuration)
                      ? std::clamp(animationDuration, 0.0, maximumAnimationDuration)
                      : Config{}.animationDuration;
    if (!(used == animationDuration)) noteBounded("animationDuration", animationDuration, used);
    return used;
}

double Config::usableSwipeSensitivity() const {
    double used = std::isfinite(swipeSensitivity) ? std::clamp(swipeSensitivity, 0.0, maximumSwipeSensitivity)
                                                  : Config{}.swipeSensitivity;
    if (!(used == swipeSensitivity)) noteBounded("swipeSensitivity", swipeSensitivity, used);
    return used;
}

double Config::usableGap(double visibleHeight, double viewportWidth) const {
    const double gap = usableGap();
    // The gap may take at most a quarter of either side. With a height of 400 and a width of 300
    // the limits are 100 and 75, so a gap of 90 comes down to 75. A side that is not finite or not
    // positive sets no limit.
    double limit = std::numeric_limits<double>::infinity();
    if (std::isfinite(visibleHeight) && visibleHeight > 0) limit = std::min(limit, visibleHeight / 4);
    if (std::isfinite(viewportWidth) && viewportWidth > 0) limit = std::min(limit, viewportWidth / 4);
    if (!(gap > limit)) return gap;
    // The note goes by the member, the stored value, and not by the local `gap` already bounded
    // above. If usableGap() has logged that value, this call adds nothing.
    noteBounded("gap", this->gap, limit);
    return limit;
}

// Bounded from below only; a large number is passed on as it is.
int Config::usableSwipeFingers() const {
    const int used = std::max(swipeFingers, minimumSwipeFingers);
    if (used != swipeFingers) noteBounded("swipeFingers", swipeFingers, used);
    return used;
}

// Uses the gap without the limit that depends on the screen, as no sizes are known here; that
// limit comes from the overload taking a height and a width.
LayoutConfig Config::layout() const {
    return LayoutConfig{usableGap(), centerMode, tabBarHeight};
}

InputOptions Config::inputOptions() const {
    InputOptions options;
    // With swiping off the finger count keeps the default of InputOptions, and a stored count that
    // is too low is not logged, since it is not used.
    if (swipeEnabled) options.swipeFingers = usableSwipeFingers();
    options.pointerMoves = focusFollowsMouse;
    options.chordScroll = chordScroll;
    return options;
}

} // namespace varandel
