#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// `info` is the ordinary ("default") level; `debug` is recorded only while debug logging is on.
enum class LogLevel { debug, info, error };

// One logged message as the recent-log store keeps it.
struct LogRecord {
    double time = 0; // wall clock, seconds since 2001
    LogLevel level = LogLevel::info;
    std::string subsystem;
    std::string category;
    std::string message;
    bool operator==(const LogRecord&) const = default;
};

// A bounded, thread-safe store of the latest records, oldest first, so the app can show and export
// what it logged lately without reading any file. Bounded three ways, so that neither a flood of
// lines nor a few huge ones nor a long run makes it grow without end: at most `capacity` records,
// about `maxBytes` bytes of them, and none older than `maxAge` seconds before the newest.
class RecentLogStore {
  public:
    explicit RecentLogStore(std::size_t capacity = 20000, std::size_t maxBytes = 4u << 20,
                            double maxAge = 24 * 3600.0);

    void add(LogRecord record);
    // Records at or after `since`, oldest first; only those of `subsystem` unless it is empty.
    std::vector<LogRecord> since(double since, std::string_view subsystem = {}) const;
    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }
    // What the kept records take, as counted against maxBytes.
    std::size_t bytes() const;
    std::size_t maxBytes() const { return maxBytes_; }
    double maxAge() const { return maxAge_; }
    void clear();

    static std::size_t sizeOf(const LogRecord& record);

  private:
    std::size_t capacity_;
    std::size_t maxBytes_;
    double maxAge_;
    mutable std::mutex mutex_;
    std::deque<LogRecord> records_;
    std::size_t bytes_ = 0;
};

// Where every log channel writes: standard error through spdlog, and the recent-log store.
// Thread-safe. One shared instance serves the process.
class LogSink {
  public:
    LogSink();
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    static LogSink& shared();

    // Whether a message at this level would be written anywhere; debug is off unless turned on
    // (or VARANDEL_LOG_DEBUG=1 in the environment of the shared sink).
    bool isEnabled(LogLevel level) const;
    void setDebugEnabled(bool on);

    // Lowest level copied to standard error; nothing when off. The shared sink starts at info,
    // or at what VARANDEL_LOG_STDERR says (debug, info, error, off).
    void setStderrLevel(std::optional<LogLevel> level);
    std::optional<LogLevel> stderrLevel() const;

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message);

    RecentLogStore& recent() { return recent_; }
    const RecentLogStore& recent() const { return recent_; }

  private:
    struct Console;
    std::unique_ptr<Console> console_;
    RecentLogStore recent_;
};

} // namespace host
