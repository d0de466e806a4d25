/*
 * Decodes hand-written window property bytes into sizes, text, process ids, struts, atoms and
 * window ids, and checks each result against a literal value. Most inputs go through the same
 * path: one helper packs numbers into 32-bit items, another wraps those bytes with a type and
 * format, and a decoder reads the wrapped value. The cases cover good input as well as short,
 * mistyped, wrongly formatted or negative input, which must give an empty or default result. The
 * size fitting cases start from already decoded hints instead. No test shares state with another.
 */
#include "Host/Desktop/PropertyDecoders.h"
#include "Host/Desktop/WindowServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace property_decoders_tests {
namespace {

using host::PropertyBytes;

// The bytes of 32-bit items as the server sends them to us (our own byte order).
std::string items(const std::vector<std::int64_t>& values) {
    // Values are 64-bit so a case can write both -1 and 0x80000000. The cast wraps modulo 2^32, so
    // -1 becomes the bytes of 0xFFFFFFFF.
    std::string bytes(values.size() * 4, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto v = static_cast<std::uint32_t>(values[i]);
        std::memcpy(bytes.data() + i * 4, &v, 4);
    }
    return bytes;
}

// The bytes arrive as a view, so their string has to outlive the use of the result. Callers here
// either name the string or decode within the same full expression, which keeps a temporary from
// items() alive long enough.
PropertyBytes words(xcb_atom_t type, std::string_view bytes) {
    return {type, 32, bytes};
}

TEST(PropertyDecoders, ItemsAreWholeThirtyTwoBitItemsOfFormatThirtyTwoOnly) {
    // Six bytes hold the whole item 7 and only half of the 9.
    const std::string six = items({7, 9}).substr(0, 6);
    EXPECT_EQ(host::propertyItems32(words(XCB_ATOM_CARDINAL, six)), std::vector<std::uint32_t>{7})
        << "a part item at the end is left out";
    const std::string two = items({7, 9});
    // The same eight bytes, readable above as items, give nothing once the format is 8 or 16 or
    // the type is none.
    EXPECT_TRUE(host::propertyItems32({XCB_ATOM_CARDINAL, 8, two}).empty());
    EXPECT_TRUE(host::propertyItems32({XCB_ATOM_CARDINAL, 16, two}).empty());
    EXPECT_TRUE(host::propertyItems32({XCB_ATOM_NONE, 32, two}).empty());
    // Items that do not start on a four-byte boundary are read all the same.
    const std::string shifted = "x" + two;
    const PropertyBytes unaligned{XCB_ATOM_CARDINAL, 32, std::string_view(shifted).substr(1)};
    EXPECT_EQ(host::propertyItems32(unaligned), (std::vector<std::uint32_t>{7, 9}));
}

TEST(PropertyDecoders, NegativeSizeHintsAreNoSizes) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> hints;
        std::optional<host::Size> minimum, maximum;
    };
    // Word 0 holds the flags, 16 for the minimum in words 5-6 and 32 for the maximum in words 7-8.
    // One negative side drops its whole pair but leaves the other pair alone, while a zero side is
    // kept. The short case stops after word 7, and even the minimum, whose words are all there, is
    // then not reported.
    const Case cases[] = {
        {"both", {16 | 32, 0, 0, 0, 0, 300, 200, 640, 480}, host::Size{300, 200}, host::Size{640, 480}},
        {"negative minimum width",
         {16 | 32, 0, 0, 0, 0, -1, 200, 640, 480},
         std::nullopt,
         host::Size{640, 480}},
        {"negative maximum height",
         {16 | 32, 0, 0, 0, 0, 300, 200, 640, -5},
         host::Size{300, 200},
         std::nullopt},
        {"largest signed", {16, 0, 0, 0, 0, 2147483647, 0, 0, 0}, host::Size{2147483647, 0}, std::nullopt},
        {"flags say none", {0, 0, 0, 0, 0, 300, 200, 640, 480}, std::nullopt, std::nullopt},
        {"too short", {16 | 32, 0, 0, 0, 0, 300, 200, 640}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto hints = host::decodeSizeHints(words(XCB_ATOM_WM_SIZE_HINTS, items(c.hints)));
        EXPECT_EQ(hints.minimum, c.minimum) << c.name;
        EXPECT_EQ(hints.maximum, c.maximum) << c.name;
    }
}

