#include "Host/Foundation/CrashHandler.h"

#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"
#include "Json/Json.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

namespace host {
namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int maxImages = 512;
constexpr int maxFrames = 128;
constexpr size_t altStackSize = 64 * 1024;

struct Image {
    uintptr_t base = 0; // load bias: file offsets are address - base
    uintptr_t start = 0, end = 0;
};

// Everything the handler needs, prepared at install time.
struct Prepared {
    char folder[4096];
    char prefix[256];
    char header[8192];   // the header object up to the timestamp's value
    char images[131072]; // the body's "usedImages" member, complete
    Image image[maxImages];
    int imageCount = 0;
};

Prepared* prepared = nullptr;
std::atomic<bool> handling{false};
std::atomic<bool> written{false};
std::atomic<long> writerThread{0};
std::atomic<bool> isInstalled{false};

// ---- fixed-buffer formatting, safe inside a signal handler ----

struct Out {
    char* buffer;
    size_t capacity;
    size_t length = 0;

    void put(char c) {
        if (length + 1 < capacity) buffer[length++] = c;
    }
    void put(const char* s) {
        while (*s)
            put(*s++);
    }
    void decimal(unsigned long long v, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        for (int i = n; i < width; ++i)
            put('0');
        while (n)
            put(digits[--n]);
    }
    void hex(unsigned long long v, int width = 0) {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        for (int i = n; i < width; ++i)
            put('0');
        while (n)
            put(digits[--n]);
    }
    // A JSON string of untrusted bytes: quotes, backslashes and control bytes escaped; bytes above
    // 0x7F are replaced, since they may not be valid UTF-8.
    void jsonString(const char* s) {
        put('"');
        for (; *s; ++s) {
            auto c = static_cast<unsigned char>(*s);
            if (c == '"' || c == '\\') {
                put('\\');
                put(static_cast<char>(c));
            } else if (c < 0x20 || c >= 0x7F) {
                put('?');
            } else {
                put(static_cast<char>(c));
            }
        }
        put('"');
    }
    void terminate() { buffer[length < capacity ? length : capacity - 1] = '\0'; }
};

void copyInto(char* target, size_t capacity, const std::string& text) {
    size_t n = std::min(capacity - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    }
    return "SIG?";
}

const char* signalDescription(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "Segmentation fault";
    case SIGBUS:
        return "Bus error";
    case SIGILL:
        return "Illegal instruction";
    case SIGFPE:
        return "Floating-point exception";
    case SIGABRT:
        return "Abort";
    case SIGTRAP:
        return "Trace trap";
    }
    return "Fatal signal";
}

const char* codeName(int sig, int code) {
    if (code == SI_USER) return "SI_USER";
    if (code == SI_TKILL) return "SI_TKILL";
    if (code == SI_QUEUE) return "SI_QUEUE";
    switch (sig) {
    case SIGSEGV:
        if (code == SEGV_MAPERR) return "SEGV_MAPERR";
        if (code == SEGV_ACCERR) return "SEGV_ACCERR";
        break;
    case SIGBUS:
        if (code == BUS_ADRALN) return "BUS_ADRALN";
        if (code == BUS_ADRERR) return "BUS_ADRERR";
        if (code == BUS_OBJERR) return "BUS_OBJERR";
        break;
    case SIGFPE:
        if (code == FPE_INTDIV) return "FPE_INTDIV";
        if (code == FPE_FLTDIV) return "FPE_FLTDIV";
        break;
    case SIGILL:
        if (code == ILL_ILLOPC) return "ILL_ILLOPC";
        break;
    }
    return nullptr;
}

