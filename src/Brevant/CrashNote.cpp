/*
 * Decides whether the user should hear about a crash or a hang, builds the text and hands it to
 * the presenter the app configured. showIfNeeded covers the previous run; showLatest covers
 * whatever is newest. A hang's text comes from LastRun's records, a crash's from a background
 * search whose answer returns to the main queue. The wording and the presenter are shared under
 * noteLock, and configure has to run before a note is due, because a note without a presenter is
 * dropped. Delays and queue changes go through after, onMain and background, which test hooks can
 * replace.
 */
#include "Brevant/CrashNote.h"

#include "Brevant/Diagnostics.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Queues.h"

#include <cstdio>
#include <limits>
#include <mutex>

namespace brevant {
namespace {

// Guards the wording and the presenter. It isn't recursive, so code holding it must not call
// wording() or configure().
std::mutex& noteLock() {
    static std::mutex m;
    return m;
}

CrashNote::Wording& storedWording() {
    static CrashNote::Wording wording;
    return wording;
}

CrashNote::Present& presenter() {
    static CrashNote::Present present;
    return present;
}

// Read without noteLock, also from background work, so hooks have to be in place before the work
// that uses them starts.
std::optional<CrashNote::Hooks>& hooks() {
    static std::optional<CrashNote::Hooks> h;
    return h;
}

// Each hook is checked by itself: one left unset falls through to the real queue, so a test can
// replace some and keep the others.
void after(double seconds, std::function<void()> task) {
    if (hooks() && hooks()->after) {
        hooks()->after(seconds, std::move(task));
        return;
    }
    host::MainQueue::shared().asyncAfter(seconds, std::move(task));
}

// Uses the after hook with a delay of 0, so a test that collects delayed tasks gets the main-queue
// ones in the same place.
void onMain(std::function<void()> task) {
    if (hooks() && hooks()->after) {
        hooks()->after(0, std::move(task));
        return;
    }
    host::MainQueue::shared().async(std::move(task));
}

void background(std::function<void()> task) {
    if (hooks() && hooks()->background) {
        hooks()->background(std::move(task));
        return;
    }
    host::GlobalQueue::async(std::move(task));
}

std::optional<CrashReport::Summary> latestCrash(double since) {
    if (hooks() && hooks()->latestCrash) return hooks()->latestCrash(since);
    return CrashReport::latest(since);
}

} // namespace

void CrashNote::configure(Wording wording, Present present) {
    std::lock_guard guard(noteLock());
    storedWording() = std::move(wording);
    presenter() = std::move(present);
}

CrashNote::Wording CrashNote::wording() {
    std::lock_guard guard(noteLock());
    return storedWording();
}

void CrashNote::setHooksForTesting(std::optional<Hooks> h) {
    hooks() = std::move(h);
}

void CrashNote::resetForTesting() {
    std::lock_guard guard(noteLock());
    storedWording() = Wording{};
    presenter() = nullptr;
    hooks().reset();
}

void CrashNote::present(const Model& model) {
    Present present;
    {
        // Held just for the copy. A presenter that asked for wording() while the lock was held
        // would lock the same mutex twice.
        std::lock_guard guard(noteLock());
        present = presenter();
    }
    if (present) present(model); // until the app configures a presenter, notes go nowhere
}

void CrashNote::showIfNeeded() {
    auto previous = LastRun::previous();
    if (!LastRun::endedBadly() || !previous) return;
    if (previous->hang) {
        // The app hung and was killed, or crashed, during the hang: the hang says more.
        Model model{Model::Kind::hang, previous->version, hangSummary(*previous->hang, previous->version)};
        after(hangNoteDelay, [model] { present(model); });
        return;
    }
    // The version is that of the run that crashed, which may differ from the one running now after
    // an update.
    lookForCrash(previous->started, previous->version, searchDelays());
}

// Each round waits for the first delay, searches once and passes on the rest, made relative to
// that first one. With {4, 10, 20, 35} the waits are 4, 6, 10 and 15 seconds. The time a search
// takes adds to the later ones, since the next wait starts after it. An empty list ends the search
// without a note.
void CrashNote::lookForCrash(double since, std::string version, std::vector<double> delays) {
    if (delays.empty()) return;
    double first = delays.front();
    std::vector<double> rest;
    for (size_t i = 1; i < delays.size(); ++i)
        rest.push_back(delays[i] - first);
    after(first, [since, version, rest] {
        background([since, version, rest] {
            auto found = latestCrash(since);
            if (found) {
                Model model{Model::Kind::crash, version, found->text};
                onMain([model] { present(model); });
                return;
            }
            onMain([since, version, rest] { lookForCrash(since, version, rest); });
        });
    });
}

std::string CrashNote::noReportsSummary() {
    return "No crash or hang reports for " + AppIdentity::current().name + " on this computer.";
}

void CrashNote::showLatest() {
    background([] {
        // Minus infinity as the lower bound leaves no crash out for its age.
        auto crash = latestCrash(-std::numeric_limits<double>::infinity());
        onMain([crash] {
            // This is the running version, even if the crash or hang found belongs to an earlier
            // one.
            std::string version = AppIdentity::current().version();
            auto hangs = LastRun::recentHangs();
            // A crash and a hang of the same moment: the crash wins.
            if (!hangs.empty() && (!crash || crash->date < hangs.front().since)) {
                present(Model{Model::Kind::hang, version, hangSummary(hangs.front(), version)});
            } else if (!crash) {
                present(Model{Model::Kind::crash, version, noReportsSummary()});
            } else {
                present(Model{Model::Kind::crash, version, crash->text});
            }
        });
    });
}

std::string CrashNote::hangSummary(const LastRun::Hang& hang, const std::string& version) {
    std::string length = "until it was quit";
    if (hang.seconds) {
        char text[64];
        std::snprintf(text, sizeof text, "for %.1f s", *hang.seconds);
        length = text;
    }
    std::string out = AppIdentity::current().name + " " + version + " stopped responding at " +
                      Diagnostics::dateText(hang.since) + ", " + length + ".\n\nMain thread:";
    for (size_t i = 0; i < hang.stack.size(); ++i) {
        std::string index = std::to_string(i);
        // Pads the index to three characters so the frames line up: "7" becomes "7  ". The size
        // check keeps the unsigned subtraction from wrapping once an index has four digits.
        if (index.size() < 3) index.append(3 - index.size(), ' ');
        out += "\n" + index + " " + hang.stack[i];
    }
    return out;
}

std::string CrashNote::reportText(const Model& model, const std::string& diagnostics) {
    return "## What happened\n\n```\n" + model.summary + "\n```\n\n" + diagnostics;
}

void CrashNote::report(const Model& model, std::function<void(std::string)> completion) {
    // The model is captured by value because the diagnostics arrive after this call has returned.
    Diagnostics::report([model, completion = std::move(completion)](std::string diagnostics) {
        completion(reportText(model, diagnostics));
    });
}

std::string CrashNote::title(Model::Kind kind) {
    return AppIdentity::current().name +
           (kind == Model::Kind::hang ? " stopped responding" : " quit unexpectedly");
}

std::string CrashNote::explanation(Model::Kind kind, const Wording& wording) {
    std::string text = kind == Model::Kind::hang ? "It stopped responding the last time it ran"
                                                 : "It quit unexpectedly the last time it ran";
    text += ". Sorry about that. It's running again";
    // Without the app's phrase the sentence ends there instead of on a dangling "and".
    if (!wording.recovered.empty()) text += ", and " + wording.recovered;
    return text + ".";
}

std::string CrashNote::reportRequest(const Wording& wording) {
    return "A report of where in " + AppIdentity::current().name + " it happened would help fix it. It has " +
           wording.leftOut + ", and it isn't sent anywhere: you choose where to paste it.";
}

// The 10 minutes named here have to match the RecentLog::text(10) call in Diagnostics::report.
std::string CrashNote::reportAlsoHas(const Wording& wording) {
    return "The report also has your " + AppIdentity::current().name + " settings, " + wording.alsoHas +
           " and the last 10 minutes of the log, as Settings › About › Diagnostics copies them.";
}

std::string CrashNote::symbol(Model::Kind kind) {
    return kind == Model::Kind::hang ? "hourglass" : "exclamationmark.triangle";
}

} // namespace brevant
