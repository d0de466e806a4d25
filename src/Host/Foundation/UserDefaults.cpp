/*
 * Keeps small settings by key, in memory or in one JSON file per domain, and converts values
 * between their typed and stored forms. The typed readers go through the virtual object(), so both
 * stores share them. In the file store an access first compares the file's stamp with the one last
 * loaded and rereads on a difference; a change then edits the cached document and writes it back
 * whole. Each store guards its cache with its own mutex, and the methods ending in Locked expect
 * the caller to hold it.
 */
#include "Host/Foundation/UserDefaults.h"

#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/MainBundle.h"

#include <cstdio>
#include <sys/stat.h>

namespace host {
namespace {

// The limit given to readFile: 32 * 2^20 = 33,554,432 bytes.
constexpr std::size_t maxDefaultsFile = 32u << 20;

// True for an object that could be mistaken for a wrapper written by encodeDefaultsValue: exactly
// one member, named with one of the tags. {"$text": "a"} qualifies; {"$text": "a", "n": 1} does
// not.
bool isTagged(const json::Value& v) {
    if (!v.is_object() || v.size() != 1) return false;
    const auto& key = v.begin().key();
    return key == "$data" || key == "$text" || key == "$json";
}

std::mutex standardMutex;
// Callers hold standardMutex for as long as they use the returned reference.
std::shared_ptr<UserDefaults>& standardSlot() {
    static std::shared_ptr<UserDefaults> slot;
    return slot;
}

// The identifier becomes a folder name, so it has to pass isValidDomain; a missing or unusable one
// falls back to "app".
std::string domainOfMainBundle() {
    auto id = MainBundle::info().bundleIdentifier;
    if (id && UserDefaults::isValidDomain(*id)) return *id;
    return "app";
}

} // namespace

// ---- base64 ----

std::string base64Encode(std::string_view bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += {table[n >> 18], table[(n >> 12) & 63], table[(n >> 6) & 63], table[n & 63]};
    }
    // One byte left over fills two characters. "M" is 77: 77 >> 2 = 19 is 'T', its low two bits
    // shifted up give 16, 'Q', so the result is "TQ==".
    if (i + 1 == bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += {table[n >> 18], table[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        unsigned n =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {table[n >> 18], table[(n >> 12) & 63], table[(n >> 6) & 63], '='};
    }
    return out;
}

// Gives nothing for a length that is not a multiple of four or a character outside the alphabet,
// line breaks included. Empty text gives empty bytes.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Padding counts only at the end of the last group; anywhere else value() refuses the "=".
        // For "TQ==" pad is 2, so the last two positions count as zero bits and only the first
        // byte is stored.
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        int v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = k >= 4 - pad ? 0 : value(text[i + k]);
            if (v[k] < 0) return std::nullopt;
        }
        unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<char>(n >> 16));
        if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
    }
    return out;
}

// ---- stored form ----

json::Value encodeDefaultsValue(const DefaultsValue& value) {
    if (const auto* data = std::get_if<DefaultsData>(&value)) {
        // The tag keeps these bytes apart from a plain JSON string: data() finds them again, while
        // string() gives nothing.
        if (json::isValidUtf8(data->bytes)) return json::Value{{"$text", data->bytes}};
        return json::Value{{"$data", base64Encode(data->bytes)}};
    }
    const auto& plain = std::get<json::Value>(value);
    // Without the wrapper a caller's own {"$text": "a"} would come back as bytes. It is stored as
    // {"$json": {"$text": "a"}}, and a value that is itself a "$json" object gets a second layer.
    if (isTagged(plain)) return json::Value{{"$json", plain}};
    return plain;
}

