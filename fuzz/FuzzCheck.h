#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>

// What every fuzz target checks besides crashes: a broken invariant or an exception that gets out
// of a decoder stops the run with a message, so libFuzzer keeps the input and a replay fails.
namespace fuzzcheck {

[[noreturn]] inline void fail(const char* what, const char* detail, const char* file, int line) {
    std::fprintf(stderr, "fuzz: broken invariant: %s%s%s (%s:%d)\n", what, detail ? ": " : "",
                 detail ? detail : "", file, line);
    std::fflush(stderr);
    std::abort();
}

// Runs a decoder; exceptions are caught at the file boundary inside our code, so none may get here.
template <class Work> void noThrow(const char* what, Work&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        fail(what, e.what(), __FILE__, __LINE__);
    } catch (...) {
        fail(what, "an exception that is not a std::exception", __FILE__, __LINE__);
    }
}

} // namespace fuzzcheck

#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) ::fuzzcheck::fail(what, nullptr, __FILE__, __LINE__);                              \
    } while (0)