uintptr_t faultingPC(void* context) {
    if (!context) return 0;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

int imageIndexOf(uintptr_t address) {
    for (int i = 0; i < prepared->imageCount; ++i) {
        const Image& image = prepared->image[i];
        if (address >= image.start && address < image.end) return i;
    }
    return -1;
}

// A UTC date and time written as "YYYY-MM-DD", `middle`, then hours, minutes and seconds joined
// by `timeSeparator` (nothing between them when it is null).
struct Stamp {
    long long year;
    unsigned month, day, hour, minute, second;

    void put(Out& out, char middle, const char* timeSeparator) const {
        out.decimal(static_cast<unsigned long long>(year), 4);
        out.put('-');
        out.decimal(month, 2);
        out.put('-');
        out.decimal(day, 2);
        out.put(middle);
        out.decimal(hour, 2);
        if (timeSeparator) out.put(timeSeparator);
        out.decimal(minute, 2);
        if (timeSeparator) out.put(timeSeparator);
        out.decimal(second, 2);
    }
};

void writeReport(int sig, siginfo_t* info, void* context) {
    // The time, in UTC, for both the file name and the header.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    long long days = now.tv_sec / 86400, rest = now.tv_sec % 86400;
    // Civil date from days since 1970 (no library calls: gmtime is not async-signal-safe).
    long long z = days + 719468, era = z / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    unsigned day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    long long year = yoe + era * 400 + (month <= 2);
    const Stamp stamp{year,
                      month,
                      day,
                      static_cast<unsigned>(rest / 3600),
                      static_cast<unsigned>(rest / 60 % 60),
                      static_cast<unsigned>(rest % 60)};
    pid_t pid = ::getpid();

    char pathBuffer[4500];
    Out path{pathBuffer, sizeof pathBuffer};
    path.put(prepared->folder);
    path.put('/');
    path.put(prepared->prefix);
    path.put('-');
    stamp.put(path, '-', nullptr);
    path.put('-');
    path.decimal(static_cast<unsigned long long>(pid));
    path.put(".ips");
    path.terminate();

    int fd = ::open(pathBuffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;

    // The body: frames (128 at most, ~60 bytes each) plus the prepared images member.
    static char text[sizeof(Prepared::images) + 32768];
    Out out{text, sizeof text};
    out.put(prepared->header);
    out.put('"');
    stamp.put(out, ' ', ":");
    out.put('.');
    out.decimal(static_cast<unsigned long long>(now.tv_nsec / 10000000), 2);
    out.put(" +0000\"}\n");
    writeAll(fd, std::string_view(text, out.length));

    out.length = 0;
    out.put("{\"pid\":");
    out.decimal(static_cast<unsigned long long>(pid));
    out.put(",\"exception\":{\"type\":");
    out.jsonString(signalDescription(sig));
    out.put(",\"signal\":");
    out.jsonString(signalName(sig));
    out.put(",\"subtype\":\"");
    const char* code = info ? codeName(sig, info->si_code) : nullptr;
    if (code)
        out.put(code);
    else {
        out.put("code ");
        out.decimal(info ? static_cast<unsigned long long>(static_cast<unsigned>(info->si_code)) : 0);
    }
    if (info && (sig == SIGSEGV || sig == SIGBUS)) {
        out.put(" at 0x");
        out.hex(reinterpret_cast<uintptr_t>(info->si_addr), 16);
    }
    out.put("\"},\"faultingThread\":0,\"threads\":[{\"id\":");
    out.decimal(static_cast<unsigned long long>(::syscall(SYS_gettid)));
    out.put(",\"triggered\":true");
    char threadName[17] = {};
    if (::prctl(PR_GET_NAME, threadName, 0, 0, 0) == 0 && threadName[0]) {
        out.put(",\"queue\":");
        out.jsonString(threadName);
    }
    out.put(",\"frames\":[");
    void* frames[maxFrames];
    int count = ::backtrace(frames, maxFrames);
    // Start at the instruction that faulted, leaving out this handler's own frames.
    int first = 0;
    uintptr_t pc = faultingPC(context);
    for (int i = 0; pc && i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc) {
            first = i;
            break;
        }
    }
    for (int i = first; i < count; ++i) {
        auto address = reinterpret_cast<uintptr_t>(frames[i]);
        // Return addresses point after the call; one byte back lands inside it.
        uintptr_t lookup = i == first ? address : address - 1;
        int index = imageIndexOf(lookup);
        if (i > first) out.put(',');
        out.put("{\"imageIndex\":");
        if (index < 0)
            out.put("-1");
        else
            out.decimal(static_cast<unsigned long long>(index));
        out.put(",\"imageOffset\":");
        out.decimal(index < 0 ? address : address - prepared->image[index].base);
        out.put('}');
    }
    out.put("]}],");
    out.put(prepared->images);
    out.put("}\n");
    writeAll(fd, std::string_view(text, out.length));
    ::fsync(fd);
    ::close(fd);
}

void handler(int sig, siginfo_t* info, void* context) {
    // One report per crash: a second fatal signal (another thread, or a fault while writing)
    // goes straight to the default action.
    bool expected = false;
    long self = static_cast<long>(::syscall(SYS_gettid));
    if (prepared && handling.compare_exchange_strong(expected, true)) {
        writerThread = self;
        writeReport(sig, info, context);
        written = true;
    } else if (writerThread != self) {
        // Another thread is writing the report: give it a moment to finish before this signal
        // ends the process.
        struct timespec pause {
            0, 10'000'000
        };
        for (int i = 0; i < 300 && !written; ++i)
            ::nanosleep(&pause, nullptr);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // Blocked while this handler runs; delivered, with its default action, as soon as it returns.
    ::raise(sig);
}

int collectImage(struct dl_phdr_info* info, size_t, void* data) {
    auto* list = static_cast<std::vector<std::pair<Image, std::string>>*>(data);
    if (list->size() >= static_cast<size_t>(maxImages)) return 1;
    Image image;
    image.base = info->dlpi_addr;
    bool any = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + ph.p_vaddr, end = start + ph.p_memsz;
        if (!any || start < image.start) image.start = start;
        if (!any || end > image.end) image.end = end;
        any = true;
    }
    if (!any) return 0;
    std::string path = info->dlpi_name ? info->dlpi_name : "";
    if (path.empty()) {
        char exe[4096];
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "?";
    }
    list->emplace_back(image, path);
    return 0;
}

// The images member, with as many images as fit the handler's buffer (in load order, so the
// program and its first libraries are always there); `count` says how many.
std::string imagesMember(const std::vector<std::pair<Image, std::string>>& images, size_t capacity,
                         int& count) {
    std::string member = "\"usedImages\":[";
    count = 0;
    for (const auto& [image, path] : images) {
        std::string name = std::filesystem::path(path).filename().string();
        json::Ordered entry{{"name", name.empty() ? path : name}, {"path", path}, {"base", image.base}};
        std::string text = json::write(entry, {false, false, false}).value_or("{}");
        if (member.size() + text.size() + 2 >= capacity) break;
        if (count > 0) member += ",";
        member += text;
        ++count;
    }
    return member + "]";
}

} // namespace

