#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "BrevantCore/SettingsFile.h"
#include "Host/Foundation/UserDefaults.h"
#include "Json/Json.h"

namespace brevant {

// Ends an observation when it is dropped (or cancelled); movable, not copyable.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }

  private:
    std::function<void()> cancel_;
};

// Observers of one value, told synchronously in the order they subscribed. An observer may
// subscribe or cancel from inside a notification; the change applies from the next one.
template <class T> class ObserverList {
  public:
    using Observer = std::function<void(const T&)>;

    Subscription add(Observer observer) {
        const int id = state_->next++;
        state_->observers.emplace(id, std::move(observer));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) state->observers.erase(id);
        });
    }

    void notify(const T& value) const {
        auto observers = state_->observers; // a copy: observers may change the list
        for (const auto& [id, observer] : observers)
            if (state_->observers.count(id)) observer(value);
    }

  private:
    struct State {
        int next = 0;
        std::map<int, Observer> observers;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Whether a process may write settings. Only the app does; a process that only answers a command
// line reads them and never writes, so it can neither race the app nor drop keys a newer build
// stored.
enum class SettingsAccess { readWrite, readOnly };

// A decoded settings record, and whether decoding dropped stored values (a key that could not be
// read and took its default). Such data is kept aside before the record is written back over it.
template <class S> struct SettingsDecoding {
    S settings;
    bool lostValues = false;
};

// How the store decodes a record: by default through SettingsModelTraits, losing nothing it can
// tell. A record that knows which of its values fell back specialises this.
template <class S> struct SettingsStoreTraits {
    static std::optional<SettingsDecoding<S>> decode(const json::Value& value) {
        auto settings = SettingsModelTraits<S>::decode(value);
        if (!settings) return std::nullopt;
        return SettingsDecoding<S>{std::move(*settings), false};
    }
};

namespace settings_detail {
// Keeps unreadable stored bytes under a key of their own ("<key>.unreadable", numbered when an
// earlier different copy is there already) and logs it at error level.
void setAside(host::UserDefaults& defaults, const std::string& key, const std::string& bytes,
              const std::string& why);
void logEncodingFailure(const std::string& key);
} // namespace settings_detail

// One app's whole settings record, in memory and persisted as JSON data in the user defaults
// under one key. Every assignment notifies the observers; one that changes the value is written at
// once (when this process writes settings).
template <SettingsModel S> class SettingsStore {
  public:
    using Observer = std::function<void(const S&)>;

    explicit SettingsStore(std::string key, std::shared_ptr<host::UserDefaults> defaults = nullptr,
                           SettingsAccess access = SettingsAccess::readWrite)
        : key_(std::move(key)), defaults_(defaults ? std::move(defaults) : host::UserDefaults::standard()),
          access_(access) {
        load();
    }
    virtual ~SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::string& key() const { return key_; }
    bool writes() const { return access_ == SettingsAccess::readWrite; }
    const host::UserDefaults& defaults() const { return *defaults_; }

    const S& config() const { return config_; }

    // Puts the value in force: observers are told (also when it equals the current one), then a
    // changed value is saved.
    virtual void setConfig(S value) {
        willChange_.notify(config_);
        const bool changed = !(value == config_);
        config_ = std::move(value);
        published_.notify(config_);
        if (changed) save();
    }

    // An in-place change of some fields counts as one assignment of the whole record.
    template <class Change> void modify(Change&& change) {
        S copy = config_;
        std::forward<Change>(change)(copy);
        setConfig(std::move(copy));
    }

    // Told before every assignment, with the value about to be replaced.
    Subscription willChange(Observer observer) { return willChange_.add(std::move(observer)); }
    // Every assigned value, after it took effect.
    Subscription subscribe(Observer observer) { return published_.add(std::move(observer)); }

  private:
    void load() {
        std::optional<std::string> bytes = defaults_->data(key_);
        std::optional<json::Value> value;
        if (bytes) {
            value = json::parse(*bytes);
        } else if (auto plain = defaults_->value(key_)) {
            // A plain JSON value under the key (written by hand or by an older build) reads too.
            value = *plain;
            bytes = json::write(*plain).value_or(std::string());
        }
        if (!bytes) return; // nothing stored: defaults, nothing written

        std::optional<SettingsDecoding<S>> decoded;
        if (value) decoded = SettingsStoreTraits<S>::decode(*value);
        if (!decoded) {
            if (writes())
                settings_detail::setAside(*defaults_, key_, *bytes,
                                          "they can't be read; the defaults are in force");
            return;
        }
        config_ = std::move(decoded->settings);
        if (!writes()) return;
        if (decoded->lostValues)
            settings_detail::setAside(*defaults_, key_, *bytes,
                                      "some values can't be read and took their defaults");
        // Brought up to the current form once; a form that is current already is left alone.
        if (auto encoded = encode(); encoded && *encoded != *bytes)
            defaults_->setData(key_, std::move(*encoded));
    }

    std::optional<std::string> encode() const {
        return json::write(SettingsModelTraits<S>::encode(config_), {.pretty = false, .sortKeys = false});
    }

    void save() {
        if (!writes()) return;
        auto encoded = encode();
        if (!encoded) {
            // The stored record stays as it was; the value stays in force in memory.
            settings_detail::logEncodingFailure(key_);
            return;
        }
        defaults_->setData(key_, std::move(*encoded));
    }

    std::string key_;
    std::shared_ptr<host::UserDefaults> defaults_;
    SettingsAccess access_;
    S config_{};
    ObserverList<S> willChange_;
    ObserverList<S> published_;
};

} // namespace brevant
