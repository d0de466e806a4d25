/*
 * Runs the window manager on a private headless X server with demo apps, and records from outside
 * what it does to their windows. The server comes first, then the apps, then Varandel; window
 * frames are read back over a separate X connection until they stand still as columns.
 * Screenshots, frame lists and logs go to the output directory, and the further commands and
 * overlay pictures follow just when the columns settled. Waiting is done by polling, with the time
 * of the last change kept beside the last list seen. From the server's start on, each way out
 * passes through one clean-up.
 */
#include "Varandel/Demo/DemoRun.h"

#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Foundation/MainBundle.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/Demo/ScreenCapture.h"
#include "Varandel/Process.h"
#include "Json/Json.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace varandel {

namespace {

using Clock = std::chrono::steady_clock;

// The width of the demo's focus border, in its settings.
constexpr int kDemoBorderWidth = 4;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polls the condition every 50 ms until it holds or the time is up. The demo watches another
// process's windows, which tell nothing when they stop changing, so looking again is the way.
bool waitFor(const std::function<bool()>& condition, double timeout) {
    const auto start = Clock::now();
    // The condition is tried before the clock is read, so it gets one try even with a timeout of
    // 0. Its own running time counts too: a slow condition can carry the wait past the timeout.
    for (;;) {
        if (condition()) return true;
        if (secondsSince(start) >= timeout) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A started X server: the process to end when the demo is over, and the display name that both our
// connection and the clients' DISPLAY use, such as ":99".
struct Server {
    pid_t pid = -1;
    std::string display;
};

// Xvfb picks a free display itself and writes its number to the descriptor we give it.
std::optional<Server> startServer(int width, int height, std::string* error) {
    int fds[2];
    // Close-on-exec keeps the pipe's ends out of the programs started from here; the server gets
    // its end through passFds alone.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (error) *error = "cannot make a pipe";
        return std::nullopt;
    }
    SpawnRequest request;
    request.arguments = {
        "Xvfb",      "-displayfd", "3",
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    // The number 3 here and the one after -displayfd must agree: it is the descriptor at which the
    // server finds the pipe's write end.
    request.passFds = {{fds[1], 3}};
    request.quiet = true;
    auto pid = spawnProcess(request, error);
    // Our copy of the write end has to go, or the pipe would never report its end. With it closed,
    // a server that dies early makes read return 0 and the loop stops at once instead of waiting
    // out the 15 seconds.
    close(fds[1]);
    if (!pid) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string number;
    const auto start = Clock::now();
    // A read may bring just part of the number, so pieces are gathered until the newline. Each
    // poll waits at most 200 ms, which lets the 15 second limit be looked at again while nothing
    // arrives.
    while (number.find('\n') == std::string::npos && secondsSince(start) < 15) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    // Nothing but digits is taken as a display: "99" and a newline becomes ":99", while an empty
    // answer or other text means the process is ended here, since the caller gets no pid to end it
    // by.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        terminateProcess(*pid, 2);
        if (error) *error = "the headless X server did not start";
        return std::nullopt;
    }
    return Server{*pid, ":" + number};
}

// The ordinary application windows among the root's children. Panels and menus
// (override-redirect), windows that are not viewable and windows without a class are passed over,
// so helper windows do not count as demo apps.
std::vector<DemoWindow> appWindows(const host::XConnection& x) {
    std::vector<DemoWindow> windows;
    auto records =
        host::readWindows(x, host::rootChildren(x),
                          host::readAttributes | host::readGeometry | host::readTitle | host::readClass);
    for (const auto& r : records) {
        if (!r.exists || r.overrideRedirect || !r.viewable() || r.className.empty()) continue;
        windows.push_back(
            {r.id, r.className, r.title, Rect(r.frame.x(), r.frame.y(), r.frame.width(), r.frame.height())});
    }
    return windows;
}

// A window manager that follows the EWMH convention sets this property on the root window. Only
// its presence is looked at, not whether the window it names still exists.
bool windowManagerPresent(const host::XConnection& x) {
    return host::propertyWord(x, x.root(), x.atoms()._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW).has_value();
}

// The id settles ties, so windows parked at the same x are listed in the same order each time.
std::vector<DemoWindow> leftToRight(std::vector<DemoWindow> windows) {
    std::sort(windows.begin(), windows.end(), [](const DemoWindow& a, const DemoWindow& b) {
        return a.frame.x() != b.frame.x() ? a.frame.x() < b.frame.x() : a.id < b.id;
    });
    return windows;
}

// A panel of Varandel's (override-redirect, on screen) stands around the window, grown by the
// demo's border width and the 10 points of glow on every side.
bool borderAround(const host::XConnection& x, std::uint32_t window) {
    auto records = host::readWindows(x, host::rootChildren(x), host::readAttributes | host::readGeometry);
    std::optional<host::Rect> frame;
    // Both the window and the panels are looked up in one list of records, so they are compared as
    // of the same reading. A window that has gone leaves no frame, and the answer is false.
    for (const auto& r : records)
        if (r.exists && r.id == window) frame = r.frame;
    if (!frame) return false;
    // With a border of 4 this is 14: a window at x 100 and 500 wide wants a panel at x 86 and 528
    // wide. Each edge and size may be off by 1 for rounding.
    const double grow = kDemoBorderWidth + 10;
    for (const auto& r : records) {
        if (!r.exists || !r.overrideRedirect || !r.viewable()) continue;
        if (std::abs(r.frame.x() - (frame->x() - grow)) <= 1 &&
            std::abs(r.frame.y() - (frame->y() - grow)) <= 1 &&
            std::abs(r.frame.width() - (frame->width() + 2 * grow)) <= 1 &&
            std::abs(r.frame.height() - (frame->height() + 2 * grow)) <= 1)
            return true;
    }
    return false;
}

// The user goes to the leftmost window in view (`varandel focus-window`, as a click would): the
// focus border, on in the demo's settings, frames it for the screenshot. The demo apps take no
// keyboard focus of their own, so a window manager's activation alone would give none.
void showFocusBorder(const DemoOptions& options, const std::map<std::string, std::string>& environment,
                     const host::XConnection& x, const std::vector<DemoWindow>& windows, const Rect& screen,
                     std::ostream& out, std::ostream& err) {
    std::optional<DemoWindow> pick;
    for (const auto& w : leftToRight(windows)) {
        // More than one point of the window's width must be on screen, so a column scrolled out to
        // the edge is not picked. If none qualifies, nothing is focused and nothing is printed.
        Rect part = w.frame.intersection(screen);
        if (!part.isEmpty() && part.width() > 1) {
            pick = w;
            break;
        }
    }
    if (!pick) return;
    SpawnRequest request;
    request.arguments = {options.varandel.string(), "focus-window", std::to_string(pick->id)};
    request.environment = environment;
    request.quiet = true;
    int status = -1;
    auto pid = spawnProcess(request);
    // A command that hangs is ended after 20 seconds. Its exit status is not looked at: the border
    // appearing on the server is the test of whether it worked.
    if (pid && !waitForExit(*pid, 20, &status)) terminateProcess(*pid, 1);
    std::vector<DemoWindow> seen;
    auto still = Clock::now();
    const bool framed = waitFor(
        [&] {
            auto now = appWindows(x);
            // Focusing may scroll the columns, so each change in the list starts the half second
            // over. The first round usually counts as a change too, since the remembered list
            // starts out empty.
            if (now != seen) {
                seen = std::move(now);
                still = Clock::now();
                return false;
            }
            return secondsSince(still) >= 0.5 && borderAround(x, pick->id);
        },
        10);
    if (framed)
        out << "Focused " << pick->appClass << ": the focus border frames it\n";
    else
        err << "no focus border showed around " << pick->appClass << "\n";
}

} // namespace

bool standAsColumns(const std::vector<DemoWindow>& windows, const Rect& screen) {
    // Columns scrolled out of view are parked at the screen's edge with only a sliver showing,
    // where they may lie on one another; only the columns in view must stand apart.
    constexpr double sliver = 8;
    // Only the parts on screen are kept and compared. On a screen 1280 wide, a window at x 1272
    // shows 8 points and is left out; at x 1270 it shows 10 and must stand clear of the others.
    std::vector<Rect> shown;
    for (const auto& w : windows) {
        const Rect part = w.frame.intersection(screen);
        if (!part.isEmpty() && part.width() > sliver) shown.push_back(part);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].intersects(shown[j])) return false;
    // With nothing in view there are no columns to speak of, so an empty list is not taken for a
    // settled layout.
    return !shown.empty();
}

