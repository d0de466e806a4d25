/*
 * Checks the session file format in both directions: records must encode to the exact bytes of a
 * golden file, and text must decode to equal records. Most decode cases start from one small valid
 * document and change a piece of it through replaced, so a failure points at one rule. Three
 * outcomes are kept apart: damage to the strips or the JSON rejects the document, damage to the
 * setups loses just the setups, and tolerated oddities are accepted or repaired. Decode reports
 * rejection as an empty optional, where read gives an empty session.
 */
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VarandelCore/SessionFile.h"
#include "Json/Json.h"

namespace varandel {
namespace session_file_tests {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    // Binary mode keeps line endings as they are on disk, which the byte comparison depends on. A
    // file that cannot be opened gives an empty string here, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path goldenPath() {
    return fs::path(VARANDEL_TEST_DATA) / "session" / "session.json";
}

// The records the golden file holds, built independently of any reader.
SavedSession goldenSession() {
    SavedStrip named;
    named.display = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
    // 18446744073709551615 lies far beyond 2^53, up to which a double holds every whole number, so
    // a reader going through double would return a different space.
    named.space = std::numeric_limits<std::uint64_t>::max();
    named.level = 2;
    // The slash, the quotes and the two-byte letter could each be written in more than one valid
    // JSON way; the golden bytes settle which one the encoder uses.
    named.name = "Mail / Chat \"\xC3\xBC\"";
    // The second column holds a window with number 0 and empty strings. These are real values and
    // have to come back as they are, not be treated as missing.
    named.columns = {
        SavedColumn{0.5,
                    false,
                    {1.0, 2.5},
                    {{4294967295u, "org.mozilla.Thunderbird", "Inbox \xE2\x80\x94 Work/Private"},
                     {17, "org.gnome.Terminal", "~/src: vim\tmain.cpp"}}},
        SavedColumn{1.0, true, {1.0}, {{0, "", ""}}},
    };
    named.seen = 725760000.25;

    SavedStrip plain;
    plain.display = "eDP-1";
    plain.space = 0;
    // The width needs all sixteen digits to read back as the same double. The newline, the 0x01
    // byte and the backslash cannot stand bare in a JSON string, so they test the escaping.
    plain.columns = {SavedColumn{0.3333333333333333,
                                 false,
                                 {0.6, 0.4},
                                 {{12, "a.b", std::string("Line1\nLine2\x01")}, {13, "a.b", "back\\slash"}}}};

    SavedStrip remembered;
    remembered.display = "eDP-1";
    remembered.space = 7;
    remembered.columns = {
        SavedColumn{0.75, false, {1.0}, {{12, "a.b", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}}}};
    // Zero is a real time, the first moment of 2001, and must stay distinct from a strip with no
    // time, such as the one above.
    remembered.seen = 0;

    SavedSession session;
    session.strips = {named, plain};
    // The first setup carries a time before 2001, hence the negative number. The second has no
    // displays, strips or time and still has to survive as an entry of its own.
    session.setups = {
        SavedSetup{{"37D8832A-2D66-02CA-B9F7-8F30A301B230", "eDP-1"}, {remembered}, -12.5},
        SavedSetup{{}, {}, std::nullopt},
    };
    return session;
}

// Comparing bytes also covers key order, spacing, number format and escapes, which comparing
// decoded records would miss. A change to any of these in the writer needs a matching golden file.
TEST(SessionFileGolden, EncodesByteForByte) {
    auto encoded = SessionFile::encode(goldenSession());
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*encoded, readBytes(goldenPath()));
}

TEST(SessionFileGolden, DecodesToTheSameRecordsAndRoundTrips) {
    std::string bytes = readBytes(goldenPath());
    // An unreadable golden file arrives as an empty string, so this stops the test before that
    // could look like a decoder fault.
    ASSERT_FALSE(bytes.empty());
    auto decoded = SessionFile::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, goldenSession());

    // Reading and writing again gives a document that reads back equal.
    auto again = SessionFile::encode(*decoded);
    ASSERT_TRUE(again.has_value());
    // Both sides are optionals. Since decoded is known to hold a value, an empty second result
    // fails here too.
    EXPECT_EQ(SessionFile::decode(*again), decoded);
}

