/*
 * Checks how the per-user folders are derived from the environment and how missing folders are
 * created. The lookups read the environment when called, so the tests change variables between
 * calls and compare the results. ScopedEnvironment puts the old values back, which keeps one case
 * from leaking into the next or into other tests.
 */
#include "Host/Foundation/Folders.h"

#include "Host/Foundation/FoundationTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <pwd.h>
#include <unistd.h>

namespace folders_tests {
namespace {

using host::Folders;

TEST(Folders, XdgVariablesCountOnlyWhenAbsolute) {
    struct Case {
        const char* variable;
        std::function<std::optional<std::filesystem::path>()> folder;
        const char* underHome;
    };
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME", Folders::applicationSupport, ".local/share"},
        {"XDG_CACHE_HOME", Folders::caches, ".cache"},
        {"XDG_CONFIG_HOME", Folders::config, ".config"},
    };
    // The environment is scoped inside the loop, so a variable set for one case is restored before
    // the next. Relative, unset and empty values must all give the same folder under HOME.
    for (const auto& c : cases) {
        ScopedEnvironment env;
        env.set("HOME", "/home/someone");
        env.set(c.variable, "/var/xdg");
        EXPECT_EQ(c.folder(), std::filesystem::path("/var/xdg"));
        env.set(c.variable, "relative/path");
        EXPECT_EQ(c.folder(), std::filesystem::path("/home/someone") / c.underHome);
        env.set(c.variable, std::nullopt);
        EXPECT_EQ(c.folder(), std::filesystem::path("/home/someone") / c.underHome);
        env.set(c.variable, "");
        EXPECT_EQ(c.folder(), std::filesystem::path("/home/someone") / c.underHome);
    }
}

TEST(Folders, HomeFallsBackToThePasswordDatabase) {
    ScopedEnvironment env;
    struct passwd* entry = ::getpwuid(::getuid());
    std::optional<std::filesystem::path> expected;
    // Stays empty when the user has no entry or no absolute folder there, and home() must then be
    // empty too.
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/') expected = entry->pw_dir;
    for (std::optional<std::string> home :
         {std::optional<std::string>(), std::optional<std::string>("relative")}) {
        env.set("HOME", home);
        EXPECT_EQ(Folders::home(), expected);
    }
    env.set("HOME", "/somewhere/else");
    EXPECT_EQ(Folders::home(), std::filesystem::path("/somewhere/else"));
}

TEST(Folders, EnsureFolderMakesPrivateFoldersAndLeavesExistingOnes) {
    TempFolder temp;
    // mkdtemp makes the folder 0700, the same mode ensureFolder gives new ones. Widening it to
    // 0755 lets the later check tell an untouched folder from a changed one.
    std::filesystem::permissions(temp.path(), std::filesystem::perms(0755));
    auto deep = temp.path() / "a" / "b" / "c";
    EXPECT_TRUE(Folders::ensureFolder(deep));
    for (auto p : {temp.path() / "a", temp.path() / "a" / "b", deep})
        EXPECT_EQ(modeOf(p), 0700u) << p;
    EXPECT_EQ(modeOf(temp.path()), 0755u);
    EXPECT_TRUE(Folders::ensureFolder(deep));
    { std::ofstream(temp.path() / "file") << "x"; }
    // A regular file is refused both as the folder itself and as a parent on the way.
    EXPECT_FALSE(Folders::ensureFolder(temp.path() / "file"));
    EXPECT_FALSE(Folders::ensureFolder(temp.path() / "file" / "below"));
    EXPECT_FALSE(Folders::ensureFolder(""));
}

} // namespace
} // namespace folders_tests
