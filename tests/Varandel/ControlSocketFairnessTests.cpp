// The control socket as the app serves it, with the built varandel as the client: clients that ask
// for a large reply and never read it hold up no other command, and are dropped once their time to
// take it is over.
#include "CommandLineSupport.h"

#include "Brevant/ControlSocket.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace varandel {
namespace control_socket_fairness_tests {
namespace {

using commandtest::Finished;

class ControlSocketFairness : public commandtest::CommandLineFixture {
  protected:
    void SetUp() override {
        CommandLineFixture::SetUp();
        serve(std::make_shared<commandtest::RecordingTarget>());
        brevant::Commands::Command big;
        big.name = "megabyte";
        big.summary = "A reply of a mebibyte";
        big.run = [](std::vector<std::string>, brevant::Commands::ReplyCallback reply) {
            reply(brevant::Commands::Ok{std::string(1 << 20, 'x')});
        };
        brevant::Commands::add(std::move(big));
    }

    void TearDown() override {
        for (int fd : clients)
            close(fd);
        CommandLineFixture::TearDown();
    }

    // A client that asks for the large reply and does not read it.
    int stalledClient() {
        auto path = brevant::Commands::socketPath();
        auto address = brevant::controlsocket::address(path->string());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)), 0);
        brevant::controlsocket::writeAll(fd, R"({"command":"megabyte","arguments":[]})");
        shutdown(fd, SHUT_WR);
        clients.push_back(fd);
        return fd;
    }

    // Runs the commands handed to the app's main thread (this one) until the condition holds.
    bool serveUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd woken{wake, POLLIN, 0};
            poll(&woken, 1, 20);
            std::uint64_t count;
            [[maybe_unused]] auto drained = read(wake, &count, sizeof count);
            std::deque<std::function<void()>> due;
            {
                std::lock_guard lock(mutex);
                due.swap(tasks);
            }
            for (auto& task : due)
                task();
        }
        return true;
    }

    static int waiting(int fd) {
        int bytes = 0;
        ioctl(fd, FIONREAD, &bytes);
        return bytes;
    }

    std::vector<int> clients;
};

TEST_F(ControlSocketFairness, ClientsThatDoNotReadTheirRepliesHoldUpNoOther) {
    const std::vector<int> stalled{stalledClient(), stalledClient(), stalledClient()};
    // Each of them has its reply on the way: the first bytes wait in its socket, unread.
    ASSERT_TRUE(serveUntil([&] {
        for (int fd : stalled)
            if (waiting(fd) == 0) return false;
        return true;
    }));

    Finished r = run({"state"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json::parse(R"({"running":true,"strips":[]})")) << r.out;

    // A client that reads takes the whole large reply, beside the ones that don't.
    auto whole = std::async(std::launch::async, [] {
        return brevant::Commands::send(brevant::Commands::Request{"megabyte", {}, std::nullopt, std::nullopt},
                                       10);
    });
    ASSERT_TRUE(
        serveUntil([&] { return whole.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(whole.get(), brevant::Commands::Outcome(
                               brevant::Commands::Reply(brevant::Commands::Ok{std::string(1 << 20, 'x')})));

    // Past their time to take it, the silent ones are dropped (the server hangs up while most of the
    // reply is still unsent): what they read then ends early.
    for (int fd : stalled) {
        pollfd hungUp{fd, POLLRDHUP, 0};
        ASSERT_EQ(poll(&hungUp, 1, 30'000), 1) << "the server never dropped a client that did not read";
        EXPECT_TRUE(hungUp.revents & (POLLRDHUP | POLLHUP));
        brevant::controlsocket::setTimeout(fd, 30);
        std::string received;
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<std::size_t>(n));
        EXPECT_EQ(n, 0) << "the server closed the connection";
        EXPECT_GT(received.size(), 0u);
        EXPECT_LT(received.size(), (1u << 20) + 8u) << "the reply was cut off";
        EXPECT_FALSE(brevant::Commands::decodeReply(received).has_value());
    }
}

} // namespace
} // namespace control_socket_fairness_tests
} // namespace varandel
