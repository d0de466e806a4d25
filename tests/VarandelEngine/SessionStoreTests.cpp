/*
 * Exercises the store that keeps a session in a file: when it writes, how it reports failures, and
 * what it does with a file it cannot read. Time comes from a TestScheduler that the tests advance
 * by hand, so the one-second delay of scheduleSave can be checked closely. A save that is due
 * calls its producer and hands the session to a disk queue; flush waits for that queue, while
 * saveNow returns after its own write. The number given to numbered ends up in a strip's name and
 * nameInFile reads it back, which shows which of several saves the file holds.
 */
#include "VarandelEngine/InputTestSupport.h"

#include "Host/Foundation/Files.h"
#include "VarandelCore/SessionFile.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace varandel {
namespace session_store_tests {
namespace {

using inputtest::errorsMentioning;
using inputtest::TempFolder;

// A session whose one strip is named after a number, so a file tells which snapshot it holds.
SavedSession numbered(int n) {
    SavedStrip strip;
    strip.display = "main";
    strip.name = "snapshot " + std::to_string(n);
    strip.columns.push_back(SavedColumn{0.5, false, {1}, {SavedWindow{7, "com.example.app", "Title"}}});
    return SavedSession{{strip}, {}};
}

// nullopt covers a missing file, bytes that do not decode, a session without strips and a strip
// without a name, so a comparison with a snapshot name fails in these cases.
std::optional<std::string> nameInFile(const std::filesystem::path& file) {
    auto bytes = host::readFile(file);
    if (!bytes) return std::nullopt;
    auto session = SessionFile::decode(*bytes);
    if (!session || session->strips.empty()) return std::nullopt;
    return session->strips.front().name;
}

// The folders are made first, since opening the stream would not create them. The stream is a
// temporary that closes at the end of its statement, so the bytes are in the file on return;
// binary mode writes them unchanged.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The mask drops the file type and keeps the permission bits. A path that cannot be looked up
// gives 0, which equals neither mode expected below.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// A store without a path accepts the calls but does nothing with them: scheduleSave starts no
// timer, so its producer is not called, and load gives an empty session.
TEST(SessionStore, WithoutALocationNothingIsReadWrittenOrWaitedFor) {
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(std::nullopt, scheduler);
    int produced = 0;
    store->scheduleSave([&] {
        ++produced;
        return std::optional<SavedSession>(numbered(1));
    });
    EXPECT_EQ(scheduler->pendingTimers(), 0);
    store->saveNow(numbered(2));
    scheduler->advance(5);
    EXPECT_EQ(produced, 0);
    EXPECT_TRUE(store->load().empty());
}

// Each request starts the wait again. The ten come at 0.0 to 0.9 s and the loop ends at 1.0 s, so
// the write is due at 1.9 s. The steps of 0.89 s and 0.02 s stop just before and just after it, at
// 1.89 s and 1.91 s.
TEST(SessionStore, TenRequestsWithinASecondGiveOneWriteASecondAfterTheLast) {
    TempFolder folder;
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(folder.sessionFile(), scheduler);
    int produced = 0;
    // Puts its own call count into the session, so the name "snapshot 1" also shows that it ran
    // once, when the save was due, and not at each request.
    auto producer = [&] {
        ++produced;
        return std::optional<SavedSession>(numbered(produced));
    };
    for (int i = 0; i < 10; ++i) {
        store->scheduleSave(producer);
        scheduler->advance(0.1);
    }
    // The last request came 0.1 s ago: nothing is due for another 0.9 s.
    scheduler->advance(0.89);
    store->flush();
    EXPECT_EQ(produced, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.sessionFile()));

    scheduler->advance(0.02);
    store->flush();
    EXPECT_EQ(produced, 1);
    EXPECT_EQ(nameInFile(folder.sessionFile()), "snapshot 1");

