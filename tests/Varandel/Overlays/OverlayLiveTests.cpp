// Every overlay kind shown by the running app on a private X server, read back from the server's
// own pixels: without a compositing manager each panel shows only what it draws, readable; with
// one the panels are translucent in their own pixels; the Overview and the jump labels stay above
// every indicator.
#include "Overlays/OverlayLiveRig.h"

#include <iostream>

namespace overlay_live_tests {
namespace {

using namespace overlaylive;

// The frosted stand-in's fill where no compositor blends it: white 0.12, 0.12, 0.13, opaque.
constexpr std::uint32_t kGlassOpaque = 0x1f1f21;
// Its alpha where one does: 0.62.
constexpr int kGlassAlpha = 158;

constexpr const char* kIndicators = R"({"hasCompletedOnboarding": true, "stripIndicator": "minimap",
    "stripIndicatorAlways": true, "edgeTabs": true, "focusBorder": true, "borderWidth": 4,
    "borderColor": {"r": 1, "g": 0.5, "b": 0, "a": 1}})";

bool beside(const Pixel& p) {
    return p.is(kWhite) || p.is(kRoot);
}
bool black(const Pixel& p) {
    return p.luminance() < 10;
}

// Where the panels stand on a 1280 × 800 screen.
bool minimapFrame(const host::Rect& r) {
    return r.y() > 600 && r.height() < 120 && r.width() < 400;
}
bool levelsFrame(const host::Rect& r) {
    return r.y() == 12 && r.height() >= 60 && r.height() < 400 && r.width() < 400;
}
// Settled over the top of its column, under the top gap.
bool tabBarFrame(const host::Rect& r) {
    return r.height() <= 30 && r.width() > 100 && r.y() == 10;
}
bool edgeTabFrame(const host::Rect& r) {
    return r.width() == 18 && r.height() == 60;
}
bool wholeScreen(const host::Rect& r) {
    return r.x() == 0 && r.y() == 0 && r.width() == 1280 && r.height() == 800;
}

class OverlayShapesLive : public OverlayLiveRig {
  protected:
    // A glass panel without a compositor: cut to its rounded outline (the corner is left to what
    // lies beneath), no black pixel anywhere in its box, the opaque frosted fill, and light text or
    // blocks on it that stand out from that fill.
    void expectCutGlass(const Panel& p, const char* what, int lightAtLeast) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(compositorRunning());
        EXPECT_TRUE(shaped(p)) << "the panel is not cut to what it draws";
        const auto shape = shapeOf(p.id);
        EXPECT_FALSE(inShape(shape, 0, 0)) << "the rounded corner is part of the cut";
        EXPECT_TRUE(inShape(shape, int(p.frame.width()) / 2, int(p.frame.height()) / 2));
        keepScreen(what);
        const Image shown = screen(p.frame);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(beside(shown.at(0, 0))) << "beside the cut the window or desktop beneath shows";
        EXPECT_EQ(shown.count(0, 0, shown.width, shown.height, black), 0) << "a black box";
        const int area = shown.width * shown.height;
        const int fill =
            shown.count(0, 0, shown.width, shown.height, [](const Pixel& q) { return q.is(kGlassOpaque, 3); });
        EXPECT_GT(fill, area / 4) << "the frosted fill";
        const int light = shown.count(0, 0, shown.width, shown.height,
                                      [](const Pixel& q) { return q.luminance() > 140 && !beside(q); });
        EXPECT_GE(light, lightAtLeast) << "text and blocks stand out light on the dark glass";
    }
};

