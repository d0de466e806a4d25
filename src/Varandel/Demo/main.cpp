// varandel-demo: runs Varandel on a private headless X server with a few demo apps and leaves a
// screenshot and the frames read back. scripts/run uses it when there is no display.
#include "Varandel/Demo/DemoRun.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void usage(std::ostream& out) {
    out << "usage: varandel-demo [--varandel PATH] [--out FOLDER] [--size WIDTHxHEIGHT] [--timeout SECONDS]\n"
           "Runs Varandel on a private headless X server with a few demo apps, then leaves\n"
           "screenshot.png, frames.json and varandel.log in the output folder (default: run-output).\n";
}

// The link names the running executable, so the neighbour is found whatever the current folder is.
// If the link can't be read, the bare name is returned.
std::filesystem::path besideThisProgram(const std::string& name) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return name;
    return self.parent_path() / name;
}

} // namespace

int main(int argc, char** argv) {
    varandel::DemoOptions options;
    options.varandel = besideThisProgram("varandel");
    options.output = "run-output";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i onto the value it returns, so the loop doesn't take that value for the next
        // option.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return 0;
        }
        // The value is fetched before the option is recognised, so every option except help needs
        // one. An unknown option at the end therefore also prints the usage and exits with 2.
        std::optional<std::string> v = value();
        if (!v) {
            usage(std::cerr);
            return 2;
        }
        if (arg == "--varandel") {
            options.varandel = *v;
        } else if (arg == "--out") {
            options.output = *v;
        } else if (arg == "--size") {
            int w = 0, h = 0;
            char x = 0;
            // All three conversions must succeed, which refuses a lone 1280, and the separator is
            // read into x so that 1280*800 is refused too.
            if (std::sscanf(v->c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 320 || h < 240 || w > 8192 ||
                h > 8192) {
                std::cerr << "varandel-demo: the size must look like 1280x800\n";
                return 2;
            }
            options.width = w;
            options.height = h;
        } else if (arg == "--timeout") {
            char* end = nullptr;
            const double seconds = std::strtod(v->c_str(), &end);
            // Text left after the number, as in 30s, is refused through *end. Writing !(seconds >
            // 0) instead of seconds <= 0 also catches NaN, which strtod accepts and which fails
            // every comparison.
            if (!end || *end || !(seconds > 0) || seconds > 600) {
                std::cerr << "varandel-demo: the time-out must be a number of seconds up to 600\n";
                return 2;
            }
            options.settleTimeout = seconds;
        } else {
            usage(std::cerr);
            return 2;
        }
    }
    std::error_code ec;
    // Resolved against the current folder now, so the path no longer depends on which folder is
    // current later.
    options.output = std::filesystem::absolute(options.output, ec);
    return varandel::runDemo(options, std::cout, std::cerr);
}
