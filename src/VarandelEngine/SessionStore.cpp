#include "VarandelEngine/SessionStore.h"

#include "BrevantCore/Log.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"
#include "VarandelCore/SessionFile.h"

#include <system_error>

namespace varandel {

std::shared_ptr<SessionStore> SessionStore::create(std::optional<std::filesystem::path> url,
                                                   std::shared_ptr<Scheduler> scheduler) {
    return std::shared_ptr<SessionStore>(new SessionStore(std::move(url), std::move(scheduler)));
}

SessionStore::SessionStore(std::optional<std::filesystem::path> url, std::shared_ptr<Scheduler> scheduler)
    : url(std::move(url)), scheduler(std::move(scheduler)),
      disk(std::make_unique<host::SerialQueue>("varandel.session")) {
    // Folders made here are private. A folder that cannot be made is logged; the writes that then
    // fail are logged once more, and the program carries on without a saved session.
    if (this->url && this->url->has_parent_path() && !host::Folders::ensureFolder(this->url->parent_path()))
        fail(Failure::folder,
             "The session folder " + this->url->parent_path().string() + " could not be made.");
}

SessionStore::~SessionStore() {
    if (pending) pending->cancel();
}

std::optional<std::filesystem::path> SessionStore::defaultURL() {
    auto support = host::Folders::applicationSupport();
    if (!support) return std::nullopt;
    return *support / std::filesystem::path(std::string(SessionFile::relativePath));
}

std::optional<std::filesystem::path> SessionStore::badCopyURL() const {
    if (!url) return std::nullopt;
    std::filesystem::path bad = *url;
    bad += ".bad";
    return bad;
}

void SessionStore::fail(Failure kind, const std::string& message) {
    const auto bit = static_cast<unsigned>(kind);
    if (logged.fetch_or(bit) & bit) return;
    brevant::Log::lifecycle().error(message);
}

// ---- Reading ----------------------------------------------------------------------------------

SavedSession SessionStore::load() {
    if (!url) return {};
    SavedSession session;
    // On the disk queue, so a read never sees a write half done by this store.
    disk->sync([this, &session] { session = read(); });
    return session;
}

SavedSession SessionStore::read() {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(*url, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        // A folder we may not look into: there may well be a session, and nothing can be set aside.
        brevant::Log::lifecycle().error("The session file " + url->string() + " could not be read (" +
                                        error.message() + "); the session starts empty.");
        return {};
    }
    if (error || !std::filesystem::exists(status)) return {}; // no session yet
    if (auto bytes = host::readFile(*url))
        if (auto session = SessionFile::decode(*bytes)) return *session;
    setAside();
    return {};
}

void SessionStore::setAside() {
    const std::filesystem::path bad = *badCopyURL();
    std::error_code error;
    std::filesystem::rename(*url, bad, error);
    if (error) {
        fail(Failure::setAside, "The session file " + url->string() +
                                    " could not be read, nor set aside as " + bad.filename().string() +
                                    "; the session starts empty.");
        return;
    }
    // Not limited to once: it happens at most once a start, and each time a new file is set aside.
    brevant::Log::lifecycle().error("The session file " + url->string() +
                                    " could not be read; it is kept as " + bad.filename().string() +
                                    " and the session starts empty.");
}

// ---- Writing ----------------------------------------------------------------------------------

bool SessionStore::write(const SavedSession& session) {
    if (!url) return false;
    bool ok = false;
    DesktopCheck check;
    {
        std::lock_guard lock(checkMutex);
        check = desktopCheck;
    }
    if (check && !check()) {
        fail(Failure::unreadableDesktop, "The session was not saved: the desktop could not be read; " +
                                             url->string() + " keeps its last state.");
    } else if (auto bytes = SessionFile::encode(session); !bytes) {
        fail(Failure::encoding,
             "The session could not be encoded; " + url->string() + " keeps its last state.");
    } else if (!host::writeFileAtomically(*url, *bytes)) {
        fail(Failure::writing,
             "The session could not be written to " + url->string() + "; it keeps its last state.");
    } else {
        ok = true;
    }
    lastWrite = ok ? 1 : 2;
    return ok;
}

bool SessionStore::saveNow(const SavedSession& session) {
    if (pending) pending->cancel();
    pending.reset();
    if (!url) return false;
    bool ok = false;
    disk->sync([this, &session, &ok] { ok = write(session); });
    return ok;
}

void SessionStore::setDesktopCheck(DesktopCheck check) {
    std::lock_guard lock(checkMutex);
    desktopCheck = std::move(check);
}

std::optional<bool> SessionStore::lastWriteSucceeded() const {
    const int state = lastWrite.load();
    if (state == 0) return std::nullopt;
    return state == 1;
}

void SessionStore::scheduleSave(Producer producer) {
    if (pending) pending->cancel();
    pending.reset();
    if (!url) return;
    std::weak_ptr<SessionStore> weak = weak_from_this();
    pending = scheduler->after(saveDelay, [weak, producer = std::move(producer)] {
        auto self = weak.lock();
        if (!self) return;
        self->pending.reset(); // spent: nothing is waiting any more
        auto session = producer();
        if (!session) return;
        // The queue is destroyed first of the store's members and finishes its work then.
        SessionStore* store = self.get();
        self->disk->async([store, snapshot = std::move(*session)] { store->write(snapshot); });
    });
}

void SessionStore::flush() {
    disk->sync([] {});
}

} // namespace varandel