TEST_F(OverlayShapesLive, TheMinimapTabBarsAndLevelsDisplayAreFrostedGlassCutToTheirRoundedOutline) {
    paintRoot();
    writeConfig(R"({"hasCompletedOnboarding": true, "stripIndicator": "minimap", "stripIndicatorAlways": true})");
    openWindows({"Alpha notes", "Beta mail", "Gamma chat"});
    startApp();

    auto minimap = shown(minimapFrame);
    ASSERT_TRUE(minimap) << "no minimap";
    EXPECT_EQ(minimap->frame.width(), 168);
    EXPECT_EQ(minimap->frame.height(), 56) << "no captions: 10 + 36 + 10";
    expectCutGlass(*minimap, "minimap", 40);

    run({"focusFirst"});
    run({"stackRight"});
    run({"toggleTabbed"});
    auto tabs = shown(tabBarFrame);
    ASSERT_TRUE(tabs) << "no tab bar over the tabbed column";
    expectCutGlass(*tabs, "tab bar", 15);

    run({"strip", "Chat"});
    auto levels = shown(levelsFrame);
    ASSERT_TRUE(levels) << "no levels display";
    expectCutGlass(*levels, "levels display", 20);
}

// A strip is named by its name whenever the levels display shows it: right after it was made by
// name, and when it is gone to by name again. A name wider than 220 makes the panel 264 wide,
// where "Strip 2" leaves it at 140.
TEST_F(OverlayShapesLive, TheLevelsDisplayNamesANamedStripWheneverItShowsIt) {
    paintRoot();
    openWindows({"Alpha", "Beta"});
    startApp();
    const std::string name = "Conversations with the whole design team";
    run({"strip", name});
    auto levels = shown(levelsFrame);
    ASSERT_TRUE(levels) << "no levels display after the strip was made";
    EXPECT_EQ(levels->frame.width(), 264) << "the new strip shows as \"Strip 2\"";
    run({"focusStripAbove"});
    run({"focusRight"}); // a window there, so the named strip stays a level of its own
    run({"moveToStripBelow"});
    run({"focusStripAbove"});
    run({"strip", name});
    levels = shown(levelsFrame);
    ASSERT_TRUE(levels) << "no levels display after going to the strip by name";
    EXPECT_EQ(levels->frame.width(), 264) << "the strip gone to by name shows as \"Strip N\"";
}

TEST_F(OverlayShapesLive, EdgeTabsAndTheFocusBorderShowOnlyWhatTheyDraw) {
    paintRoot();
    writeConfig(kIndicators);
    openWindows({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}, 700);
    startApp();
    focusFirst();

    auto tab = shown(edgeTabFrame);
    ASSERT_TRUE(tab) << "no edge tab for the columns out of view";
    SCOPED_TRACE("edge tab");
    EXPECT_TRUE(shaped(*tab));
    const auto cut = shapeOf(tab->id);
    // The resting pill: 14 wide, 4 from the screen's edge, its corners of radius 7 cut away.
    const bool right = tab->frame.x() > 640;
    const int pillX = right ? 0 : 4;
    EXPECT_FALSE(inShape(cut, pillX, 15)) << "the pill's corner";
    EXPECT_TRUE(inShape(cut, pillX + 7, 30));
    EXPECT_FALSE(inShape(cut, right ? 16 : 1, 30)) << "the gap to the screen's edge";
    const Image pill = screen(tab->frame);
    EXPECT_EQ(pill.count(0, 0, pill.width, pill.height, black), 0);
    EXPECT_TRUE(beside(pill.at(pillX, 15)));
    EXPECT_GT(pill.count(pillX, 15, 14, 30, [](const Pixel& q) { return q.is(kGlassOpaque, 3); }), 100);
    EXPECT_GE(pill.count(pillX, 15, 14, 30, [](const Pixel& q) { return q.luminance() > 120; }), 6)
        << "the chevron stands out";

    // The focus border: its outline alone, in its colour; the glow around it is left out.
    auto border = shown([&](const host::Rect& r) { return aroundAWindow(r); }, 0.01);
    ASSERT_TRUE(border) << "no focus border around the focused window";
    SCOPED_TRACE("focus border");
    EXPECT_TRUE(shaped(*border));
    const Image ring = screen(border->frame);
    EXPECT_EQ(ring.count(0, 0, ring.width, ring.height, black), 0) << "a black box";
    // 10 points of glow margin, then the 4-point line, from 10 to 14: the orange outline (the shine
    // lightens it only towards the top).
    const int midY = ring.height / 2;
    auto row = [&] {
        std::ostringstream text;
        for (int i = 0; i < 20; ++i)
            text << ring.at(i, midY).r << "," << ring.at(i, midY).g << "," << ring.at(i, midY).b << " ";
        return text.str();
    };
    EXPECT_TRUE(ring.at(10, midY).is(0xff8000, 3) && ring.at(11, midY).is(0xff8000, 3))
        << "the outline in its colour: " << row();
    EXPECT_TRUE(beside(ring.at(5, midY))) << "the glow margin shows what lies beneath";
    EXPECT_TRUE(ring.at(40, midY).is(kWhite)) << "the window shows inside the outline";
}

