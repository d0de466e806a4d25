/*
 * Tests of FrameWriter against a scripted app, with no window server behind it. A frame handed to
 * write() waits in a pending table, is flushed on the queue of its process through the
 * ElementCalls overrides here, and reports back through the main queue. So a test first lets the
 * process's queue finish, then drains the main queue, and looks at the results after that. Two
 * clocks are at work: the writer judges age and duration by the scripted clock, which moves when a
 * test says so, while retry delays and the drain limit pass in real time.
 */
#include "Host/Foundation/Queues.h"
#include "Varandel/X11/FrameWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

namespace varandel {
namespace frame_writer_tests {
namespace {

using SteadyClock = std::chrono::steady_clock;

// An element is its number: handle(1) called twice makes two objects that count as the same
// window, so a test need not keep a handle between writes.
struct TestElement final : WindowElement {
    explicit TestElement(int number) : number(number) {}
    int number;
    bool sameElement(const WindowElement& other) const override {
        // The pointer form of the cast gives null for another kind of element, which then compares
        // unequal instead of throwing.
        auto o = dynamic_cast<const TestElement*>(&other);
        return o && o->number == number;
    }
    // Built from the same number that sameElement compares, so equal elements have equal hashes,
    // as a hashed container requires.
    std::size_t hashValue() const override { return static_cast<std::size_t>(number); }
};

int numberOf(const ElementCalls::Element& element) {
    // The reference form of the cast throws std::bad_cast for an element not made here, so a
    // foreign element fails the test loudly. The element must not be null.
    return dynamic_cast<const TestElement&>(*element).number;
}

WindowHandle handle(int number) { return WindowHandle(std::make_shared<TestElement>(number)); }

// An app whose answers the test scripts: which writes fail, what size it keeps, how long a call
// takes on the writer's clock. Every call is recorded in order.
class ScriptedApp final : public ElementCalls {
  public:
    // `at` is real time, not the scripted clock, because the gaps between retries are measured
    // with it.
    struct PositionCall {
        int window;
        Point origin;
        SteadyClock::time_point at;
    };

    // The offset keeps application elements apart from the small window numbers the tests use:
    // process 7 becomes element 100007. The count shows whether the writer asked for a new
    // application element or went on using the one it had.
    Element application(ProcessID pid) override {
        std::lock_guard guard(mutex);
        ++applications;
        return std::make_shared<TestElement>(100000 + pid);
    }

    bool setPosition(const Element& element, Point origin) override {
        // Called before the lock is taken, because the callback may block: holding the mutex
        // meanwhile would also block now(), the log readers and waitUntil on the test's thread.
        if (beforePosition) beforePosition();
        std::lock_guard guard(mutex);
        calls.push_back("position " + std::to_string(numberOf(element)));
        positions.push_back({numberOf(element), origin, SteadyClock::now()});
        // The clock moves inside the call, so the writer sees this much time pass between its
        // start and its return. Writes that go on to fail take their time as well.
        clock = clock + positionCost;
        changed.notify_all();
        // A positive count runs down to zero, so 1 fails one write and lets the next succeed. A
        // negative count is not decremented, so every write fails. A failed write is in the logs
        // but leaves `frames` as it was.
        if (failures != 0) {
            if (failures > 0) --failures;
            return false;
        }
        frames[numberOf(element)].origin = origin;
        return true;
    }

    // Only the answer for a closed window is scripted here; for others the base class runs its own
    // sequence of steps, which comes back into the overrides of this class.
    FrameResult writeFrame(const Element& element, Rect frame, bool writeSize) override {
        {
            // The inner block ends the lock before the base class is called: its steps lock the
            // same mutex again, and std::mutex is not recursive, so holding it across the call
            // would deadlock.
            std::lock_guard guard(mutex);
            if (closed.count(numberOf(element))) {
                calls.push_back("closed " + std::to_string(numberOf(element)));
                changed.notify_all();
                FrameResult result;
                result.gone = true;
                return result;
            }
        }
        return ElementCalls::writeFrame(element, frame, writeSize);
    }

