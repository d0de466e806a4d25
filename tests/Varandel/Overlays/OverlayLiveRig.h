// The overlays as a user meets them: the varandel app as its own process on a private X server
// (with a compositing manager for the tests that ask for one), white windows of a test client on a
// root of a known colour, and the screen read back from the server.
#pragma once

#include "AppProcessRig.h"
#include "Overlays/PixelReadback.h"
#include "Host/Desktop/Stacking.h"
#include "Json/Json.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace overlaylive {

struct Panel {
    xcb_window_t id = XCB_WINDOW_NONE;
    host::Rect frame;
    int depth = 24;
};

class OverlayLiveRig : public apptest::AppProcessRig {
  protected:
    void TearDown() override {
        if (app > 0) desktoptest::stopProcess(app, 5);
        app = -1;
        stopCompositor();
        apptest::AppProcessRig::TearDown();
    }

    std::string appConfig() const override { return R"({"hasCompletedOnboarding": true})"; }

    xcb_connection_t* c() { return watcher->x().raw(); }
    xcb_window_t root() { return watcher->x().root(); }

    // The settings the app starts with (merged over the demo's: onboarding done).
    void writeConfig(const std::string& config) {
        const auto folder = home / ".config" / VARANDEL_BUNDLE_IDENTIFIER;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "defaults.json") << defaultsFile(config);
    }

    void paintRoot() {
        xcb_change_window_attributes(c(), root(), XCB_CW_BACK_PIXEL, &kRoot);
        xcb_clear_area(c(), 0, root(), 0, 0, 0, 0);
        watcher->x().sync();
    }

    // White windows from one client, each given as its title.
    void openWindows(const std::vector<std::string>& titles, int width = 500) {
        client = std::make_unique<desktoptest::TestClient>(server.display());
        for (std::size_t i = 0; i < titles.size(); ++i)
            windows.push_back(client->open("w" + std::to_string(i), "title=" +
                                                                       desktoptest::TestClient::encode(titles[i]) +
                                                                       " w=" + std::to_string(width) + " h=300"));
    }

    // The app on the private server, its output in app.log; back once it has tiled the windows.
    void startApp() {
        apptest::AppProcessRig::startApp("app.log");
        ASSERT_TRUE(syncApp()) << "the app never answered";
        ASSERT_TRUE(tiledAll()) << "the app did not tile the windows";
    }

    bool tiledAll() {
        for (xcb_window_t w : windows) {
            const host::Rect r = desktoptest::geometryOf(watcher->x(), w);
            if (r.y() != 10 || r.height() != 780) return false;
        }
        return !windows.empty();
    }

    // Runs the command line against the app, which has done all that followed from it on return.
    std::string run(const std::vector<std::string>& arguments) {
        const auto out = home / "command.txt";
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        desktoptest::SpawnOptions options;
        options.environment = environment();
        options.dupFds = {{fd, 1}, {fd, 2}};
        std::vector<std::string> args{VARANDEL_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::string error;
        const pid_t pid = desktoptest::spawnProcess(args, options, &error);
        ::close(fd);
        EXPECT_GT(pid, 0) << error;
        int status = -1;
        EXPECT_TRUE(pid > 0 && desktoptest::waitProcess(pid, 20, &status)) << "varandel " << arguments.front();
        EXPECT_TRUE(syncApp()) << "the app never answered after varandel " << arguments.front();
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The user goes to the first window (as a click would): the test client takes no focus of
    // its own, so this is what gives it the keyboard focus that the focus border follows.
    void focusFirst() { run({"focus-window", std::to_string(windows.front())}); }

    std::string appLog() { return appOutput("app.log"); }

    bool viewable(xcb_window_t w) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c(), xcb_get_window_attributes(c(), w), nullptr), &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The app's override-redirect windows on screen, front to back.
    std::vector<Panel> panels() {
        std::vector<Panel> out;
        for (xcb_window_t w : host::stacking::frontToBack(c(), root())) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c(), xcb_get_window_attributes(c(), w), nullptr), &std::free);
            if (!attributes || !attributes->override_redirect ||
                attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(c(), xcb_get_geometry(c(), w), nullptr), &std::free);
            if (!geometry || geometry->width <= 1) continue;
            out.push_back({w, host::Rect(geometry->x, geometry->y, geometry->width, geometry->height),
                           geometry->depth});
        }
        return out;
    }

    // A focus border's frame: a window's grown by its 4-point line and the 10-point glow margin.
    bool aroundAWindow(const host::Rect& r) {
        for (xcb_window_t w : windows) {
            const host::Rect f = desktoptest::geometryOf(watcher->x(), w);
            if (r.x() == f.x() - 14 && r.y() == f.y() - 14 && r.width() == f.width() + 28) return true;
        }
        return false;
    }

    std::optional<Panel> panel(const std::function<bool(const host::Rect&)>& which) {
        for (const Panel& p : panels())
            if (which(p.frame)) return p;
        return std::nullopt;
    }

    // The panel that answers `which`, on screen and drawn there, once the app has done all it was
    // asked: at least that share of its box shows something other than the white windows and the
    // desktop (with a compositing manager, of its own pixels: something not clear).
    std::optional<Panel> shown(const std::function<bool(const host::Rect&)>& which, double drawnShare = 0.25) {
        EXPECT_TRUE(syncApp());
        const bool blended = compositorRunning();
        std::optional<Panel> found = panel(which);
        bool drawn = false;
        if (found) {
            const Image image = blended ? ownPixels(*found) : screen(found->frame);
            const int count = image.count(0, 0, image.width, image.height, [&](const Pixel& p) {
                return blended ? p.a > 0 : !(p.is(kWhite) || p.is(kRoot));
            });
            drawn = !image.empty() && count >= drawnShare * image.width * image.height;
        }
        if (!found || !drawn) {
            std::cout << "panels on screen" << (found ? " (the one asked for has not drawn)" : "") << ":";
            for (const Panel& p : panels())
                std::cout << " " << p.frame.x() << "," << p.frame.y() << " " << p.frame.width() << "x"
                          << p.frame.height();
            std::cout << "\n";
            return std::nullopt;
        }
        return found;
    }

    // The screen inside the rectangle; whatever of it lies beyond the screen's edges reads as the
    // desktop (nothing is drawn there).
    Image screen(const host::Rect& r) {
        const int x0 = std::max(0, int(r.x())), y0 = std::max(0, int(r.y()));
        const int x1 = std::min(1280, int(r.x() + r.width())), y1 = std::min(800, int(r.y() + r.height()));
        Image out;
        if (x1 <= x0 || y1 <= y0) return out;
        const Image part = grab(c(), root(), x0, y0, x1 - x0, y1 - y0);
        if (part.empty()) return out;
        out.width = int(r.width());
        out.height = int(r.height());
        out.pixels.assign(std::size_t(out.width) * std::size_t(out.height),
                          Pixel{int(kRoot >> 16), int((kRoot >> 8) & 0xff), int(kRoot & 0xff), 255});
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                out.pixels[std::size_t(y - int(r.y())) * std::size_t(out.width) + std::size_t(x - int(r.x()))] =
                    part.at(x - x0, y - y0);
        return out;
    }
    // For a person looking into a failure: the screen as a PPM picture in the folder that
    // VARANDEL_OVERLAY_SHOTS names, when it names one.
    void keepScreen(const std::string& name) {
        const char* folder = std::getenv("VARANDEL_OVERLAY_SHOTS");
        if (!folder) return;
        const Image all = screen({0, 0, 1280, 800});
        std::ofstream out(std::filesystem::path(folder) / (name + ".ppm"), std::ios::binary);
        out << "P6\n" << all.width << " " << all.height << "\n255\n";
        for (const Pixel& p : all.pixels)
            out << char(p.r) << char(p.g) << char(p.b);
    }
    Image ownPixels(const Panel& p) {
        return grab(c(), p.id, 0, 0, int(p.frame.width()), int(p.frame.height()), p.depth);
    }

    // The window's bounding (or input) shape as rectangles; one rectangle of the whole window when
    // it is not shaped.
    std::vector<xcb_rectangle_t> shapeOf(xcb_window_t w, xcb_shape_sk_t kind = XCB_SHAPE_SK_BOUNDING) {
        std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
            xcb_shape_get_rectangles_reply(c(), xcb_shape_get_rectangles(c(), w, kind), nullptr), &std::free);
        if (!reply) return {};
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
        return std::vector<xcb_rectangle_t>(r, r + xcb_shape_get_rectangles_rectangles_length(reply.get()));
    }
    static bool inShape(const std::vector<xcb_rectangle_t>& shape, int x, int y) {
        return std::any_of(shape.begin(), shape.end(), [&](const xcb_rectangle_t& r) {
            return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
        });
    }
    bool shaped(const Panel& p) {
        const auto shape = shapeOf(p.id);
        return !(shape.size() == 1 && shape[0].x == 0 && shape[0].y == 0 && shape[0].width == p.frame.width() &&
                 shape[0].height == p.frame.height());
    }

    // ---- The compositing manager ----

    bool compositorRunning() { return host::stacking::compositorRunning(c(), 0); }

    void startCompositor() {
        desktoptest::SpawnOptions options;
        options.environment = {{"DISPLAY", server.display()}};
        options.quiet = true;
        std::string error;
        compositor = desktoptest::spawnProcess({"picom", "--backend", "xrender", "--config", "/dev/null"}, options,
                                               &error);
        ASSERT_GT(compositor, 0) << "picom: " << error;
        ASSERT_TRUE(watcher->waitUntil([&] { return compositorRunning(); }, 20)) << "picom never took the screen";
    }
    void stopCompositor() {
        if (compositor > 0) desktoptest::stopProcess(compositor, 5);
        compositor = -1;
    }

    pid_t compositor = -1;
};

} // namespace overlaylive
