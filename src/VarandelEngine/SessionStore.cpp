#include "VarandelEngine/SessionStore.h"

#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"
#include "VarandelCore/SessionFile.h"

namespace varandel {

std::shared_ptr<SessionStore> SessionStore::create(std::optional<std::filesystem::path> url,
                                                   std::shared_ptr<Scheduler> scheduler) {
    return std::shared_ptr<SessionStore>(new SessionStore(std::move(url), std::move(scheduler)));
}

SessionStore::SessionStore(std::optional<std::filesystem::path> url, std::shared_ptr<Scheduler> scheduler)
    : url(std::move(url)), scheduler(std::move(scheduler)),
      disk(std::make_unique<host::SerialQueue>("varandel.session")) {
    // A folder that cannot be made shows up as a failed write later, which is dropped.
    if (this->url && this->url->has_parent_path()) host::Folders::ensureFolder(this->url->parent_path());
}

SessionStore::~SessionStore() {
    if (pending) pending->cancel();
}

std::optional<std::filesystem::path> SessionStore::defaultURL() {
    auto support = host::Folders::applicationSupport();
    if (!support) return std::nullopt;
    return *support / std::filesystem::path(std::string(SessionFile::relativePath));
}

SavedSession SessionStore::load() const {
    if (!url) return {};
    return SessionFile::load(*url);
}

void SessionStore::write(const SavedSession& session) const {
    if (!url) return;
    auto bytes = SessionFile::encode(session);
    if (!bytes) return;
    host::writeFileAtomically(*url, *bytes);
}

void SessionStore::saveNow(const SavedSession& session) {
    if (pending) pending->cancel();
    pending.reset();
    if (!url) return;
    disk->sync([this, &session] { write(session); });
}

void SessionStore::scheduleSave(Producer producer) {
    if (pending) pending->cancel();
    pending.reset();
    if (!url) return;
    std::weak_ptr<SessionStore> weak = weak_from_this();
    pending = scheduler->after(saveDelay, [weak, producer = std::move(producer)] {
        auto self = weak.lock();
        if (!self) return;
        self->pending.reset();
        auto session = producer();
        if (!session) return;
        // The queue is the store's last member, so it finishes its work before the location goes.
        SessionStore* store = self.get();
        self->disk->async([store, snapshot = std::move(*session)] { store->write(snapshot); });
    });
}

void SessionStore::flush() {
    disk->sync([] {});
}

} // namespace varandel