std::string framesJson(const std::vector<DemoWindow>& windows, const Rect& screen) {
    json::Ordered list = json::Ordered::array();
    for (const auto& w : leftToRight(windows)) {
        // The intersection can be empty for a window wholly off screen, and then the visible width
        // is written as 0 while the frame keeps its real position.
        const Rect shown = w.frame.intersection(screen);
        json::Ordered item;
        item["window"] = w.id;
        item["class"] = w.appClass;
        item["title"] = w.title;
        item["frame"] = {w.frame.x(), w.frame.y(), w.frame.width(), w.frame.height()};
        item["visibleWidth"] = shown.isEmpty() ? 0.0 : shown.width();
        list.push_back(std::move(item));
    }
    return json::write(list, {.pretty = true}).value_or("[]") + "\n";
}

std::string framesTable(const std::vector<DemoWindow>& windows, const Rect& screen) {
    std::ostringstream out;
    for (const auto& w : leftToRight(windows)) {
        const Rect shown = w.frame.intersection(screen);
        const double visible = shown.isEmpty() ? 0 : shown.width();
        out << "  0x" << std::hex << w.id << std::dec << "  " << w.appClass << "  x=" << w.frame.x()
            << " y=" << w.frame.y() << " w=" << w.frame.width() << " h=" << w.frame.height();
        // The note appears just for windows cut off at the side: one 600 wide at x 1000 on a
        // screen 1280 wide gets "(280 points on screen)".
        if (visible < w.frame.width()) out << "  (" << visible << " points on screen)";
        out << "\n";
    }
    return out.str();
}

