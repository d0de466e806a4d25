/*
 * Runs the command server on a real Unix socket in a private folder and talks to it, both through
 * the client calls send and ask and with hand-written bytes. A request is decoded, handed to the
 * executor, run by a registered command and answered as JSON on the same connection. The client
 * reports a Reply, NotRunning when it finds nobody serving, or NoAnswer when the connection ends
 * without one. Registry, socket path and launcher are process-wide, so the path override must come
 * before listening, and the server must stop before the registry and folder are cleared.
 */
#include "Brevant/Commands.h"
#include "Brevant/ControlSocket.h"
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace brevant {
namespace control_socket_tests {
namespace {

namespace fs = std::filesystem;
using controlsocket::Server;

// The app's server over a private folder, its commands run on the server's own thread (the
// executor runs each task at once), as a main thread that is always free would.
class ControlSocketTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        Commands::resetForTesting();
        // The process id and a counter keep folders of parallel runs and successive tests apart.
        // The name is short because a socket address holds only a short path.
        folder =
            fs::temp_directory_path() / ("cs-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        // Process ids come round again, so a folder of this name may be left from an earlier run.
        fs::remove_all(folder);
        fs::create_directories(folder);
        socket = folder / "control.sock";
        Commands::setSocketOverride(socket);
        // Joins its arguments with commas, so {"a", "b c"} gives "a,b c" and a test can see where
        // one argument ended.
        add("echo", [](std::vector<std::string> arguments, Commands::ReplyCallback reply) {
            std::string text;
            for (const auto& a : arguments)
                text += (text.empty() ? "" : ",") + a;
            reply(Commands::Ok{text});
        });
        // Reports the folder the client sent along. It is read inside the handler because the
        // caller is known only while that runs.
        add("where", [](std::vector<std::string>, Commands::ReplyCallback reply) {
            auto folder = Commands::caller().folder;
            reply(Commands::Ok{folder ? *folder : "none"});
        });
    }
    void TearDown() override {
        // Stops serving first, so that no request can reach a registry being emptied or a socket
        // file being deleted.
        Commands::stopListening();
        Commands::resetForTesting();
        fs::remove_all(folder);
        KitTest::TearDown();
    }

    static void add(const std::string& name, Commands::Handler run, double timeout = 5) {
        Commands::Command command;
        command.name = name;
        command.summary = name;
        command.timeout = timeout;
        command.run = std::move(run);
        Commands::add(std::move(command));
    }

    static Commands::Executor inlineExecutor() {
        return [](std::function<void()> task) { task(); };
    }

    // One raw exchange: the bytes written, then everything that comes back.
    std::string exchange(const std::string& bytes, bool finish = true) {
        // Dereferenced below without a check, which relies on the fixture's path being short
        // enough to have an address.
        auto address = controlsocket::address(socket.string());
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)), 0);
        controlsocket::writeAll(fd, bytes);
        // Closes only the sending half: the server sees the end of the request, and its answer can
        // still come back on the same descriptor.
        if (finish) shutdown(fd, SHUT_WR);
        controlsocket::setTimeout(fd, 10);
        std::string out;
        char chunk[4096];
        ssize_t n;
        // Collects until the server closes the connection (0) or the read fails (-1), since a
        // reply carries no length of its own.
        while ((n = read(fd, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<std::size_t>(n));
        close(fd);
        return out;
    }

    // Goes through the real client with a 10 second wait, so encoding and decoding are covered on
    // both sides, unlike exchange, which sends bytes as given.
    static Commands::Outcome ask(const std::string& name, std::vector<std::string> arguments = {},
                                 std::optional<std::string> folder = std::nullopt) {
        return Commands::send(Commands::Request{name, std::move(arguments), std::move(folder), std::nullopt},
                              10);
    }

    // Shared by the whole test process and never reset, so two tests don't get the same folder.
    static inline int counter = 0;
    fs::path folder;
    fs::path socket;
};

TEST_F(ControlSocketTest, ControlSocketIsTheOwnersAloneAndGoneAfterStopping) {
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    struct stat info {};
    // lstat looks at the entry itself, so a link pointing to a socket would not pass.
    ASSERT_EQ(lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(Commands::listen(inlineExecutor())) << "a second call keeps the first server";
    Commands::stopListening();
    // symlink_status does not follow links, so even a dangling link left at the path would count
    // as still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

TEST_F(ControlSocketTest, ControlSocketAnswersEachKindOfReplyAndUnknownCommands) {
    add("saved", [](std::vector<std::string>, Commands::ReplyCallback reply) {
        reply(Commands::File{"/tmp/some file.json"});
    });
    // Replies twice; the client must get the first and see nothing of the second.
    add("refuse", [](std::vector<std::string>, Commands::ReplyCallback reply) {
        reply(Commands::Failure{"Not today."});
        reply(Commands::Ok{"second answer"});
    });
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    EXPECT_EQ(ask("ECHO", {"a", "b c"}), Commands::Outcome(Commands::Reply(Commands::Ok{"a,b c"})));
    EXPECT_EQ(ask("saved"), Commands::Outcome(Commands::Reply(Commands::File{"/tmp/some file.json"})));
    EXPECT_EQ(ask("refuse"), Commands::Outcome(Commands::Reply(Commands::Failure{"Not today."})));
    EXPECT_EQ(ask("nothing"), Commands::Outcome(Commands::Reply(
                                  Commands::Failure{"There's no command 'nothing'. Try: varandel help"})));
    EXPECT_EQ(ask("where", {}, "/home/someone"),
              Commands::Outcome(Commands::Reply(Commands::Ok{"/home/someone"})));
    EXPECT_EQ(ask("where"), Commands::Outcome(Commands::Reply(Commands::Ok{"none"})));
}

TEST_F(ControlSocketTest, ControlSocketAnswersWhatIsNoCommandWithTheFixedFailure) {
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    // In turn: not JSON, no arguments, an argument that isn't a string, an array instead of an
    // object, JSON cut short, and nothing at all. The answer is the same fixed failure for each,
    // so a sender always gets a reply.
    for (std::string request : {"hello", "{\"command\":\"echo\"}", "{\"command\":\"echo\",\"arguments\":[1]}",
                                "[\"echo\"]", "{\"command\":\"echo\",\"arguments\":[]", ""})
        EXPECT_EQ(exchange(request), "{\"failure\":\"That wasn't a command.\"}") << request;
    // Keys the decoder doesn't know are ignored and do not spoil a request that is otherwise
    // complete.
    EXPECT_EQ(exchange("{\"command\":\"echo\",\"arguments\":[\"x\"],\"extra\":true}"), "{\"ok\":\"x\"}");
}

TEST_F(ControlSocketTest, ControlSocketReplacesBadUtf8InAReplyInsteadOfSendingNothing) {
    add("bad", [](std::vector<std::string>, Commands::ReplyCallback reply) {
        // 0xff can't occur in valid UTF-8. The literal is split because "\xffb" would be read as
        // one hex escape that swallows the b.
        reply(Commands::Ok{"a\xff"
                           "b"});
    });
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    // The bad byte comes back as U+FFFD, which is EF BF BD in UTF-8, with the text on both sides
    // of it intact.
    EXPECT_EQ(ask("bad"), Commands::Outcome(Commands::Reply(Commands::Ok{"a\xEF\xBF\xBD"
                                                                         "b"})));
}

TEST_F(ControlSocketTest, ControlSocketReplacesAStaleSocketButNeverAnotherFile) {
    {
        // A socket file left by an app that ended without removing it.
        auto address = controlsocket::address(socket.string());
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)), 0);
        // Closing a bound socket leaves its name in the file system, now with nobody behind it,
        // which is the state a crash leaves.
        close(fd);
    }
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    EXPECT_EQ(ask("echo", {"up"}), Commands::Outcome(Commands::Reply(Commands::Ok{"up"})));
    Commands::stopListening();

    std::ofstream(socket) << "someone's notes";
    // An ordinary file at the path makes listen fail instead of clearing the way, and the file
    // keeps its contents. A client then finds nobody serving, and the logged error says what is in
    // the way.
    EXPECT_FALSE(Commands::listen(inlineExecutor()));
    std::ifstream in(socket);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "someone's notes");
    EXPECT_EQ(ask("echo"), Commands::Outcome(Commands::NotRunning{}));
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().back().find("isn't a socket"), std::string::npos) << errors().back();
}