TEST(SessionFileGolden, LoadsFromDiskAndMissingFilesGiveTheEmptySession) {
    EXPECT_EQ(SessionFile::load(goldenPath()), goldenSession());
    EXPECT_TRUE(SessionFile::load(goldenPath().parent_path() / "no-such-file.json").empty());
    // A folder where the file should be reads as nothing, not as an error.
    EXPECT_TRUE(SessionFile::load(goldenPath().parent_path()).empty());
}

// Keys of the first strip of an encoded session, in the order they were written.
std::vector<std::string> firstStripKeys(const SavedStrip& strip) {
    auto text = SessionFile::encode(SavedSession{{strip}, {}});
    EXPECT_TRUE(text.has_value());
    // The parser has to keep the written order, because an object type that sorts its keys would
    // hide the very thing the callers compare.
    auto parsed = json::parseOrdered(text.value_or(""));
    std::vector<std::string> keys;
    // Unreadable text gives no keys, so the caller's comparison fails instead of indexing into
    // nothing.
    if (!parsed) return keys;
    for (auto it = (*parsed)["strips"][0].begin(); it != (*parsed)["strips"][0].end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(SessionFileEncode, WritesOnlyTheKeysAStripHas) {
    SavedStrip strip;
    strip.display = "d";
    strip.space = 3;
    strip.seen = 1.5;
    strip.columns = {SavedColumn{0.5, false, {1.0}, {{1, "a", "t"}}}};

    EXPECT_EQ(firstStripKeys(strip), (std::vector<std::string>{"display", "space", "columns", "seen"}));
    // Level 0 is the absent level and is never written as a number.
    strip.level = 0;
    EXPECT_EQ(firstStripKeys(strip), (std::vector<std::string>{"display", "space", "columns", "seen"}));
    // Unlike level 0, a level of -1 is written, and an empty name counts as a name. Both go
    // between space and columns, and resetting seen removes the last key.
    strip.level = -1;
    strip.name = "";
    strip.seen.reset();
    EXPECT_EQ(firstStripKeys(strip),
              (std::vector<std::string>{"display", "space", "level", "name", "columns"}));

    // "setups" is written even when there are none.
    EXPECT_EQ(SessionFile::encode(SavedSession{}), std::string(R"({"strips":[],"setups":[]})"));
}

// JSON has no spelling for NaN or infinity, so the encoder substitutes usable values: the fallback
// width for a width, 1 for a weight, and no key for a time. The weights {inf, 2, -inf} become {1,
// 2, 1}, so a good neighbour keeps its value.
TEST(SessionFileEncode, CorrectsNumbersThatCannotBeWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SavedStrip strip;
    strip.display = "d";
    strip.columns = {SavedColumn{nan, false, {inf, 2.0, -inf}, {{1, "a", "t"}}},
                     SavedColumn{0.25, true, {nan}, {{2, "a", "u"}}}};
    strip.seen = inf;
    SavedSetup setup{{"d"}, {strip}, nan};

    auto text = SessionFile::encode(SavedSession{{strip}, {setup}});
    ASSERT_TRUE(text.has_value()) << "one bad number must not make every later save fail";
    auto back = SessionFile::decode(*text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->strips.size(), 1u);
    const SavedStrip& s = back->strips[0];
    EXPECT_EQ(s.columns[0].width, SessionFile::fallbackWidth);
    EXPECT_EQ(s.columns[0].weights, (std::vector<double>{1.0, 2.0, 1.0}));
    EXPECT_EQ(s.columns[1].width, 0.25);
    EXPECT_EQ(s.columns[1].weights, (std::vector<double>{1.0}));
    EXPECT_FALSE(s.seen.has_value());
    ASSERT_EQ(back->setups.size(), 1u);
    EXPECT_FALSE(back->setups[0].seen.has_value());
    // The same strip was also placed in the setup, so equal columns show that the corrections
    // reach strips nested there.
    EXPECT_EQ(back->setups[0].strips[0].columns, s.columns);
}

TEST(SessionFileDates, CountSecondsFrom2001) {
    using namespace std::chrono;
    EXPECT_EQ(sessionDate(sys_days{year{2001} / January / 1}), 0.0);
    // Twenty-three years with five leap days, no leap seconds.
    EXPECT_EQ(sessionDate(sys_days{year{2024} / January / 1}), (23.0 * 365 + 5) * 86400);
    // Twelve hours before the start of 2001 counts as -12 * 3600 = -43200; earlier dates go
    // negative and are not held at zero.
    EXPECT_EQ(sessionDate(sys_days{year{2000} / December / 31} + hours{12}), -43200.0);
    EXPECT_EQ(sessionDate(sys_days{year{2024} / January / 1} + milliseconds{250}), 725760000.25);
}

// A small valid document the bad-file cases below damage one piece at a time.
const char* const kValid =
    R"({"strips":[{"display":"d","space":5,"level":1,"name":"n","columns":[{"width":0.5,"tabbed":false,)"
    R"("weights":[1],"windows":[{"id":7,"bundleID":"a","title":"t"}]}],"seen":3.5}],"setups":[]})";

// Changes the first occurrence of from and leaves later ones. If from is not found, the test fails
// and the text comes back unchanged, so a misspelt pattern is reported where it happens.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct BadFile {
    const char* what;
    std::string text;
};

TEST(SessionFileDecode, DamagedDocumentsGiveTheEmptySession) {
    ASSERT_TRUE(SessionFile::decode(kValid).has_value()) << "the base document must be readable";
    const std::string v = kValid;
    // The numeric entries sit just past a limit: 18446744073709551616 is 2^64 for a space,
    // 2147483648 is 2^31 for a level and 4294967296 is 2^32 for a window number. Signs, fractions
    // and wrong types are separate entries because each could slip through a loose conversion.
    const std::vector<BadFile> cases = {
        {"empty file", ""},
        {"garbage", "\x7f"
                    "ELF\x01\x02 not json at all"},
        {"truncated", v.substr(0, v.size() / 2)},
        {"truncated by one byte", v.substr(0, v.size() - 1)},
        {"root is an array", "[" + v + "]"},
        {"root is a string", R"("strips")"},
        {"root is null", "null"},
        {"two documents", v + v},
        {"no strips", replaced(v, R"("strips")", R"("strip")")},
        {"strips is null", R"({"strips":null,"setups":[]})"},
        {"strips is an object", R"({"strips":{},"setups":[]})"},
        {"strip is a number", R"({"strips":[1]})"},
        {"no display", replaced(v, R"("display":"d",)", "")},
        {"display is a number", replaced(v, R"("display":"d")", R"("display":4)")},
        {"no space", replaced(v, R"("space":5,)", "")},
        {"space is text", replaced(v, R"("space":5)", R"("space":"5")")},
        {"space negative", replaced(v, R"("space":5)", R"("space":-5)")},
        {"space fractional", replaced(v, R"("space":5)", R"("space":5.5)")},
        {"space past 64 bits", replaced(v, R"("space":5)", R"("space":18446744073709551616)")},
        {"level is text", replaced(v, R"("level":1)", R"("level":"1")")},
        {"level fractional", replaced(v, R"("level":1)", R"("level":1.25)")},
        {"level out of range", replaced(v, R"("level":1)", R"("level":2147483648)")},
        {"name is a number", replaced(v, R"("name":"n")", R"("name":5)")},
        {"seen is text", replaced(v, R"("seen":3.5)", R"("seen":"yesterday")")},
        {"seen overflows a double", replaced(v, R"("seen":3.5)", R"("seen":1e999)")},
        {"columns is null", replaced(v, R"("columns":[)", R"("columns":null,"x":[)")},
        {"no columns", replaced(v, R"("columns")", R"("column")")},
        {"column is an array", replaced(v, R"("columns":[{)", R"("columns":[[],{)")},
        {"no width", replaced(v, R"("width":0.5,)", "")},
        {"width is text", replaced(v, R"("width":0.5)", R"("width":"half")")},
        {"tabbed is a number", replaced(v, R"("tabbed":false)", R"("tabbed":0)")},
        {"no tabbed", replaced(v, R"("tabbed":false,)", "")},
        {"weights hold text", replaced(v, R"("weights":[1])", R"("weights":["1"])")},
        {"weights hold null", replaced(v, R"("weights":[1])", R"("weights":[null])")},
        {"no weights", replaced(v, R"("weights":[1],)", "")},
        {"no windows", replaced(v, R"(,"windows":[{"id":7,"bundleID":"a","title":"t"}])", "")},
        {"window is text", replaced(v, R"("windows":[{)", R"("windows":["w",{)")},
        {"no id", replaced(v, R"("id":7,)", "")},
        {"id is text", replaced(v, R"("id":7)", R"("id":"7")")},
        {"id negative", replaced(v, R"("id":7)", R"("id":-7)")},
        {"id fractional", replaced(v, R"("id":7)", R"("id":7.5)")},
        {"id past 32 bits", replaced(v, R"("id":7)", R"("id":4294967296)")},
        {"id is true", replaced(v, R"("id":7)", R"("id":true)")},
        {"no bundle id", replaced(v, R"("bundleID":"a",)", "")},
        {"bundle id is null", replaced(v, R"("bundleID":"a")", R"("bundleID":null)")},
        {"no title", replaced(v, R"(,"title":"t")", "")},
        {"title is an object", replaced(v, R"("title":"t")", R"("title":{})")},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
        {"deep nesting in an unknown key",
         replaced(v, R"("setups":[])",
                  R"("setups":[],"x":)" + std::string(5000, '[') + std::string(5000, ']'))},
        {"unterminated deep nesting", R"({"strips":)" + std::string(200000, '[')},
    };
    // The deeply nested entries have to end in an ordinary refusal as well, without exhausting the
    // stack. One of them sits under an unknown key, which is otherwise ignored, so nesting depth
    // matters even in parts the decoder does not use.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(SessionFile::decode(c.text).has_value());
        EXPECT_TRUE(SessionFile::read(c.text).empty());
    }
}

