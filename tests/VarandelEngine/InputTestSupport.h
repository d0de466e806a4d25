#pragma once

#include "Host/Foundation/LogSink.h"
#include "VarandelEngine/EngineTestSupport.h"
#include "VarandelEngine/WindowManagerTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace varandel::inputtest {

// A private folder for one test, removed with everything in it.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varandel-inputs-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path sessionFile() const { return path / "Varandel" / "session.json"; }
};

using enginetest::FixedWallClock;

// Error lines logged so far whose message mentions the text (a test's own folder, say).
inline std::vector<std::string> errorsMentioning(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& record : host::LogSink::shared().recent().since(-1e300))
        if (record.level == host::LogLevel::error && record.message.find(text) != std::string::npos)
            out.push_back(record.message);
    return out;
}

} // namespace varandel::inputtest