// A tagged entry whose content is not a string, or not valid base64, gives nothing, so it reads
// like a missing key.
std::optional<DefaultsValue> decodeDefaultsValue(const json::Value& stored) {
    if (!isTagged(stored)) return DefaultsValue(stored);
    const auto& key = stored.begin().key();
    const auto& inner = stored.begin().value();
    // Exactly one layer comes off and the inner value is not checked for tags, which makes the
    // wrapping reversible.
    if (key == "$json") return DefaultsValue(inner);
    if (!inner.is_string()) return std::nullopt;
    if (key == "$text") return DefaultsValue(DefaultsData{inner.get<std::string>()});
    auto bytes = base64Decode(inner.get<std::string>());
    if (!bytes) return std::nullopt;
    return DefaultsValue(DefaultsData{std::move(*bytes)});
}

// ---- typed access ----

std::optional<std::string> UserDefaults::data(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (auto* d = std::get_if<DefaultsData>(&*v)) return d->bytes;
    return std::nullopt;
}

std::optional<json::Value> UserDefaults::value(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    // v is this call's own copy, so moving out of it leaves the store untouched.
    if (auto* j = std::get_if<json::Value>(&*v)) return std::move(*j);
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto v = value(key);
    return v ? json::readString(*v) : std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    auto v = value(key);
    return v ? json::readDouble(*v) : std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    auto v = value(key);
    return v ? json::readBool(*v) : std::nullopt;
}

// Only the whole names "." and ".." are refused, so "a..b" passes. A NUL would cut the path short
// where it is handed over as a C string, as in stamp().
bool UserDefaults::isValidDomain(const std::string& domain) {
    return !domain.empty() && domain != "." && domain != ".." && domain.find('/') == std::string::npos &&
           domain.find('\0') == std::string::npos;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    // Held through creation, so threads calling at the same time share one store, with one mutex
    // and one cache.
    std::lock_guard lock(standardMutex);
    auto& slot = standardSlot();
    if (!slot) {
        auto file = FileDefaults::fileForDomain(domainOfMainBundle());
        // Without a home folder nothing can persist; the app still runs on memory alone.
        if (file)
            slot = std::make_shared<FileDefaults>(*file);
        else
            slot = std::make_shared<InMemoryDefaults>();
    }
    return slot;
}

// Callers already holding the earlier store keep it alive and go on using it; later standard()
// calls see the change.
void UserDefaults::setStandardForTesting(std::shared_ptr<UserDefaults> defaults) {
    std::lock_guard lock(standardMutex);
    standardSlot() = std::move(defaults);
}

// Each call makes a separate store with its own mutex and cache; two on the same file notice each
// other's writes through the stamp.
std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& domain) {
    auto file = FileDefaults::fileForDomain(domain);
    if (!file) return nullptr;
    return std::make_shared<FileDefaults>(*file);
}

// ---- in memory ----

std::optional<DefaultsValue> InMemoryDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InMemoryDefaults::set(const std::string& key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
}

void InMemoryDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

std::vector<std::string> InMemoryDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [k, v] : values_)
        out.push_back(k);
    return out;
}

// ---- file ----

