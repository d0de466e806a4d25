/*
 * Tracks this run in a memory record that is written to the user defaults after each change, and
 * keeps ended hangs in a second, separate entry. begin() must come first: it moves the stored
 * record into `previousRecord` and starts a new one marked not clean. Only end() marks it clean,
 * so a run that stops without it is seen by the next launch through endedBadly(). hangBegan() puts
 * a hang into the record and hangEnded() moves it to the archive, so a hang still in the record
 * had not been reported as ended.
 */
#include "BrevantCore/LastRun.h"

#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/UserDefaults.h"
#include "Host/Foundation/WallClock.h"

#include <mutex>

namespace brevant {
namespace {

// Not recursive: code that holds it must not call previous(), current() or another method that
// locks, or it would block itself. It guards both records below and the stored archive.
std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::optional<LastRun::Record> record;
std::optional<LastRun::Record> previousRecord;

// Optional members: missing and null both mean absent; any other value must read.
const json::Value* optionalMember(const json::Value& object, const char* key) {
    const json::Value* v = json::member(object, key);
    return v && !v->is_null() ? v : nullptr;
}

// Nothing for a missing entry and for one that does not parse; callers treat the two alike.
std::optional<json::Value> storedJson(const char* key) {
    auto bytes = host::UserDefaults::standard()->data(key);
    if (!bytes) return std::nullopt;
    return json::parse(*bytes);
}

// Encoding fails only on a non-finite date or length; then nothing is stored and nothing said.
void save(const json::Ordered& value, const char* key) {
    auto text = json::write(value);
    if (!text) return;
    host::UserDefaults::standard()->setData(key, std::move(*text));
}

std::optional<std::vector<LastRun::Hang>> decodeHangs(const json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<LastRun::Hang> hangs;
    for (const auto& element : value) {
        auto hang = LastRun::Hang::fromJson(element);
        if (!hang) return std::nullopt; // one bad element spoils the list, as a whole
        hangs.push_back(std::move(*hang));
    }
    return hangs;
}

// Takes no lock itself; recentHangs() and hangEnded() call it with the lock held.
std::vector<LastRun::Hang> storedHangs() {
    auto value = storedJson(LastRun::hangsKey);
    if (!value) return {};
    return decodeHangs(*value).value_or(std::vector<LastRun::Hang>{});
}

} // namespace

json::Ordered LastRun::Hang::toJson() const {
    json::Ordered out = json::Ordered::object();
    out["since"] = since;
    // An absent length is left out and not written as null. fromJson() reads it back as absent.
    if (seconds) out["seconds"] = *seconds;
    json::Ordered frames = json::Ordered::array();
    for (const auto& frame : stack)
        frames.push_back(frame);
    out["stack"] = std::move(frames);
    return out;
}

std::optional<LastRun::Hang> LastRun::Hang::fromJson(const json::Value& value) {
    const json::Value* since = json::member(value, "since");
    const json::Value* stack = json::member(value, "stack");
    if (!since || !stack || !stack->is_array()) return std::nullopt;
    Hang hang;
    auto sinceValue = json::readDouble(*since);
    if (!sinceValue) return std::nullopt;
    hang.since = *sinceValue;
    if (const json::Value* seconds = optionalMember(value, "seconds")) {
        hang.seconds = json::readDouble(*seconds);
        // A length that is present but unreadable rejects the hang, so it cannot pass for one that
        // is still going on.
        if (!hang.seconds) return std::nullopt;
    }
    for (const auto& frame : *stack) {
        if (!frame.is_string()) return std::nullopt;
        hang.stack.push_back(frame.get<std::string>());
    }
    return hang;
}

json::Ordered LastRun::Record::toJson() const {
    json::Ordered out = json::Ordered::object();
    out["version"] = version;
    out["started"] = started;
    out["clean"] = clean;
    if (hang) out["hang"] = hang->toJson();
    return out;
}

std::optional<LastRun::Record> LastRun::Record::fromJson(const json::Value& value) {
    const json::Value* version = json::member(value, "version");
    const json::Value* started = json::member(value, "started");
    const json::Value* clean = json::member(value, "clean");
    if (!version || !started || !clean) return std::nullopt;
    auto versionText = json::readString(*version);
    auto startedDate = json::readDouble(*started);
    auto cleanFlag = json::readBool(*clean);
    if (!versionText || !startedDate || !cleanFlag) return std::nullopt;
    Record out{*versionText, *startedDate, *cleanFlag, std::nullopt};
    if (const json::Value* hang = optionalMember(value, "hang")) {
        out.hang = Hang::fromJson(*hang);
        // A damaged hang rejects the whole record, and begin() then sees no previous run.
        if (!out.hang) return std::nullopt;
    }
    return out;
}

void LastRun::begin() {
    std::optional<Record> found;
    // The old record has to be read before save() below, which writes to the same key.
    if (auto stored = storedJson(recordKey)) found = Record::fromJson(*stored);
    std::lock_guard guard(lock());
    previousRecord = std::move(found);
    // `clean` starts as false and is stored at once, so a crash at any later moment before end()
    // leaves it that way.
    record = Record{AppIdentity::current().version(), host::WallClock::now(), false, std::nullopt};
    save(record->toJson(), recordKey);
}

// Without a current record (before begin()) the three updates below store nothing: writing an
// empty record would erase the previous run's, which the crash note still needs.
void LastRun::end() {
    std::lock_guard guard(lock());
    if (!record) return;
    record->clean = true;
    save(record->toJson(), recordKey);
}

void LastRun::hangBegan(double since, std::vector<std::string> stack) {
    std::lock_guard guard(lock());
    if (!record) return;
    // Stored while the hang still lasts, because a process killed in this state gets no later
    // chance. A second call replaces a hang not yet ended.
    record->hang = Hang{since, std::nullopt, std::move(stack)};
    save(record->toJson(), recordKey);
}

void LastRun::hangEnded(double seconds) {
    std::optional<Hang> hang;
    {
        std::lock_guard guard(lock());
        if (!record) return;
        hang = std::move(record->hang);
        // Moving from an optional leaves it holding an emptied value, so without the reset a blank
        // hang would be stored with the record.
        record->hang.reset();
        save(record->toJson(), recordKey);
    }
    // With no hang noted there is nothing to archive, though the record has been stored again.
    if (!hang) return;
    hang->seconds = seconds;
    // The lock is held from reading the archive to writing it back, so two updates cannot
    // overwrite each other's entry.
    std::lock_guard guard(lock());
    auto hangs = storedHangs();
    hangs.insert(hangs.begin(), std::move(*hang));
    // New hangs go in at the front, so the cut drops the oldest: with five stored, the sixth
    // pushes out the last.
    if (hangs.size() > static_cast<size_t>(keptHangs)) hangs.resize(keptHangs);
    json::Ordered list = json::Ordered::array();
    for (const auto& h : hangs)
        list.push_back(h.toJson());
    save(list, hangsKey);
}

std::optional<LastRun::Record> LastRun::previous() {
    std::lock_guard guard(lock());
    return previousRecord;
}

// Changes memory only; the stored record stays as it is.
void LastRun::setPrevious(std::optional<Record> r) {
    std::lock_guard guard(lock());
    previousRecord = std::move(r);
}

bool LastRun::endedBadly() {
    // previous() takes the lock and returns a copy, so no lock may be held here. Without a
    // previous record, as on a first launch, the answer is false.
    auto p = previous();
    return p && !p->clean;
}

std::vector<LastRun::Hang> LastRun::recentHangs() {
    std::lock_guard guard(lock());
    return storedHangs();
}

std::optional<LastRun::Record> LastRun::current() {
    std::lock_guard guard(lock());
    return record;
}

void LastRun::resetForTesting() {
    std::lock_guard guard(lock());
    record.reset();
    previousRecord.reset();
}

} // namespace brevant
