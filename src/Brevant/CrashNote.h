#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrevantCore/CrashReport.h"
#include "BrevantCore/LastRun.h"

namespace brevant {

// After a run that ended badly, tells the user once, at the next launch, that the app crashed or
// stopped responding, with a short technical summary and a report to copy. This decides whether
// and what to show and words it; the app's presenter opens the window. Main thread only, apart
// from the crash-report searches, which run in the background.
class CrashNote {
  public:
    struct Model {
        enum class Kind { crash, hang };
        Kind kind = Kind::crash;
        std::string version;
        std::string summary;
        bool operator==(const Model&) const = default;
    };

    // The app's phrases that complete the note's sentences.
    struct Wording {
        std::string recovered;                    // what is back to normal; ends the explanation
        std::string leftOut = "nothing personal"; // what the report leaves out
        std::string alsoHas = "its state";        // what else the report holds
        bool operator==(const Wording&) const = default;
    };

    using Present = std::function<void(const Model&)>;

    // Seconds after the start of the search at which crash reports are looked for: a crash report
    // can take a while to appear.
    static std::vector<double> searchDelays() { return {4, 10, 20, 35}; }
    static constexpr double hangNoteDelay = 4;

    static void configure(Wording wording, Present present);
    static Wording wording();

    // At launch: the note about the previous run when it ended badly.
    static void showIfNeeded();
    // The newest crash or hang, or a note that there is none.
    static void showLatest();
    // "## What happened", the summary in a fence, then the diagnostics report; on the main queue.
    static void report(const Model& model, std::function<void(std::string)> completion);
    static std::string reportText(const Model& model, const std::string& diagnostics);

    static std::string hangSummary(const LastRun::Hang& hang, const std::string& version);
    static std::string noReportsSummary();

    // The note's texts.
    static std::string title(Model::Kind kind);
    static std::string explanation(Model::Kind kind, const Wording& wording);
    static std::string reportRequest(const Wording& wording);
    static std::string reportAlsoHas(const Wording& wording);
    static std::string symbol(Model::Kind kind);
    static constexpr const char* copyButton = "Copy Report";
    static constexpr const char* copiedButton = "Copied";
    static constexpr const char* openIssueButton = "Open an Issue…";
    static constexpr const char* openIssueHelp =
        "Copies the report, and opens a new issue on GitHub to paste it in";
    static constexpr const char* closeButton = "Close";

    // Tests run delayed and background work by hand and find crash reports their own way.
    struct Hooks {
        std::function<void(double seconds, std::function<void()>)> after;
        std::function<void(std::function<void()>)> background;
        std::function<std::optional<CrashReport::Summary>(double since)> latestCrash;
    };
    static void setHooksForTesting(std::optional<Hooks> hooks);
    static void resetForTesting();

  private:
    static void lookForCrash(double since, std::string version, std::vector<double> delays);
    static void present(const Model& model);
};

} // namespace brevant