std::string CrashHandler::osVersion() {
    struct utsname names {};
    std::string text = "Linux";
    if (::uname(&names) == 0) text = std::string(names.sysname) + " " + names.release;
    if (auto release = readFile("/etc/os-release", 1 << 16)) {
        auto at = release->find("PRETTY_NAME=");
        if (at != std::string::npos) {
            auto end = release->find('\n', at);
            std::string pretty =
                release->substr(at + 12, end == std::string::npos ? std::string::npos : end - at - 12);
            if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
                pretty = pretty.substr(1, pretty.size() - 2);
            if (!pretty.empty()) text += " (" + pretty + ")";
        }
    }
    return text;
}

bool CrashHandler::install(const CrashReportSetup& setup) {
    if (!Folders::ensureFolder(setup.folder)) return false;
    if (setup.filePrefix.empty() || setup.filePrefix.find('/') != std::string::npos) return false;

    static Prepared storage;
    if (setup.folder.string().size() >= sizeof storage.folder ||
        setup.filePrefix.size() >= sizeof storage.prefix)
        return false;
    // The handler may already be armed; it must never see a half-written setup.
    prepared = nullptr;
    Prepared& p = storage;
    copyInto(p.folder, sizeof p.folder, setup.folder.string());
    copyInto(p.prefix, sizeof p.prefix, setup.filePrefix);

    json::Ordered header = json::Ordered::object();
    header["app_name"] = setup.appName;
    header["app_version"] = setup.appVersion;
    header["build_version"] = setup.buildVersion;
    header["bundleID"] = setup.bundleID;
    header["os_version"] = osVersion();
    std::string headerText = json::write(header, {false, false, false}).value_or("{}");
    headerText.pop_back(); // the handler appends the timestamp member and the closing brace
    headerText += ",\"timestamp\":";
    // A header cut short would not be JSON; names this long are no app's.
    if (headerText.size() >= sizeof p.header) return false;
    copyInto(p.header, sizeof p.header, headerText);

    std::vector<std::pair<Image, std::string>> images;
    ::dl_iterate_phdr(collectImage, &images);
    int fitting = 0;
    copyInto(p.images, sizeof p.images, imagesMember(images, sizeof p.images, fitting));
    p.imageCount = fitting;
    for (int i = 0; i < p.imageCount; ++i)
        p.image[i] = images[static_cast<size_t>(i)].first;

    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    // Room to run the handler even when the crash was a stack overflow on this thread.
    static char* altStack = new char[altStackSize];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = altStackSize;
    ::sigaltstack(&stack, nullptr);

    prepared = &storage;
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int sig : fatalSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    isInstalled = ok;
    return ok;
}

bool CrashHandler::installed() {
    return isInstalled;
}

} // namespace host
