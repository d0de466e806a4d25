#pragma once

#include "VarandelCore/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// One top-level window as the X server reports it after the run.
struct DemoWindow {
    std::uint32_t id = 0;
    std::string appClass; // WM_CLASS class
    std::string title;
    Rect frame;
    bool operator==(const DemoWindow&) const = default;
};

struct DemoOptions {
    std::filesystem::path varandel;  // the built executable
    std::filesystem::path output;    // screenshot.png, frames.json, varandel.log and a private home go here
    int width = 1280;
    int height = 800;
    double settleTimeout = 30;       // seconds to wait for the windows to stand still as columns
    // The demo apps, one command each; different apps so the strip shows different windows.
    std::vector<std::vector<std::string>> clients{
        {"xclock", "-geometry", "300x300+40+60", "-update", "1", "-bg", "#f4e7c5"},
        {"xeyes", "+shape", "-geometry", "260x220+380+120", "-bg", "#c9ddf0"},
        {"xlogo", "-geometry", "240x240+700+200", "-bg", "#cfe8c8", "-fg", "#2f5d2a"},
        {"xcalc", "-geometry", "+900+120"},
    };
};

// Starts a private headless X server, opens the demo apps on it, runs Varandel there until the
// windows stand still side by side, leaves a screenshot and the frames read back in the output
// folder, then stops Varandel with SIGTERM (which saves its session) and everything else.
// Gives the process exit status: 0 when the windows ended up as columns.
int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

// The windows stand as columns: no two of those in view overlap (parked slivers at the screen's
// edge aside), and at least one is in view.
bool standAsColumns(const std::vector<DemoWindow>& windows, const Rect& screen);

// The frames as a JSON array, left to right, with the part of each that is on screen.
std::string framesJson(const std::vector<DemoWindow>& windows, const Rect& screen);

// A table of the frames for people, one line per window, left to right.
std::string framesTable(const std::vector<DemoWindow>& windows, const Rect& screen);

} // namespace varandel
