#pragma once

#include "Host/Foundation/Queues.h"
#include "VarandelCore/SessionRecords.h"
#include "VarandelEngine/Platform/Scheduler.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace varandel {

// Writes the session file: at once when tiling stops, or one second after the last change. Writes
// go through one serial queue, so a final save always lands after any delayed one already queued.
// Without a location it never reads or writes.
class SessionStore : public std::enable_shared_from_this<SessionStore> {
  public:
    // A producer may decline (nothing to write); an empty session is still written when produced.
    using Producer = std::function<std::optional<SavedSession>()>;

    static std::shared_ptr<SessionStore> create(std::optional<std::filesystem::path> url,
                                                std::shared_ptr<Scheduler> scheduler);
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;
    ~SessionStore();

    // "Varandel/session.json" under the user's Application Support folder; none without a home.
    static std::optional<std::filesystem::path> defaultURL();

    const std::optional<std::filesystem::path> url;
    const std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<ScheduledTask> pending;

    // The session in the file now; empty when there is none or it cannot be read.
    SavedSession load() const;
    // Cancels a waiting save and writes now, returning when the bytes are on disk (or dropped).
    void saveNow(const SavedSession& session);
    // Replaces a waiting save with one a second from now; the producer runs then.
    void scheduleSave(Producer producer);
    // Waits until every write queued so far has finished.
    void flush();

    static constexpr double saveDelay = 1.0;

  private:
    SessionStore(std::optional<std::filesystem::path> url, std::shared_ptr<Scheduler> scheduler);
    void write(const SavedSession& session) const;

    std::unique_ptr<host::SerialQueue> disk;
};

} // namespace varandel