FileDefaults::FileDefaults(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::filesystem::path> FileDefaults::fileForDomain(const std::string& domain) {
    if (!isValidDomain(domain)) return std::nullopt;
    auto config = Folders::config();
    if (!config) return std::nullopt;
    return *config / domain / "defaults.json";
}

// Tells versions of the file apart without reading it: a replacement of equal size still differs
// by inode or times. Any stat failure counts as no file.
FileDefaults::Stamp FileDefaults::stamp() const {
    struct stat st;
    if (::stat(file_.c_str(), &st) != 0) return {};
    return Stamp{true, static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
                 st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                 st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

void FileDefaults::refreshLocked() const {
    Stamp now = stamp();
    if (everLoaded_ && now == loaded_) return;
    everLoaded_ = true;
    // The stamp was taken before the read, so a change in between shows as a difference on the
    // next access. It is recorded for a failed read too, so the same bad file is not read and
    // logged again each time.
    loaded_ = now;
    unreadable_ = false;
    keptAside_ = false;
    // Emptied first, so entries from an earlier version do not survive a missing or unreadable
    // file.
    entries_ = json::Value::object();
    if (!now.exists) return;
    auto text = readFile(file_, maxDefaultsFile);
    auto parsed = text ? json::parse(*text) : std::nullopt;
    if (parsed && parsed->is_object()) {
        entries_ = std::move(*parsed);
        return;
    }
    // Makes remove() write even when the key is absent, and storeLocked() move the file aside if
    // no copy was made.
    unreadable_ = true;
    if (!text) {
        // Nothing to copy: a folder in its place, no permission, or far too large to be ours.
        LogSink::shared().write(LogLevel::error, "host", "defaults",
                                "The settings file " + file_.string() +
                                    " could not be read; the defaults are used until it is replaced.");
        return;
    }
    const bool kept = copyAsideLocked(*text);
    LogSink::shared().write(LogLevel::error, "host", "defaults",
                            "The settings file " + file_.string() + " is not a settings document; " +
                                (kept ? "its bytes are kept as " + unreadableCopy().string()
                                      : "its bytes could not be kept aside") +
                                " and the defaults are used.");
}

std::filesystem::path FileDefaults::unreadableCopy() const {
    auto aside = file_;
    aside += ".unreadable";
    return aside;
}

// The recorded outcome tells storeLocked() whether an unreadable file can be overwritten or must
// be renamed first.
bool FileDefaults::copyAsideLocked(const std::string& bytes) const {
    keptAside_ = writeFileAtomically(unreadableCopy(), bytes, privateFileMode);
    return keptAside_;
}

void FileDefaults::keepUnreadableCopy() const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    if (keptAside_) return;
    // Read from disk rather than written out from entries_, so the copy has the file's exact
    // bytes.
    auto text = readFile(file_, maxDefaultsFile);
    if (!text) return;
    if (copyAsideLocked(*text))
        LogSink::shared().write(LogLevel::error, "host", "defaults",
                                "A setting in " + file_.string() +
                                    " could not be read; the file is kept as " + unreadableCopy().string() +
                                    ".");
}

void FileDefaults::storeLocked() {
    // Without the folder nothing is written, but entries_ keeps the change in memory and reads
    // show it while the stamp stays the same.
    if (!Folders::ensureFolder(file_.parent_path())) return;
    if (unreadable_ && !keptAside_) {
        // Keep what we could not read for the user to recover, instead of overwriting it.
        auto aside = unreadableCopy();
        // This path is for content that could not be read or copied; a rename needs no read access
        // to the file.
        if (std::rename(file_.c_str(), aside.c_str()) == 0) {
            LogSink::shared().write(LogLevel::error, "host", "defaults",
                                    "Moved an unreadable defaults file aside to " + aside.string());
        }
    }
    unreadable_ = false;
    auto text = json::write(entries_, {true, true, false});
    // Taking the new stamp marks this write as already loaded, so the next access does not reread
    // it.
    if (text && writeFileAtomically(file_, *text + "\n", privateFileMode)) loaded_ = stamp();
}

std::optional<DefaultsValue> FileDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    // Decoding on access confines a damaged entry to its own key.
    return decodeDefaultsValue(*it);
}

void FileDefaults::set(const std::string& key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    // The whole document is written back, so starting from a stale cache would undo another
    // process's changes to other keys.
    refreshLocked();
    json::Value stored = encodeDefaultsValue(value);
    // A value the writer cannot express (a NaN, say) is dropped rather than stored half.
    if (!json::write(stored)) return;
    // Only a value that can be written gets in here: storeLocked() writes all entries together,
    // and one it cannot express would block saving the others.
    entries_[key] = std::move(stored);
    storeLocked();
}

void FileDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    refreshLocked();
    // An absent key costs no write, unless the file is unreadable: then even this call replaces
    // it.
    if (entries_.erase(key) == 0 && !unreadable_) return;
    storeLocked();
}

std::vector<std::string> FileDefaults::keys() const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    std::vector<std::string> out;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        out.push_back(it.key());
    return out;
}

} // namespace host