TEST_F(OverlayShapesLive, JumpLabelChipsAreRoundAndTheOverviewIsReadable) {
    paintRoot();
    writeConfig(R"({"hasCompletedOnboarding": true})");
    openWindows({"Alpha", "Beta"});
    startApp();

    run({"jumpLabels"});
    auto labels = shown(wholeScreen, 0.002);
    ASSERT_TRUE(labels) << "no jump labels";
    ASSERT_TRUE(shaped(*labels)) << "without a compositor only the chips show";
    const auto cut = shapeOf(labels->id);
    // The first chip: the topmost row of the cut is its top, centred on the chip.
    auto top = std::min_element(cut.begin(), cut.end(), [](const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    ASSERT_NE(top, cut.end());
    const int centreX = top->x + top->width / 2, squareX = centreX - 27, squareY = top->y;
    EXPECT_FALSE(inShape(cut, squareX, squareY)) << "the chip's square corner is cut away";
    EXPECT_TRUE(inShape(cut, centreX, squareY + 27));
    const Image chip = screen({double(squareX), double(squareY), 54, 54});
    EXPECT_TRUE(beside(chip.at(0, 0))) << "no black corner";
    EXPECT_EQ(chip.count(0, 0, 54, 54, black), 0);
    EXPECT_GT(chip.count(0, 0, 54, 54, [](const Pixel& q) { return q.is(0x141414, 3); }), 600) << "the fill";
    EXPECT_GT(chip.count(0, 0, 54, 54, [](const Pixel& q) { return q.luminance() > 150 && !beside(q); }), 25)
        << "the letter";
    desktoptest::FakeInput keys(watcher->x());
    keys.keyDown(0xff1b); // Escape
    keys.keyUp(0xff1b);
    ASSERT_TRUE(syncApp());
    ASSERT_FALSE(panel(wholeScreen)) << "Escape closes the labels";

    run({"overview"});
    auto overview = shown(wholeScreen);
    ASSERT_TRUE(overview) << "no Overview";
    const Image all = screen(overview->frame);
    // Opaque without a compositor: the backdrop black, the windows' cards and texts on it.
    EXPECT_TRUE(all.at(5, 5).is(0x000000));
    EXPECT_EQ(all.count(0, 0, all.width, all.height, [](const Pixel& q) { return q.is(kWhite) || q.is(kRoot); }), 0)
        << "the desktop shows through";
    EXPECT_GT(all.count(0, 0, all.width, all.height, [](const Pixel& q) { return q.luminance() > 150; }), 300)
        << "its texts are light on the dark backdrop";
}

class OverlayStackingLive : public OverlayLiveRig {
  protected:
    static int place(const std::vector<Panel>& order, xcb_window_t w) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i].id == w) return int(i);
        return -1;
    }
};

