/*
 * Puts together the sentences of the About pane and runs the timed title of a copy button. The
 * text functions are static and keep no state: they take the app's name and texts as arguments or
 * read the running app's identity. The button's flag and callback sit behind shared pointers,
 * because a delayed closure comes back to them after the confirmation has been shown and the
 * button may be gone by then.
 */
#include "Brevant/AboutPaneModel.h"

#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/MainBundle.h"

#include <cctype>

namespace brevant {

std::string AboutPaneModel::versionText(const std::string& version, const std::optional<std::string>& build) {
    return version + " (" + build.value_or("?") + ")";
}

std::string AboutPaneModel::versionText() {
    return versionText(AppIdentity::current().version(), host::MainBundle::infoString("CFBundleVersion"));
}

std::string AboutPaneModel::updatesFooter(const std::string& name) {
    return name +
           " looks for a new version once a day. Updates installed automatically take effect the next time " +
           name + " starts.";
}

AboutPaneModel::Footer AboutPaneModel::troubleshootingFooter(const AboutTexts& texts,
                                                             const std::string& name) {
    std::string lower = name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold in non-ASCII names.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Footer footer;
    // The spaces around the command belong to the outer runs: this one ends in a space and `after`
    // starts with one, so text() can join the three as they are.
    footer.before = "Diagnostics are for bug reports: versions, how your desktop is set up, your settings, " +
                    texts.diagnosticsHave +
                    ", any recent hangs and the last 10 minutes of the log, ready to paste. " +
                    texts.privacy + " Detailed logging records more of what " + name + " decides (" +
                    texts.detailedAbout + "). In a terminal, ";
    footer.code = lower + " diagnostics";
    footer.after = " prints the same.";
    return footer;
}

// Both dates are in seconds. Divisions cut off the fraction, so 3599 seconds read "59 minutes ago"
// and 3600 read "1 hour ago".
std::string AboutPaneModel::relativeDate(double then, double now) {
    const double seconds = now - then;
    auto count = [](long n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
    };
    // Written as a negation so that NaN ends here too and does not reach the casts below.
    if (!(seconds >= 60)) return "just now"; // also a date ahead of the clock
    if (seconds < 3600) return count(static_cast<long>(seconds / 60), "minute");
    if (seconds < 86400) return count(static_cast<long>(seconds / 3600), "hour");
    // From 24 up to 48 hours, whatever the calendar says. The day count below therefore starts at
    // 2.
    if (seconds < 2 * 86400) return "yesterday";
    // The upper bound keeps huge or infinite spans away from the cast to long.
    if (seconds < 1e12) return count(static_cast<long>(seconds / 86400), "day");
    return "long ago";
}

std::string AboutPaneModel::developerName() {
    // For "owner/project" this gives "owner"; without a slash the whole text is the name.
    const std::string repository = AppIdentity::current().repository;
    const auto slash = repository.find('/');
    return slash == std::string::npos ? repository : repository.substr(0, slash);
}

std::string AboutPaneModel::developerPage() {
    const std::string name = developerName();
    // An empty name gives an empty string, not a link to the bare host.
    return name.empty() ? std::string() : "https://github.com/" + name;
}

CopyConfirmation::CopyConfirmation(After after, std::string title, std::string confirmed)
    : after_(std::move(after)), title_(std::move(title)), confirmed_(std::move(confirmed)) {}

// Sets the flag before telling the listener, so a listener that asks for title() gets the
// confirmed one. Without a timer function the title stays confirmed.
void CopyConfirmation::confirm() {
    *confirming_ = true;
    *changed_ = onChange;
    if (onChange) onChange();
    if (!after_) return;
    // The closure holds weak pointers and no `this`, so a pending timer neither keeps the state
    // alive nor touches a button that is gone.
    std::weak_ptr<bool> flag = confirming_;
    std::weak_ptr<std::function<void()>> changed = changed_;
    after_(seconds, [flag, changed] {
        auto confirming = flag.lock();
        if (!confirming) return;
        *confirming = false;
        // The flag is cleared first, so the listener reads the normal title. `told` keeps the
        // function alive while it runs.
        if (auto told = changed.lock(); told && *told) (*told)();
    });
}

} // namespace brevant
