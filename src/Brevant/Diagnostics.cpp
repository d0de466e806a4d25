/*
 * Builds a Markdown report about the app and its computer, to be handed to a callback or written
 * to a file. report asks the configured gatherer for the app's own part, adds the machine,
 * accessibility and hang details, then reads the log and joins the text on a background queue
 * before completing on the main queue. The sources are shared under sourcesLock and copied out
 * before they are called, so they may take their time or call back in here. Details that can't be
 * read mostly become "?" rather than failing the report.
 */
#include "Brevant/Diagnostics.h"

#include "Brevant/PrivateFile.h"
#include "Brevant/RecentLog.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"
#include "Host/Foundation/MainBundle.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/Text.h"
#include "Host/Foundation/WallClock.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <memory>
#include <mutex>
#include <sys/utsname.h>

namespace brevant {
namespace {

using host::trimmed;

std::mutex& sourcesLock() {
    static std::mutex m;
    return m;
}

Diagnostics::Gather& gatherer() {
    static Diagnostics::Gather gather;
    return gather;
}

std::function<Diagnostics::Accessibility()>& accessibilitySource() {
    static std::function<Diagnostics::Accessibility()> source;
    return source;
}

std::optional<Diagnostics::Machine>& testMachine() {
    static std::optional<Diagnostics::Machine> machine;
    return machine;
}

// One value of a shell-style assignment: quotes taken off, backslash escapes resolved.
std::string unquoted(std::string_view value) {
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (quote) {
            // Inside double quotes a backslash escapes the next character; inside single quotes it
            // stays as it is, as in a shell. So "a\"b" in double quotes gives a"b, while 'a\b'
            // keeps its backslash. A backslash at the very end is kept too.
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < value.size()) {
                out.push_back(value[++i]);
            } else {
                out.push_back(c);
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\' && i + 1 < value.size()) {
            out.push_back(value[++i]);
        } else {
            out.push_back(c);
        }
    }
    return trimmed(out);
}

// Finds the first line that starts with the key and an equals sign and has a value. Matching at
// the line start keeps NAME from finding PRETTY_NAME=, and the equals sign right after the key
// keeps VERSION from finding VERSION_ID=. A line with an empty value is passed over, so callers
// get either text or nothing.
std::optional<std::string> assignment(std::string_view text, std::string_view key) {
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // The size test comes first so that line[key.size()] stays within the line.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
            std::string value = unquoted(line.substr(key.size() + 1));
            if (!value.empty()) return value;
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

std::string fileText(const char* path) {
    auto text = host::readFile(path, 1 << 20);
    if (!text) return "";
    // Device-tree strings end with a zero byte; as a space it is trimmed away below instead of
    // ending up in the report.
    std::replace(text->begin(), text->end(), '\0', ' ');
    return trimmed(*text);
}

std::string machineModel() {
    std::string vendor = fileText("/sys/class/dmi/id/sys_vendor");
    std::string product = fileText("/sys/class/dmi/id/product_name");
    if (!product.empty()) {
        // The vendor is left off when the product name already starts with it: "Acme" and "Acme
        // Book" give "Acme Book", while "Acme" and "Book" give "Acme Book" as well. The comparison
        // is case-sensitive.
        if (!vendor.empty() && product.rfind(vendor, 0) != 0) return vendor + " " + product;
        return product;
    }
    std::string board = fileText("/proc/device-tree/model"); // boards without firmware tables
    return board.empty() ? "?" : board;
}

// Fixed when the program is built, unlike the machine's architecture, which uname gives at run
// time. An i686 build on a 64-bit PC can therefore show x86_64 for the machine and i686 for the
// process.
const char* builtArchitecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64le";
#elif defined(__s390x__)
    return "s390x";
#else
    return "?";
#endif
}

std::string fenced(const Diagnostics::Section& section) {
    return "### " + section.title + "\n```" + section.language + "\n" + section.text + "\n```";
}

std::string oneDecimalSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

} // namespace

void Diagnostics::configure(Gather gather) {
    std::lock_guard guard(sourcesLock());
    gatherer() = std::move(gather);
}

void Diagnostics::configureAccessibility(std::function<Accessibility()> source) {
    std::lock_guard guard(sourcesLock());
    accessibilitySource() = std::move(source);
}

void Diagnostics::setMachineForTesting(std::optional<Machine> machine) {
    std::lock_guard guard(sourcesLock());
    testMachine() = std::move(machine);
}

void Diagnostics::resetForTesting() {
    std::lock_guard guard(sourcesLock());
    gatherer() = nullptr;
    accessibilitySource() = nullptr;
    testMachine().reset();
}