TEST_F(OverlayStackingLive, TheOverviewStaysAboveEveryIndicatorAndTheFocusBorderBelowTheEdgeTab) {
    paintRoot();
    writeConfig(kIndicators);
    openWindows({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}, 700);
    startApp();
    focusFirst();
    auto minimap = shown(minimapFrame);
    auto tab = shown(edgeTabFrame);
    ASSERT_TRUE(minimap && tab);
    auto border = shown([&](const host::Rect& r) { return aroundAWindow(r); }, 0.01);
    ASSERT_TRUE(border);
    {
        const auto order = panels();
        EXPECT_LT(place(order, tab->id), place(order, border->id)) << "the edge tab is in front of the border";
        const Image pill = screen(tab->frame);
        EXPECT_EQ(pill.count(0, 0, pill.width, pill.height, [](const Pixel& q) { return q.is(0xff8000, 20); }), 0)
            << "no pixel of the border lies on the edge tab";
    }

    run({"overview"});
    auto overview = shown(wholeScreen);
    ASSERT_TRUE(overview);
    auto describe = [&] {
        std::ostringstream text;
        for (xcb_window_t w : host::stacking::frontToBack(c(), root())) {
            const host::Rect f = desktoptest::geometryOf(watcher->x(), w);
            text << (w == overview->id ? "[overview] " : "") << f.x() << "," << f.y() << " " << f.width() << "x"
                 << f.height() << (viewable(w) ? "" : " (hidden)") << "; ";
        }
        return text.str();
    };
    auto overviewOnTop = [&] {
        const auto order = panels();
        const int o = place(order, overview->id);
        if (o != 0) return false;
        for (const Panel& p : order)
            if (p.id != overview->id && place(order, p.id) < o) return false;
        // On screen: every shown panel's box shows the Overview, not the frosted glass (which the
        // Overview's own dark controls may match here and there, never over a quarter of a box).
        for (const Panel& p : order) {
            if (p.id == overview->id) continue;
            const Image under = screen(p.frame);
            if (under.count(0, 0, under.width, under.height, [](const Pixel& q) { return q.is(kGlassOpaque, 3); }) >=
                under.width * under.height / 4)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(overviewOnTop()) << "an indicator pixel lies above the Overview";

    // Something that refreshes the indicators while the Overview is open: a new window.
    const xcb_window_t late = client->open("late", "title=Late w=400 h=300");
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(desktoptest::geometryOf(watcher->x(), late).height(), 780) << "the new window was not tiled";
    EXPECT_TRUE(overviewOnTop()) << "a refreshed indicator came up over the Overview: " << describe();
}

class OverlayCompositorLive : public OverlayLiveRig {
  protected:
    // Whether the compositing manager blends a 32-bit window here: a half-transparent red one over
    // a white window reads back pink when it does, dark red when it leaves it unblended.
    bool controlBlends(const host::Rect& over) {
        xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c())).data;
        xcb_visualid_t visual = 0;
        for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem && !visual; xcb_depth_next(&d))
            if (d.data->depth == 32)
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                        visual = v.data->visual_id;
                        break;
                    }
        if (!visual) return false;
        const xcb_colormap_t map = xcb_generate_id(c());
        xcb_create_colormap(c(), XCB_COLORMAP_ALLOC_NONE, map, root(), visual);
        const xcb_window_t w = xcb_generate_id(c());
        const std::uint32_t values[] = {0x80800000u, 0, 1, map};
        xcb_create_window(c(), 32, w, root(), int16_t(over.x()), int16_t(over.y()), 60, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
                          values);
        xcb_map_window(c(), w);
        watcher->x().sync();
        Pixel seen;
        watcher->waitUntil([&] {
            const Image i = screen({over.x() + 30, over.y() + 30, 1, 1});
            if (i.empty()) return false;
            seen = i.at(0, 0);
            return !seen.is(kWhite);
        });
        xcb_destroy_window(c(), w);
        xcb_free_colormap(c(), map);
        watcher->x().sync();
        return seen.r > 200 && seen.g > 100 && seen.g < 160;
    }
};

