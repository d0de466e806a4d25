// The files of other processes in /proc that the setup checks read (status, environment, command
// line), which any program of the user fills as it likes.
#include "Varandel/ProcessFiles.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzcheck::noThrow("process files", [&] {
        namespace procfiles = varandel::procfiles;
        (void)procfiles::realUser(text);
        if (auto display = procfiles::display(text))
            FUZZ_CHECK(display->find('\0') == std::string::npos, "a display with a NUL in it");
        if (auto name = procfiles::programName(text)) {
            FUZZ_CHECK(!name->empty(), "an empty program name");
            FUZZ_CHECK(name->find('/') == std::string::npos, "a program name with a folder in it");
            FUZZ_CHECK(name->find('\0') == std::string::npos, "a program name with a NUL in it");
        }
        // Two display names from the two halves: the comparison is symmetric.
        const auto a = text.substr(0, size / 2);
        const auto b = text.substr(size / 2);
        FUZZ_CHECK(procfiles::sameDisplay(a, b) == procfiles::sameDisplay(b, a), "an asymmetric comparison");
    });
    return 0;
}