    // The log keeps the size asked, while `frames` keeps what `keep` makes of it. The call
    // succeeds even when the two differ, so the writer learns of the difference only by reading
    // the size back.
    bool setSize(const Element& element, Size size) override {
        std::lock_guard guard(mutex);
        calls.push_back("size " + std::to_string(numberOf(element)));
        sizes.push_back(size);
        // Runs under the app's lock, so a `keep` function must not call back into the app.
        if (keep) size = keep(size);
        frames[numberOf(element)].size = size;
        return true;
    }

    std::optional<Point> position(const Element& element) override {
        std::lock_guard guard(mutex);
        calls.push_back("read position " + std::to_string(numberOf(element)));
        // Takes precedence over what was written, so a recorded origin equal to `movedTo` proves
        // that the writer read the position back.
        if (movedTo) return movedTo;
        return frames[numberOf(element)].origin;
    }

    std::optional<Size> size(const Element& element) override {
        std::lock_guard guard(mutex);
        calls.push_back("read size " + std::to_string(numberOf(element)));
        if (sizeUnreadable) return std::nullopt;
        // Looked up with find, not operator[], so a window without a frame is unreadable instead
        // of gaining an empty one.
        auto it = frames.find(numberOf(element));
        if (it == frames.end()) return std::nullopt;
        return it->second.size;
    }

    // Gives the same answer for every name and element. An unset `enhanced` is an app that has no
    // value for the attribute.
    std::optional<bool> boolAttribute(const Element&, std::string_view name) override {
        std::lock_guard guard(mutex);
        calls.push_back("get " + std::string(name));
        return enhanced;
    }

    // Logs the change but leaves `enhanced` alone, so a later read gives the scripted value again
    // whatever was set in between.
    bool setBoolAttribute(const Element&, std::string_view name, bool value) override {
        std::lock_guard guard(mutex);
        calls.push_back("set " + std::string(name) + (value ? " on" : " off"));
        return true;
    }

    // Kept out of `calls` because it comes from the thread that calls write(), and would blur the
    // order of what the app's queue did. `frames` is untouched, so being placed ahead does not
    // pass for a finished write.
    bool placeAhead(const Element& element, Rect frame, bool writeSize) override {
        std::lock_guard guard(mutex);
        aheads.push_back(std::to_string(numberOf(element)) + (writeSize ? " sized" : ""));
        aheadFrames.push_back(frame);
        return placesAhead;
    }

    // The log readers return copies made under the lock, so a test can look through one while the
    // app's queue goes on adding entries.
    std::vector<std::string> callLog() {
        std::lock_guard guard(mutex);
        return calls;
    }
    std::vector<PositionCall> positionLog() {
        std::lock_guard guard(mutex);
        return positions;
    }
    std::vector<Size> sizeLog() {
        std::lock_guard guard(mutex);
        return sizes;
    }
    int applicationCount() {
        std::lock_guard guard(mutex);
        return applications;
    }

    double now() {
        std::lock_guard guard(mutex);
        return clock;
    }
    void setNow(double t) {
        std::lock_guard guard(mutex);
        clock = t;
    }

    // Guards the logs, frames and clock, which the test's thread and the app's queue both use.
    // `beforePosition` is read without it and so has to be set before the first write is
    // submitted.
    std::mutex mutex;
    // Signalled after position writes and refused writes to closed windows. Other changes do not
    // signal it, so a waiter needs a timeout too.
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::vector<PositionCall> positions;
    std::vector<Size> sizes;
    std::map<int, Rect> frames;
    std::function<Size(Size)> keep;       // the size the app keeps of the size asked
    std::optional<Point> movedTo;         // where the app says the window is after a write
    std::optional<bool> enhanced;
    bool sizeUnreadable = false;
    int failures = 0;                     // position writes still to fail; -1 for all of them
    std::set<int> closed;                 // windows that are gone: their writes fail for good
    double positionCost = 0;              // writer-clock seconds each position write takes
    double clock = 0;
    int applications = 0;
    std::function<void()> beforePosition; // runs on the app's queue, outside the app's lock
    bool placesAhead = false;             // whether a window not shown yet is placed ahead
    std::vector<std::string> aheads; // windows offered for placing ahead, apart from the calls
    std::vector<Rect> aheadFrames;
};

class FrameWriterTest : public ::testing::Test {
  protected:
    // The main queue is shared by the whole process; work left over from an earlier test would
    // otherwise run in this test's first drain.
    void SetUp() override { host::MainQueue::shared().clear(); }
    // The fixture lets go of its writer first, then work already posted runs here and not in the
    // next test.
    void TearDown() override {
        writer.reset();
        host::MainQueue::shared().drain();
        host::MainQueue::shared().clear();
    }