// While another process holds the instance lock, that process is the app: its socket is never
// taken for a stale one, and no second server starts. Once it has gone, the next start serves.
TEST_F(ControlSocketTest, ControlSocketOfAnotherInstanceIsNeverRemoved) {
    // The lock sits beside the socket with the extension changed, so control.sock gives
    // control.lock.
    const fs::path lock = controlsocket::lockPathFor(socket);
    EXPECT_EQ(lock, folder / "control.lock");
    // Two pipes order the processes: a byte on "held" tells the parent that the lock is taken, and
    // closing "release" tells the child to leave.
    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    // Forked before this test calls listen, so no server thread of its own is running then. The
    // child makes only system calls and leaves by _exit, which runs none of the test program's
    // cleanup.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other instance: takes the lock, says so, and keeps it until told to go.
        close(held[0]);
        // The child's own copy of the write end has to go, or its read below would never see the
        // end of the pipe.
        close(release[1]);
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        char byte = 1;
        if (write(held[1], &byte, 1) != 1) _exit(1);
        // Blocks until the parent closes its end and read returns 0. Exiting then closes the lock
        // file, which releases the lock.
        while (read(release[0], &byte, 1) > 0) {
        }
        _exit(0);
    }
    // With this copy closed, a child that fails before writing makes the read below return 0, so
    // the test fails instead of hanging.
    close(held[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    close(held[0]);
    {
        // Its socket (here a file of the kind a live app's socket is).
        auto address = controlsocket::address(socket.string());
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)), 0);
        close(fd);
    }
    struct stat before {};
    ASSERT_EQ(lstat(socket.c_str(), &before), 0);

    // The lock decides and not the socket: nobody accepts connections on that path, yet the holder
    // counts as the running app and listen gives way to it.
    EXPECT_EQ(controlsocket::claimInstance(lock), controlsocket::Instance::another);
    EXPECT_FALSE(Commands::listen(inlineExecutor()));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(),
              "couldn't open the command-line socket: another instance of the app serves it");
    struct stat after {};
    ASSERT_EQ(lstat(socket.c_str(), &after), 0);
    // A socket that was removed and bound anew would normally show a different inode number.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the other instance's socket stays";

    // Ends the child's read loop. Waiting for its exit matters, as the lock is certain to be free
    // only after that.
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The same leftover socket file is now stale, since this process can take the lock, and it is
    // replaced.
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    EXPECT_EQ(ask("echo", {"ours"}), Commands::Outcome(Commands::Reply(Commands::Ok{"ours"})));
    // Asking again from the process that already holds the lock still gives first, not another.
    EXPECT_EQ(Commands::claimInstance(), controlsocket::Instance::first);
    Commands::stopListening();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// The command-line side after it started the app: it watches the app it started while the socket
