#include "Host/Foundation/StackSampler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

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

// The functions of an image's full symbol table. The loader only knows the exported ones, and
// most of a program's own functions are not exported, so hang samples would name few frames.
struct FunctionTable {
    struct Function {
        std::uintptr_t start = 0, end = 0; // relative to the image's load base (absolute for ET_EXEC)
        std::string name;
    };
    bool absolute = false;
    std::vector<Function> functions; // sorted by start

    const Function* find(std::uintptr_t address) const {
        auto it = std::upper_bound(functions.begin(), functions.end(), address,
                                   [](std::uintptr_t a, const Function& f) { return a < f.start; });
        if (it == functions.begin()) return nullptr;
        --it;
        return address < it->end ? &*it : nullptr;
    }
};

FunctionTable readFunctionTable(const std::string& path) {
    FunctionTable table;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return table;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
        ::close(fd);
        return table;
    }
    auto size = static_cast<size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return table;
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    auto inside = [&](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_ident[EI_CLASS] == ELFCLASS64 &&
        header->e_shentsize == sizeof(Elf64_Shdr) &&
        inside(header->e_shoff, std::uint64_t(header->e_shnum) * sizeof(Elf64_Shdr))) {
        table.absolute = header->e_type == ET_EXEC;
        const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
        for (int i = 0; i < header->e_shnum; ++i) {
            const Elf64_Shdr& symbols = sections[i];
            if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header->e_shnum) continue;
            const Elf64_Shdr& strings = sections[symbols.sh_link];
            if (!inside(symbols.sh_offset, symbols.sh_size) || !inside(strings.sh_offset, strings.sh_size))
                continue;
            const auto* entries = reinterpret_cast<const Elf64_Sym*>(bytes + symbols.sh_offset);
            size_t count = symbols.sh_size / sizeof(Elf64_Sym);
            const char* names = reinterpret_cast<const char*>(bytes + strings.sh_offset);
            for (size_t k = 0; k < count; ++k) {
                const Elf64_Sym& sym = entries[k];
                if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_size == 0 ||
                    sym.st_name >= strings.sh_size)
                    continue;
                const char* name = names + sym.st_name;
                size_t length = ::strnlen(name, strings.sh_size - sym.st_name);
                table.functions.push_back(
                    {sym.st_value, sym.st_value + sym.st_size, std::string(name, length)});
            }
        }
        std::sort(table.functions.begin(), table.functions.end(),
                  [](const auto& a, const auto& b) { return a.start < b.start; });
    }
    ::munmap(mapped, size);
    return table;
}

// Tables are read once per image, when a sample first lands in it; never inside the handler.
const FunctionTable& functionTable(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, FunctionTable>* tables = new std::map<std::string, FunctionTable>();
    std::lock_guard guard(lock);
    auto found = tables->find(path);
    if (found == tables->end()) found = tables->emplace(path, readFunctionTable(path)).first;
    return found->second;
}

// The loader names the main program as it was started, which may be a relative path; the
// kernel's link is the file itself.
std::string imageFile(const Dl_info& info) {
    if (info.dli_fname && program_invocation_name &&
        std::strcmp(info.dli_fname, program_invocation_name) == 0)
        return "/proc/self/exe";
    return info.dli_fname ? info.dli_fname : "";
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
        auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        std::string file = imageFile(info);
        if (!file.empty()) {
            const FunctionTable& table = functionTable(file);
            std::uintptr_t offset = table.absolute ? 0 : base;
            if (const auto* function = table.find(lookup - offset))
                return image + "  " + demangle(function->name) + " + " +
                       std::to_string(address - offset - function->start);
        }
        return image + "  " + hex(address - base);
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