    std::shared_ptr<FrameWriter> make(FrameWriter::Timing timing = fastTiming()) {
        // The clock function holds its own reference to the app, so a writer goes on reading the
        // clock of the app it was made for after a test puts a new one in `app`. That is why each
        // case replaces `app` before it calls make().
        writer = FrameWriter::create(app, timing, [a = app] { return a->now(); });
        return writer;
    }

    // Short real-time delays, with the other timings at their defaults. Nine tries have eight gaps
    // of 0.03 s between them, so even the longest retry test needs little more than 0.24 s.
    static FrameWriter::Timing fastTiming() {
        FrameWriter::Timing t;
        t.retryDelay = 0.03;
        t.drainLimit = 0.2;
        return t;
    }

    // Everything submitted to the app's queue so far has run, and so has the main queue's work.
    void settle(ProcessID pid) {
        // The empty task runs after those queued before it, and the main queue is drained second
        // because the finished writes post to it. A retry still waiting out its delay is not
        // covered; waitUntil is for that.
        writer->queue(pid)->sync([] {});
        host::MainQueue::shared().drain();
    }

    // Drains the main queue on every round, so work posted there goes on during the wait. The
    // condition is tested before the deadline, so it gets at least one look.
    bool waitUntil(const std::function<bool()>& done, double seconds = 5) {
        const auto deadline = SteadyClock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            host::MainQueue::shared().drain();
            // Called without the app's lock, since conditions use positionLog(), which takes it.
            if (done()) return true;
            if (SteadyClock::now() > deadline) return false;
            std::unique_lock lock(app->mutex);
            // A signal that comes between the check and this wait is missed, which costs 5 ms at
            // most.
            app->changed.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

    // Holds the app's queue until the returned promise is fulfilled.
    std::shared_ptr<std::promise<void>> hold(ProcessID pid) {
        auto gate = std::make_shared<std::promise<void>>();
        // If a test returns early without fulfilling the promise, destroying it also makes the
        // future ready, so wait() returns and the queue is not stuck for good.
        writer->queue(pid)->async([f = gate->get_future().share()] { f.wait(); });
        return gate;
    }

    // The app's first position write fails, after stalling until `release` is fulfilled, so a test
    // can act while that write is under way; `entered` is ready once the write has begun.
    struct Stall {
        std::future<void> entered;
        std::shared_ptr<std::promise<void>> release;
    };
    Stall stallFirstWriteThenFailIt() {
        auto entered = std::make_shared<std::promise<void>>();
        auto release = std::make_shared<std::promise<void>>();
        // Counts calls so that only the first one stalls; fulfilling `entered` a second time would
        // throw. The captures are shared pointers and a shared future because std::function
        // requires a copyable callable.
        auto calls = std::make_shared<std::atomic<int>>(0);
        app->failures = 1;
        app->beforePosition = [entered, calls, f = release->get_future().share()] {
            if ((*calls)++ == 0) {
                entered->set_value();
                f.wait();
            }
        };
        return {entered->get_future(), release};
    }

    std::shared_ptr<ScriptedApp> app = std::make_shared<ScriptedApp>();
    std::shared_ptr<FrameWriter> writer;
};

// A window's first frame is offered for placing ahead from the writing thread at once, even while
// its app's queue is stuck; a frame that replaces one still pending is not offered again, and the
// write in turn still happens with the latest frame, whether or not the frame was placed ahead.
TEST_F(FrameWriterTest, AFirstFrameIsOfferedAheadOnceAndStillWrittenInTurn) {
    for (bool places : {false, true}) {
        SCOPED_TRACE(places);
        app = std::make_shared<ScriptedApp>();
        app->placesAhead = places;
        make();
        // With the queue held, both writes below are still pending together, so the second
        // replaces the first instead of following it.
        auto gate = hold(7);
        writer->write(1, 7, handle(1), Rect(10, 20, 300, 400), true);
        writer->write(1, 7, handle(1), Rect(50, 60, 500, 600), false);
        {
            std::lock_guard guard(app->mutex);
            // One entry although write() was called twice, and "sized" because the first call
            // asked for the size.
            EXPECT_EQ(app->aheads, std::vector<std::string>{"1 sized"}) << "before the queue runs";
            EXPECT_TRUE(app->calls.empty());
        }
        gate->set_value();
        settle(7);
        EXPECT_EQ(app->aheadFrames, std::vector<Rect>{Rect(10, 20, 300, 400)});
        auto positions = app->positionLog();
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].origin, (Point{50, 60}));
        // The earlier frame has been written and is no longer pending, so this one counts as a
        // first frame again.
        writer->write(1, 7, handle(1), Rect(70, 60, 500, 600), false);
        settle(7);
        EXPECT_EQ(app->aheadFrames.size(), 2u) << "a later write is offered again";
        writer.reset();
        host::MainQueue::shared().drain();
    }
}

TEST_F(FrameWriterTest, TwoWritesBeforeTheFlushWriteTheLatestFrameOnceWithTheSizeIfEitherAskedForIt) {
    struct Case {
        bool firstSize, secondSize;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.firstSize) + "/" + std::to_string(c.secondSize));
        app = std::make_shared<ScriptedApp>();
        make();
        auto gate = hold(7);
        writer->write(1, 7, handle(1), Rect(10, 20, 300, 400), c.firstSize);
        writer->write(1, 7, handle(1), Rect(50, 60, 500, 600), c.secondSize);
        gate->set_value();
        settle(7);