// Drives the running Varandel as a user would from a terminal: a few actions by name, then the
// state and window lists, the overlay snapshots, and a second screenshot once the windows stand
// still again. What each command printed goes to commands.log; the JSON files are copied beside
// the screenshots and the snapshot images into snapshots/ there.
static void driveThroughTheCommandLine(const DemoOptions& options,
                                       const std::map<std::string, std::string>& environment,
                                       const std::filesystem::path& home, const host::XConnection& x,
                                       std::ostream& out) {
    const auto& tool = options.varandel;
    const auto log = options.output / "commands.log";
    std::error_code ec;
    // The log is opened for appending below, so an earlier run's log has to go first. Each
    // heading's stream is closed within its own braces, which puts the heading in the file before
    // the command starts writing.
    std::filesystem::remove(log, ec);
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"focusFirst"}, {"moveRight"}, {"fullWidth"}, {"state"}, {"windows"}, {"snapshot"}}) {
        { std::ofstream(log, std::ios::app) << "$ varandel " << command.front() << "\n"; }
        SpawnRequest request;
        request.arguments = {tool.string()};
        request.arguments.insert(request.arguments.end(), command.begin(), command.end());
        request.environment = environment;
        request.output = log;
        int status = -1;
        auto pid = spawnProcess(request);
        const bool ended = pid && waitForExit(*pid, 20, &status);
        if (pid && !ended) terminateProcess(*pid, 1);
        // "no exit" covers a command that could not be started, one still running after 20 seconds
        // and one ended by a signal. None of these stops the remaining commands.
        out << "varandel " << command.front() << ": "
            << (ended && WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                           : std::string("no exit"))
            << "\n";
    }
    for (const char* name : {"state.json", "windows.json"}) {
        // This path relies on runDemo having set XDG_CACHE_HOME to .cache in the private home; the
        // two must change together. A file that is not there is skipped without a message.
        const auto written = home / ".cache" / "Varandel" / name;
        if (std::filesystem::copy_file(written, options.output / name,
                                       std::filesystem::copy_options::overwrite_existing, ec))
            out << "Copied " << (options.output / name).string() << "\n";
    }
    const auto images = options.output / "snapshots";
    // The old images are cleared so that the directory holds what this run produced. If the app
    // wrote no snapshot directory, the loop below has nothing to go through and the count stays 0.
    std::filesystem::remove_all(images, ec);
    std::filesystem::create_directories(images, ec);
    int copied = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(home / ".cache" / "Varandel" / "snapshots", ec))
        if (entry.path().extension() == ".png" &&
            std::filesystem::copy_file(entry.path(), images / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, ec))
            ++copied;
    out << "Copied " << copied << " snapshot images to " << images.string() << "\n";
    std::vector<DemoWindow> last;
    auto lastChange = Clock::now();
    // The result is not used: if the windows are still moving when the time is up, the screenshot
    // is taken all the same.
    waitFor(
        [&] {
            auto now = appWindows(x);
            if (now != last) {
                last = std::move(now);
                lastChange = Clock::now();
                return false;
            }
            return secondsSince(lastChange) >= 1.0;
        },
        options.settleTimeout);
    std::string error;
    const auto shot = options.output / "screenshot-after-commands.png";
    if (auto image = captureScreen(x, &error); image && writePng(*image, shot, &error))
        out << "Screenshot after the commands: " << shot.string() << " (their output: " << log.string()
            << ")\n";
    else
        out << "no second screenshot: " << error << "\n";
}

