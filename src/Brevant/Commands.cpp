/*
 * Keeps the process's table of commands and runs their handlers, along with the help text, path
 * handling and settings they share. One Registry holds all the state behind one mutex, which isn't
 * recursive. Lookups therefore hand out copies, and handlers and the state source are called after
 * the lock is let go, so they may call back into these methods. While run is in a handler, caller
 * tells who asked, and fullPath resolves relative paths against that caller's folder.
 */
#include "Brevant/Commands.h"

#include "Brevant/ControlSocket.h"

#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/Log.h"
#include "Host/Foundation/Folders.h"
#include "Host/Foundation/Text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace brevant {

namespace {

using host::equalLowered;
using host::lowered;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "é" is the
// bytes C3 A9, and only C3 counts. Byte lengths would push the help columns out of line.
std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

struct Registry {
    std::mutex mutex;
    std::vector<Commands::Command> all;
    Commands::Caller caller;
    std::function<json::Value()> state;
    std::optional<std::filesystem::path> socketOverride;
};

// Built on first use, so commands can be added while other static objects are still being set up.
Registry& registry() {
    static Registry shared;
    return shared;
}

std::string appCommandName() {
    return lowered(AppIdentity::current().name);
}

} // namespace

void Commands::add(Command command) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& existing : r.all) {
        if (equalLowered(existing.name, command.name)) {
            // Assigned in place, so a replaced command keeps its position in help.
            existing = std::move(command);
            return;
        }
    }
    r.all.push_back(std::move(command));
}

std::optional<Commands::Command> Commands::command(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& c : r.all)
        if (equalLowered(c.name, name)) return c;
    return std::nullopt;
}

std::vector<Commands::Command> Commands::all() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.all;
}

std::string Commands::help() {
    // Read in place: copying the table would copy every handler too.
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // These point into the table, so they hold only while the lock does.
    std::vector<const Command*> listed;
    for (const auto& c : r.all)
        if (c.listed) listed.push_back(&c);

    auto label = [](const Command& c) { return c.arguments.empty() ? c.name : c.name + " " + c.arguments; };
    // Summaries line up after the longest label, with at least two spaces between. If no label
    // passes 16 characters the width is 18, and a label of 11 gets 7 spaces.
    std::size_t width = 16;
    for (const Command* c : listed)
        width = std::max(width, characterCount(label(*c)));
    width += 2;

    const std::string app = appCommandName();
    std::string text = "Usage: " + app + " <command>\n\nCommands:";
    text.reserve(listed.size() * (width + 64));
    const Command* lastLink = nullptr;
    for (const Command* c : listed) {
        const std::string l = label(*c);
        text += "\n  ";
        text += l;
        text.append(width - characterCount(l), ' ');
        text += c->summary;
        if (c->fromLinks) {
            text += " (also a link)";
            lastLink = c;
        }
    }
    if (lastLink) text += "\n\nLinks work from anywhere that opens one: open " + app + "://" + lastLink->name;
    return text;
}

std::string Commands::fullPath(const std::string& path) {
    if (auto folder = caller().folder) return fullPath(path, *folder);
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    return fullPath(path, error ? std::string("/") : current.string());
}

// Works on the text alone: the file needn't exist and symbolic links aren't followed. An empty
// path gives the folder itself.
std::string Commands::fullPath(const std::string& path, const std::string& folder) {
    std::string expanded = path;
    if (!path.empty() && path[0] == '~') {
        const auto slash = path.find('/');
        // For "~bob/x" the slash is at 4, so the user is the 3 characters "bob" and the rest is
        // "/x". A bare "~" leaves both empty and becomes the home folder.
        const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
        std::optional<std::string> home;
        if (user.empty()) {
            if (auto h = host::Folders::home()) home = h->string();
        } else {
            // Another user's home folder, as the shell would expand it; unknown users stay as typed.
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            // An unknown user is no error here: the call returns 0 and leaves found null, so both
            // are tested. The folder is copied because pw_dir points into the buffer.
            if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
                found->pw_dir)
                home = std::string(found->pw_dir);
        }
        if (home) expanded = *home + rest;
    }
    std::filesystem::path p(expanded);
    if (p.is_relative()) p = std::filesystem::path(folder) / p;
    std::string out = p.lexically_normal().string();
    // Normalising "/a/b/." leaves "/a/b/"; the slash is dropped so that one folder has one
    // spelling. The size check keeps the root "/".
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::variant<std::filesystem::path, Commands::Failure> Commands::cacheFile(const std::string& name) {
    auto caches = host::Folders::caches();
    if (!caches) return Failure{"There's no home folder to keep files in."};
    auto folder = *caches / AppIdentity::current().name;
    if (!host::Folders::ensureFolder(folder))
        return Failure{"Couldn't make the folder " + folder.string() + "."};
    return folder / name;
}

void Commands::run(const std::string& name, std::vector<std::string> arguments, Caller caller,
                   ReplyCallback done) {
    auto found = command(name);
    // A command registered without a handler is answered like an unknown one.
    if (!found || !found->run) {
        if (done) done(Failure{unknownCommandMessage(name)});
        return;
    }
    // Only the first answer counts, whichever thread gives it.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Copies of this callback share one flag. exchange sets it and returns the old value in one
    // step, so of two threads answering together just one sees false.
    ReplyCallback once = [answered, done = std::move(done)](Reply reply) {
        if (answered->exchange(true)) return;
        if (done) done(std::move(reply));
    };
    auto& r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.caller = std::move(caller);
    }
    // Puts the neutral caller back on the way out, also after a throw. A handler that answers
    // later must therefore read caller() or resolve its paths before it returns.
    struct Restore {
        Registry& r;
        ~Restore() {
            std::lock_guard lock(r.mutex);
            r.caller = Caller{};
        }
    } restore{r};
    // A handler that throws answers with what it threw, and the app goes on.
    auto failed = [&](const std::string& what) {
        Log::lifecycle().error("The command " + found->name + " threw: " + what);
        // If the handler answered before it threw, this failure is dropped and only the log tells
        // of it.
        once(Failure{"Couldn't run " + found->name + ": " + what});
    };
    try {
        found->run(std::move(arguments), once);
    } catch (const std::exception& e) {
        failed(e.what());
    } catch (...) {
        failed("something went wrong");
    }
}

Commands::Caller Commands::caller() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.caller;
}

void Commands::setState(std::function<json::Value()> state) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.state = std::move(state);
}

json::Value Commands::state() {
    std::function<json::Value()> source;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        source = r.state;
    }
    return source ? source() : json::Value::object();
}

// socketPath reads this on each call, but a server already listening stays at the path it was made
// with.
void Commands::setSocketOverride(std::optional<std::filesystem::path> path) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.socketOverride = std::move(path);
}

std::optional<std::filesystem::path> Commands::socketOverride() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.socketOverride;
}

std::string Commands::unknownCommandMessage(const std::string& name) {
    return "There's no command '" + name + "'. Try: " + appCommandName() + " help";
}

void Commands::resetForTesting() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.all.clear();
    r.caller = Caller{};
    r.state = nullptr;
    r.socketOverride.reset();
    // Takes the instance mutex while the registry's is held, so code holding the instance mutex
    // must not call into the registry, or the two could deadlock.
    controlsocket::releaseInstanceForTesting();
}

} // namespace brevant