        auto positions = app->positionLog();
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].origin, (Point{50, 60}));
        const bool sized = c.firstSize || c.secondSize;
        // A sized write sets the size twice, once on each side of the position, so the latest size
        // appears two times. The first frame's 300 by 400 must not appear at all.
        const std::vector<Size> expected = sized ? std::vector<Size>{{500, 600}, {500, 600}} : std::vector<Size>{};
        EXPECT_EQ(app->sizeLog(), expected);
        EXPECT_EQ(writer->resizedRecently(1, 1), sized);
        writer.reset();
        host::MainQueue::shared().drain();
    }
}

TEST_F(FrameWriterTest, MoveOnlyWritesRecordThePreviousSizeElseTheWindowsElseTheAskedOne) {
    struct Case {
        const char* name;
        std::optional<Rect> noted;
        bool windowReadable;
        Size expected;
    };
    // The three sizes differ so that the result names its source: 111 by 222 was noted, 640 by 480
    // is what the window has, 300 by 200 was asked. The first case could read the window too, and
    // the noted size still wins.
    const Case cases[] = {
        {"previous applied frame", Rect(0, 0, 111, 222), true, {111, 222}},
        {"read from the window", std::nullopt, true, {640, 480}},
        {"unreadable window", std::nullopt, false, {300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app = std::make_shared<ScriptedApp>();
        app->frames[1] = Rect(0, 0, 640, 480);
        app->sizeUnreadable = !c.windowReadable;
        make();
        if (c.noted) writer->noteApplied(1, *c.noted);
        writer->write(1, 7, handle(1), Rect(15, 25, 300, 200), false);
        settle(7);
        EXPECT_EQ(writer->appliedFrame(1), Rect(Point{15, 25}, c.expected));
        EXPECT_TRUE(app->sizeLog().empty());
        EXPECT_FALSE(writer->resizedRecently(1, 100));
        writer.reset();
        host::MainQueue::shared().drain();
    }
}

TEST_F(FrameWriterTest, EverySizeWriteReportsTheSizeReadBackOnTheMainQueue) {
    struct Case {
        const char* name;
        std::function<Size(Size)> keep;
        std::optional<Rect> previous;
        Size kept;
    };
    // Asked for 400 by 300, the second app keeps max(400, 520) = 520 of width and the third takes
    // one point off each side. The previous size comes from a noted frame, and is absent where
    // none was noted.
    const Case cases[] = {
        {"taken as asked", nullptr, std::nullopt, {400, 300}},
        {"kept wider", [](Size s) { return Size{std::max(s.width, 520.0), s.height}; }, Rect(1, 2, 10, 20),
         {520, 300}},
        {"kept smaller", [](Size s) { return Size{s.width - 1, s.height - 1}; }, Rect(1, 2, 30, 40), {399, 299}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app = std::make_shared<ScriptedApp>();
        app->keep = c.keep;
        make();
        struct Report {
            WindowID id;
            Size asked, kept;
            std::optional<Size> previous;
            bool onMain;
        };
        std::vector<Report> reports;
        const auto mainThread = std::this_thread::get_id();
        writer->onResize = [&](WindowID id, Size asked, Size kept, std::optional<Size> previous) {
            reports.push_back({id, asked, kept, previous, std::this_thread::get_id() == mainThread});
        };
        if (c.previous) writer->noteApplied(3, *c.previous);
        writer->write(3, 7, handle(3), Rect(10, 10, 400, 300), true);
        // Not settle(), which would drain the main queue as well: the write is finished here, but
        // its report must still be waiting.
        writer->queue(7)->sync([] {});
        EXPECT_TRUE(reports.empty()) << "reported before the main queue ran";
        host::MainQueue::shared().drain();

        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].id, 3u);
        EXPECT_EQ(reports[0].asked, (Size{400, 300}));
        EXPECT_EQ(reports[0].kept, c.kept);
        EXPECT_EQ(reports[0].previous, c.previous ? std::optional<Size>(c.previous->size) : std::nullopt);
        EXPECT_TRUE(reports[0].onMain);
        // The record holds the size the app kept, not the size asked for.
        EXPECT_EQ(writer->appliedFrame(3)->size, c.kept);
        writer.reset();
        host::MainQueue::shared().drain();
    }
}

TEST_F(FrameWriterTest, APositionIsReadBackOnlyWhenTheKeptHeightIsMoreThanTwoPointsOff) {
    struct Case {
        double heightOff;
        Point recorded;
    };
    // Two points either way still count as kept. Of the 200 asked, 202 records the asked origin
    // (10, 20), while 202.5 and 170 make the writer read the position and record (70, 80).
    for (Case c : {Case{0, {10, 20}}, Case{2, {10, 20}}, Case{-2, {10, 20}}, Case{2.5, {70, 80}},
                   Case{-30, {70, 80}}}) {
        SCOPED_TRACE(c.heightOff);
        app = std::make_shared<ScriptedApp>();
        app->keep = [off = c.heightOff](Size s) { return Size{s.width, s.height + off}; };
        app->movedTo = Point{70, 80};
        make();
        writer->write(1, 7, handle(1), Rect(10, 20, 300, 200), true);
        settle(7);
        EXPECT_EQ(writer->appliedFrame(1), Rect(c.recorded, Size{300, 200 + c.heightOff}));
        writer.reset();
        host::MainQueue::shared().drain();
    }
}

TEST_F(FrameWriterTest, AFailingPositionWriteIsTriedNineTimesApartAndTheAppIsBusyForThreeSecondsAfter) {
    app->failures = -1;
    // Position writes cost no scripted time here, so the clock stays at 50 through all the tries
    // and the busy period ends at exactly 53.
    app->setNow(50);
    make();
    EXPECT_FALSE(writer->isBusy(7));
    writer->write(1, 7, handle(1), Rect(10, 20, 300, 200), false);
    // The ninth write is logged before it has returned, and the table can be empty while a try is
    // running, so neither condition proves the end. The settle below waits for that last try to
    // finish, and a further retry would then show as pending.
    ASSERT_TRUE(waitUntil([&] { return app->positionLog().size() >= 9 && writer->pendingCount() == 0; }));
    settle(7);
    // No tenth try: a scheduled retry always waits in the pending table first.
    EXPECT_EQ(writer->pendingCount(), 0);
    const auto positions = app->positionLog();
    ASSERT_EQ(positions.size(), 9u);
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_GE(positions[i].at - positions[i - 1].at, std::chrono::duration<double>(writer->timing().retryDelay));
    EXPECT_FALSE(writer->appliedFrame(1).has_value());

    EXPECT_TRUE(writer->isBusy(7));
    app->setNow(52.99);
    EXPECT_TRUE(writer->isBusy(7));
    app->setNow(53);
    EXPECT_FALSE(writer->isBusy(7)) << "an unanswered date exactly 3 s old is no longer busy";
    EXPECT_FALSE(writer->isBusy(8));
}

// A window closed while its frame was on its way: one write, no retries waiting, and its app is
// not taken for a busy one.
TEST_F(FrameWriterTest, AWriteToAWindowThatIsGoneIsNotTriedAgain) {
    app->closed = {1};
    make();
    writer->write(1, 7, handle(1), Rect(10, 20, 300, 200), true);
    // A second window of the same app shows that the queue carries on after the refusal.
    writer->write(2, 7, handle(2), Rect(310, 20, 300, 200), true);
    settle(7);
    EXPECT_EQ(writer->pendingCount(), 0);
    EXPECT_FALSE(writer->appliedFrame(1).has_value());
    EXPECT_EQ(writer->appliedFrame(2), Rect(310, 20, 300, 200));
    EXPECT_FALSE(writer->isBusy(7));
    std::lock_guard guard(app->mutex);
    EXPECT_EQ(std::count(app->calls.begin(), app->calls.end(), "closed 1"), 1);
}

TEST_F(FrameWriterTest, AWriteDuringAFailingWriteReplacesItsRetry) {
    make();
    auto [entered, release] = stallFirstWriteThenFailIt();
    writer->write(1, 7, handle(1), Rect(1, 1, 100, 100), false);
    // From here the first frame is out of the pending table and being written, so the next write
    // makes an entry of its own instead of merging with it.
    entered.wait();
    writer->write(1, 7, handle(1), Rect(2, 2, 100, 100), false);
    release->set_value();
    ASSERT_TRUE(waitUntil([&] { return app->positionLog().size() >= 2; }));
    settle(7);

    const auto positions = app->positionLog();
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].origin, (Point{1, 1}));
    EXPECT_EQ(positions[1].origin, (Point{2, 2}));
    EXPECT_EQ(writer->pendingCount(), 0) << "the failed write's retry was dropped";
    EXPECT_EQ(writer->appliedFrame(1)->origin, (Point{2, 2}));
    // The later success does not clear the mark: the scripted clock has not moved since the
    // failure, so the three seconds are not over.
    EXPECT_TRUE(writer->isBusy(7));
}

