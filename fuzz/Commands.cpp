// What reaches the command framework from outside: a request read from the control socket, the
// reply the command-line side reads back, a `varandel:` link handed over by the desktop, and the
// words of a command line. Every input goes through all four readers.
#include "Brevant/Commands.h"
#include "BrevantCore/AppIdentity.h"
#include "FuzzCheck.h"
#include "Json/Json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using brevant::Commands;

// Every byte but the unreserved ones as a percent escape: a component that reads back as itself.
std::string escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void request(std::string_view text) {
    const auto decoded = Commands::decodeRequest(text);
    if (!decoded) return;
    FUZZ_CHECK(json::isValidUtf8(decoded->command), "a command name that is not UTF-8");
    for (const auto& argument : decoded->arguments)
        FUZZ_CHECK(json::isValidUtf8(argument), "an argument that is not UTF-8");
    // What the server reads, the command-line side writes the same way back.
    const std::string encoded = Commands::encode(*decoded);
    FUZZ_CHECK(!encoded.empty(), "a request read that cannot be written");
    FUZZ_CHECK(Commands::decodeRequest(encoded) == decoded, "a request that changes on its way round");
}

void reply(std::string_view text) {
    const auto decoded = Commands::decodeReply(text);
    if (!decoded) return;
    const std::string encoded = Commands::encode(*decoded);
    FUZZ_CHECK(!encoded.empty(), "a reply read that cannot be written");
    FUZZ_CHECK(Commands::decodeReply(encoded) == decoded, "a reply that changes on its way round");
}

void link(const std::string& url) {
    const auto parsed = Commands::parse(url);
    if (!parsed) return;
    FUZZ_CHECK(!parsed->name.empty(), "a link without a command");
    FUZZ_CHECK(json::isValidUtf8(parsed->name), "a link's command that is not UTF-8");
    for (unsigned char c : parsed->name)
        FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), "a link's command that is not lower case");
    bool plain = parsed->name != "/";
    for (const auto& argument : parsed->arguments) {
        FUZZ_CHECK(json::isValidUtf8(argument), "a link's argument that is not UTF-8");
        plain = plain && !argument.empty() && argument != "/";
    }
    // The command and its arguments written back as a plain link read as they were read.
    if (!plain) return;
    std::string again = "VARANDEL:" + escaped(parsed->name);
    for (const auto& argument : parsed->arguments)
        again += "/" + escaped(argument);
    FUZZ_CHECK(Commands::parse(again) == parsed, "a link that changes when written back");
    // The same link through the socket, as the command line hands it to the app (text that is not
    // UTF-8 is replaced on the way, in the part after '#' that no link reads).
    if (!json::isValidUtf8(url)) return;
    Commands::Request handed;
    handed.link = url;
    FUZZ_CHECK(Commands::decodeRequest(Commands::encode(handed)) == handed, "a link lost on the socket");
}

void commandLine(std::string_view bytes) {
    // Words of a command line, split at NUL as the system hands them over.
    std::vector<std::string> words{"varandel"};
    std::size_t start = 0;
    while (start <= bytes.size() && words.size() < 64) {
        const std::size_t end = bytes.find('\0', start);
        words.emplace_back(
            bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const bool app = Commands::becomesApp(words);
    const std::string& first = words[1];
    if (first.empty() || first[0] != '-') FUZZ_CHECK(!app, "a command word that starts the app");
    std::string lower = first;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "-h" || lower == "--help") FUZZ_CHECK(!app, "asking for help starts the app");
    // A file argument is made absolute from the caller's folder before it is sent.
    const std::string& file = words.back();
    const std::string full = Commands::fullPath(file, "/home/someone/work");
    if (!file.empty() && file[0] != '~') {
        FUZZ_CHECK(!full.empty() && full[0] == '/', "a file argument that is not absolute");
        const std::string tail = full + "/";
        for (std::string_view dots : {"/./", "/../"})
            FUZZ_CHECK(tail.find(dots) == std::string::npos, "a file argument with . or .. left in it");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool identified = [] {
        brevant::AppIdentity::setCurrent(
            brevant::AppIdentity("Varandel", "org.varandel.Varandel", "varandel/varandel"));
        return true;
    }();
    (void)identified;
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzcheck::noThrow("control request", [&] { request(text); });
    fuzzcheck::noThrow("control reply", [&] { reply(text); });
    fuzzcheck::noThrow("link", [&] { link(text); });
    fuzzcheck::noThrow("command line", [&] { commandLine(text); });
    return 0;
}
