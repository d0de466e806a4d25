#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantCore/LastRun.h"
#include "Json/Json.h"

namespace brevant {

// The plain-text report users paste into an issue: the app's version and status, the system and
// the machine, the accessibility settings, the app's setup lines, the recent hangs, the app's own
// sections and the last ten minutes of the log, as Markdown. The app adds its part through a
// gatherer given once at launch. Nothing is sent anywhere.
class Diagnostics {
  public:
    struct Section {
        std::string title;
        std::string text;
        std::string language; // written after the opening fence; empty for none
        Section(std::string title, std::string text, std::string language = "")
            : title(std::move(title)), text(std::move(text)), language(std::move(language)) {}
        bool operator==(const Section&) const = default;
    };

    struct Contribution {
        std::string status;             // appended to the version line; empty for none
        std::vector<std::string> setup; // lines after the system line
        std::vector<Section> sections;  // blocks before the recent log
        bool operator==(const Contribution&) const = default;
    };

    using Completion = std::function<void(Contribution)>;
    // Must call its completion once, from any thread.
    using Gather = std::function<void(Completion)>;

    // The computer as the report names it, each fact as the system gives it.
    struct Machine {
        std::string system;              // os-release's name and version
        std::string kernel;              // uname's release
        std::string model;               // the firmware's product name; "?" when unknown
        std::string processor;           // the processor's model name; "?" when unknown
        std::string machineArchitecture; // uname's machine
        std::string processArchitecture; // what this program was built for
        bool operator==(const Machine&) const = default;
    };

    // The desktop's accessibility settings that exist on this platform.
    struct Accessibility {
        bool reduceMotion = false;
        bool increaseContrast = false;
        bool operator==(const Accessibility&) const = default;
    };

    static void configure(Gather gather);
    // Where the accessibility settings come from; all off until the app says.
    static void configureAccessibility(std::function<Accessibility()> source);
    // The machine reports describe; this one read from the system unless a test sets another.
    static void setMachineForTesting(std::optional<Machine> machine);
    static Machine machine();
    static Machine thisMachine();
    // Forgets the gatherer, the accessibility source and a test's machine.
    static void resetForTesting();

    // Assembles the report: the contribution, then the log on a background queue, then the
    // completion with the text on the main queue.
    static void report(std::function<void(std::string)> completion);
    // Assembles the report and writes it to <Caches>/<App>/diagnostics.md; the completion, on the
    // main queue, gets the file or nothing when it could not be written.
    static void write(std::function<void(std::optional<std::filesystem::path>)> completion);
    static std::optional<std::filesystem::path> file();

    // Values as readable JSON: pretty-printed, keys sorted, slashes as they are; "?" when a value
    // can't be written.
    static std::string json(const json::Value& value);
    static std::string json(const json::Ordered& value);

    // The pieces of the report, plain functions of what they are given.
    static std::vector<std::string> environment(const Contribution& contribution, const Machine& machine,
                                                const Accessibility& accessibility,
                                                const std::string& version, const std::string& build);
    static std::string hangReport(const std::vector<LastRun::Hang>& hangs);
    static std::string assemble(const std::vector<std::string>& lines, const std::string& hangBlock,
                                const std::vector<Section>& sections, const std::string& log);

    // A date as the user's locale writes a short date and a time, in the local time zone.
    static std::string dateText(double since2001);

    // The system facts, from the text of os-release and /proc/cpuinfo.
    static std::string systemName(std::string_view osRelease);
    static std::string processorName(std::string_view cpuinfo);
    static std::string buildNumber();
};

} // namespace brevant