TEST_F(FrameWriterTest, DrainDropsPendingWritesAndWaitsForAHungAppOnlyUpToItsLimit) {
    make();
    auto gate = hold(7); // the app's queue is stuck, as behind a hung app
    writer->write(1, 7, handle(1), Rect(1, 1, 100, 100), true);
    writer->write(2, 7, handle(2), Rect(2, 2, 100, 100), true);
    EXPECT_EQ(writer->pendingCount(), 2);

    // Runs on another thread so that a drain without a limit fails the check after 10 s instead of
    // hanging here; the limit set for these tests is 0.2 s. Opening the gate afterwards lets even
    // such a drain end before the future is destroyed, which waits for it.
    auto drained = std::async(std::launch::async, [&] { writer->drain(); });
    EXPECT_EQ(drained.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "drain waited for an app that does not answer";
    EXPECT_EQ(writer->pendingCount(), 0);

    gate->set_value();
    settle(7);
    EXPECT_TRUE(app->callLog().empty()) << "a flush submitted before the drain wrote something";
}

TEST_F(FrameWriterTest, AWriteUnderWayWhenTilingStopsIsNeverRetriedIntoTheNextRun) {
    make();
    auto [entered, release] = stallFirstWriteThenFailIt();
    int resizes = 0;
    writer->onResize = [&](WindowID, Size, Size, std::optional<Size>) { ++resizes; };
    writer->write(1, 7, handle(1), Rect(1, 1, 100, 100), true);
    entered.wait();
    writer->drain(); // returns after its limit: the write is still under way
    release->set_value();
    // Waits for the stalled write to fail and return; a retry would be in the pending table by
    // then.
    writer->queue(7)->sync([] {});
    EXPECT_EQ(writer->pendingCount(), 0) << "the failed write of the stopped run was queued again";

    // The next run writes its own frame, and only that one.
    writer->write(1, 7, handle(1), Rect(9, 9, 100, 100), false);
    settle(7);
    const auto positions = app->positionLog();
    // One is the stalled write of the stopped run, the other the new frame. No resize is reported,
    // since the first write failed and the second left the size alone.
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[1].origin, (Point{9, 9}));
    EXPECT_EQ(writer->pendingCount(), 0);
    EXPECT_EQ(resizes, 0);
}

