/*
 * Exercises atomic writes and size-limited reads on real files, with a fresh temporary folder for
 * each test. Writes are judged by their result, by the content and mode read back, and by the
 * number of entries left in the folder, which would reveal a stray temporary file. Reads are
 * judged by whether they give the full content or nothing.
 */
#include "Host/Foundation/Files.h"

#include "Host/Foundation/FoundationTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace files_tests {
namespace {

// Counts direct entries only, so a subfolder adds one whatever it holds.
int entriesIn(const std::filesystem::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(AtomicFiles, WriteReplacesWholeContentWithTheGivenMode) {
    TempFolder temp;
    auto file = temp.path() / "session.json";
    struct Case {
        std::string content;
        mode_t mode;
    };
    // All cases go to the same path, so order matters: "x" after the longer text would show a
    // leftover tail if the old file were overwritten in place. The last case is 1,048,576 bytes,
    // which readFile must accept without an explicit limit.
    const std::vector<Case> cases = {{"first, longer content", host::privateFileMode},
                                     {"x", 0644},
                                     {"", 0600},
                                     {std::string(1 << 20, 'z'), 0600}};
    for (const auto& c : cases) {
        ASSERT_TRUE(host::writeFileAtomically(file, c.content, c.mode));
        EXPECT_EQ(host::readFile(file), c.content);
        EXPECT_EQ(modeOf(file), static_cast<unsigned>(c.mode));
        EXPECT_EQ(entriesIn(temp.path()), 1); // no temporary file left behind
    }
}

TEST(AtomicFiles, FailedWriteLeavesTheOldFileAlone) {
    TempFolder temp;
    EXPECT_FALSE(host::writeFileAtomically(temp.path() / "missing" / "f", "data"));
    auto file = temp.path() / "f";
    ASSERT_TRUE(host::writeFileAtomically(file, "old"));
    // A folder in the way of the rename: the write fails and nothing else changes.
    std::filesystem::create_directory(temp.path() / "dir");
    EXPECT_FALSE(host::writeFileAtomically(temp.path() / "dir", "new"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "dir"));
    EXPECT_EQ(host::readFile(file), "old");
    // The two are "f" and "dir"; a created "missing" folder would make three.
    EXPECT_EQ(entriesIn(temp.path()), 2);
}

TEST(AtomicFiles, ReadTakesOnlyRegularFilesWithinTheLimit) {
    TempFolder temp;
    auto file = temp.path() / "f";
    { std::ofstream(file) << "12345"; }
    ::mkfifo((temp.path() / "pipe").c_str(), 0600);
    std::filesystem::create_symlink(file, temp.path() / "link");
    struct Case {
        std::filesystem::path path;
        std::size_t limit;
        std::optional<std::string> content;
    };
    // The limit is inclusive, and a file over it gives nothing, not its first four bytes.
    const std::vector<Case> cases = {
        {file, 5, "12345"},
        {file, 4, std::nullopt},
        {temp.path() / "link", 100, "12345"},
        {temp.path() / "pipe", 100, std::nullopt}, // must not block
        {temp.path(), 100, std::nullopt},
        {temp.path() / "nothing", 100, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::readFile(c.path, c.limit), c.content) << c.path;
}

} // namespace
} // namespace files_tests