Diagnostics::Machine Diagnostics::machine() {
    {
        std::lock_guard guard(sourcesLock());
        // A machine set by a test is copied under the lock; the real one is read after the lock is
        // released, as that takes several file reads.
        if (testMachine()) return *testMachine();
    }
    return thisMachine();
}

Diagnostics::Machine Diagnostics::thisMachine() {
    Machine m;
    auto release = host::readFile("/etc/os-release", 1 << 16);
    // The second path is tried when the first can't be read, not when it lacks a name.
    if (!release) release = host::readFile("/usr/lib/os-release", 1 << 16);
    m.system = systemName(release.value_or(""));
    struct utsname names {};
    if (::uname(&names) == 0) {
        m.kernel = names.release;
        m.machineArchitecture = names.machine;
    } else {
        m.kernel = "?";
        m.machineArchitecture = "?";
    }
    m.model = machineModel();
    m.processor = processorName(host::readFile("/proc/cpuinfo", 4 << 20).value_or(""));
    m.processArchitecture = builtArchitecture();
    return m;
}

// Prefers PRETTY_NAME, then NAME with VERSION or VERSION_ID, then NAME alone. NAME=Foo with
// VERSION_ID=12 gives "Foo 12"; a version without a name is ignored and gives "Linux".
std::string Diagnostics::systemName(std::string_view osRelease) {
    if (auto pretty = assignment(osRelease, "PRETTY_NAME")) return *pretty;
    auto name = assignment(osRelease, "NAME");
    auto version = assignment(osRelease, "VERSION");
    if (!version) version = assignment(osRelease, "VERSION_ID");
    if (name && version) return *name + " " + *version;
    if (name) return *name;
    return "Linux";
}

std::string Diagnostics::processorName(std::string_view cpuinfo) {
    // Which field exists depends on the architecture. The keys are the outer loop, so an earlier
    // key wins wherever it stands in the file. Case matters: x86 also has a lower-case "model"
    // line holding just a number, which must not match "Model".
    for (std::string_view key : {"model name", "Model", "Hardware", "cpu model", "uarch"}) {
        size_t at = 0;
        while (at < cpuinfo.size()) {
            size_t end = cpuinfo.find('\n', at);
            std::string_view line =
                cpuinfo.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            auto colon = line.find(':');
            // The field name is trimmed because cpuinfo pads it with tabs before the colon.
            if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key) {
                std::string value = trimmed(line.substr(colon + 1));
                if (!value.empty()) return value;
            }
            if (end == std::string_view::npos) break;
            at = end + 1;
        }
    }
    return "?";
}

std::string Diagnostics::buildNumber() {
    return host::MainBundle::infoString("CFBundleVersion").value_or("?");
}

std::vector<std::string> Diagnostics::environment(const Contribution& contribution, const Machine& machine,
                                                  const Accessibility& accessibility,
                                                  const std::string& version, const std::string& build) {
    std::vector<std::string> lines;
    std::string first = AppIdentity::current().name + " " + version + " (" + build + ")";
    if (!contribution.status.empty()) first += ", " + contribution.status;
    lines.push_back(first);
    // Processor and architectures are named as they are: this report can't see a translation
    // layer, and says so by giving both the machine's and the program's own.
    lines.push_back(machine.system + ", Linux " + machine.kernel + " on " + machine.model + ", " +
                    machine.processor + ", " + machine.machineArchitecture + " (process " +
                    machine.processArchitecture + ")");
    for (const auto& line : contribution.setup)
        lines.push_back(line);
    std::vector<std::string> on;
    if (accessibility.reduceMotion) on.push_back("Reduce motion");
    if (accessibility.increaseContrast) on.push_back("Increase contrast");
    std::string settings;
    for (const auto& name : on)
        settings += (settings.empty() ? "" : ", ") + name;
    lines.push_back("Accessibility settings: " + (settings.empty() ? std::string("none") : settings));
    return lines;
}

std::string Diagnostics::dateText(double since2001) {
    double unix = host::WallClock::toUnix(since2001);
    // Converting NaN or an infinity to time_t is undefined, so those stop here.
    if (!std::isfinite(unix)) return "?";
    // Rounds down rather than towards zero, so half a second before 1970 becomes -1, not 0.
    auto seconds = static_cast<time_t>(std::floor(unix));
    struct tm local {};
    if (!::localtime_r(&seconds, &local)) return "?";
    // The user's own date and time forms, without touching the process's locale.
    locale_t userLocale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    // newlocale fails when the environment names a locale that isn't installed; the "C" forms then
    // serve instead.
    if (!userLocale) userLocale = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    char text[128] = {};
    size_t n = userLocale ? ::strftime_l(text, sizeof text, "%x %X", &local, userLocale) : 0;
    if (userLocale) ::freelocale(userLocale);
    // strftime_l returns 0 when the text doesn't fit, and the buffer's contents can't be relied on
    // then.
    return n ? std::string(text, n) : "?";
}