TEST_F(FrameWriterTest, ForgettingAnAppKeepsItsPendingWriteOnTheOldQueueAndStartsAfresh) {
    make();
    // Kept because after forget() the writer hands out a different queue for this process, and the
    // old one must still be waited for below.
    auto oldQueue = writer->queue(7);
    auto gate = hold(7);
    writer->write(1, 7, handle(1), Rect(5, 5, 100, 100), false);
    EXPECT_EQ(app->applicationCount(), 1);
    writer->forget(7);

    writer->write(2, 7, handle(2), Rect(6, 6, 100, 100), false);
    EXPECT_EQ(app->applicationCount(), 2) << "a new application element after forget";
    EXPECT_NE(writer->queue(7), oldQueue);
    // Waits for the new queue alone: window 2 is written while window 1 still sits behind the
    // gate.
    settle(7);
    EXPECT_FALSE(writer->appliedFrame(1).has_value()) << "the old queue is still held";

    gate->set_value();
    oldQueue->sync([] {});
    host::MainQueue::shared().drain();
    EXPECT_EQ(writer->appliedFrame(1)->origin, (Point{5, 5}));
    EXPECT_EQ(writer->appliedFrame(2)->origin, (Point{6, 6}));
}

TEST_F(FrameWriterTest, AWriteLongerThanTheSluggishLimitMarksTheApp) {
    struct Case {
        double cost;
        bool sluggish;
    };
    // The scripted clock starts at 0 and moves by the cost, so the write appears to take exactly
    // that long. The limit in the default timing lies between: 0.12 s passes, 0.13 s marks the
    // app.
    for (Case c : {Case{0, false}, Case{0.12, false}, Case{0.13, true}, Case{2, true}}) {
        SCOPED_TRACE(c.cost);
        app = std::make_shared<ScriptedApp>();
        app->positionCost = c.cost;
        make();
        writer->write(1, 7, handle(1), Rect(1, 1, 100, 100), false);
        settle(7);
        EXPECT_EQ(writer->wasSluggish(7, 10), c.sluggish);
        EXPECT_FALSE(writer->wasSluggish(8, 10));
        if (c.sluggish) {
            // The write is now at least 10 s old, and an age equal to the window already falls
            // outside it.
            app->setNow(app->now() + 10);
            EXPECT_FALSE(writer->wasSluggish(7, 10)) << "only within the caller's window";
        }
        writer.reset();
        host::MainQueue::shared().drain();
    }
}