// does not answer, and an app that ended badly is reported with what it said, at once, instead of
// being asked for again and again. The app here is played by the launcher's answers: what each wait
// for its end gives, and on which wait another app starts serving the socket.
using DetachedLaunchClient = ControlSocketTest;

TEST_F(DetachedLaunchClient, AnAppThatEndsBadlyIsReportedAtOnceWithWhatItSaid) {
    const auto answered = Commands::Outcome(Commands::Reply(Commands::Ok{"x"}));
    // Each row scripts one launched app: the result of each wait for its end, the wait at which
    // some app begins to serve, and what it printed. A zero exit is no failure in itself, since
    // the app may have made way for another that is already up.
    const struct {
        const char* name;
        bool started;
        std::vector<std::optional<int>> ends; // by wait; later waits find it running
        int servesAtWait;                     // 0: no app ever serves
        std::string said;
        Commands::Outcome expected;
        int waits;
    } cases[] = {
        {"could not be started", false, {}, 0, "", Commands::NotRunning{}, 0},
        {"ends with a failure",
         true,
         {1},
         0,
         "varandel: cannot reach the X display: DISPLAY is unset",
         Commands::NotRunning{"varandel: cannot reach the X display: DISPLAY is unset"},
         1},
        {"ended by a signal", true, {std::nullopt, 137}, 0, "", Commands::NotRunning{}, 2},
        {"ends well, as another app holds the place", true, {0}, 1, "", answered, 1},
        {"ends badly while another app comes up", true, {1}, 1, "lost", answered, 1},
        {"starts slowly", true, {std::nullopt, std::nullopt, std::nullopt}, 3, "", answered, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int waits = 0;
        // An empty optional stands for an app that could not be started, and the client then gives
        // up without a single wait.
        Commands::setLauncher([&]() -> std::optional<Commands::Launch> {
            if (!c.started) return std::nullopt;
            Commands::Launch launch;
            launch.waitForEnd = [&](double seconds) -> std::optional<int> {
                EXPECT_GT(seconds, 0.0);
                ++waits;
                if (waits == c.servesAtWait) {
                    // Serving starts before this wait returns its result. In the row "ends badly
                    // while another app comes up" the client thus learns of exit status 1 when the
                    // socket already answers, and it must prefer the answer to the failure.
                    EXPECT_TRUE(Commands::listen(inlineExecutor()));
                }
                // Waits count from 1 and the list from 0. Past its end the app is still running:
                // with {nullopt, 137} the first wait finds it alive and the second finds it ended,
                // so two waits are expected.
                return waits <= static_cast<int>(c.ends.size()) ? c.ends[waits - 1] : std::nullopt;
            };
            launch.output = [&] { return c.said; };
            return launch;
        });
        EXPECT_EQ(Commands::ask(Commands::Request{"echo", {"x"}, std::nullopt, std::nullopt}, true, 10),
                  c.expected);
        // The count shows that the client stopped at the deciding wait and did not go on trying
        // until its 10 seconds were up.
        EXPECT_EQ(waits, c.waits);
        // The launcher refers to this round's locals, so it is dropped before they go. Stopping
        // the server lets the next row begin with nobody serving.
        Commands::setLauncher({});
        Commands::stopListening();
    }
}

TEST_F(ControlSocketTest, ControlSocketClosesOnAnotherUserWithoutAReply) {
    // Told to expect a user id one above the real one, so the test's own connection looks like a
    // stranger's.
    Server server(socket, inlineExecutor(), getuid() + 1);
    ASSERT_TRUE(server.start());
    // NoAnswer and not NotRunning: the connection was made, then closed without a word.
    EXPECT_EQ(ask("echo", {"x"}), Commands::Outcome(Commands::NoAnswer{}));

    int pair[2];
    // This process made both ends, so the peer's user id is its own, and the check can be tried
    // with a right and a wrong id without a server.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(controlsocket::peerIs(pair[0], getuid()));
    EXPECT_FALSE(controlsocket::peerIs(pair[0], getuid() + 1));
    close(pair[0]);
    close(pair[1]);
    EXPECT_FALSE(controlsocket::peerIs(-1, getuid())) << "an unidentified peer is nobody we know";
}

TEST_F(ControlSocketTest, ControlSocketGivesUpOnAReplyAfterTheCommandsTimeOut) {
    // The handler runs on the server's thread while the test reads the list from its own, so both
    // take the mutex.
    std::mutex mutex;
    std::vector<Commands::ReplyCallback> held;
    add(
        "silent",
        [&](std::vector<std::string>, Commands::ReplyCallback reply) {
            std::lock_guard lock(mutex);
            // Keeps the callback beyond the handler's return without calling it, so the server is
            // left waiting until the command's 0.3 seconds are over.
            held.push_back(std::move(reply));
        },
        0.3);
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    // The client waits far longer than the command's time-out; the server closes first.
    EXPECT_EQ(Commands::send(Commands::Request{"silent", {}, std::nullopt, std::nullopt}, 30),
              Commands::Outcome(Commands::NoAnswer{}));
    std::lock_guard lock(mutex);
    ASSERT_EQ(held.size(), 1u);
    held.front()(Commands::Ok{"too late"}); // dropped without harm
}

TEST_F(ControlSocketTest, ControlSocketServesOthersWhileARequestTricklesAndEndsItsWait) {
    ASSERT_TRUE(Commands::listen(inlineExecutor()));
    auto address = controlsocket::address(socket.string());
    int slow = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(slow, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)), 0);
    // Stops in the middle of the command's name and leaves the connection open, so the server
    // can't tell yet whether more is coming.
    controlsocket::writeAll(slow, "{\"command\":\"ec");
    // Answered while the slow connection is still pending, so one unfinished request must not hold
    // up the others.
    EXPECT_EQ(ask("echo", {"meanwhile"}), Commands::Outcome(Commands::Reply(Commands::Ok{"meanwhile"})));
    // Never finished: what arrived within the request's deadline is all there is.
    controlsocket::setTimeout(slow, 30);
    std::string out;
    char chunk[256];
    ssize_t n;
    // Ends once the server stops waiting and closes. The fragment is then judged like a complete
    // request and gets the usual failure.
    while ((n = read(slow, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(n));
    close(slow);
    EXPECT_EQ(out, "{\"failure\":\"That wasn't a command.\"}");
}

TEST_F(ControlSocketTest, ControlSocketPathOfMoreThan103BytesServesNothing) {
    // The path field of sockaddr_un has a fixed size. The limit kept here is 103 bytes: that many
    // still give an address, 104 give none.
    EXPECT_TRUE(controlsocket::address(std::string(103, 'a')).has_value());
    EXPECT_FALSE(controlsocket::address(std::string(104, 'a')).has_value());
    // The file name alone has 120 bytes, so the path is too long whatever the folder. listen logs
    // the reason, and the client takes such a path as nobody serving.
    Commands::setSocketOverride(folder / std::string(120, 'l'));
    EXPECT_FALSE(Commands::listen(inlineExecutor()));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "the command-line socket's path is too long");
    EXPECT_EQ(ask("echo"), Commands::Outcome(Commands::NotRunning{}));
}

