#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <type_traits>

#include "Host/Foundation/LogSink.h"

namespace brevant {

// A logging channel: the app's log subsystem (its bundle identifier, read when the channel is
// made) and one component's category. Ordinary messages go out at debug level, or at the default
// level while detailed logging is on; errors always go out at error level.
//
// Messages are handed over as callables and built only when they will be written, so callers may
// format freely:  Log::lifecycle()([&] { return "tiling started on " + name; });
// A plain string is accepted too.
class Log {
  public:
    explicit Log(std::string category);
    Log(std::string category, host::LogSink& sink);

    // The bundle identifier of the identity in force, read anew on every access.
    static std::string subsystem();
    static bool detailed() { return detailed_.load(std::memory_order_relaxed); }
    static void setDetailed(bool on) { detailed_.store(on, std::memory_order_relaxed); }

    // Start, stop and failure events of the app as a whole.
    static const Log& lifecycle();

    const std::string& logSubsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    template <class Message> void operator()(Message&& message) const {
        if (detailed()) {
            emit(host::LogLevel::info, build(std::forward<Message>(message)));
            return;
        }
        if (!sink_->isEnabled(host::LogLevel::debug)) return;
        emit(host::LogLevel::debug, build(std::forward<Message>(message)));
    }

    template <class Message> void error(Message&& message) const {
        emit(host::LogLevel::error, build(std::forward<Message>(message)));
    }

  private:
    template <class Message> static std::string build(Message&& message) {
        if constexpr (std::is_invocable_v<Message>)
            return std::string(message());
        else
            return std::string(std::string_view(message));
    }

    void emit(host::LogLevel level, const std::string& message) const;

    std::string subsystem_;
    std::string category_;
    host::LogSink* sink_;
    static inline std::atomic<bool> detailed_{false};
};

} // namespace brevant