TEST(PropertyDecoders, SizeHintsCarryResizeStepsAndBase) {
    // flags: minimum 16, increments 64, base 256; words 9-10 steps, 15-16 base.
    const auto both = host::decodeSizeHints(words(
        XCB_ATOM_WM_SIZE_HINTS, items({16 | 64 | 256, 0, 0, 0, 0, 20, 30, 0, 0, 7, 13, 0, 0, 0, 0, 4, 6, 0})));
    EXPECT_EQ(both.increment, (host::Size{7, 13}));
    EXPECT_EQ(both.base, (host::Size{4, 6}));
    EXPECT_EQ(both.minimum, (host::Size{20, 30}));
    // Steps without a base; a base flagged in a property too short to hold it is none.
    const auto stepsOnly =
        host::decodeSizeHints(words(XCB_ATOM_WM_SIZE_HINTS, items({64 | 256, 0, 0, 0, 0, 0, 0, 0, 0, 9, 18})));
    EXPECT_EQ(stepsOnly.increment, (host::Size{9, 18}));
    EXPECT_EQ(stepsOnly.base, std::nullopt);
    // These are the words of the first list with only flag 16 set: steps and base are present in
    // the data, but the flags decide whether they count.
    const auto unflagged = host::decodeSizeHints(
        words(XCB_ATOM_WM_SIZE_HINTS, items({16, 0, 0, 0, 0, 20, 30, 0, 0, 7, 13, 0, 0, 0, 0, 4, 6, 0})));
    EXPECT_EQ(unflagged.increment, std::nullopt);
    EXPECT_EQ(unflagged.base, std::nullopt);
}

