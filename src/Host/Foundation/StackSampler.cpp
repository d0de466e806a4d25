#include "Host/Foundation/StackSampler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <ucontext.h>

namespace host {
namespace {

// A real-time signal, so that it never merges with the ordinary ones an app may use, and queued
// signals of this kind do not get lost while the thread is busy.
int sampleSignal() {
    return SIGRTMIN + 3;
}

enum State : int { idle, requested, writing, done };

// Everything the handler touches exists before the first request.
struct Slot {
    std::atomic<int> state{idle};
    std::uintptr_t frames[StackSampler::maxFrames];
    int count = 0;
};

Slot slot;
sem_t answered;
pthread_t target;
std::atomic<bool> prepared{false};
std::mutex sampling; // one request at a time

std::uintptr_t interruptedPC(void* context) {
    if (!context) return 0;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Runs on the sampled thread. backtrace() was loaded by prepare(), so it neither loads nor
// allocates here; the rest is plain stores and sem_post, which is async-signal-safe.
void handler(int, siginfo_t*, void* context) {
    int savedErrno = errno;
    int expected = requested;
    if (!slot.state.compare_exchange_strong(expected, writing)) {
        errno = savedErrno; // a request that was given up on: nothing to answer
        return;
    }
    constexpr int ownFrames = 8; // the handler and the kernel's signal frame come first
    void* raw[StackSampler::maxFrames + ownFrames];
    int n = ::backtrace(raw, StackSampler::maxFrames + ownFrames);
    std::uintptr_t pc = interruptedPC(context);
    int first = -1;
    for (int i = 0; pc && i < n; ++i) {
        if (reinterpret_cast<std::uintptr_t>(raw[i]) == pc) {
            first = i;
            break;
        }
    }
    int count = 0;
    if (first < 0) {
        // The unwinder did not get past the signal frame: the interrupted instruction at least.
        if (pc) slot.frames[count++] = pc;
    } else {
        for (int i = first; i < n && count < StackSampler::maxFrames; ++i)
            slot.frames[count++] = reinterpret_cast<std::uintptr_t>(raw[i]);
    }
    slot.count = count;
    slot.state.store(done);
    ::sem_post(&answered);
    errno = savedErrno;
}

std::string hex(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

} // namespace

bool StackSampler::prepare() {
    std::lock_guard guard(sampling);
    static bool semaphoreReady = ::sem_init(&answered, 0, 0) == 0;
    if (!semaphoreReady) return false;
    // The unwinder loads its library on first use; that must not happen inside the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    struct sigaction action {};
    action.sa_sigaction = handler;
    // Interrupted system calls that can be restarted are, so a sampled thread carries on as if
    // nothing happened.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(sampleSignal(), &action, nullptr) != 0) return false;
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sampleSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    target = ::pthread_self();
    prepared = true;
    return true;
}

bool StackSampler::isPrepared() {
    return prepared;
}

std::vector<std::uintptr_t> StackSampler::sample(std::chrono::milliseconds timeout) {
    std::lock_guard guard(sampling);
    if (!prepared || ::pthread_equal(target, ::pthread_self())) return {};
    // A handler still stuck in an earlier request owns the buffer.
    int state = slot.state.load();
    if (state == writing || state == requested) return {};
    while (::sem_trywait(&answered) == 0) {
    }
    slot.state.store(requested);
    if (::pthread_kill(target, sampleSignal()) != 0) {
        slot.state.store(idle);
        return {};
    }
    struct timespec deadline;
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    auto total = static_cast<long long>(deadline.tv_nsec) +
                 std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    deadline.tv_sec += static_cast<time_t>(total / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(total % 1'000'000'000);
    int waited;
    do {
        waited = ::sem_timedwait(&answered, &deadline);
    } while (waited != 0 && errno == EINTR);
    if (waited != 0) {
        // Give the request up; a handler that starts later finds nothing asked of it.
        int expected = requested;
        if (slot.state.compare_exchange_strong(expected, idle)) return {};
        if (slot.state.load() != done) return {};
    }
    std::vector<std::uintptr_t> out(slot.frames, slot.frames + slot.count);
    slot.state.store(idle);
    return out;
}

std::string StackSampler::demangle(const std::string& name) {
    if (name.rfind("_Z", 0) != 0) return name;
    int status = 0;
    char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (!readable) return name;
    std::string out = status == 0 ? readable : name;
    std::free(readable);
    return out;
}

std::string StackSampler::describe(std::uintptr_t address, bool isReturnAddress) {
    std::uintptr_t lookup = isReturnAddress && address ? address - 1 : address;
    Dl_info info{};
    if (lookup != 0 && ::dladdr(reinterpret_cast<void*>(lookup), &info) != 0) {
        std::string image = "?";
        if (info.dli_fname && info.dli_fname[0]) {
            image = std::filesystem::path(info.dli_fname).filename().string();
            if (image.empty()) image = "?";
        }
        if (info.dli_sname && info.dli_saddr) {
            auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
            return image + "  " + demangle(info.dli_sname) + " + " + std::to_string(address - start);
        }
        return image + "  " + hex(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    }
    return "?  " + hex(address);
}

std::vector<std::string> StackSampler::describe(const std::vector<std::uintptr_t>& addresses) {
    std::vector<std::string> lines;
    lines.reserve(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i)
        lines.push_back(describe(addresses[i], i > 0));
    return lines;
}

} // namespace host
