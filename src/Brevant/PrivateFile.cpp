/*
 * Writes text to an owner-only file after replacing the home folder's path with "~".
 */
#include "Brevant/PrivateFile.h"

#include "Host/Foundation/Files.h"
#include "Host/Foundation/Folders.h"

namespace brevant {

std::string scrubHome(std::string text, std::string_view home) {
    // Stops at one character, so "/" survives for the test below.
    while (home.size() > 1 && home.back() == '/')
        home.remove_suffix(1);
    if (home.empty() || home == "/") return text;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    // With home "/home/u/", "/home/u/a" becomes "~/a". The search resumes after each match.
    for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, from)) {
        out.append(text, from, at - from);
        out.push_back('~');
        from = at + home.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string scrubHome(std::string text) {
    auto home = host::Folders::home();
    // Without a known home the text stays unchanged.
    return home ? scrubHome(std::move(text), home->string()) : text;
}

std::optional<std::filesystem::path> writePrivateFile(const std::filesystem::path& file, std::string text) {
    // The folder must exist before the write.
    if (!host::Folders::ensureFolder(file.parent_path())) return std::nullopt;
    if (!host::writeFileAtomically(file, scrubHome(std::move(text)), host::privateFileMode))
        return std::nullopt;
    return file;
}

} // namespace brevant
