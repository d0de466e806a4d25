#pragma once

#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/MainBundle.h"
#include "Host/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each test runs as Varandel and starts with an empty recent log.
class KitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host::MainBundle::overrideForTesting(std::nullopt);
        brevant::AppIdentity::setCurrent(
            brevant::AppIdentity("Varandel", "org.varandel.Varandel", "varandel/varandel"));
        host::LogSink::shared().recent().clear();
    }
    void TearDown() override {
        host::MainBundle::overrideForTesting(std::nullopt);
        brevant::AppIdentity::resetForTesting();
    }

    // Messages logged at error level since the test began, oldest first.
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& record : host::LogSink::shared().recent().since(-1e300))
            if (record.level == host::LogLevel::error) out.push_back(record.message);
        return out;
    }
};

// User defaults in memory that count every write, so tests can tell what a store wrote.
class CountingDefaults final : public host::UserDefaults {
  public:
    std::optional<host::DefaultsValue> object(const std::string& key) const override {
        return inner.object(key);
    }
    void set(const std::string& key, host::DefaultsValue value) override {
        ++writes;
        writtenKeys.push_back(key);
        inner.set(key, std::move(value));
    }
    void remove(const std::string& key) override {
        ++writes;
        inner.remove(key);
    }
    std::vector<std::string> keys() const override { return inner.keys(); }

    // Seeds a value without counting it as a write.
    void seedData(const std::string& key, std::string bytes) { inner.setData(key, std::move(bytes)); }
    void seedValue(const std::string& key, json::Value value) { inner.setValue(key, std::move(value)); }

    int writes = 0;
    std::vector<std::string> writtenKeys;
    host::InMemoryDefaults inner;
};
