#include "Brevant/HangWatch.h"

#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/LastRun.h"
#include "BrevantCore/Log.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/StackSampler.h"
#include "Host/Foundation/WallClock.h"

#include <chrono>
#include <cstdio>

namespace brevant {
namespace {

double systemUptime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The main thread answers a sample within milliseconds; a thread that doesn't (signals blocked,
// or stuck inside the handler) gives an empty sample rather than holding up the watch.
constexpr auto sampleTimeout = std::chrono::milliseconds(1000);

} // namespace

HangWatch::HangWatch() : uptime_(systemUptime) {}

HangWatch::~HangWatch() {
    // The last holder can be a check running on the queue itself, which cannot join its own
    // thread: the queue is then left to the process.
    if (queue_ && queue_->isCurrent()) (void)queue_.release();
}

std::shared_ptr<HangWatch> HangWatch::shared() {
    static auto* watch = new std::shared_ptr<HangWatch>(make());
    return *watch;
}

std::shared_ptr<HangWatch> HangWatch::make() {
    return std::shared_ptr<HangWatch>(new HangWatch());
}

void HangWatch::setClockForTesting(std::shared_ptr<host::ManualClock> clock) {
    clock_ = std::move(clock);
    if (clock_)
        uptime_ = [clock = clock_.get()] { return clock->seconds(); };
    else
        uptime_ = systemUptime;
}

void HangWatch::setSamplerForTesting(std::function<std::vector<std::string>()> sampler) {
    sampler_ = std::move(sampler);
}

bool HangWatch::isStarted() const {
    return queue_ != nullptr;
}

void HangWatch::start() {
    if (queue_ || !host::MainQueue::shared().isMainThread()) return;
    if (!sampler_) host::StackSampler::prepare();
    lastBeat_ = uptime_(); // no check runs yet, so no lock is needed
    startedAt_ = lastBeat_;
    queue_ = std::make_unique<host::SerialQueue>(AppIdentity::current().bundleID + ".hangwatch", clock_);
    schedule(1);
}

// Checks fall due on whole seconds from the start rather than one second after the previous
// check, so a late check does not push every later one back.
void HangWatch::schedule(int tick) {
    double delay = startedAt_ + tick * interval - uptime_();
    std::weak_ptr<HangWatch> weak = weak_from_this();
    queue_->asyncAfter(delay > 0 ? delay : 0, [weak] {
        auto watch = weak.lock();
        if (watch && watch->check()) watch->scheduleNext();
    });
}

// A check that ran very late skips the ticks it missed instead of running them at once.
void HangWatch::scheduleNext() {
    schedule(static_cast<int>((uptime_() - startedAt_) / interval) + 1);
}

// Paired with mainThreadWorking: each side stores its own flag before it reads the other's, so
// either the main thread sees the watch asleep and wakes it, or the watch sees the main thread
// working and stays awake; the exchange lets only one of them schedule the next check.
bool HangWatch::fallAsleep() {
    asleep_.store(true);
    return !(working_.load() && asleep_.exchange(false));
}

void HangWatch::mainThreadWorking(bool working) {
    working_.store(working);
    if (!working || !asleep_.exchange(false)) return;
    // The main thread answered for as long as it waited.
    {
        std::lock_guard guard(lock_);
        lastBeat_ = uptime_();
    }
    scheduleNext();
}

void HangWatch::beat() {
    std::lock_guard guard(lock_);
    lastBeat_ = uptime_();
}

void HangWatch::beatForTesting() {
    beat();
}

std::string HangWatch::hangLine(double gap, const std::vector<std::string>& stack) {
    return "the main thread hasn't answered for " + oneDecimal(gap) + " s; stuck in " +
           (stack.empty() ? std::string("?") : stack.front());
}

std::string HangWatch::answerLine(double seconds) {
    return "the main thread answers again after " + oneDecimal(seconds) + " s";
}

std::vector<std::string> HangWatch::sampleMainThread() const {
    if (sampler_) return sampler_();
    // Names are looked up here, after the main thread has gone on: never inside its handler.
    return host::StackSampler::describe(host::StackSampler::sample(sampleTimeout));
}

bool HangWatch::check() {
    if (!hangStart_ && !working_.load() && fallAsleep()) return false;
    std::weak_ptr<HangWatch> weak = weak_from_this();
    host::MainQueue::shared().async([weak] {
        if (auto watch = weak.lock()) watch->beat();
    });
    double last;
    {
        std::lock_guard guard(lock_);
        last = lastBeat_;
    }
    double gap = uptime_() - last;
    if (gap >= threshold) {
        if (hangStart_) return true; // logged and sampled once
        hangStart_ = last;
        auto stack = sampleMainThread();
        Log::lifecycle().error(hangLine(gap, stack));
        LastRun::hangBegan(host::WallClock::now() - gap, std::move(stack));
        return true;
    }
    if (!hangStart_) return true;
    // From the last answer before the hang to the first one after it, whatever the ticks did.
    double seconds = last - *hangStart_;
    hangStart_.reset();
    Log::lifecycle().error(answerLine(seconds));
    LastRun::hangEnded(seconds);
    return true;
}

} // namespace brevant