TEST_F(OverlayCompositorLive, PanelsAreTranslucentInTheirOwnPixelsAndTheDimmingIsTheVeilsAlpha) {
    paintRoot();
    startCompositor();
    writeConfig(R"({"hasCompletedOnboarding": true, "stripIndicator": "minimap", "stripIndicatorAlways": true,
        "dimInactive": true, "dimAmount": 0.2})");
    openWindows({"Alpha", "Beta", "Gamma"});
    const bool blends = controlBlends(desktoptest::geometryOf(watcher->x(), windows[0]));
    startApp();
    focusFirst();

    auto minimap = shown(minimapFrame);
    ASSERT_TRUE(minimap);
    EXPECT_EQ(minimap->depth, 32) << "an ARGB window";
    EXPECT_FALSE(shaped(*minimap)) << "a compositor blends it: no cut";
    const Image own = ownPixels(*minimap);
    const int area = own.width * own.height;
    EXPECT_EQ(own.at(0, 0).a, 0) << "the rounded corner is clear";
    EXPECT_GT(own.count(0, 0, own.width, own.height, [](const Pixel& q) { return std::abs(q.a - kGlassAlpha) <= 4; }),
              area / 4)
        << "the frosted fill is translucent in its own pixels";
    EXPECT_GE(own.count(0, 0, own.width, own.height, [](const Pixel& q) { return q.r > 120 && q.a > 120; }), 40)
        << "light blocks and frame on the fill";

    // The dimming: a veil over the display whose pixels are black at 0.2, the window itself not
    // made translucent by a property a compositor may ignore.
    auto veil = shown(wholeScreen, 0.5);
    ASSERT_TRUE(veil) << "no dimming";
    const Image dim = ownPixels(*veil);
    const host::Rect focused = desktoptest::geometryOf(watcher->x(), windows[0]);
    EXPECT_TRUE((dim.at(1270, 790) == Pixel{0, 0, 0, 51})) << "black at 0.2 away from the focused window";
    EXPECT_EQ(dim.at(int(focused.x() + focused.width() / 2), int(focused.y() + focused.height() / 2)).a, 0)
        << "the hole over the focused window";
    const char opacityName[] = "_NET_WM_WINDOW_OPACITY";
    xcb_intern_atom_reply_t* opacity = xcb_intern_atom_reply(
        c(), xcb_intern_atom(c(), 0, sizeof opacityName - 1, opacityName), nullptr);
    ASSERT_TRUE(opacity);
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, veil->id, opacity->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool fullOrNone = !property || xcb_get_property_value_length(property) == 0 ||
                            *static_cast<std::uint32_t*>(xcb_get_property_value(property)) == 0xffffffffu;
    std::free(property);
    std::free(opacity);
    EXPECT_TRUE(fullOrNone) << "the veil's strength is not left to the window's opacity";

    if (blends) {
        // On screen, over a white window: the fill blended, 0.62 of the glass over 0.38 of white.
        const Image shownMinimap = screen(minimap->frame);
        EXPECT_GT(shownMinimap.count(0, 0, shownMinimap.width, shownMinimap.height,
                                     [](const Pixel& q) { return q.r > 80 && q.r < 140 && q.r == q.g; }),
                  area / 8);
    } else {
        std::cout << "[ note ] the compositing manager leaves 32-bit windows unblended on this server: the "
                     "blend itself could not be checked here, only each panel's own pixels\n";
        RecordProperty("blend", "not checked: the compositing manager does not blend 32-bit windows here");
    }
}

