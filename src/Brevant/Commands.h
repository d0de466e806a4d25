#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Json/Json.h"

namespace brevant {

namespace controlsocket {
enum class Instance;
}

// The app's named commands, run from its command line (through the control socket) and from its
// links. One registry per process; the command-line process and the app are the same executable,
// so both fill it the same way before either side looks anything up.
class Commands {
  public:
    // A command's answer.
    struct Ok {
        std::string text; // for standard output; empty prints nothing
        bool operator==(const Ok&) const = default;
    };
    struct File {
        std::filesystem::path url; // a file the command wrote, printed by the command-line side
        bool operator==(const File&) const = default;
    };
    struct Failure {
        std::string message; // one sentence for standard error
        bool operator==(const Failure&) const = default;
    };
    using Reply = std::variant<Ok, File, Failure>;
    using ReplyCallback = std::function<void(Reply)>;
    // Always called on the main thread; answers once through the callback, at once or later.
    using Handler = std::function<void(std::vector<std::string> arguments, ReplyCallback reply)>;

    struct Command {
        std::string name;      // compared without regard to case
        std::string arguments; // usage text after the name in help, such as "<file>"; may be empty
        std::string summary;
        bool fromLinks = false;
        bool launches = false;     // the command-line side starts the app when it is not running
        bool fileArgument = false; // the first argument is a path, made absolute before sending
        double timeout = 5;        // seconds the command-line side waits for the reply
        bool listed = true;        // shown in help
        Handler run;
    };

    struct Request {
        std::string command;
        std::vector<std::string> arguments;
        std::optional<std::string> folder; // the command-line process's working folder
        // A link opened on the desktop, handed on for the app to run as a link; the app alone
        // decides whether its command may run from one.
        std::optional<std::string> link;
        bool operator==(const Request&) const = default;
    };

    // What the command-line side gets back.
    struct NotRunning {
        // When the app this side started ended instead of answering: what it said as it did.
        std::string lastWords;
        bool operator==(const NotRunning&) const = default;
    };
    struct NoAnswer {
        bool operator==(const NoAnswer&) const = default;
    };
    using Outcome = std::variant<Reply, NotRunning, NoAnswer>;

    struct Caller {
        bool isLink = false;
        std::optional<std::string> folder; // nothing for links
        bool operator==(const Caller&) const = default;
    };

    // A link turned into a command name (lower-cased) and its arguments.
    struct LinkCommand {
        std::string name;
        std::vector<std::string> arguments;
        bool operator==(const LinkCommand&) const = default;
    };

    // Registers a command, replacing in place one whose name is the same ignoring case.
    static void add(Command command);
    static std::optional<Command> command(const std::string& name);
    // Every registered command, in registration order.
    static std::vector<Command> all();

    static std::string help();

    // The absolute, standardised form of a path argument: a leading tilde is the home folder, a
    // relative path is taken from the caller's folder (or this process's current one), "." and
    // ".." are resolved.
    static std::string fullPath(const std::string& path);
    static std::string fullPath(const std::string& path, const std::string& folder);

    // A file of the given name in the app's folder under Caches, the folder made when missing;
    // a failure sentence when it cannot be.
    static std::variant<std::filesystem::path, Failure> cacheFile(const std::string& name);

    // Runs the named command's handler as the given caller. `done` sees the first reply only; a
    // name that is no command is answered with a failure.
    static void run(const std::string& name, std::vector<std::string> arguments, Caller caller,
                    ReplyCallback done);

    // Who runs the command whose handler is running right now; the neutral caller otherwise.
    static Caller caller();

    // The source of the `state` command; an empty object until a host sets one.
    static void setState(std::function<json::Value()> state);
    static json::Value state();
    // Where the control socket lives instead of its usual place, for both sides; nothing for that.
    static void setSocketOverride(std::optional<std::filesystem::path> path);
    static std::optional<std::filesystem::path> socketOverride();

    // Links: "<app>:<command>/<argument>…?<option>=<value>&<flag>", the scheme being the app's
    // name in any case.
    static std::optional<LinkCommand> parse(const std::string& url);
    // Runs each link in order, only commands that allow links; what cannot run goes to the log.
    static void open(const std::vector<std::string>& urls);

    // ---- Control socket ---------------------------------------------------------------------

    // Where the control socket lives: the override, else "<Application Support>/<app>/control.sock".
    // Reading it creates nothing.
    static std::optional<std::filesystem::path> socketPath();
    // Runs a task on the app's main thread; the server hands every command to it.
    using Executor = std::function<void(std::function<void()>)>;
    // Makes this process the app's one instance for its user, by the lock beside socketPath(), or
    // says that another process is (the lock is kept until the process ends).
    static controlsocket::Instance claimInstance(std::string* error = nullptr);
    // Starts the app's server at socketPath() unless one runs. False when none could start (the
    // reason is logged); a later call tries again.
    static bool listen(Executor executor);
    // Stops the server and removes its socket, if the path still holds the socket it made.
    static void stopListening();

    // ---- Command-line side -----------------------------------------------------------------

    // The app as the command-line side started it, watched while the socket does not answer yet.
    struct Launch {
        // Waits at most `seconds` for the app to end: its exit status once it has ended (128 plus
        // the signal's number when a signal ended it), nothing while it runs.
        std::function<std::optional<int>(double seconds)> waitForEnd;
        // What the app wrote since it was started, trimmed; empty when it wrote nothing.
        std::function<std::string()> output;
    };
    // Starts the app in the background, detached from this process's session and terminal;
    // nothing when it could not be started. The command-line process sets it.
    static void setLauncher(std::function<std::optional<Launch>()> launch);
    // True when the process is to become the app; otherwise the command-line arguments (program
    // path first) name a command for commandLine.
    static bool becomesApp(const std::vector<std::string>& arguments);
    // Returns when the process is to become the app; otherwise runs the command and exits with its
    // status.
    static void runIfAsked(const std::vector<std::string>& arguments);
    // Runs the command named by the arguments after the program path; prints; gives the exit status.
    static int commandLine(const std::vector<std::string>& arguments);
    // Sends the request, launching the app first and retrying when asked to. An app it started
    // that ends with a failing status is reported at once, with what it said.
    static Outcome ask(const Request& request, bool launching, double timeout);
    // One exchange over the socket.
    static Outcome send(const Request& request, double timeout);

    // The wire format: one JSON object each way.
    static std::string encode(const Request& request);
    static std::optional<Request> decodeRequest(std::string_view text);
    static std::string encode(const Reply& reply);
    static std::optional<Reply> decodeReply(std::string_view text);

    // "There's no command '<name>'. Try: <app> help"
    static std::string unknownCommandMessage(const std::string& name);

    // Forgets every command, the caller, the state source and the socket override, and lets the
    // instance lock go.
    static void resetForTesting();
};

} // namespace brevant
