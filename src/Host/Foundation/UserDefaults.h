#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Json/Json.h"

namespace host {

// Raw bytes stored under a key (typically an encoded record), as opposed to a plain JSON value.
struct DefaultsData {
    std::string bytes;
    bool operator==(const DefaultsData&) const = default;
};

// A stored value: dictionaries, arrays, strings, numbers and booleans as JSON, or bytes.
using DefaultsValue = std::variant<json::Value, DefaultsData>;

// A key-value store of small settings for one domain, safe to use from any thread. Typed readers
// give nothing when the key is missing or holds another type, so a damaged value never stops a
// caller: it falls back and the next write replaces it.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;

    virtual std::optional<DefaultsValue> object(const std::string& key) const = 0;
    virtual void set(const std::string& key, DefaultsValue value) = 0;
    virtual void remove(const std::string& key) = 0;
    virtual std::vector<std::string> keys() const = 0; // in byte order

    std::optional<std::string> data(const std::string& key) const;
    std::optional<json::Value> value(const std::string& key) const; // plain JSON only
    std::optional<std::string> string(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;

    void setData(const std::string& key, std::string bytes) { set(key, DefaultsData{std::move(bytes)}); }
    void setValue(const std::string& key, json::Value value) { set(key, DefaultsValue(std::move(value))); }
    void setString(const std::string& key, std::string text) { setValue(key, json::Value(std::move(text))); }
    void setNumber(const std::string& key, double number) { setValue(key, json::Value(number)); }
    void setBoolean(const std::string& key, bool flag) { setValue(key, json::Value(flag)); }

    // For a stored value its reader could not decode: keeps a copy of what is stored now beside the
    // store, so the user can recover it whatever is written later. Stores without a file keep nothing.
    virtual void keepUnreadableCopy() const {}

    // The app's own domain, named after the main bundle's identifier, kept in a file. Tests put an
    // in-memory store in its place; passing nothing restores the file.
    static std::shared_ptr<UserDefaults> standard();
    static void setStandardForTesting(std::shared_ptr<UserDefaults> defaults);

    // Another domain's file-backed store; nothing when the name could leave the config folder
    // (empty, ".", "..", or holding a "/" or a NUL).
    static std::shared_ptr<UserDefaults> suite(const std::string& domain);
    static bool isValidDomain(const std::string& domain);
};

// Kept in memory only; for tests and for domains that must not persist.
class InMemoryDefaults final : public UserDefaults {
  public:
    std::optional<DefaultsValue> object(const std::string& key) const override;
    void set(const std::string& key, DefaultsValue value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue> values_;
};

// One JSON file per domain: <config>/<domain>/defaults.json, private (0600 in a 0700 folder),
// replaced atomically on every change. Changes made by another process are picked up on the next
// access. A file that cannot be read as a JSON object is logged as an error when it is read, and
// its bytes are copied at once to "defaults.json.unreadable" (one copy, private); the defaults are
// used meanwhile, and the first write replaces the file, so nothing is silently lost.
class FileDefaults final : public UserDefaults {
  public:
    explicit FileDefaults(std::filesystem::path file);

    static std::optional<std::filesystem::path> fileForDomain(const std::string& domain);
    const std::filesystem::path& file() const { return file_; }

    std::optional<DefaultsValue> object(const std::string& key) const override;
    void set(const std::string& key, DefaultsValue value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    void keepUnreadableCopy() const override;

    std::filesystem::path unreadableCopy() const;

  private:
    struct Stamp {
        bool exists = false;
        long long inode = 0, size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;
    void refreshLocked() const;
    void storeLocked();
    bool copyAsideLocked(const std::string& bytes) const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable Stamp loaded_;
    mutable bool everLoaded_ = false;
    mutable bool unreadable_ = false;
    mutable bool keptAside_ = false; // the unreadable file's bytes are already copied aside
    mutable json::Value entries_ = json::Value::object(); // stored form, decoded on access
};

// The stored form of one value in a defaults file, and back. Bytes that are UTF-8 text are kept
// readable as {"$text": …}, other bytes as {"$data": base64}; a plain object that could be taken
// for either is wrapped as {"$json": …}.
json::Value encodeDefaultsValue(const DefaultsValue& value);
std::optional<DefaultsValue> decodeDefaultsValue(const json::Value& stored);

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

} // namespace host
