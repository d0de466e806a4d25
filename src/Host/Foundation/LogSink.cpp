/*
 * Log messages pass a debug gate, then go into a bounded in-memory store and, if severe enough, to
 * stderr through spdlog. The store guards its records and byte count with a mutex, while the
 * switches are atomics that can change while other threads log. The shared sink takes its initial
 * settings from the environment on first use.
 */
#include "Host/Foundation/LogSink.h"

#include <cmath>

#include "Host/Foundation/WallClock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace host {
namespace {

// Must stay above every LogLevel index: `write` prints when the level is at least the threshold,
// so this value silences stderr.
constexpr int offLevel = 3;

int levelIndex(LogLevel level) {
    return static_cast<int>(level);
}

spdlog::level::level_enum spdlogLevel(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return spdlog::level::debug;
    case LogLevel::info:
        return spdlog::level::info;
    case LogLevel::error:
        return spdlog::level::err;
    }
    return spdlog::level::info;
}

// "off" gives a real threshold, while an unset or unrecognised value gives nothing and leaves the
// current level in place.
std::optional<int> stderrLevelFromEnvironment() {
    const char* text = std::getenv("VARANDEL_LOG_STDERR");
    if (!text) return std::nullopt;
    if (std::strcmp(text, "debug") == 0) return levelIndex(LogLevel::debug);
    if (std::strcmp(text, "info") == 0) return levelIndex(LogLevel::info);
    if (std::strcmp(text, "error") == 0) return levelIndex(LogLevel::error);
    if (std::strcmp(text, "off") == 0) return offLevel;
    return std::nullopt;
}

} // namespace

// A capacity of zero becomes one, matching the rule that the newest record stays. A non-finite age
// becomes zero, since NaN would make every age comparison false.
RecentLogStore::RecentLogStore(std::size_t capacity, std::size_t maxBytes, double maxAge)
    : capacity_(capacity == 0 ? 1 : capacity), maxBytes_(maxBytes),
      maxAge_(std::isfinite(maxAge) ? maxAge : 0) {}

// An estimate that leaves out spare string capacity. It must give the same result when a record is
// added and removed, or the running total drifts.
std::size_t RecentLogStore::sizeOf(const LogRecord& record) {
    return sizeof(LogRecord) + record.subsystem.size() + record.category.size() + record.message.size();
}

void RecentLogStore::add(LogRecord record) {
    std::lock_guard lock(mutex_);
    const double oldest = record.time - maxAge_;
    // The size is taken before the move, which may empty the record's strings.
    bytes_ += sizeOf(record);
    records_.push_back(std::move(record));
    // The newest record always stays, however large: it is what someone looking wants to see.
    while (records_.size() > 1 &&
           (records_.size() > capacity_ || bytes_ > maxBytes_ || records_.front().time < oldest)) {
        // Trimming works from the front only and measures age against the record just added, not
        // the clock. With a maximum age of 60, adding a record at time 100 drops leading records
        // from before 40.
        bytes_ -= sizeOf(records_.front());
        records_.pop_front();
    }
}

std::size_t RecentLogStore::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::vector<LogRecord> RecentLogStore::since(double since, std::string_view subsystem) const {
    std::lock_guard lock(mutex_);
    std::vector<LogRecord> out;
    for (const auto& r : records_) {
        // The time bound is inclusive, and an empty subsystem matches every record. Matches are
        // copied, so the caller can use them without the lock.
        if (r.time >= since && (subsystem.empty() || r.subsystem == subsystem)) out.push_back(r);
    }
    return out;
}

std::size_t RecentLogStore::size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

void RecentLogStore::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    bytes_ = 0;
}

struct LogSink::Console {
    std::atomic<bool> debugEnabled{false};
    std::atomic<int> stderrLevel{levelIndex(LogLevel::info)};
    std::shared_ptr<spdlog::logger> logger;

    Console() {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        logger = std::make_shared<spdlog::logger>("varandel", sink);
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
        // The logger itself lets everything through, leaving `stderrLevel` as the one filter, and
        // flushes after each message.
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::trace);
    }
};

LogSink::LogSink() : console_(std::make_unique<Console>()) {}
// Defined after Console, because destroying the unique_ptr needs the complete type.
LogSink::~LogSink() = default;

LogSink& LogSink::shared() {
    static LogSink* sink = [] {
        // Never destroyed: channels may log from threads that outlive static destruction.
        auto* s = new LogSink();
        const char* debug = std::getenv("VARANDEL_LOG_DEBUG");
        if (debug && std::strcmp(debug, "1") == 0) s->setDebugEnabled(true);
        if (auto level = stderrLevelFromEnvironment()) s->console_->stderrLevel = *level;
        return s;
    }();
    return *sink;
}

bool LogSink::isEnabled(LogLevel level) const {
    return level != LogLevel::debug || console_->debugEnabled.load(std::memory_order_relaxed);
}

void LogSink::setDebugEnabled(bool on) {
    console_->debugEnabled = on;
}

void LogSink::setStderrLevel(std::optional<LogLevel> level) {
    console_->stderrLevel = level ? levelIndex(*level) : offLevel;
}

std::optional<LogLevel> LogSink::stderrLevel() const {
    int level = console_->stderrLevel.load();
    // The off value has no matching LogLevel, so it is turned into nothing before the cast.
    if (level >= offLevel) return std::nullopt;
    return static_cast<LogLevel>(level);
}

void LogSink::write(LogLevel level, std::string_view subsystem, std::string_view category,
                    std::string_view message) {
    // Debug messages stop here unless enabled, even when the stderr threshold is debug.
    if (!isEnabled(level)) return;
    // Storing does not depend on the stderr threshold: with it at error, an info message is kept
    // in memory but not printed.
    recent_.add(LogRecord{WallClock::now(), level, std::string(subsystem), std::string(category),
                          std::string(message)});
    if (levelIndex(level) >= console_->stderrLevel.load(std::memory_order_relaxed)) {
        // The message is an argument, never a format string: it may hold braces or user text.
        console_->logger->log(spdlogLevel(level), "{} [{}] {}", subsystem, category, message);
    }
}

} // namespace host
