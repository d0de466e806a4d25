#include "Host/Foundation/Callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {
namespace callback_tests {
namespace {

// What holds a slot in the app: a model or view, itself owned by whoever wired it.
struct Holder {
    Callback<void(int)> onSelect;
};

// A handler that changes its own slot (or drops its holder) in the middle of its run, as a layout
// that wires a view afresh does, and then reads what it captured. A std::function in place of the
// slot would have freed those captures; run under the address sanitizer that is a
// heap-use-after-free.
TEST(CallbackRewiring, AHandlerThatChangesItsOwnSlotWhileRunningKeepsItsCapturesToTheEnd) {
    enum class Change { replace, clear, dropHolder };
    struct Case {
        Change change;
        std::vector<std::string> log; // after one call, then a second call through the slot if it remains
    };
    const Case cases[] = {
        {Change::replace, {"first 7 before", "first 7 after", "second 8"}},
        {Change::clear, {"first 7 before", "first 7 after"}},
        {Change::dropHolder, {"first 7 before", "first 7 after"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        auto holder = std::make_unique<Holder>();
        // Heap-held captures: a long string and a shared value.
        const std::string name = "first, with a name long enough to live on the heap";
        auto shared = std::make_shared<std::string>("first");
        Holder* raw = holder.get();
        holder->onSelect = [&log, &holder, raw, name, shared, change = c.change](int index) {
            log.push_back(*shared + " " + std::to_string(index) + " before");
            switch (change) {
            case Change::replace:
                raw->onSelect = [&log](int i) { log.push_back("second " + std::to_string(i)); };
                break;
            case Change::clear:
                raw->onSelect = nullptr;
                break;
            case Change::dropHolder:
                holder.reset();
                break;
            }
            // Read after the change: the closure is still whole.
            log.push_back(name.substr(0, 5) + " " + std::to_string(index) + " after");
        };
        shared.reset(); // the closure's copy is the only one left
        raw->onSelect(7);
        if (holder && holder->onSelect) holder->onSelect(8);
        EXPECT_EQ(log, c.log) << static_cast<int>(c.change);
        EXPECT_EQ(holder != nullptr, c.change != Change::dropHolder);
    }
}

TEST(CallbackRewiring, ASlotIsEmptyUntilGivenAHandlerPassesResultsAndArgumentsAndCopiesShareIt) {
    Callback<int(int, std::string&)> slot;
    EXPECT_FALSE(slot);
    std::string text = "a";
    EXPECT_THROW(slot(1, text), std::bad_function_call);

    slot = std::function<int(int, std::string&)>{};
    EXPECT_FALSE(slot) << "an empty function leaves the slot empty";

    slot = [](int n, std::string& out) {
        out += "b";
        return n * 3;
    };
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot(5, text), 15);
    EXPECT_EQ(text, "ab") << "a reference argument reaches the handler as a reference";

    const auto copy = slot;
    slot = [](int n, std::string&) { return n + 100; };
    EXPECT_EQ(copy(5, text), 15) << "a copy keeps the handler it was made with";
    EXPECT_EQ(slot(5, text), 105);
    slot = nullptr;
    EXPECT_FALSE(slot);
    EXPECT_TRUE(copy);
}

} // namespace
} // namespace callback_tests
} // namespace host