// Every kind in its translucent form: an ARGB window without a cut, its translucency in its own
// pixels, its text light on its fill; the Overview above every indicator.
TEST_F(OverlayCompositorLive, EveryKindIsTranslucentInItsOwnPixelsAndTheOverviewStaysOnTop) {
    paintRoot();
    startCompositor();
    writeConfig(kIndicators);
    openWindows({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}, 700);
    startApp();
    focusFirst();
    auto alphaNear = [](int want) { return [want](const Pixel& q) { return std::abs(q.a - want) <= 4; }; };

    auto tab = shown(edgeTabFrame);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->depth, 32);
    EXPECT_FALSE(shaped(*tab));
    const Image pill = ownPixels(*tab);
    const bool rightSide = tab->frame.x() > 640;
    const int pillX = rightSide ? 0 : 4;
    EXPECT_EQ(pill.at(pillX, 15).a, 0) << "the pill's rounded corner is clear";
    EXPECT_EQ(pill.at(rightSide ? 17 : 0, 30).a, 0) << "the gap to the screen's edge is clear";
    EXPECT_GT(pill.count(pillX, 15, 14, 30, alphaNear(kGlassAlpha)), 100) << "the frosted pill";
    EXPECT_GE(pill.count(pillX, 15, 14, 30, [](const Pixel& q) { return q.r > 130 && q.a > 200; }), 4)
        << "the chevron, light";

    auto border = shown([&](const host::Rect& r) { return aroundAWindow(r); }, 0.01);
    ASSERT_TRUE(border);
    const Image ring = ownPixels(*border);
    const int midY = ring.height / 2;
    EXPECT_TRUE((ring.at(10, midY) == Pixel{255, 128, 0, 255})) << "the outline, opaque";
    EXPECT_GT(ring.at(7, midY).a, 0) << "the glow around it";
    EXPECT_LT(ring.at(7, midY).a, 128);
    EXPECT_EQ(ring.at(1, midY).a, 0);
    EXPECT_EQ(ring.at(40, midY).a, 0) << "clear over the window";

    run({"jumpLabels"});
    auto labels = shown(wholeScreen, 0.9);
    ASSERT_TRUE(labels);
    EXPECT_FALSE(shaped(*labels)) << "the whole display, dimmed";
    const Image dim = ownPixels(*labels);
    EXPECT_TRUE((dim.at(2, 2) == Pixel{0, 0, 0, 36})) << "black at 0.14 over the display";
    EXPECT_GT(dim.count(0, 0, dim.width, dim.height, alphaNear(224)), 1000) << "the chips' fill at 0.88";
    desktoptest::FakeInput keys(watcher->x());
    keys.keyDown(0xff1b);
    keys.keyUp(0xff1b);
    ASSERT_TRUE(syncApp());

    run({"overview"});
    auto overview = shown(wholeScreen, 0.9);
    ASSERT_TRUE(overview);
    const Image backdrop = ownPixels(*overview);
    EXPECT_TRUE((backdrop.at(2, 2) == Pixel{0, 0, 0, 64})) << "the backdrop black at 0.25";
    EXPECT_GT(backdrop.count(0, 0, backdrop.width, backdrop.height,
                             [](const Pixel& q) { return q.a > 200 && q.luminance() > 150; }),
              300)
        << "its texts, light and opaque";
    const auto order = panels();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front().id, overview->id) << "the Overview in front of every indicator";
}

TEST_F(OverlayCompositorLive, TheAppSwitchesFormWhenACompositorComesAndGoes) {
    paintRoot();
    writeConfig(R"({"hasCompletedOnboarding": true, "stripIndicator": "minimap", "stripIndicatorAlways": true})");
    openWindows({"Alpha", "Beta"});
    startApp();
    auto minimap = shown(minimapFrame);
    ASSERT_TRUE(minimap);
    EXPECT_TRUE(shaped(*minimap));
    EXPECT_NE(appLog().find("no compositing manager runs"), std::string::npos) << appLog();

    startCompositor();
    ASSERT_TRUE(syncApp());
    EXPECT_FALSE(shaped(*minimap)) << "still cut with a compositor";
    Image own = ownPixels(*minimap);
    ASSERT_FALSE(own.empty());
    EXPECT_NEAR(own.at(own.width / 2, 3).a, kGlassAlpha, 4) << "the fill is translucent";
    EXPECT_EQ(own.at(0, 0).a, 0) << "the rounded corner clear";
    EXPECT_NE(appLog().find("a compositing manager started: overlays turn translucent"), std::string::npos)
        << appLog();

    stopCompositor();
    ASSERT_TRUE(watcher->waitUntil([&] { return !compositorRunning(); }));
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(shaped(*minimap)) << "not cut again without one";
    own = ownPixels(*minimap);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.at(own.width / 2, 3).a, 255) << "the fill is opaque again";
    EXPECT_NE(appLog().find("the compositing manager stopped: overlays are cut to what they draw and opaque"),
              std::string::npos)
        << appLog();
}

} // namespace
} // namespace overlay_live_tests
