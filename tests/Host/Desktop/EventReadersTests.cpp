#include "Host/Desktop/SyncPoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace event_readers_tests {
namespace {

// Readers end as they please: from the thread that made them, or from inside their own catch-up
// on the reader's thread. Neither may free what is still in use; the sanitizer builds catch it
// when it is.
TEST(EventReadersEnding, AnEndedReaderIsNoLongerAskedAndEndingTwiceIsHarmless) {
    int asked = 0;
    auto registration = host::EventReaders::add([&](std::function<void()> done) {
        ++asked;
        done();
    });
    int finished = 0;
    host::EventReaders::catchUpAll([&] { ++finished; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(finished, 1);

    // The registration is the only owner of its entry here, gate and all.
    registration.end();
    registration.end();
    host::EventReaders::catchUpAll([&] { ++finished; });
    EXPECT_EQ(asked, 1) << "an ended reader was asked to catch up";
    EXPECT_EQ(finished, 2) << "with no reader left, done runs at once";
}

TEST(EventReadersEnding, ACatchUpThatEndsItsOwnRegistrationKeepsItsCapturesToTheEnd) {
    // Set once the registration exists; the catch-up ends it and then reads what it captured, of
    // which it holds the only reference.
    auto registration = std::make_shared<std::optional<host::EventReaders::Registration>>();
    std::vector<std::string> seen;
    auto name = std::make_shared<std::string>("a reader with a name long enough to live on the heap");
    const std::weak_ptr<std::string> watch = name;
    *registration =
        host::EventReaders::add([registration, name = std::move(name), &seen](std::function<void()> done) {
            (*registration)->end();
            seen.push_back(*name);
            done();
        });
    int finished = 0;
    host::EventReaders::catchUpAll([&] { ++finished; });
    EXPECT_EQ(seen, std::vector<std::string>{"a reader with a name long enough to live on the heap"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(watch.expired()) << "the ended catch-up was kept alive after its call";

    host::EventReaders::catchUpAll([&] { ++finished; });
    EXPECT_EQ(seen.size(), 1u) << "an ended reader was asked again";
    EXPECT_EQ(finished, 2);
}

} // namespace
} // namespace event_readers_tests