TEST_F(FrameWriterTest, TheEnhancedInterfaceIsOffDuringEachWriteAndOnAgainAfterItAlsoWhenItFails) {
    struct Case {
        bool fails;
    };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.fails);
        app = std::make_shared<ScriptedApp>();
        app->enhanced = true;
        app->failures = c.fails ? -1 : 0;
        auto timing = fastTiming();
        // A single attempt, so the log holds one pass from the first read to the last set, even
        // when every position write fails.
        timing.retries = 0;
        make(timing);
        writer->write(1, 7, handle(1), Rect(1, 1, 100, 100), true);
        settle(7);
        const auto calls = app->callLog();
        // After a failed position the second size and the read-back are skipped, but the attribute
        // is still set on again as the last step.
        const std::vector<std::string> expected =
            c.fails ? std::vector<std::string>{"get enhancedUserInterface", "set enhancedUserInterface off",
                                               "size 1", "position 1", "set enhancedUserInterface on"}
                    : std::vector<std::string>{"get enhancedUserInterface",
                                               "set enhancedUserInterface off",
                                               "size 1",
                                               "position 1",
                                               "size 1",
                                               "read size 1",
                                               "set enhancedUserInterface on"};
        EXPECT_EQ(calls, expected);
        writer.reset();
        host::MainQueue::shared().drain();
    }
}