    scheduler->advance(10);
    store->flush();
    EXPECT_EQ(produced, 1) << "one burst, one write";
}

// If the waiting save still ran, it would put snapshot 1 over snapshot 2. At 0.5 s it has not come
// due, and the further 5 s go well past its time.
TEST(SessionStore, SaveNowCancelsTheWaitingSaveAndWritesAtOnce) {
    TempFolder folder;
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(folder.sessionFile(), scheduler);
    int produced = 0;
    store->scheduleSave([&] {
        ++produced;
        return std::optional<SavedSession>(numbered(1));
    });
    scheduler->advance(0.5);
    store->saveNow(numbered(2));
    EXPECT_EQ(nameInFile(folder.sessionFile()), "snapshot 2") << "written before saveNow returned";
    scheduler->advance(5);
    store->flush();
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(nameInFile(folder.sessionFile()), "snapshot 2");
}

// Both saves go through one queue that runs its jobs in order, so the one queued last decides what
// the file holds. The timed save has left the timer and sits on the queue, so the final one has to
// wait behind it.
TEST(SessionStore, AFinalSaveLandsAfterATimedSaveAlreadyQueued) {
    TempFolder folder;
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(folder.sessionFile(), scheduler);
    // Hold the disk queue shut, so the timed save is certainly still waiting when the final save
    // comes, and let it go only once the final save is queued behind it.
    std::promise<void> entered, open;
    std::shared_future<void> gate = open.get_future().share();
    store->diskQueue().async([&entered, gate] {
        entered.set_value();
        gate.wait();
    });
    // The blocking job must be running, not waiting, before jobs are counted: the 1 expected below
    // is the timed save by itself.
    entered.get_future().wait();
    store->scheduleSave([] { return std::optional<SavedSession>(numbered(1)); });
    scheduler->advance(1.0); // the timed save is handed to the disk queue
    ASSERT_EQ(store->diskQueue().pending(), 1u);
    // saveNow waits for its write, which cannot run until the gate opens, so calling it on this
    // thread would hang the test.
    std::thread final([&] { store->saveNow(numbered(2)); });
    // The wait is bounded, so a final save that does not reach the queue fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (store->diskQueue().pending() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Counted before the gate opens, because the queue empties afterwards. The check itself comes
    // after the join, so the thread has ended whatever the count was.
    const std::size_t queued = store->diskQueue().pending();
    open.set_value();
    final.join();
    EXPECT_EQ(queued, 2u) << "the final save waits on the queue behind the timed one";
    EXPECT_EQ(nameInFile(folder.sessionFile()), "snapshot 2");
}

// An empty optional means there is nothing to save. That differs from an empty session, which is
// written like any other.
TEST(SessionStore, AProducerThatDeclinesLeavesTheFileAsItWas) {
    TempFolder folder;
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(folder.sessionFile(), scheduler);
    store->saveNow(numbered(1));
    store->scheduleSave([] { return std::optional<SavedSession>(); });
    scheduler->advance(2);
    store->flush();
    EXPECT_EQ(nameInFile(folder.sessionFile()), "snapshot 1");
}

TEST(SessionStore, TheFileIsPrivateAndWrittenInItsCompactForm) {
    TempFolder folder;
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(folder.sessionFile(), scheduler);
    // Checked before the first save: create makes the folder and limits it to its owner.
    EXPECT_EQ(modeOf(folder.sessionFile().parent_path()), 0700u) << "the folder holds window titles";
    store->saveNow(SavedSession{});
    EXPECT_EQ(modeOf(folder.sessionFile()), 0600u);
    // The bytes are compared exactly, so added whitespace or another order of the keys would fail
    // here.
    EXPECT_EQ(host::readFile(folder.sessionFile()), R"({"strips":[],"setups":[]})");
    EXPECT_EQ(store->load(), SavedSession{});
}

// One store goes through five kinds of damage, an empty file among them. From the second round on
// a bad copy is already there, and it must be replaced by the new one, not joined by a second.
TEST(SessionStore, ADamagedFileIsKeptAsOneBadCopyAndTheSessionStartsEmpty) {
    const std::vector<std::string> damaged{
        "not json at all",
        "",
        R"({"setups":[]})",                     // no strips
        R"({"strips":[{"display":3}]})",        // a key of the wrong type
        R"({"strips":[],"setups":[]}trailing)", // garbage after the document
    };
    TempFolder folder;
    const auto file = folder.sessionFile();
    const auto bad = file.parent_path() / "session.json.bad";
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(file, scheduler);
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes);
        writeBytes(file, bytes);
        // Errors are compared with a starting count because those of earlier rounds mention the
        // same folder.
        const auto before = errorsMentioning(file.parent_path().string()).size();
        EXPECT_TRUE(store->load().empty());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(host::readFile(bad), bytes) << "the latest damaged file is the one kept";
        EXPECT_EQ(errorsMentioning(file.parent_path().string()).size(), before + 1);
        // The next save writes a good file beside the kept copy.
        store->saveNow(numbered(1));
        EXPECT_EQ(nameInFile(file), "snapshot 1");
        EXPECT_EQ(host::readFile(bad), bytes);
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2) << "the session file and one bad copy, nothing else";
}

