/*
 * Turns facts the app has gathered about itself into the text and JSON sections of a diagnostics
 * report. The handler installed by configure asks for the facts when a report is wanted, and
 * contribution then combines the status line, the setup lines and two JSON sections from them. The
 * keyboard text and the note's wording are produced separately, and no state is kept here.
 */
#include "Varandel/AppDiagnostics.h"

namespace varandel::AppDiagnostics {
namespace {

// Keeps empty pieces, so a field's position holds its meaning: "a,,b" gives three parts, and empty
// text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        size_t at = text.find(separator, from);
        parts.emplace_back(
            text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return parts;
}

} // namespace

std::string status(bool running, bool trusted) {
    return std::string(running ? "tiling" : "paused") + ", control of the screen " +
           (trusted ? "granted" : "missing");
}

std::vector<std::string> setup(const DesktopSetup& desktop) {
    std::string first = std::to_string(desktop.displays) + " display" + (desktop.displays == 1 ? "" : "s") +
                        ", Workspaces " + (desktop.workspaces ? "on" : "off") + ", Compositing manager " +
                        (desktop.compositing ? "on" : "off");
    return {first, "Keyboard " + desktop.keyboard.value_or("?")};
}

brevant::Diagnostics::Contribution contribution(const AppReportFacts& facts) {
    return {status(facts.running, facts.trusted),
            setup(facts.desktop),
            {brevant::Diagnostics::Section("Settings", brevant::Diagnostics::json(facts.settings), "json"),
             brevant::Diagnostics::Section("Strips", brevant::Diagnostics::json(facts.state), "json")}};
}

// Fields are found by position, layouts at index 2 and variants at 3. With layouts "us,de" and
// variants ",nodeadkeys" the result is "us, de(nodeadkeys)".
std::optional<std::string> keyboardLayouts(std::string_view rulesNames) {
    auto names = split(rulesNames, '\0');
    if (names.size() < 3 || names[2].empty()) return std::nullopt;
    auto layouts = split(names[2], ',');
    auto variants = names.size() > 3 ? split(names[3], ',') : std::vector<std::string>{};
    std::string out;
    for (size_t i = 0; i < layouts.size(); ++i) {
        // An empty layout is skipped without shifting the index, so later layouts still meet their
        // own variants.
        if (layouts[i].empty()) continue;
        if (!out.empty()) out += ", ";
        out += layouts[i];
        if (i < variants.size() && !variants[i].empty()) out += "(" + variants[i] + ")";
    }
    if (out.empty()) return std::nullopt;
    return out;
}

brevant::CrashNote::Wording crashNoteWording() {
    return {"your windows are back in their strips", "nothing from your windows, not even their titles",
            "the strips (by app name)"};
}

void configure(std::function<void(std::function<void(AppReportFacts)>)> facts) {
    brevant::Diagnostics::configure([facts](brevant::Diagnostics::Completion done) {
        facts([done](AppReportFacts gathered) { done(contribution(gathered)); });
    });
}

} // namespace varandel::AppDiagnostics