TEST_F(FrameWriterTest, TheEnhancedInterfaceIsAskedAtMostOnceEveryFiveSeconds) {
    app->setNow(10);
    make();
    auto asks = [&] {
        int n = 0;
        for (const auto& call : app->callLog())
            n += call == "get enhancedUserInterface";
        return n;
    };
    writer->write(1, 7, handle(1), Rect(1, 1, 100, 100), false);
    settle(7);
    // Another window of the same app: the answer is remembered for the app, not for the window,
    // even though this app had no value to give.
    writer->write(2, 7, handle(2), Rect(1, 1, 100, 100), false);
    settle(7);
    EXPECT_EQ(asks(), 1);
    // 4.99 s after the question at 10 the answer still holds; at 15, exactly 5 s after it, the
    // writer asks again.
    app->setNow(14.99);
    writer->write(1, 7, handle(1), Rect(2, 2, 100, 100), false);
    settle(7);
    EXPECT_EQ(asks(), 1);
    app->setNow(15);
    writer->write(1, 7, handle(1), Rect(3, 3, 100, 100), false);
    settle(7);
    EXPECT_EQ(asks(), 2);
}

TEST_F(FrameWriterTest, OneAppliedNoticeCoversEveryFrameWrittenBeforeIt) {
    make();
    int notices = 0;
    std::vector<bool> allRecorded;
    writer->onApplied = [&] {
        ++notices;
        // Looks at all three records from inside the notice, to prove that the frames are recorded
        // before it is sent.
        allRecorded.push_back(writer->appliedFrame(1) && writer->appliedFrame(2) && writer->appliedFrame(3));
    };
    auto gate = hold(7);
    for (WindowID id : {1u, 2u, 3u}) writer->write(id, 7, handle(static_cast<int>(id)), Rect(id, id, 50, 50), false);
    gate->set_value();
    // All three writes finish before the main queue runs at all, which is what lets one notice
    // stand for them.
    writer->queue(7)->sync([] {});
    host::MainQueue::shared().drain();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(allRecorded, std::vector<bool>{true});

    writer->write(1, 7, handle(1), Rect(9, 9, 50, 50), false);
    settle(7);
    EXPECT_EQ(notices, 2) << "a later write gets a notice of its own";
}

TEST_F(FrameWriterTest, NotedFramesResizeTimesAndForgottenWindows) {
    app->setNow(100);
    make();
    writer->noteApplied(4, Rect(1, 2, 3, 4));
    EXPECT_EQ(writer->appliedFrame(4), Rect(1, 2, 3, 4));
    EXPECT_FALSE(writer->resizedRecently(4, 10)) << "noting a frame is not a resize";
    EXPECT_TRUE(app->callLog().empty()) << "noting a frame writes nothing";

    writer->write(4, 7, handle(4), Rect(10, 20, 300, 200), true);
    settle(7);
    struct Case {
        double later, within;
        bool recent;
    };
    // The resize happened at 100 on the scripted clock. An age of 0.49 is within 0.5, an age of
    // exactly 0.5 is not.
    for (Case c : {Case{0, 0.5, true}, Case{0.49, 0.5, true}, Case{0.5, 0.5, false}, Case{3, 0.5, false}}) {
        app->setNow(100 + c.later);
        EXPECT_EQ(writer->resizedRecently(4, c.within), c.recent) << c.later;
    }
    writer->forgetWindow(4);
    EXPECT_FALSE(writer->appliedFrame(4).has_value());
    // The clock stands at 103 after the last case, so a resize time still on record would be 3 s
    // old and count as recent within 100.
    EXPECT_FALSE(writer->resizedRecently(4, 100));
}

} // namespace
} // namespace frame_writer_tests
} // namespace varandel