namespace {

// One of Varandel's overlay panels on screen whose frame answers `which`.
std::optional<Rect> overlayPanel(const host::XConnection& x, const std::function<bool(const Rect&)>& which) {
    // Panels are told apart by their frame alone, and the first match in the server's list is
    // returned, so `which` has to be narrow enough to leave out the other panels on screen at that
    // moment.
    for (const auto& r : host::readWindows(x, host::rootChildren(x), host::readAttributes | host::readGeometry)) {
        if (!r.exists || !r.overrideRedirect || !r.viewable()) continue;
        const Rect frame(r.frame.x(), r.frame.y(), r.frame.width(), r.frame.height());
        if (which(frame)) return frame;
    }
    return std::nullopt;
}

// Whether the screen shows more than one colour inside the rectangle: the panel has drawn.
bool drawnIn(const RgbImage& image, const Rect& r) {
    // The rectangle is cut to the image before any pixel is read. One that lies wholly outside
    // leaves no pixels to visit, and the answer is false.
    const int x0 = std::max(0, int(r.x())), y0 = std::max(0, int(r.y()));
    const int x1 = std::min(image.width, int(r.maxX())), y1 = std::min(image.height, int(r.maxY()));
    std::optional<std::array<std::uint8_t, 3>> first;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Rows follow one another with three bytes to a pixel: in an image 1280 wide, x 10 and
            // y 2 start at byte (2 * 1280 + 10) * 3 = 7710.
            const std::uint8_t* p = &image.pixels[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 3];
            const std::array<std::uint8_t, 3> c{p[0], p[1], p[2]};
            if (!first) first = c;
            else if (c != *first) return true;
        }
    return false;
}

// Runs one command of the command line against the running app and waits for it to end.
void runCommand(const DemoOptions& options, const std::map<std::string, std::string>& environment,
                const std::vector<std::string>& command) {
    SpawnRequest request;
    request.arguments = {options.varandel.string()};
    request.arguments.insert(request.arguments.end(), command.begin(), command.end());
    request.environment = environment;
    request.quiet = true;
    int status = -1;
    auto pid = spawnProcess(request);
    // Nothing is reported when the command fails or is ended; the caller sees it by the expected
    // panel not showing up.
    if (pid && !waitForExit(*pid, 20, &status)) terminateProcess(*pid, 1);
}

// The screen read back from the server once the panel that `which` finds is shown and drawn, and
// it and the windows have stood still for `still` seconds (so the picture is not of a slide).
void overlayScreenshot(const DemoOptions& options, const host::XConnection& x, const char* name,
                       const char* what, const std::function<bool(const Rect&)>& which, std::ostream& out,
                       std::ostream& err, double still = 0.5) {
    std::optional<RgbImage> shot;
    std::string error;
    std::optional<Rect> lastFrame;
    std::vector<DemoWindow> lastWindows;
    auto since = Clock::now();
    waitFor(
        [&] {
            auto frame = overlayPanel(x, which);
            auto windows = appWindows(x);
            // A missing panel restarts the count as much as a moved one, so the stillness is
            // measured from when the panel and the windows last changed, not from when the command
            // ended.
            if (!frame || frame != lastFrame || windows != lastWindows) {
                lastFrame = frame;
                lastWindows = std::move(windows);
                since = Clock::now();
                return false;
            }
            if (secondsSince(since) < still) return false;
            shot = captureScreen(x, &error);
            // Being in place is not enough, as a panel can be on screen before its contents are. A
            // capture showing one flat colour there sends the loop round again, and the next round
            // captures afresh without waiting for stillness anew.
            return shot && drawnIn(*shot, *frame);
        },
        10);
    const auto path = options.output / name;
    if (shot && writePng(*shot, path, &error))
        out << "Screenshot of " << what << ": " << path.string() << "\n";
    else
        err << "no screenshot of " << what << (error.empty() ? "" : ": " + error) << "\n";
}