// A file without setups is accepted, while one without strips counts as damaged, as in the test
// before. An accepted file stays in place byte for byte.
TEST(SessionStore, AReadableFileIsNotSetAside) {
    TempFolder folder;
    const auto file = folder.sessionFile();
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(file, scheduler);
    // Strips without setups: readable, with no setups.
    const std::string bytes =
        R"({"strips":[{"display":"main","space":0,"columns":[{"width":0.5,"tabbed":false,"weights":[1],)"
        R"("windows":[{"id":7,"bundleID":"com.example.app","title":"T"}]}]}]})";
    writeBytes(file, bytes);
    const SavedSession read = store->load();
    ASSERT_EQ(read.strips.size(), 1u);
    EXPECT_TRUE(read.setups.empty());
    EXPECT_EQ(host::readFile(file), bytes);
    EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "session.json.bad"));
    EXPECT_TRUE(store->load().strips.size() == 1) << "reading twice changes nothing";
}

// Making the folder and writing the file are two kinds of failure, with one line each. create logs
// the first; then three final saves and one timed save fail and together add one more, which gives
// 2.
TEST(SessionStore, FailuresAreLoggedOncePerKind) {
    TempFolder folder;
    // The session folder cannot be made: a plain file stands where it should be.
    const auto blocker = folder.path / "Varandel";
    writeBytes(blocker, "in the way");
    const auto file = blocker / "session.json";
    const std::string mention = blocker.string();

    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(file, scheduler);
    EXPECT_EQ(errorsMentioning(mention).size(), 1u) << "the folder failure";

    for (int i = 0; i < 3; ++i)
        store->saveNow(numbered(i));
    store->scheduleSave([] { return std::optional<SavedSession>(numbered(9)); });
    scheduler->advance(2);
    store->flush();
    EXPECT_EQ(errorsMentioning(mention).size(), 2u) << "one line for every failed write together";
    EXPECT_EQ(host::readFile(blocker), "in the way") << "nothing was harmed";
}

// Anything after the document makes the file unreadable, a NUL byte included: the parser would take
// the NUL for the end and drop what follows. Whitespace after the document is still a document.
TEST(SessionTrailingBytes, AFileWithAnythingAfterItsDocumentIsSetAsideAsBad) {
    // This document is an empty session, so load returns the same for a damaged file as for a good
    // one. Whether the file was set aside is what tells them apart.
    const std::string document = R"({"strips":[],"setups":[]})";
    // The lengths are given because a string built from a bare literal would end at its first NUL
    // byte; with it, "\0junk" has 5 bytes.
    const std::vector<std::string> damaged{
        document + std::string("\0", 1),
        document + std::string("\0junk", 5),
        document + std::string("\0{}", 3),
        document + " junk",
        document + "\n{}",
        document + document,
    };
    TempFolder folder;
    const auto file = folder.sessionFile();
    const auto bad = file.parent_path() / "session.json.bad";
    auto store = SessionStore::create(file, std::make_shared<TestScheduler>());
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        writeBytes(file, bytes);
        EXPECT_TRUE(store->load().empty());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(host::readFile(bad), bytes);
    }
    // The last bad copy is removed so that the final check can show that the file with trailing
    // whitespace made none.
    std::filesystem::remove(bad);
    const std::string spaced = document + " \n\t\r\n";
    writeBytes(file, spaced);
    EXPECT_TRUE(store->load().empty());
    EXPECT_EQ(host::readFile(file), spaced) << "trailing whitespace is part of a JSON text";
    EXPECT_FALSE(std::filesystem::exists(bad));
}