// Setups are kept or dropped as a whole: one good setup beside a bad one still gives a session
// without setups. A strip lacking its space rejects the document in the main list, but inside a
// setup it costs just the setups.
TEST(SessionFileDecode, DamagedSetupsAloneAreDroppedAndTheStripsKept) {
    const std::string v = kValid;
    const SavedSession expected = *SessionFile::decode(v);
    ASSERT_EQ(expected.strips.size(), 1u);
    const std::vector<BadFile> cases = {
        {"no setups", replaced(v, R"(,"setups":[])", "")},
        {"setups null", replaced(v, R"("setups":[])", R"("setups":null)")},
        {"setups a string", replaced(v, R"("setups":[])", R"("setups":"none")")},
        {"setups an object", replaced(v, R"("setups":[])", R"("setups":{})")},
        {"setup without strips", replaced(v, R"("setups":[])", R"("setups":[{"displays":[]}])")},
        {"setup with a bad display",
         replaced(v, R"("setups":[])", R"("setups":[{"displays":[1],"strips":[]}])")},
        {"setup with a bad strip",
         replaced(v, R"("setups":[])", R"("setups":[{"displays":[],"strips":[{"display":"d"}]}])")},
        {"one good and one bad setup",
         replaced(v, R"("setups":[])", R"("setups":[{"displays":[],"strips":[]},{"displays":[]}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = SessionFile::decode(c.text);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, expected);
    }
}

TEST(SessionFileDecode, AcceptsWhatTheFormAllows) {
    const std::string v = kValid;
    SavedSession base = *SessionFile::decode(v);
    // Each call edits its own copy of base, so one case's change cannot leak into another. The
    // edit gets the first strip, which the base document must therefore have.
    auto with = [&](auto edit) {
        SavedSession s = base;
        edit(s.strips[0]);
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        SavedSession expected;
    };
    const std::vector<Case> cases = {
        {"unknown keys everywhere",
         R"({"x":1,"strips":[{"x":[],"display":"d","space":5,"level":1,"name":"n","columns":[{"x":null,"width":0.5,)"
         R"("tabbed":false,"weights":[1],"windows":[{"id":7,"bundleID":"a","title":"t","x":{}}]}],"seen":3.5}],)"
         R"("setups":[{"x":0,"displays":[],"strips":[]}]})",
         [&] {
             // The setup in the text has empty lists and no time, which equals a default
             // SavedSetup; its unknown key leaves no trace.
             SavedSession s = base;
             s.setups = {SavedSetup{}};
             return s;
         }()},
        {"keys in another order",
         R"({"setups":[],"strips":[{"seen":3.5,"columns":[{"windows":[{"title":"t","bundleID":"a","id":7}],)"
         R"("weights":[1],"tabbed":false,"width":0.5}],"name":"n","level":1,"space":5,"display":"d"}]})",
         base},
        {"level, name and seen null",
         replaced(replaced(replaced(v, R"("level":1)", R"("level":null)"), R"("name":"n")", R"("name":null)"),
                  R"("seen":3.5)", R"("seen":null)"),
         with([](SavedStrip& s) {
             // An optional key holding null reads the same as a key left out. The required ones
             // get no such leniency: null columns are among the damaged documents.
             s.level.reset();
             s.name.reset();
             s.seen.reset();
         })},
        {"level 0 reads as no level", replaced(v, R"("level":1)", R"("level":0)"),
         with([](SavedStrip& s) { s.level.reset(); })},
        {"whole numbers written with a fraction",
         replaced(replaced(v, R"("id":7)", R"("id":7.0)"), R"("space":5)", R"("space":5e0)"), base},
        {"largest ids",
         replaced(replaced(v, R"("id":7)", R"("id":4294967295)"), R"("space":5)",
                  R"("space":18446744073709551615)"),
         with([](SavedStrip& s) {
             // These are 2^32 - 1 and 2^64 - 1, the largest values that fit and one below those
             // refused as damaged.
             s.columns[0].windows[0].id = 4294967295u;
             s.space = 18446744073709551615ull;
         })},
        {"unusable weights read as 1", replaced(v, R"("weights":[1])", R"("weights":[0,-2,2.5,-0.0,1e-300])"),
         with([](SavedStrip& s) {
             // A weight needs to be above zero, with no smaller limit: 0, -2 and -0.0 turn into 1,
             // while 1e-300 is kept.
             s.columns[0].weights = {1.0, 1.0, 2.5, 1.0, 1e-300};
         })},
        {"weights and windows of different lengths", replaced(v, R"("weights":[1])", R"("weights":[])"),
         with([](SavedStrip& s) { s.columns[0].weights.clear(); })},
        {"invalid UTF-8 in a title", replaced(v, R"("title":"t")", "\"title\":\"t\xFF\""),
         with([](SavedStrip& s) { s.columns[0].windows[0].title = "t\xEF\xBF\xBD"; })},
        {"escaped text", replaced(v, R"("title":"t")", R"("title":"\u00fc\/\ud83d\ude00")"),
         with([](SavedStrip& s) { s.columns[0].windows[0].title = "\xC3\xBC/\xF0\x9F\x98\x80"; })},
        {"a byte-order mark", "\xEF\xBB\xBF" + v, base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = SessionFile::decode(c.text);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.expected);
    }
}

} // namespace
} // namespace session_file_tests
} // namespace varandel
