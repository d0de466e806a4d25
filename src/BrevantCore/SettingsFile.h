#pragma once

#include <concepts>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/WallClock.h"
#include "Json/Json.h"

namespace brevant {

// How a settings record is stored, exported and imported. The primary form asks the record for
//   json::Ordered toJson() const;                                  (or json::Value)
//   static std::optional<S> fromJson(const json::Value&);          nothing when it cannot be read
//   static S everySetting();                                       optional; S{} when absent
// A record whose own names differ specialises SettingsModelTraits instead.
template <class S> struct SettingsModelTraits {
    static json::Value encode(const S& settings) { return json::Value(settings.toJson()); }
    static std::optional<S> decode(const json::Value& value) { return S::fromJson(value); }
    static S everySetting() {
        if constexpr (requires {
                          { S::everySetting() } -> std::convertible_to<S>;
                      })
            return S::everySetting();
        else
            return S{};
    }
};

template <class S>
concept SettingsModel = std::default_initializable<S> && requires(const S& s, const json::Value& v) {
    { SettingsModelTraits<S>::encode(s) } -> std::convertible_to<json::Value>;
    { SettingsModelTraits<S>::decode(v) } -> std::same_as<std::optional<S>>;
    { SettingsModelTraits<S>::everySetting() } -> std::convertible_to<S>;
};

enum class SettingsFileError {
    notSettings, // not a settings file of this app, or none the record can read
    unwritable,  // the settings or the date have no JSON form (a non-finite number)
};

// "This file doesn't have <app> settings in it." and the like, with the current app name.
std::string describe(SettingsFileError error);

// Whether an object shares at least one top-level key with the JSON of every setting.
bool sharesAKey(const json::Value& object, const json::Value& everySetting);

// The export envelope around a settings record: the app that wrote it, its version and the date.
template <SettingsModel S> struct SettingsFile {
    std::string app;
    std::string version;
    double exported = 0; // wall clock, seconds since 2001
    S settings;

    SettingsFile(S settings, std::string version, double exported)
        : app(AppIdentity::current().name), version(std::move(version)), exported(exported),
          settings(std::move(settings)) {}

    bool operator==(const SettingsFile&) const = default;

    // Pretty-printed, keys sorted at every level, the date as ISO-8601 text in UTC.
    std::variant<std::string, SettingsFileError> encoded() const {
        auto date = host::iso8601(exported);
        if (!date) return SettingsFileError::unwritable;
        json::Value file = json::Value::object();
        file["app"] = app;
        file["exported"] = *date;
        file["settings"] = SettingsModelTraits<S>::encode(settings);
        file["version"] = version;
        auto text = json::write(file, {.pretty = true, .sortKeys = true, .escapeSlash = true});
        if (!text) return SettingsFileError::unwritable;
        return *text;
    }

    // The settings held in a file's bytes: this app's envelope when it holds known settings, else
    // a bare settings object with at least one known key that the record reads, else notSettings.
    static std::variant<S, SettingsFileError> settingsFrom(std::string_view bytes) {
        auto parsed = json::parse(bytes);
        if (!parsed || !parsed->is_object()) return SettingsFileError::notSettings;
        const json::Value& top = *parsed;
        json::Value every = SettingsModelTraits<S>::encode(SettingsModelTraits<S>::everySetting());

        const json::Value* app = json::member(top, "app");
        const json::Value* inner = json::member(top, "settings");
        if (app && app->is_string() && app->get<std::string>() == AppIdentity::current().name && inner &&
            inner->is_object() && sharesAKey(*inner, every)) {
            if (auto file = fromEnvelope(top)) return std::move(file->settings);
        }
        if (sharesAKey(top, every)) {
            if (auto bare = SettingsModelTraits<S>::decode(top)) return std::move(*bare);
            return SettingsFileError::notSettings;
        }
        return SettingsFileError::notSettings;
    }

  private:
    static std::optional<SettingsFile> fromEnvelope(const json::Value& top) {
        const json::Value* appMember = json::member(top, "app");
        const json::Value* inner = json::member(top, "settings");
        auto app = appMember ? json::readString(*appMember) : std::nullopt;
        const json::Value* version = json::member(top, "version");
        const json::Value* exported = json::member(top, "exported");
        if (!app || !inner || !version || !version->is_string() || !exported || !exported->is_string())
            return std::nullopt;
        auto date = host::parseIso8601(exported->get<std::string>());
        if (!date) return std::nullopt;
        auto settings = SettingsModelTraits<S>::decode(*inner);
        if (!settings) return std::nullopt;
        SettingsFile file(std::move(*settings), version->get<std::string>(), *date);
        file.app = *app;
        return file;
    }
};

} // namespace brevant
