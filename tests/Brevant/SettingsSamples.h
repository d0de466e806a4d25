#pragma once

#include "Brevant/SettingsStore.h"
#include "Json/Json.h"

#include <cmath>
#include <optional>
#include <string>

// A small settings record like an app's: lenient key by key, an older key name still read, and a
// scale that has no JSON form when it is not finite.
struct SampleSettings {
    int size = 1;
    std::string name = "plain";
    double scale = 1;
    bool onboarded = false;

    bool operator==(const SampleSettings&) const = default;

    json::Ordered toJson() const {
        json::Ordered o = json::Ordered::object();
        o["size"] = size;
        o["name"] = name;
        o["scale"] = scale;
        o["onboarded"] = onboarded;
        return o;
    }

    static std::optional<SampleSettings> fromJson(const json::Value& v) {
        if (!v.is_object()) return std::nullopt;
        SampleSettings s;
        if (auto* m = json::member(v, "size"))
            if (auto n = json::readInteger<int>(*m)) s.size = *n;
        if (auto* m = json::member(v, "title")) // the name's key in older builds
            if (auto t = json::readString(*m)) s.name = *t;
        if (auto* m = json::member(v, "name"))
            if (auto t = json::readString(*m)) s.name = *t;
        if (auto* m = json::member(v, "scale"))
            if (auto d = json::readDouble(*m)) s.scale = *d;
        if (auto* m = json::member(v, "onboarded"))
            if (auto b = json::readBool(*m)) s.onboarded = *b;
        return s;
    }
};

// The same record, telling the store when a stored size could not be read.
struct CarefulSettings : SampleSettings {
    static std::optional<CarefulSettings> fromJson(const json::Value& v) {
        auto s = SampleSettings::fromJson(v);
        if (!s) return std::nullopt;
        CarefulSettings c;
        static_cast<SampleSettings&>(c) = *s;
        return c;
    }
};

template <> struct brevant::SettingsStoreTraits<CarefulSettings> {
    static std::optional<SettingsDecoding<CarefulSettings>> decode(const json::Value& value) {
        auto s = CarefulSettings::fromJson(value);
        if (!s) return std::nullopt;
        const json::Value* size = json::member(value, "size");
        bool lost = size && !json::readInteger<int>(*size);
        return SettingsDecoding<CarefulSettings>{*s, lost};
    }
};
