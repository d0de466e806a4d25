/*
 * Turns raw window properties into typed values without trusting their type, format or length.
 * propertyBytes() wraps a reply as a view, and most list decoders go through propertyItems32(),
 * which yields an empty list for anything that is not 32-bit data; each decoder then checks the
 * item count before it indexes. Data that does not fit gives an empty value, a default or none,
 * never an error. Only the view from propertyBytes() depends on the reply; the decoded results own
 * their data.
 */
#include "Host/Desktop/PropertyDecoders.h"

#include <cstring>

namespace host {

namespace {

// Flags of WM_NORMAL_HINTS and WM_HINTS (ICCCM).
constexpr std::uint32_t sizeHintMin = 16;
constexpr std::uint32_t sizeHintMax = 32;
constexpr std::uint32_t sizeHintIncrements = 64;
constexpr std::uint32_t sizeHintBase = 256;
constexpr std::uint32_t hintInput = 1;
constexpr std::uint32_t hintState = 2;
// A value of the state field, not a flag bit, so it is compared whole.
constexpr std::uint32_t iconicState = 3;

// A size from two signed fields; none when either side is negative.
std::optional<Size> signedSize(std::uint32_t width, std::uint32_t height) {
    // Reinterprets the item as signed: 0xFFFFFFFF becomes -1 and the size is dropped. Zero passes.
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    if (w < 0 || h < 0) return std::nullopt;
    return Size{static_cast<double>(w), static_cast<double>(h)};
}

} // namespace

PropertyBytes propertyBytes(const xcb_get_property_reply_t* reply) {
    // The empty result has type none, just like a property the window does not have, so present()
    // is false for both.
    if (!reply) return {};
    const int length = xcb_get_property_value_length(reply);
    return {reply->type, reply->format,
            std::string_view(static_cast<const char*>(xcb_get_property_value(reply)),
                             length > 0 ? static_cast<std::size_t>(length) : 0)};
}

std::vector<std::uint32_t> propertyItems32(const PropertyBytes& property) {
    std::vector<std::uint32_t> items;
    if (!property.present() || property.format != 32) return items;
    // Rounds down: 10 bytes give two items.
    items.resize(property.bytes.size() / 4);
    // Copied rather than cast: the bytes need not be aligned for 32-bit reads.
    if (!items.empty()) std::memcpy(items.data(), property.bytes.data(), items.size() * 4);
    return items;
}

std::string decodePropertyText(const PropertyBytes& property) {
    if (!property.present() || property.format != 8) return {};
    const std::string bytes(property.bytes);
    // The text is converted by its declared type, so the result is UTF-8 either way.
    if (property.type == XCB_ATOM_STRING) return latin1ToUtf8(bytes);
    return sanitizedUtf8(bytes);
}

std::optional<std::int32_t> decodePid(const PropertyBytes& property) {
    const auto words = propertyItems32(property);
    // The upper limit keeps the cast below from turning negative.
    if (words.empty() || words[0] == 0 || words[0] > 0x7fffffffu) return std::nullopt;
    return static_cast<std::int32_t>(words[0]);
}

std::string decodeTitle(const PropertyBytes& netName, const PropertyBytes& name) {
    // Presence decides, not content: an empty _NET_WM_NAME gives an empty title and WM_NAME is not
    // consulted.
    if (netName.present()) return decodePropertyText(netName);
    if (name.present()) return decodePropertyText(name);
    return {};
}

std::pair<std::string, std::string> decodeClass(const PropertyBytes& property) {
    if (!property.present() || property.format != 8) return {};
    const std::string_view raw = property.bytes;
    const std::size_t nul = raw.find('\0');
    std::pair<std::string, std::string> out;
    // Without a NUL, `nul` is npos and the whole text becomes the instance; the class then stays
    // empty.
    out.first = latin1ToUtf8(std::string(raw.substr(0, nul)));
    if (nul != std::string_view::npos) {
        // `nul` is a valid index, so nul + 1 is at most the length and substr() cannot throw. A
        // missing final NUL is accepted here too.
        const std::string_view rest = raw.substr(nul + 1);
        out.second = latin1ToUtf8(std::string(rest.substr(0, rest.find('\0'))));
    }
    return out;
}

SizeHints decodeSizeHints(const PropertyBytes& property) {
    SizeHints hints;
    const auto words = propertyItems32(property);
    // Nine items reach to the end of the maximum size. The later fields need a longer list and are
    // checked one by one, so 15 items can give increments but no base size.
    if (words.size() < 9) return hints;
    if (words[0] & sizeHintMin) hints.minimum = signedSize(words[5], words[6]);
    if (words[0] & sizeHintMax) hints.maximum = signedSize(words[7], words[8]);
    if ((words[0] & sizeHintIncrements) && words.size() >= 11) hints.increment = signedSize(words[9], words[10]);
    if ((words[0] & sizeHintBase) && words.size() >= 17) hints.base = signedSize(words[15], words[16]);
    return hints;
}

InputHints decodeHints(const PropertyBytes& property) {
    InputHints hints;
    const auto words = propertyItems32(property);
    // Flags, input and state are the first three items. A field whose flag is not set keeps its
    // default, so a window that says nothing accepts input.
    if (words.size() < 3) return hints;
    if (words[0] & hintInput) hints.acceptsInput = words[1] != 0;
    if (words[0] & hintState) hints.startsIconic = words[2] == iconicState;
    return hints;
}

std::optional<Strut> decodeStrut(const PropertyBytes& partial, const PropertyBytes& full, double screenWidth,
                                 double screenHeight) {
    const auto partialWords = propertyItems32(partial);
    // A partial strut with fewer than twelve items is not used in part; the plain one is tried
    // instead.
    if (partialWords.size() >= 12) return parseStrut(partialWords, screenWidth, screenHeight);
    const auto fullWords = propertyItems32(full);
    if (fullWords.size() >= 4) return parseStrut(fullWords, screenWidth, screenHeight);
    return std::nullopt;
}

std::vector<xcb_atom_t> decodeAtoms(const PropertyBytes& property) {
    return propertyItems32(property);
}

xcb_window_t decodeTransientFor(const PropertyBytes& property) {
    const auto words = propertyItems32(property);
    if (words.empty()) return XCB_WINDOW_NONE;
    return words[0];
}

std::optional<IconPixels> decodeIcon(const std::vector<std::uint32_t>& words, int preferred) {
    constexpr std::uint32_t maxSide = 1024;
    std::optional<IconPixels> best;
    size_t at = 0;
    while (at + 2 <= words.size()) {
        const std::uint32_t w = words[at], h = words[at + 1];
        // The walk cannot continue past a bad size, since the size is what tells where the next
        // image starts.
        if (w == 0 || h == 0 || w > maxSide || h > maxSide) break;
        const size_t count = size_t(w) * size_t(h);
        // Written as a subtraction from the size, which the loop condition keeps from going below
        // zero.
        if (count > words.size() - at - 2) break;
        const int width = static_cast<int>(w);
        // Below `preferred` a wider image wins; from there on only a narrower one that still
        // reaches it. With 32 preferred, widths 16, 64 and 48 select 16, then 64, then 48. Of
        // equal widths the first stays.
        bool better = !best || (best->width < preferred ? width > best->width
                                                        : width >= preferred && width < best->width);
        if (better) {
            auto first = words.begin() + static_cast<std::ptrdiff_t>(at + 2);
            best = IconPixels{width, static_cast<int>(h),
                              std::vector<std::uint32_t>(first, first + static_cast<std::ptrdiff_t>(count))};
        }
        // Skips the two size items and the pixels, whether or not the image was taken.
        at += 2 + count;
    }
    return best;
}

} // namespace host