// While the desktop cannot be read, no save replaces the file: a timed one and a final one are both
// refused, logged once, and reported as failed; once it can be read again saves go through.
TEST(SessionSaveHonest, SavesWhileTheDesktopCannotBeReadAreRefusedAndReportedAsFailed) {
    // Starts with a good file, so that a refused save has something to leave in place: the empty
    // sessions offered below would wipe snapshot 1 if they went through.
    TempFolder folder;
    const auto file = folder.sessionFile();
    auto scheduler = std::make_shared<TestScheduler>();
    auto store = SessionStore::create(file, scheduler);
    ASSERT_TRUE(store->saveNow(numbered(1)));
    EXPECT_EQ(store->lastWriteSucceeded(), true);
    const auto before = host::readFile(file);

    std::atomic<bool> readable{false};
    // The check refers to the local flag, so the test can change the answer later without setting
    // a new check. The flag is atomic, so it may also be read from another thread.
    store->setDesktopCheck([&] { return readable.load(); });
    // The text searched for names no folder, so lines logged earlier could match too; the later
    // count is compared with this one.
    const auto errors = errorsMentioning("the desktop could not be read").size();
    store->scheduleSave([] { return std::optional<SavedSession>(SavedSession{}); });
    scheduler->advance(2);
    store->flush();
    EXPECT_EQ(store->lastWriteSucceeded(), false);
    EXPECT_FALSE(store->saveNow(SavedSession{}));
    EXPECT_EQ(store->lastWriteSucceeded(), false);
    EXPECT_EQ(host::readFile(file), before) << "the file keeps the session it held";
    EXPECT_EQ(errorsMentioning("the desktop could not be read").size(), errors + 1);

    readable = true;
    EXPECT_TRUE(store->saveNow(numbered(2)));
    EXPECT_EQ(store->lastWriteSucceeded(), true);
    EXPECT_EQ(nameInFile(file), "snapshot 2");
    // The flag was declared after the store and is destroyed before it, so the check that refers
    // to it is taken out first.
    store->setDesktopCheck(nullptr);
}

// A save that cannot be written says so; nothing before the first write claims anything.
TEST(SessionSaveHonest, AFailedWriteIsReportedAsFailed) {
    // lastWriteSucceeded has three answers: nullopt before a write was tried, then true or false
    // for the latest one. A plain file where the folder should be makes this write fail.
    TempFolder folder;
    const auto blocker = folder.path / "Varandel";
    writeBytes(blocker, "in the way");
    auto store = SessionStore::create(blocker / "session.json", std::make_shared<TestScheduler>());
    EXPECT_EQ(store->lastWriteSucceeded(), std::nullopt);
    EXPECT_FALSE(store->saveNow(numbered(1)));
    EXPECT_EQ(store->lastWriteSucceeded(), false);
}

// A session folder that cannot be looked into is logged when the session is read, not passed over
// as if there were no session.
TEST(SessionSaveHonest, ASessionFolderThatCannotBeReadIsLogged) {
    TempFolder folder;
    const auto loop = folder.path / "Varandel";
    std::filesystem::create_symlink(loop, loop); // every look inside it fails
    auto store = SessionStore::create(loop / "session.json", std::make_shared<TestScheduler>());
    // Counted after create, which may log about the folder as well, so that the one new line comes
    // from load.
    const auto before = errorsMentioning((loop / "session.json").string()).size();
    EXPECT_TRUE(store->load().empty());
    const auto errors = errorsMentioning((loop / "session.json").string());
    // This has to end the test on failure, since back() below needs at least one entry.
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_NE(errors.back().find("could not be read"), std::string::npos) << errors.back();
}

} // namespace
} // namespace session_store_tests
} // namespace varandel
