// Desktop entries from the applications folders, which any package or user may write, and the
// Exec lines in them that we run.
#include "FuzzCheck.h"
#include "Host/Desktop/DesktopEntries.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkArguments(const std::string& exec) {
    auto arguments = host::execArguments(exec);
    if (!arguments) return;
    for (const auto& argument : *arguments)
        // posix_spawn takes C strings: a NUL would cut an argument short behind our back.
        FUZZ_CHECK(argument.find('\0') == std::string::npos, "an argument with a NUL in it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzcheck::noThrow("desktop entry", [&] {
        if (auto entry = host::parseDesktopEntry("org.example.App", text)) {
            FUZZ_CHECK(entry->id == "org.example.App", "the entry lost its id");
            checkArguments(entry->exec);
        }
        checkArguments(text);
    });
    return 0;
}
