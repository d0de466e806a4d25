/*
 * Registers the app's commands and carries them out. Rows in a few tables pair a name and help
 * text with a handler, and addTable turns them into registered commands. Handlers that need the
 * running app are wrapped by over, which looks up the current target at each call, so the table
 * can be built before setTarget. Answers go through the reply callback, at once or when the target
 * delivers a result later. State and window dumps are written to a cache file, and the reply
 * carries its path.
 */
#include "Varandel/AppCommands.h"

#include "Brevant/BuiltInCommands.h"
#include "Brevant/KeyNames.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/Text.h"
#include "Varandel/AppRuleChange.h"
#include "Varandel/Settings.h"
#include "Varandel/SettingsPane.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varandel {

namespace {

using brevant::Commands;
using Reply = Commands::Reply;
using ReplyCallback = Commands::ReplyCallback;
using Arguments = std::vector<std::string>;

// Used for the usage line and, split at the bars, for the help text. changeRule doesn't check
// words against it; AppRuleChange::apply decides, so a new word belongs in both places.
constexpr const char* ruleWords = "float|tile|full|start|end|beside|strip=<name>|strip=|remove";
constexpr const char* noWindow = "No window with that id. `varandel windows` lists them.";

using host::lowered;
using host::trimmed;

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

// Reads a number only if it takes up the whole text: "0.5" and "+2" pass, "2x" and "" don't.
// from_chars ignores the locale, so the decimal separator is a point everywhere. It also reads
// "inf" and "nan", which is why the result is tested for being finite.
std::optional<double> decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a minus sign but not a plus.
    if (*begin == '+') ++begin;
    auto [at, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A reader sees the old file or the new one, never half of one: written beside it under a name
// of its own, then put in its place. Not flushed to disk: these files are remade on every run, and
// a flush would cost each command-line call far more than the rest of its round trip.
bool replaceCacheFile(const std::filesystem::path& file, const std::string& text) {
    // It has to be in the same folder because neither a rename nor an exchange works across file
    // systems. The process id keeps two processes from writing to the same temporary file.
    const auto temporary =
        file.parent_path() / ("." + file.filename().string() + ".new-" + std::to_string(getpid()));
    // O_TRUNC clears a leftover of the same name, O_NOFOLLOW refuses to write through a symbolic
    // link there, and 0600 keeps the dump readable by its owner alone.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::string_view rest(text);
    bool ok = true;
    while (ok && !rest.empty()) {
        // write may take just part of the bytes, so the rest is offered again. An interrupted call
        // is repeated as it was, and a return of 0 counts as failure, which keeps the loop from
        // spinning.
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // close comes first in the expression so that the descriptor is released even after a failed
    // write. Its own error counts too, since some file systems report a failed write only then.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Over a file that is there already the two are swapped and the old one removed: a plain rename
    // over it makes the file system write the new file out first, which costs each command-line
    // call more than all the rest of its round trip. Anything but a file or a link stays where it is.
    struct stat existing {};
    // lstat looks at a link itself rather than what it points to, so the link is what gets
    // swapped. After the exchange the temporary name holds the old file, and that is what the
    // unlink removes.
    if (::lstat(file.c_str(), &existing) == 0 && (S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode)) &&
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    // Reached when nothing is there yet or the exchange didn't work, for example on a file system
    // that doesn't support it.
    if (::rename(temporary.c_str(), file.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

// Guards currentTarget, which setTarget may replace while a command is being looked up.
std::mutex targetMutex;
std::shared_ptr<AppCommandTarget> currentTarget;

// Returns a copy of the pointer, so a handler keeps its target alive even if setTarget replaces it
// meanwhile. The lock is gone by the time the handler runs, so slow commands don't block
// setTarget.
std::shared_ptr<AppCommandTarget> target() {
    std::lock_guard lock(targetMutex);
    return currentTarget;
}

// A handler over the app's target: no target yet, or a member this build lacks, is a failure.
Commands::Handler over(std::function<void(AppCommandTarget&, const Arguments&, ReplyCallback)> body) {
    return [body = std::move(body)](Arguments arguments, ReplyCallback reply) {
        auto app = target();
        if (!app) {
            reply(Commands::Failure{"Varandel isn't ready for that yet."});
            return;
        }
        // This covers what body throws before it returns. A callback that the target runs later is
        // outside the try and has to report its own failure, as explainWindow does.
        try {
            body(*app, arguments, reply);
        } catch (const AppCommandTarget::Unavailable& unavailable) {
            reply(Commands::Failure{unavailable.what()});
        }
    };
}

void add(std::string name, std::string arguments, std::string summary, double timeout, bool links,
         Commands::Handler run) {
    Commands::Command command;
    command.name = std::move(name);
    command.arguments = std::move(arguments);
    command.summary = std::move(summary);
    command.timeout = timeout;
    command.fromLinks = links;
    command.run = std::move(run);
    Commands::add(std::move(command));
}

std::string sectionTitle(ActionSection section) {
    switch (section) {
    case ActionSection::navigate:
        return "Navigate";
    case ActionSection::move:
        return "Move";
    case ActionSection::size:
        return "Size";
    case ActionSection::stacks:
        return "Stacks";
    case ActionSection::system:
        return "System";
    }
    return "";
}

// The words must match those in the usage and summary of forget. An unknown word gives nullopt,
// which forgetLearned turns into a failure instead of forgetting everything.
std::optional<LearnedKind> forgetKind(const std::string& word) {
    if (word == "width") return LearnedKind::width;
    if (word == "size") return LearnedKind::ownSize;
    if (word == "place") return LearnedKind::floatPlace;
    if (word == "focus") return LearnedKind::slowToActivate;
    return std::nullopt;
}

// The name to show for an app, or the bundle identifier itself when no installed app is found for
// it.
std::string displayNameOf(AppCommandTarget& app, const std::string& bundleID) {
    auto name = app.displayName(bundleID);
    if (!name) return bundleID;
    std::string out = *name;
    // The search starts over after each removal because the two sides can join into a new match:
    // ".a.apppp" becomes ".app" and then nothing. Each pass shortens the text, so the loop ends.
    for (auto at = out.find(".app"); at != std::string::npos; at = out.find(".app"))
        out.erase(at, 4);
    return out;
}

// ---- What the commands do ----------------------------------------------------------------------

// The app does one thing and has nothing to say.
Commands::Handler calling(void (AppCommandTarget::*member)()) {
    // Built on over, so a missing target or an Unavailable thrown by the member becomes a failure,
    // and Ok is sent only after the member returns.
    return over([member](AppCommandTarget& app, const Arguments&, ReplyCallback reply) {
        (app.*member)();
        reply(Commands::Ok{});
    });
}

void printState(AppCommandTarget& app, const Arguments&, ReplyCallback reply) {
    // reply is captured by copy because the state may arrive after this function has returned.
    app.debugState([reply](json::Value state) { reply(AppCommands::reply(state, "state.json")); });
}

void printWindows(AppCommandTarget& app, const Arguments&, ReplyCallback reply) {
    reply(AppCommands::reply(app.windowList(), "windows.json"));
}

// Not wrapped by over: the list comes from the settings and works without a target. The target is
// used just to refresh the key names first, which must happen before actionList reads them.
void printActions(Arguments, ReplyCallback reply) {
    // The running app names keys as its display's keyboard types them now.
    if (auto app = target()) app->catchUpWithKeyboard();
    if (auto list = AppCommands::actionList())
        reply(Commands::Ok{*list});
    else
        reply(Commands::Failure{"Couldn't list the actions."});
}

void snapshot(AppCommandTarget& app, const Arguments&, ReplyCallback reply) {
    auto caches = host::Folders::caches();
    if (!caches) {
        reply(Commands::Failure{"There's no home folder to keep files in."});
        return;
    }
    // The reply has one written file per line.
    reply(Commands::Ok{joined(app.snapshot(*caches / "Varandel" / "snapshots"), "\n")});
}

// Serves both the check in showSettings and the help text of the settings command, so a new pane
// shows up in both.
std::vector<std::string> settingsPanes() {
    std::vector<std::string> panes;
    for (SettingsPane pane : kSettingsPaneNames.allCases())
        panes.emplace_back(toString(pane));
    return panes;
}

void showSettings(AppCommandTarget& app, const Arguments& arguments, ReplyCallback reply) {
    // A missing or unknown pane name opens this one instead of failing.
    std::string pane = "general";
    if (!arguments.empty()) {
        const std::string wanted = lowered(arguments[0]);
        const auto panes = settingsPanes();
        if (std::find(panes.begin(), panes.end(), wanted) != panes.end()) pane = wanted;
    }
    app.showSettings(pane);
    reply(Commands::Ok{});
}

void focusWindow(AppCommandTarget& app, const Arguments& arguments, ReplyCallback reply) {
    auto id = arguments.empty() ? std::nullopt : AppCommands::windowNumber(arguments[0]);
    // A missing id, one that isn't a number and one that isn't tracked all get the same answer.
    if (!id || !app.tracks(*id)) {
        reply(Commands::Failure{noWindow});
        return;
    }
    app.focusWindow(*id);
    reply(Commands::Ok{});
}

void setWidth(AppCommandTarget& app, const Arguments& arguments, ReplyCallback reply) {
    auto width = arguments.empty() ? std::nullopt : AppCommands::fraction(arguments[0]);
    // fraction lets zero and negative numbers through, so they are refused here. There is no upper
    // limit at this point: "150%" is passed on as 1.5.
    if (!width || *width <= 0) {
        reply(Commands::Failure{"Give a width like 0.5, 1/2 or 50%."});
        return;
    }
    app.setWidth(*width);
    reply(Commands::Ok{});
}

void goToStrip(AppCommandTarget& app, const Arguments& arguments, ReplyCallback reply) {
    // Just the first argument counts, so a strip name with a space in it has to arrive as one
    // argument.
    const std::string name = arguments.empty() ? std::string() : trimmed(arguments[0]);
    if (name.empty()) {
        reply(Commands::Failure{"Give the strip's name: varandel strip Chat"});
        return;
    }
    app.goToStrip(name);
    reply(Commands::Ok{});
}

void nameStrip(AppCommandTarget& app, const Arguments& arguments, ReplyCallback reply) {
    // No argument becomes nullopt, which takes the name away. An argument is passed on untrimmed,
    // even an empty one.
    app.nameStripHere(arguments.empty() ? std::nullopt : std::optional<std::string>(arguments[0]));
    reply(Commands::Ok{});
}

std::vector<std::string> ruleWordList() {
    std::vector<std::string> words;
    const std::string all = ruleWords;
    // The last word has no bar after it, so bar is set to the end of the text; start then becomes
    // size + 1 and the loop stops. The test on bar > start skips empty words.
    for (std::size_t start = 0; start <= all.size();) {
        auto bar = all.find('|', start);
        if (bar == std::string::npos) bar = all.size();
        if (bar > start) words.push_back(all.substr(start, bar - start));
        start = bar + 1;
    }
    return words;
}

// Works on the settings through AppRuleChange, so it needs no target and isn't wrapped by over.
void changeRule(Arguments arguments, ReplyCallback reply) {
    if (arguments.size() < 2) {
        reply(Commands::Failure{std::string("Usage: varandel rule <app> <") + ruleWords + "> [title]"});
        return;
    }
    std::optional<std::string> title;
    // Everything after the change is joined with spaces, so a title needs no quotes: the arguments
    // Mail, float, New, Message give the title "New Message".
    if (arguments.size() > 2)
        title = joined(std::vector<std::string>(arguments.begin() + 2, arguments.end()), " ");
    // apply takes the change first and the app second, the reverse of the command line.
    auto result = AppRuleChange::apply(arguments[1], arguments[0], title);
    if (auto* sentence = std::get_if<std::string>(&result))
        reply(Commands::Ok{*sentence});
    else
        reply(Commands::Failure{std::get<AppRuleChange::Failure>(result).description()});
}

void listLearned(AppCommandTarget& app, const Arguments&, ReplyCallback reply) {
    auto facts = app.learned();
    if (facts.empty()) {
        reply(Commands::Ok{"Nothing learned yet."});
        return;
    }
    std::vector<std::pair<std::string, AppCommandTarget::LearnedFact>> named;
    // std::move is just a cast here; the fact is emptied inside emplace_back, after displayNameOf
    // has read its bundleID.
    for (auto& fact : facts)
        named.emplace_back(displayNameOf(app, fact.bundleID), std::move(fact));
    // Sorted without regard to case. The sort is stable, so the facts about one app stay in the
    // order the target gave them.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return lowered(a.first) < lowered(b.first); });
    std::vector<std::string> lines;
    for (const auto& [name, fact] : named)
        lines.push_back(name + " (" + fact.bundleID + "): " + fact.detail +
                        (fact.date ? ", learned " + *fact.date : std::string()));
    reply(Commands::Ok{joined(lines, "\n")});
}

void forgetLearned(AppCommandTarget& app, const Arguments& arguments, ReplyCallback reply) {
    if (arguments.empty()) {
        reply(Commands::Failure{"Usage: varandel forget <app|all> [width|size|place|focus]"});
        return;
    }
    // "all" is matched in any case, while an app's identifier below has to match exactly.
    const bool every = lowered(arguments[0]) == "all";
    std::optional<LearnedKind> kind;
    if (arguments.size() > 1) {
        kind = forgetKind(lowered(arguments[1]));
        if (!kind) {
            reply(
                Commands::Failure{"Forget a width, size, place or focus, or leave it out for all of them."});
            return;
        }
    }
    int count = 0;
    // learned returns its own vector, so forgetting facts inside the loop doesn't disturb the
    // iteration.
    for (const auto& fact : app.learned()) {
        if (!every && fact.bundleID != arguments[0]) continue;
        if (kind && fact.kind != *kind) continue;
        app.forget(fact);
        ++count;
    }
    if (count == 0) {
        reply(Commands::Ok{"Nothing like that was learned."});
        return;
    }
    // Two facts about one app give "Forgot 2 things learned about Mail."
    std::string text =
        "Forgot " + (count == 1 ? std::string("1 thing") : std::to_string(count) + " things") + " learned";
    if (!every) {
        auto name = app.displayName(arguments[0]);
        text += " about " + (name ? displayNameOf(app, arguments[0]) : arguments[0]);
    }
    reply(Commands::Ok{text + "."});
}

void explainWindow(AppCommandTarget& app, const Arguments& arguments, ReplyCallback reply) {
    std::optional<WindowID> id = arguments.empty() ? std::nullopt : AppCommands::windowNumber(arguments[0]);
    // An argument that isn't a number falls back to the focused window just as a missing one does.
    // A number that isn't tracked does not fall back; it fails below.
    if (!id) id = app.focusedWindow();
    if (!id || !app.tracks(*id)) {
        reply(Commands::Failure{noWindow});
        return;
    }
    std::string name = app.appName(*id);
    if (name.empty()) name = app.bundleID(*id);
    // Built now because the name may no longer be available when the callback runs, the window
    // having gone away.
    const std::string heading = name + ", window " + std::to_string(*id) + ":";
    app.explain(*id, [reply, heading](std::optional<std::vector<std::string>> lines) {
        if (!lines) {
            reply(Commands::Failure{"That window just went away."});
            return;
        }
        std::vector<std::string> all{heading};
        all.insert(all.end(), lines->begin(), lines->end());
        reply(Commands::Ok{joined(all, "\n")});
    });
}

void hangForTests(Arguments arguments, ReplyCallback reply) {
    double seconds = 4.0;
    if (!arguments.empty())
        if (auto value = decimal(trimmed(arguments[0]))) seconds = *value;
    // A negative number becomes 0 and a large one 60, so the hang always ends. An argument that
    // can't be read leaves the default of 4.
    seconds = std::clamp(seconds, 0.0, 60.0);
    // Replies before the sleep is queued, so the command itself succeeds and it is the main queue
    // that then stops answering.
    reply(Commands::Ok{});
    host::MainQueue::shared().async(
        [seconds] { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); });
}

void throwForTests(Arguments arguments, ReplyCallback reply) {
    const std::string where = arguments.empty() ? "command" : arguments[0];
    const std::string fault = "a test fault in " + where;
    // Thrown straight out of the handler with no reply sent. This handler isn't wrapped by over,
    // and over would let a plain runtime_error through anyway.
    if (where == "command") throw std::runtime_error(fault);
    if (where != "queue") {
        reply(Commands::Failure{"There's no " + where + " to throw from here."});
        return;
    }
    // Thrown later from a main queue task, outside this call, which is why the command can still
    // answer Ok.
    host::MainQueue::shared().async([fault] { throw std::runtime_error(fault); });
    reply(Commands::Ok{});
}

// ---- The table ------------------------------------------------------------------------------------

// One command as `varandel help` lists it: its name, its arguments, what it does, how long the
// command line waits for it, whether a link may run it, and its handler.
struct Row {
    // The tables fill these fields by position, so adding or moving one means changing the rows as
    // well.
    std::string name;
    std::string arguments;
    std::string summary;
    double timeout;
    bool fromLinks;
    Commands::Handler run;
};

void addRows(std::vector<Row> rows) {
    for (Row& row : rows)
        add(std::move(row.name), std::move(row.arguments), std::move(row.summary), row.timeout, row.fromLinks,
            std::move(row.run));
}

// What the app shows: its state, its windows and actions, images, and its windows.
std::vector<Row> showingRows() {
    // The fifth value says whether a link may run the command. Here it is true for those that just
    // open a window and false for those that print or write data.
    return {
        {"state", "", "Print the current strips as JSON", 15, false, over(printState)},
        {"windows", "", "List every window as JSON, with ids", 15, false, over(printWindows)},
        {"actions", "", "List every action as JSON, with your shortcuts", 5, false, printActions},
        {"snapshot", "",
         "Render the edge tabs, timeline, focus border, Overview, welcome window, donation button and tray "
         "icons to PNGs",
         10, false, over(snapshot)},
        {"settings", "[pane]", "Open Settings, at a pane: " + joined(settingsPanes(), ", "), 5, true,
         over(showSettings)},
        {"welcome", "", "Open the Welcome window", 5, true, calling(&AppCommandTarget::showWelcome)},
    };
}

// What changes the tiling, and what the app has learned.
std::vector<Row> tilingRows() {
    // Links may run what steers the tiling, but not what changes rules, forgets learned facts or
    // reports on apps and windows.
    return {
        {"retile", "", "Re-apply the layout to every window", 5, true, calling(&AppCommandTarget::retile)},
        {"start", "", "Resume tiling", 5, true, calling(&AppCommandTarget::start)},
        {"stop", "", "Pause tiling", 5, true, calling(&AppCommandTarget::stop)},
        {"focus-window", "<id>", "Go to a window, wherever it is (ids from windows)", 5, true,
         over(focusWindow)},
        {"width", "<w>", "Set the focused column's width: 0.5, 1/2 or 50%", 5, true, over(setWidth)},
        {"strip", "<name>", "Go to the strip with that name (made if there's none)", 5, true,
         over(goToStrip)},
        {"name-strip", "[name]", "Name the strip you're on (no name takes it away)", 5, true,
         over(nameStrip)},
        // An app is named here as `windows` shows it: its desktop entry's id, or its WM_CLASS class.
        {"rule", "<app> <change> [title]",
         "Set how an app's windows tile (" + joined(ruleWordList(), ", ") +
             "), or only those whose title contains [title]; <app> as windows shows it in bundleID, "
             "such as its WM_CLASS class",
         5, false, changeRule},
        {"learned", "", "List what Varandel has learned about your apps", 5, false, over(listLearned)},
        {"forget", "<app|all> [width|size|place|focus]",
         "Forget what Varandel learned about an app (from learned), or about every app", 5, false,
         over(forgetLearned)},
        {"why", "[id]", "Say why a window is where it is: by id (from windows), or the focused one", 5, false,
         over(explainWindow)},
    };
}

// Every action, by its name.
std::vector<Row> actionRows() {
    std::vector<Row> rows;
    // The handler captures action by value because it runs long after this loop has ended.
    for (Action action : allActions())
        rows.push_back({std::string(toString(action)), "", std::string(title(action)), 5, true,
                        over([action](AppCommandTarget& app, const Arguments&, ReplyCallback reply) {
                            app.perform(action);
                            reply(Commands::Ok{});
                        })});
    return rows;
}

void addTable() {
    addRows(showingRows());
    brevant::addSettingsTransfer(Settings::transfer());
    addRows(tilingRows());
    // Read once, at registration: setting the variable later adds nothing, and any value other
    // than "1" leaves the test commands out.
    const char* hooks = std::getenv("VARANDEL_TEST_HOOKS");
    // A fault in the handler itself or in a task it queues; the app adds the entry points only it has
    // (its timers, its toolkit's slots).
    if (hooks && std::string(hooks) == "1")
        addRows({{"hang-test", "[seconds]", "Stop answering for a while (test hook)", 5, false, hangForTests},
                 {"throw-test", "command|queue|timer|slot",
                  "Throw from one of the app's entry points (test hook)", 5, false, throwForTests}});
    addRows(actionRows());
}

} // namespace

void AppCommands::add() {
    brevant::addBuiltInCommands();
    addTable();
}

// Passing null makes commands wrapped by over answer that the app isn't ready. The replaced target
// may be destroyed here with the lock held, so its destructor must not call setTarget or look up
// the target.
void AppCommands::setTarget(std::shared_ptr<AppCommandTarget> target) {
    std::lock_guard lock(targetMutex);
    currentTarget = std::move(target);
}

// arguments[0] is the program's own name, so the command is at index 1. For any command but
// actions this returns and startup goes on; for actions the process ends here, with status 0 or 1.
void AppCommands::runLocalIfAsked(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2 || lowered(arguments[1]) != "actions") return;
    // The running app names keys as its display's keyboard types them. Without one (or when it
    // does not answer) they are named here, with no X connection: as xkbcommon's default layout
    // types them.
    std::optional<std::string> list;
    const Commands::Request request{"actions", {}, std::nullopt, std::nullopt};
    const auto outcome = Commands::send(request, 5.0);
    // A failed send, a failure reply or a reply of another kind leaves list empty, and the list is
    // then made in this process.
    if (const auto* reply = std::get_if<Commands::Reply>(&outcome))
        if (const auto* ok = std::get_if<Commands::Ok>(reply)) list = ok->text;
    if (!list) list = actionList();
    if (list) {
        std::fwrite(list->data(), 1, list->size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    std::fputs("Couldn't list the actions.\n", stderr);
    std::exit(1);
}

// Needs the settings but no target, so it works in the running app and in a bare command-line call
// alike.
std::optional<std::string> AppCommands::actionList() {
    const auto& bindings = Settings::shared().config().bindings;
    json::Value list = json::Value::array();
    for (Action action : allActions()) {
        // Starts as an array so that an action without a binding is listed with [] rather than
        // null.
        json::Value shortcuts = json::Value::array();
        if (auto it = bindings.find(std::string(toString(action))); it != bindings.end())
            for (const auto& combo : it->second)
                shortcuts.push_back(brevant::KeyNames::display(combo));
        // nlohmann reads a braced list made up of pairs that each start with a string as an
        // object, so this adds one object with four members, not an array of arrays.
        list.push_back({{"name", std::string(toString(action))},
                        {"title", std::string(title(action))},
                        {"section", sectionTitle(section(action))},
                        {"shortcuts", std::move(shortcuts)}});
    }
    return json::write(list, {.pretty = true, .sortKeys = true, .escapeSlash = false});
}

// Each call with the same name replaces the same file, so a caller who wants to keep a dump has to
// copy it. Each step that can fail returns its own sentence.
Reply AppCommands::reply(const json::Value& value, const std::string& name) {
    auto caches = host::Folders::caches();
    if (!caches) return Commands::Failure{"Couldn't write " + name + ": there's no home folder."};
    const auto folder = *caches / "Varandel";
    if (!host::Folders::ensureFolder(folder))
        return Commands::Failure{"Couldn't write " + name + ": the folder " + folder.string() +
                                 " can't be made."};
    // The text is complete before the file is touched, so a value that can't be written, such as
    // one holding a NaN, leaves the previous file in place.
    auto text = json::write(value, {.pretty = true, .sortKeys = true, .escapeSlash = false});
    if (!text)
        return Commands::Failure{"Couldn't write " + name + ": it has something in it that isn't JSON."};
    const auto file = folder / name;
    if (!replaceCacheFile(file, *text))
        return Commands::Failure{"Couldn't write " + name + ": the file " + file.string() +
                                 " can't be written."};
    return Commands::File{file};
}

// Reads "50%", "1/2" and "0.5" all as 0.5. The sign and size of the result are not checked here;
// setWidth refuses what isn't positive.
std::optional<double> AppCommands::fraction(const std::string& text) {
    const std::string t = trimmed(text);
    if (!t.empty() && t.back() == '%') {
        // Just the outer spaces are trimmed, so "50 %" leaves "50 " and is refused.
        auto number = decimal(t.substr(0, t.size() - 1));
        if (!number) return std::nullopt;
        return *number / 100;
    }
    std::vector<std::string> pieces;
    // Splits at slashes and drops empty pieces; "1/2" gives "1" and "2".
    for (std::size_t start = 0; start <= t.size();) {
        auto slash = t.find('/', start);
        if (slash == std::string::npos) slash = t.size();
        if (slash > start) pieces.push_back(t.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.size() == 2) {
        auto a = decimal(pieces[0]), b = decimal(pieces[1]);
        // A quotient too large for a number (1e308/1e-308) is no width either.
        if (a && b && *b != 0 && std::isfinite(*a / *b)) return *a / *b;
    }
    // Also reached by "1/0" and "1/2/3". They still contain a slash, which decimal refuses because
    // it wants the whole text to be one number.
    return decimal(t);
}

std::optional<WindowID> AppCommands::windowNumber(const std::string& text) {
    std::string_view digits(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Letting just digits through keeps out a minus sign, spaces and forms such as "0x1a"; a lone
    // "+" is empty by now and refused too.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    WindowID value = 0;
    auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for WindowID is reported as an error by from_chars, so it gives nullopt
    // instead of wrapping round to another window's id.
    if (error != std::errc() || at != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace varandel
