// A crash report found in the reports folder: any file there may be damaged or not ours.
#include "BrevantCore/CrashReport.h"
#include "FuzzCheck.h"
#include "Json/Json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzcheck::noThrow("crash report", [&] {
        for (std::string_view home :
             {std::string_view("/home/someone"), std::string_view(""), std::string_view("/")}) {
            if (auto summary = brevant::CrashReport::summaryOfText(text, home))
                FUZZ_CHECK(json::isValidUtf8(*summary), "a summary that is not UTF-8");
        }
    });
    return 0;
}