TEST_F(ControlSocketTest, ControlSocketPathIsUnderApplicationSupportUnlessOverridden) {
    // Takes away the override from SetUp so that the path is worked out from XDG_DATA_HOME;
    // nothing listens in this test, so the real location is not touched.
    Commands::setSocketOverride(std::nullopt);
    const char* before = std::getenv("XDG_DATA_HOME");
    std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(Commands::socketPath(), fs::path("/srv/data/Varandel/control.sock"));
    if (saved)
        setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(ControlSocketTest, ControlSocketWireFormatReadsWhatTheOtherSideWrites) {
    Commands::Request request{"export", {"/a b/c.json"}, "/home/x", std::nullopt};
    EXPECT_EQ(Commands::decodeRequest(Commands::encode(request)), request);
    // A link travels in a field of its own, with the command name left empty, and has to survive
    // the round trip that way.
    Commands::Request link{"", {}, std::nullopt, "varandel://width/0.5"};
    EXPECT_EQ(Commands::decodeRequest(Commands::encode(link)), link);
    // When a reply has both keys, "ok" wins, even with an empty text.
    EXPECT_EQ(Commands::decodeReply("{\"ok\":\"\",\"failure\":\"x\"}"), Commands::Reply(Commands::Ok{""}));
    EXPECT_EQ(Commands::decodeReply("{\"file\":\"/f\"}"), Commands::Reply(Commands::File{"/f"}));
    EXPECT_EQ(Commands::decodeReply("{\"failure\":\"No.\"}"), Commands::Reply(Commands::Failure{"No."}));
    // A known key with a value that isn't a string makes no reply, just like an object without a
    // known key or empty input.
    EXPECT_EQ(Commands::decodeReply("{\"ok\":1}"), std::nullopt);
    EXPECT_EQ(Commands::decodeReply("{}"), std::nullopt);
    EXPECT_EQ(Commands::decodeReply(""), std::nullopt);
}

} // namespace
} // namespace control_socket_tests
} // namespace brevant