// The overlays as they show on this server, read back from it: a tabbed column with its tab bar,
// the minimap, the levels display right after a strip is made by name, and the Overview.
void overlayScreenshots(const DemoOptions& options, const std::map<std::string, std::string>& environment,
                        const host::XConnection& x, std::ostream& out, std::ostream& err) {
    // Each command builds on the state the last one left, so the order matters. The panels are
    // recognised by place and size: on a screen 800 high, the minimap must lie below y 600, be
    // under 120 high and under 400 wide. The Overview comes last and must match the screen's size
    // exactly.
    const double w = options.width, h = options.height;
    runCommand(options, environment, {"focusFirst"});
    runCommand(options, environment, {"fullWidth"});
    overlayScreenshot(options, x, "screenshot-minimap.png", "the minimap",
                      [h](const Rect& r) { return r.y() > h - 200 && r.height() < 120 && r.width() < 400; }, out,
                      err);
    runCommand(options, environment, {"stackRight"});
    runCommand(options, environment, {"toggleTabbed"});
    overlayScreenshot(options, x, "screenshot-tab-bar.png", "a tabbed column with its tab bar",
                      [](const Rect& r) { return r.height() <= 30 && r.width() > 100; }, out, err);
    runCommand(options, environment, {"strip", "Chat"});
    // The levels display is given 0.15 seconds of stillness instead of the default 0.5, so its
    // picture comes sooner after the command.
    overlayScreenshot(options, x, "screenshot-levels.png", "the levels display after `varandel strip Chat`",
                      [](const Rect& r) { return r.y() < 60 && r.height() >= 60 && r.height() < 400 && r.width() < 400; },
                      out, err, 0.15);
    runCommand(options, environment, {"overview"});
    overlayScreenshot(options, x, "screenshot-overview.png", "the Overview",
                      [w, h](const Rect& r) { return r.width() == w && r.height() == h; }, out, err);
}

} // namespace

