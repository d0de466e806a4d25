/*
 * Gives tests a recording store and a fixture that points process-wide state (app identity, key
 * names, log, shared settings) at known values. A test changes settings through settings(), and
 * the writes land in defaults, where stored() and the write count show what was saved. SetUp and
 * TearDown must stay paired, because that state outlives the fixture object.
 */
#pragma once

#include "Brevant/KeyNames.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/Settings.h"

#include <gtest/gtest.h>

// User defaults in memory that count their writes.
class CountedDefaults final : public host::UserDefaults {
  public:
    std::optional<host::DefaultsValue> object(const std::string& key) const override {
        return inner.object(key);
    }
    void set(const std::string& key, host::DefaultsValue value) override {
        // Counts calls, not changes: setting an equal value or removing an absent key still adds
        // one.
        ++writes;
        inner.set(key, std::move(value));
    }
    void remove(const std::string& key) override {
        ++writes;
        inner.remove(key);
    }
    std::vector<std::string> keys() const override { return inner.keys(); }
    int writes = 0;
    host::InMemoryDefaults inner;
};

// Each test runs as Varandel, with the app's settings over fresh in-memory defaults that this
// process writes, and key names from the US layout.
class AppCoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        brevant::AppIdentity::setCurrent(
            brevant::AppIdentity("Varandel", "org.varandel.Varandel", "varandel/varandel"));
        brevant::KeyNames::setLayout(brevant::XkbKeyboardLayout::fromNames("us"));
        host::LogSink::shared().recent().clear();
        varandel::Settings::makeShared(defaults, brevant::SettingsAccess::readWrite);
    }
    void TearDown() override {
        // Swaps in an empty read-only store, so the shared settings no longer use this test's
        // defaults.
        varandel::Settings::makeShared(std::make_shared<host::InMemoryDefaults>(),
                                       brevant::SettingsAccess::readOnly);
        brevant::KeyNames::setLayout(nullptr);
        brevant::AppIdentity::resetForTesting();
    }

    static varandel::Settings& settings() { return varandel::Settings::shared(); }
    // The configuration as stored under "config".
    std::optional<varandel::Config> stored() const {
        // Reads the raw bytes rather than asking settings(), so it shows what was really saved.
        // Missing bytes and undecodable ones both give nullopt.
        auto bytes = defaults->data("config");
        if (!bytes) return std::nullopt;
        auto decoded = varandel::Config::decode(std::string_view(*bytes));
        return decoded ? std::optional(decoded->config) : std::nullopt;
    }

    std::shared_ptr<CountedDefaults> defaults = std::make_shared<CountedDefaults>();
};
