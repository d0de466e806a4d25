#pragma once

#include "KitTestSupport.h"

#include "Brevant/CrashNote.h"
#include "Brevant/Diagnostics.h"
#include "BrevantCore/LastRun.h"
#include "BrevantCore/Log.h"
#include "Host/Foundation/FoundationTestSupport.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/UserDefaults.h"
#include "Host/Foundation/WallClock.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

// Reports and logs in a private home, dates in UTC and the C locale, the last-run record in
// memory, this thread as the main thread with an empty main queue.
class ReportTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        environment.isolate(folder.path());
        environment.set("TZ", "UTC");
        environment.set("LC_ALL", "C");
        ::tzset();
        host::UserDefaults::setStandardForTesting(defaults);
        brevant::LastRun::resetForTesting();
        brevant::Diagnostics::resetForTesting();
        brevant::CrashNote::resetForTesting();
        brevant::Log::setDetailed(false);
        host::MainQueue::shared().clear();
        host::MainQueue::shared().setMainThread(std::this_thread::get_id());
    }
    void TearDown() override {
        host::MainQueue::shared().clear();
        host::WallClock::setSourceForTesting(nullptr);
        brevant::Diagnostics::resetForTesting();
        brevant::CrashNote::resetForTesting();
        brevant::LastRun::resetForTesting();
        brevant::Log::setDetailed(false);
        host::UserDefaults::setStandardForTesting(nullptr);
        KitTest::TearDown();
    }

    // Runs main-queue work as it falls due until `done` holds; false after 10 s without it.
    static bool pumpUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            host::MainQueue::shared().waitForWork(std::chrono::milliseconds(50));
            host::MainQueue::shared().drain();
        }
        return true;
    }

    // Messages of one category logged since the test began, oldest first.
    static std::vector<std::string> messages(const std::string& category) {
        std::vector<std::string> out;
        for (const auto& record : host::LogSink::shared().recent().since(-1e300))
            if (record.category == category) out.push_back(record.message);
        return out;
    }

    TempFolder folder;
    ScopedEnvironment environment;
    std::shared_ptr<host::InMemoryDefaults> defaults = std::make_shared<host::InMemoryDefaults>();
};