// Starts and ends with a newline of its own, so that assemble gets a blank line on both sides of
// the block, and just one blank line when there are no hangs and this is empty.
std::string Diagnostics::hangReport(const std::vector<LastRun::Hang>& hangs) {
    if (hangs.empty()) return "";
    std::string out = "\n### Recent hangs\n```\n";
    for (size_t i = 0; i < hangs.size(); ++i) {
        const auto& hang = hangs[i];
        if (i) out += "\n\n";
        out += dateText(hang.since) + ", " + (hang.seconds ? oneDecimalSeconds(*hang.seconds) : "?") + ":\n";
        // At most 16 frames for each hang; CrashNote::hangSummary lists the whole stack.
        size_t frames = std::min<size_t>(hang.stack.size(), 16);
        for (size_t f = 0; f < frames; ++f) {
            if (f) out += "\n";
            out += "  " + hang.stack[f];
        }
    }
    out += "\n```\n";
    return out;
}

std::string Diagnostics::assemble(const std::vector<std::string>& lines, const std::string& hangBlock,
                                  const std::vector<Section>& sections, const std::string& log) {
    // A copy, so that the log can be added as the last block without changing the caller's
    // sections.
    std::vector<Section> blocks = sections;
    blocks.emplace_back("Recent log", log, "");
    std::string joined;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i) joined += "\n\n";
        joined += fenced(blocks[i]);
    }
    std::string list;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) list += "\n";
        list += "- " + lines[i];
    }
    return "## " + AppIdentity::current().name + " diagnostics\n\n" + list + "\n" + hangBlock + "\n" + joined;
}

std::string Diagnostics::json(const json::Value& value) {
    return json::write(value, {true, true, false}).value_or("?");
}

std::string Diagnostics::json(const json::Ordered& value) {
    return json::write(value, {true, true, false}).value_or("?");
}

// Returns before the report is ready. The completion depends on the gatherer calling back: if it
// never does, no report is made. With no gatherer the report goes ahead with an empty
// contribution.
void Diagnostics::report(std::function<void(std::string)> completion) {
    Gather gather;
    std::function<Accessibility()> accessibility;
    {
        std::lock_guard guard(sourcesLock());
        gather = gatherer();
        accessibility = accessibilitySource();
    }
    auto whenGathered = [completion = std::move(completion), accessibility](Contribution contribution) {
        // Runs on whichever thread the gatherer answers from, and so does the accessibility
        // source. Without a source, the default Accessibility values are used.
        auto lines = environment(contribution, machine(), accessibility ? accessibility() : Accessibility{},
                                 AppIdentity::current().version(), buildNumber());
        auto hangs = hangReport(LastRun::recentHangs());
        host::GlobalQueue::async([completion, lines = std::move(lines), hangs = std::move(hangs),
                                  sections = std::move(contribution.sections)] {
            // Reading the log and joining the text happen off the main thread; only the finished
            // text goes back to it.
            std::string text = assemble(lines, hangs, sections, RecentLog::text(10));
            host::MainQueue::shared().async([completion, text = std::move(text)] { completion(text); });
        });
    };
    // A gatherer that calls more than once still makes one report.
    auto once = std::make_shared<std::once_flag>();
    Completion deliver = [once, whenGathered](Contribution c) {
        std::call_once(*once, [&] { whenGathered(std::move(c)); });
    };
    if (gather)
        gather(std::move(deliver));
    else
        deliver(Contribution{});
}

std::optional<std::filesystem::path> Diagnostics::file() {
    auto caches = host::Folders::caches();
    if (!caches) return std::nullopt;
    return *caches / AppIdentity::current().name / "diagnostics.md";
}

// Runs the write on the main queue, where report delivers its text. The completion gets no path
// when there is no caches folder, and otherwise whatever writePrivateFile returns.
void Diagnostics::write(std::function<void(std::optional<std::filesystem::path>)> completion) {
    report([completion = std::move(completion)](std::string text) {
        auto where = file();
        completion(where ? writePrivateFile(*where, std::move(text)) : std::nullopt);
    });
}

} // namespace brevant
