/*
 * Runs a command from the terminal by asking the app over its Unix socket, then turns the answer
 * into output and an exit status. When the process isn't to become the app, runIfAsked hands the
 * arguments to commandLine, which builds a Request; ask sends it, starting the app if allowed, and
 * send does a single exchange. The launcher must be set before that, or ask can only report that
 * nothing runs. Status 2 means no command or an unknown one, 1 that it failed or got no reply.
 */
#include "Brevant/Commands.h"
#include "Brevant/ControlSocket.h"

#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace brevant {

namespace {

using host::lowered;

std::mutex launcherMutex;
std::function<std::optional<Commands::Launch>()> launcher;

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The error_code overload doesn't throw, so a working folder that has been deleted gives "/"
// rather than ending the process.
std::string currentFolder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string("/") : folder.string();
}

} // namespace

void Commands::setLauncher(std::function<std::optional<Launch>()> launch) {
    std::lock_guard lock(launcherMutex);
    launcher = std::move(launch);
}

// No argument, or a first one starting with a dash, means the app; "-h" and "--help" are the
// exceptions. An empty first argument goes to the command line too, and the empty check keeps
// first[0] from being read there.
bool Commands::becomesApp(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return true;
    const std::string& first = arguments[1];
    const std::string word = lowered(first);
    return !first.empty() && first[0] == '-' && word != "-h" && word != "--help";
}

void Commands::runIfAsked(const std::vector<std::string>& arguments) {
    if (becomesApp(arguments)) return;
    // Skipping the program path is in range: becomesApp has already returned true for fewer than
    // two arguments.
    std::exit(commandLine(std::vector<std::string>(arguments.begin() + 1, arguments.end())));
}

int Commands::commandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return 2;
    const std::string word = lowered(arguments[0]);
    if (word == "help" || word == "-h" || word == "--help") {
        print(stdout, help());
        return 0;
    }
    const std::string app = AppIdentity::current().name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The lowered word is used just for the test; the link is sent as typed, since its arguments
    // may depend on case.
    if (word.rfind(lowered(app) + ":", 0) == 0) {
        // A link opened on the desktop: handed to the app, started for it when need be, which
        // runs it only when its command works from links.
        Request request;
        request.link = arguments[0];
        const Outcome outcome = ask(request, true, 5);
        if (auto* missing = std::get_if<NotRunning>(&outcome)) {
            if (!missing->lastWords.empty()) print(stderr, missing->lastWords);
            print(stderr, app + " isn't running.");
            return 1;
        }
        if (std::holds_alternative<NoAnswer>(outcome)) {
            print(stderr, "No answer from " + app + ".");
            return 1;
        }
        // Any reply counts as success: the server answers a link without waiting for its command.
        return 0;
    }
    auto found = command(arguments[0]);
    if (!found) {
        print(stderr, unknownCommandMessage(arguments[0]));
        return 2;
    }
    Request request;
    request.command = found->name;
    request.arguments.assign(arguments.begin() + 1, arguments.end());
    // The app has a working folder of its own, so this one travels along for resolving relative
    // paths.
    request.folder = currentFolder();
    if (found->fileArgument && !request.arguments.empty())
        request.arguments[0] = fullPath(request.arguments[0], *request.folder);

    // The timeout holds for each exchange, not for the time spent waiting for the app to start.
    const Outcome outcome = ask(request, found->launches, found->timeout);
    if (auto* missing = std::get_if<NotRunning>(&outcome)) {
        if (!missing->lastWords.empty()) print(stderr, missing->lastWords);
        print(stderr, app + " isn't running.");
        return 1;
    }
    if (std::holds_alternative<NoAnswer>(outcome)) {
        print(stderr, "No answer from " + app + ".");
        return 1;
    }
    const Reply& reply = std::get<Reply>(outcome);
    if (auto* ok = std::get_if<Ok>(&reply)) {
        if (!ok->text.empty()) print(stdout, ok->text);
        return 0;
    }
    if (auto* file = std::get_if<File>(&reply)) {
        // Without a stream: the command line only prints what the app wrote.
        auto contents = host::readFile(file->url, SIZE_MAX);
        if (!contents) {
            print(stderr, "Couldn't read " + file->url.string() + ".");
            return 1;
        }
        print(stdout, *contents);
        return 0;
    }
    print(stderr, std::get<Failure>(reply).message);
    return 1;
}

// Only NotRunning leads to a launch or another try. NoAnswer is final, because the command may
// already have run and sending it again could run it twice.
Commands::Outcome Commands::ask(const Request& request, bool launching, double timeout) {
    Outcome outcome = send(request, timeout);
    if (!launching || !std::holds_alternative<NotRunning>(outcome)) return outcome;
    std::function<std::optional<Launch>()> launch;
    {
        // Copied out so that the launcher, which may take a while, runs without the mutex held.
        std::lock_guard lock(launcherMutex);
        launch = launcher;
    }
    std::optional<Launch> launched;
    if (launch) launched = launch();
    if (!launched) return outcome;
    bool watching = static_cast<bool>(launched->waitForEnd);
    // With 0.1 seconds between tries, 100 tries give a starting app about 10 seconds when each
    // connection is refused at once.
    for (int attempt = 0; attempt < 100 && std::holds_alternative<NotRunning>(outcome); ++attempt) {
        // The wait between tries ends early when the started app ends. Ending well means another
        // instance holds the app's place (started at the same moment): that one is asked on.
        std::optional<int> ended;
        if (watching)
            ended = launched->waitForEnd(0.1);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        outcome = send(request, timeout);
        if (!ended) continue;
        // An ended app would make waitForEnd return immediately and use up the remaining tries in
        // a moment, so later rounds sleep instead.
        watching = false;
        // The send just above came after the end was seen, so an answer from another instance wins
        // over the failing status.
        if (*ended != 0 && std::holds_alternative<NotRunning>(outcome))
            return NotRunning{launched->output ? launched->output() : std::string()};
    }
    return outcome;
}

// Failing before the connection stands gives NotRunning, which lets ask start the app; after that,
// a reply that can't be decoded gives NoAnswer.
Commands::Outcome Commands::send(const Request& request, double timeout) {
    auto path = socketPath();
    if (!path) return NotRunning{};
    auto socketAddress = controlsocket::address(path->string());
    if (!socketAddress) return NotRunning{};
    const std::string encoded = encode(request);
    if (encoded.empty()) return NotRunning{};
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return NotRunning{};
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&*socketAddress), sizeof(sockaddr_un)) != 0) {
        close(descriptor);
        return NotRunning{};
    }
    controlsocket::setTimeout(descriptor, timeout);
    controlsocket::writeAll(descriptor, encoded);
    // The end of file tells the server that the request is complete. Without it the server would
    // hold the request until its own deadline.
    shutdown(descriptor, SHUT_WR);
    std::string received;
    // On the stack and not cleared first: a reply is short, and every page a command-line call
    // touches costs it time.
    char chunk[16384];
    // The limit is checked before each read, so the text can pass it by less than one chunk.
    while (received.size() < controlsocket::replyLimit) {
        const ssize_t n = read(descriptor, chunk, sizeof chunk);
        if (n > 0) {
            received.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of file, a timeout and an error all end here; a reply cut short fails to decode
        // below.
        break;
    }
    close(descriptor);
    auto reply = decodeReply(received);
    if (!reply) return NoAnswer{};
    return *reply;
}

} // namespace brevant
