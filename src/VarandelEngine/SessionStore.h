#pragma once

#include "Host/Foundation/Queues.h"
#include "VarandelCore/SessionRecords.h"
#include "VarandelEngine/Platform/Scheduler.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace varandel {

// Writes the session file: at once when tiling stops, or one second after the last change. Reads,
// encodings and writes all go through one serial queue ("varandel.session"), so a final save always
// lands after any delayed one already queued. Without a location it never reads or writes.
//
// The file holds window titles, so its folder is made private (0700) and the file is written
// private (0600), each time replaced whole. A file that exists but cannot be read is set aside as
// "session.json.bad" (one copy, the latest) instead of being overwritten by the next save, so a
// user's arrangement is never lost to a bug or a half-written disk; each time that happens it is
// logged. Failures to make the folder or to write are logged each kind once per store, so a full
// disk does not flood the log with one line a second.
//
// A session is only as good as the desktop it was read from: while the desktop cannot be read (its
// server is gone), a save would replace the user's arrangement with whatever little could be seen,
// so it is refused, and the file keeps its last state. Every write reports whether it happened, so
// nobody says "saved" after a save that failed.
class SessionStore : public std::enable_shared_from_this<SessionStore> {
  public:
    // A producer may decline (nothing to write); an empty session is still written when produced.
    using Producer = std::function<std::optional<SavedSession>()>;

    // What can go wrong, each logged once.
    enum class Failure : unsigned {
        folder = 1,
        setAside = 2,
        encoding = 4,
        writing = 8,
        unreadableDesktop = 16
    };
    // Whether the desktop can be read now; called on the store's queue, so it must be thread-safe.
    using DesktopCheck = std::function<bool()>;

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

    // The session in the file now; empty when there is none or it cannot be read, and then a file
    // that is there all the same has been set aside beside it.
    SavedSession load();
    // Cancels a waiting save and writes now, returning when the bytes are on disk (true) or the
    // save failed or was refused (false).
    bool saveNow(const SavedSession& session);
    // Replaces a waiting save with one a second from now; the producer runs then.
    void scheduleSave(Producer producer);
    // Waits until every write queued so far has finished.
    void flush();

    // Saves are refused while this says the desktop cannot be read. None: always readable.
    void setDesktopCheck(DesktopCheck check);
    // How the latest write ended: none before the first, then whether the file was replaced.
    std::optional<bool> lastWriteSucceeded() const;

    // Where a damaged file is kept.
    std::optional<std::filesystem::path> badCopyURL() const;

    // The queue every read and write goes through, so a test can hold it and force an order.
    host::SerialQueue& diskQueue() { return *disk; }

    static constexpr double saveDelay = 1.0;

  private:
    SessionStore(std::optional<std::filesystem::path> url, std::shared_ptr<Scheduler> scheduler);
    SavedSession read();
    void setAside();
    bool write(const SavedSession& session);
    void fail(Failure kind, const std::string& message);

    std::atomic<unsigned> logged{0};
    // 0 no write yet, 1 the last one succeeded, 2 it failed or was refused.
    std::atomic<int> lastWrite{0};
    mutable std::mutex checkMutex;
    DesktopCheck desktopCheck;
    // Last member: destroyed first, it finishes queued writes while the rest is still there.
    std::unique_ptr<host::SerialQueue> disk;
};

} // namespace varandel