int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    const auto home = options.output / "home";
    std::filesystem::create_directories(home, ec);
    if (ec) {
        err << "cannot make " << home.string() << ": " << ec.message() << "\n";
        return 1;
    }
    std::string error;
    auto server = startServer(options.width, options.height, &error);
    if (!server) {
        err << error << "\n";
        return 1;
    }
    out << "Private X server on " << server->display << " (" << options.width << "x" << options.height
        << ")\n";
    std::vector<pid_t> clients;
    pid_t varandel = -1;
    // The window manager goes first, then the apps, and the server they are all connected to goes
    // last. The variables are captured by reference, so processes started later are covered; a pid
    // of -1 means there is no Varandel to end.
    auto cleanUp = [&] {
        if (varandel > 0) terminateProcess(varandel, 10);
        for (pid_t pid : clients)
            terminateProcess(pid, 2);
        terminateProcess(server->pid, 5);
    };

    auto x = host::XConnection::open(server->display, &error);
    if (!x) {
        err << error << "\n";
        cleanUp();
        return 1;
    }
    // A grey desktop, so the gaps between columns show in the screenshot.
    const std::uint32_t grey = 0x30343a;
    // Changing the background does not repaint what is there, so the root is cleared as well; a
    // width and height of 0 reach to its far edges. The sync sends both requests on before any app
    // opens a window.
    xcb_change_window_attributes(x->raw(), x->root(), XCB_CW_BACK_PIXEL, &grey);
    xcb_clear_area(x->raw(), 0, x->root(), 0, 0, 0, 0);
    x->sync();
    for (const auto& command : options.clients) {
        SpawnRequest request;
        request.arguments = command;
        request.environment = {{"DISPLAY", server->display}};
        request.quiet = true;
        // An app that fails to start is reported and left out of the list, so the wait below asks
        // for as many windows as there are apps running. With none started, that wait passes at
        // once.
        if (auto pid = spawnProcess(request, &error))
            clients.push_back(*pid);
        else
            err << error << "\n";
    }
    if (!waitFor([&] { return appWindows(*x).size() >= clients.size(); }, 15)) {
        err << "the demo apps did not open their windows\n";
        cleanUp();
        return 1;
    }
    out << "Opened " << clients.size() << " demo windows\n";

    // The demo shows the focus border around the focused window, and skips the welcome window a
    // first start opens (the demo is about the tiling): set in the private home's settings before
    // the app reads them.
    if (auto id = host::MainBundle::info().bundleIdentifier) {
        host::FileDefaults settings(home / ".config" / *id / "defaults.json");
        // The borderWidth here has to equal kDemoBorderWidth. With 6 here and 4 there, the panel
        // would stand 16 points out while borderAround looks for 14, and the border would never be
        // found.
        if (auto config = json::parse(R"({"focusBorder": true, "borderWidth": 4, "hasCompletedOnboarding": true, "stripIndicator": "minimap", "stripIndicatorAlways": true})"))
            settings.setValue("config", *config);
    }

    SpawnRequest run;
    run.arguments = {options.varandel.string()};
    // The home and the XDG directories all point into the output directory, which keeps the user's
    // own settings and session out of the demo. The later commands run with this same environment,
    // and the paths for the cache and the session file are built to match it.
    run.environment = {{"DISPLAY", server->display},
                       {"HOME", home.string()},
                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                       {"XDG_DATA_HOME", (home / ".local/share").string()},
                       {"XDG_CACHE_HOME", (home / ".cache").string()}};
    run.output = options.output / "varandel.log";
    std::filesystem::remove(*run.output, ec);
    auto pid = spawnProcess(run, &error);
    if (!pid) {
        err << error << "\n";
        cleanUp();
        return 1;
    }
    varandel = *pid;
    out << "Started " << options.varandel.string() << " (log: " << run.output->string() << ")\n";

    const Rect screen(0, 0, options.width, options.height);
    std::vector<DemoWindow> last;
    auto lastChange = Clock::now();
    const bool settled = waitFor(
        [&] {
            // Until the window manager has announced itself the list stays empty, so the first
            // windows read after that count as a change and start the second of stillness from
            // there.
            if (!windowManagerPresent(*x)) return false;
            auto now = appWindows(*x);
            if (now != last) {
                last = std::move(now);
                lastChange = Clock::now();
                return false;
            }
            // Both must hold: windows that stand still but overlap are not yet columns, and
            // columns still sliding would give frames that are soon out of date.
            return secondsSince(lastChange) >= 1.0 && standAsColumns(last, screen);
        },
        options.settleTimeout);
    last = appWindows(*x);
    const bool managed = windowManagerPresent(*x);
    if (settled) showFocusBorder(options, run.environment, *x, last, screen, out, err);
    // Read once more because the focus command may have moved the columns; frames.json and the
    // table should describe what the screenshot shows. Both are made even when the layout did not
    // settle, so a failed run leaves something to look at.
    last = appWindows(*x);

    const auto shot = options.output / "screenshot.png";
    if (auto image = captureScreen(*x, &error)) {
        if (writePng(*image, shot, &error))
            out << "Screenshot: " << shot.string() << "\n";
        else
            err << error << "\n";
    } else {
        err << "no screenshot: " << error << "\n";
    }
    const auto frames = options.output / "frames.json";
    {
        std::ofstream file(frames, std::ios::trunc);
        file << framesJson(last, screen);
    }
    out << "Frames read back (" << frames.string() << "):\n" << framesTable(last, screen);

    // These come after the frames are written, since the commands move and resize the windows.
    if (settled) driveThroughTheCommandLine(options, run.environment, home, *x, out);
    if (settled) overlayScreenshots(options, run.environment, *x, out, err);

    kill(varandel, SIGTERM);
    int status = 0;
    const bool ended = waitForExit(varandel, 10, &status);
    if (!ended) terminateProcess(varandel, 1);
    // The process has been waited for or ended by now, and its pid may be given to another
    // process, so it is cleared to keep cleanUp from signalling it.
    varandel = -1;
    const auto session = home / ".local/share/Varandel/session.json";
    out << "Varandel "
        << (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "stopped cleanly"
                                                                   : "did not stop cleanly")
        << "; session " << (std::filesystem::exists(session) ? "saved to " + session.string() : "not saved")
        << std::endl;
    cleanUp();

    // The result depends on the settling alone. A failed command, a missing picture or a stop that
    // was not clean shows in the printed text, but the demo still returns 0.
    if (!settled) {
        if (!managed)
            err << "Varandel did not take the screen; see " << run.output->string() << "\n";
        else
            err << "the windows did not settle as columns within " << options.settleTimeout << " s\n";
        return 1;
    }
    return 0;
}

} // namespace varandel