// The window server fits a written size to the hints it keeps, as the window would take it.
TEST(PropertyDecoders, SizesAreFittedToStepsThenMinimumAndMaximum) {
    using host::Size;
    struct Case {
        const char* name;
        host::SizeHints hints;
        Size asked, fitted;
    };
    // Steps count from the base and round down: 951 - 4 = 947 holds 135 steps of 7, giving 945 + 4
    // = 949, and 1040 - 6 = 1034 holds 79 steps of 13, giving 1033. Without a base the minimum
    // takes its place: 10 + 11 * 8 = 98. Rounding comes first, since 99.6 cut straight to steps of
    // 10 would give 90, not 100. With no hints at all even the fraction in 951.4 survives.
    const Case cases[] = {
        {"no hints", {}, {951.4, 1040}, {951.4, 1040}},
        {"steps from the base", {std::nullopt, std::nullopt, Size{7, 13}, Size{4, 6}}, {951, 1040}, {949, 1033}},
        {"steps from the minimum without a base",
         {Size{10, 10}, std::nullopt, Size{8, 16}, std::nullopt},
         {100, 100},
         {98, 90}},
        {"asked below the base keeps it", {std::nullopt, std::nullopt, Size{8, 16}, Size{50, 50}}, {40, 45}, {40, 45}},
        {"rounded before stepping", {std::nullopt, std::nullopt, Size{10, 10}, Size{0, 0}}, {99.6, 100.4}, {100, 100}},
        {"a step of one only rounds", {std::nullopt, std::nullopt, Size{1, 1}, Size{0, 0}}, {99.5, 80}, {100, 80}},
        {"minimum", {Size{300, 200}, std::nullopt, std::nullopt, std::nullopt}, {120, 150}, {300, 200}},
        {"maximum", {std::nullopt, Size{640, 480}, std::nullopt, std::nullopt}, {951, 1040}, {640, 480}},
        {"maximum of zero is none", {std::nullopt, Size{0, 0}, std::nullopt, std::nullopt}, {951, 1040}, {951, 1040}},
        {"fixed size", {Size{300, 200}, Size{300, 200}, std::nullopt, std::nullopt}, {951, 1040}, {300, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::fitToHints(c.asked, c.hints), c.fitted) << c.name;
}

TEST(PropertyDecoders, TextClassTitleAndProcess) {
    const std::string latin1 = "caf\xe9";
    // A STRING property is read as Latin-1, so the single byte E9 becomes the two UTF-8 bytes C3
    // A9. The next case has another type and its bytes are taken as UTF-8.
    EXPECT_EQ(host::decodePropertyText({XCB_ATOM_STRING, 8, latin1}), "caf\xc3\xa9");
    EXPECT_EQ(host::decodePropertyText({300, 8, "ok\xff"}), "ok\xef\xbf\xbd") << "bad UTF-8 becomes U+FFFD";
    EXPECT_EQ(host::decodePropertyText({300, 32, "abcd"}), "") << "text is format 8 only";

    // The explicit length 12 keeps the embedded and final zero bytes, which a plain literal
    // conversion would cut at the first one. The second string has no terminator and no second
    // part, so its class half comes out empty.
    const std::string both("xterm\0XTerm\0", 12), one("xterm", 5), empty;
    EXPECT_EQ(host::decodeClass({XCB_ATOM_STRING, 8, both}),
              (std::pair<std::string, std::string>{"xterm", "XTerm"}));
    EXPECT_EQ(host::decodeClass({XCB_ATOM_STRING, 8, one}),
              (std::pair<std::string, std::string>{"xterm", ""}));
    EXPECT_EQ(host::decodeClass({XCB_ATOM_STRING, 32, both}), (std::pair<std::string, std::string>{}));
    EXPECT_EQ(host::decodeClass({XCB_ATOM_NONE, 0, empty}), (std::pair<std::string, std::string>{}));

    const PropertyBytes net{300, 8, "Net"}, plain{XCB_ATOM_STRING, 8, "Plain"}, none{};
    // The first property wins when both hold text; the second is used only when the first is
    // absent.
    EXPECT_EQ(host::decodeTitle(net, plain), "Net");
    EXPECT_EQ(host::decodeTitle(none, plain), "Plain");
    EXPECT_EQ(host::decodeTitle(none, none), "");

    EXPECT_EQ(host::decodePid(words(XCB_ATOM_CARDINAL, items({4242}))), 4242);
    // Zero is no process id, and 0x80000000 is one past the largest signed 32-bit value, so
    // neither is reported.
    EXPECT_EQ(host::decodePid(words(XCB_ATOM_CARDINAL, items({0}))), std::nullopt);
    EXPECT_EQ(host::decodePid(words(XCB_ATOM_CARDINAL, items({0x80000000}))), std::nullopt);
    EXPECT_EQ(host::decodePid(words(XCB_ATOM_CARDINAL, "")), std::nullopt);
}

TEST(PropertyDecoders, HintsStrutsAtomsAndTransience) {
    // The first word is the flags. With them clear, the same later words are ignored and the
    // defaults {true, false} stand; a property of two words gives those defaults too, although its
    // flags are set.
    EXPECT_EQ(host::decodeHints(words(XCB_ATOM_WM_HINTS, items({3, 0, 3}))), (host::InputHints{false, true}));
    EXPECT_EQ(host::decodeHints(words(XCB_ATOM_WM_HINTS, items({0, 0, 3}))), (host::InputHints{true, false}));
    EXPECT_EQ(host::decodeHints(words(XCB_ATOM_WM_HINTS, items({3, 0}))), (host::InputHints{true, false}));

    // The partial form has twelve words: word 3 is the bottom depth and word 11 the end of its
    // span. The plain form has just the four depths, with the top in word 2.
    const auto partial = items({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1919});
    const auto full = items({0, 0, 24, 0});
    auto strut =
        host::decodeStrut(words(XCB_ATOM_CARDINAL, partial), words(XCB_ATOM_CARDINAL, full), 1920, 1080);
    ASSERT_TRUE(strut);
    EXPECT_EQ(strut->bottom, 32);
    EXPECT_EQ(strut->bottomEndX, 1919);
    // 44 bytes are eleven words, one too few for the partial form. The plain form carries no span,
    // so the end comes from the screen width: 1920 - 1 = 1919.
    strut = host::decodeStrut(words(XCB_ATOM_CARDINAL, partial.substr(0, 44)), words(XCB_ATOM_CARDINAL, full),
                              1920, 1080);
    ASSERT_TRUE(strut) << "a short partial strut falls back to the plain one";
    EXPECT_EQ(strut->top, 24);
    EXPECT_EQ(strut->topEndX, 1919) << "the plain form reserves along the whole edge";
    // Twelve bytes are three of the four words needed, and there is no partial form to use
    // instead.
    EXPECT_FALSE(host::decodeStrut({}, words(XCB_ATOM_CARDINAL, full.substr(0, 12)), 1920, 1080));

    EXPECT_EQ(host::decodeAtoms(words(XCB_ATOM_ATOM, items({301, 302}))),
              (std::vector<xcb_atom_t>{301, 302}));
    EXPECT_EQ(host::decodeTransientFor(words(XCB_ATOM_WINDOW, items({0x400001}))), 0x400001u);
    EXPECT_EQ(host::decodeTransientFor(words(XCB_ATOM_WINDOW, "")),
              static_cast<xcb_window_t>(XCB_WINDOW_NONE));
}

} // namespace
} // namespace property_decoders_tests
