#pragma once

#include "Brevant/Commands.h"
#include "Varandel/AppCommandTarget.h"
#include "Json/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// The app's own commands: state and window lists, the app's windows, tiling, focus, widths,
// strips, rules, what was learned, explanations and one command per action. Registered in every
// process of the app, so the command line knows them; run only in the app, against its target.
class AppCommands {
  public:
    // Registers the kit's built-in commands and the app's table, in order.
    static void add();
    // What the handlers act on; none until the app has its window manager.
    static void setTarget(std::shared_ptr<AppCommandTarget> target);

    // "actions" as the first argument after the program path: prints the list and exits the
    // process. Returns without effect otherwise.
    static void runLocalIfAsked(const std::vector<std::string>& arguments);
    // The `actions` output: every action with its title, section and the user's shortcuts.
    static std::optional<std::string> actionList();
    // Writes the value to "<Caches>/Varandel/<name>" by temporary file and rename; the file reply,
    // or the failure that says why not.
    static brevant::Commands::Reply reply(const json::Value& value, const std::string& name);
    // A width typed as 0.5, 1/2 or 50%.
    static std::optional<double> fraction(const std::string& text);
    // An unsigned 32-bit window number: digits only, an optional leading "+".
    static std::optional<WindowID> windowNumber(const std::string& text);
};

} // namespace varandel
