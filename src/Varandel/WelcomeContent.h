#pragma once

#include "VarandelCore/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace varandel {

// What the welcome window shows in a given state, without a toolkit.
struct WelcomeFacts {
    bool trusted = false;      // in control of the screen
    bool running = false;      // tiling
    bool practiceDone = false; // all seven practice items done
    int swipeFingers = 3;
    int warnings = 0; // failing setup checks, control of the screen left aside
};

struct WelcomeContent {
    bool controlGranted = false;
    std::string controlText; // the green label, or the explanation beside "Grant Access…"
    std::string practiceText;
    bool setupWarning = false; // orange warning, else the green all-clear
    std::string setupText;
    std::string setupButton;
    std::string closeButton; // "Done" while tiling, else "Close"
    bool operator==(const WelcomeContent&) const = default;
};

namespace Welcome {

inline constexpr const char* windowTitle = "Welcome to Varandel";
inline constexpr const char* heading = "Welcome to Varandel";
inline constexpr const char* intro =
    "Every window is a column on a strip that runs past the edges of your screen. New windows open beside "
    "the "
    "one you're using, and nothing ever shrinks to make room. You scroll instead.";
inline constexpr const char* controlStep = "Allow Control of the Screen";
inline constexpr const char* practiceStep = "Try these";
inline constexpr const char* grantButton = "Grant Access…";
// The confirmation asked before the running window manager is asked to hand the screen over.
inline constexpr const char* handoverQuestion = "Ask the running window manager to hand the screen over?";
inline constexpr const char* handoverDetail =
    "It is asked to leave through the standard handover, and Varandel takes the screen. Windows stay open, "
    "but that window manager's own panels and shortcuts go with it.";

std::string setupStep(); // the setup pane's title
WelcomeContent content(const WelcomeFacts& facts);

// The strip picture in a W × H box: five columns, the third in the accent colour, under a viewport
// 56 % of the width, centred; the first column sits 85 % outside the viewport's left edge.
struct Illustration {
    std::vector<Rect> columns;
    int accentColumn = 2;
    Rect viewport;
};
Illustration illustration(double width, double height);

} // namespace Welcome

// The app's reading windows are fitted to their content: the height the content needs at the
// window's width plus the title bar, capped by the visible height of the screen less 40 (760 when
// there is no screen). The settings window has a fixed size.
namespace AppWindowSizes {
inline constexpr double welcomeWidth = 620;
inline constexpr double whatsNewWidth = 620;
inline constexpr double crashNoteWidth = 600;
inline constexpr double settingsWidth = 780;
inline constexpr int sidebarWidth = 190; // the settings window's list of panes
inline constexpr double settingsHeight = 580;
inline constexpr double noScreenCap = 760;
inline constexpr double screenMargin = 40;

double heightCap(const std::optional<double>& visibleScreenHeight);
double fittedHeight(double contentHeight, double titleBarHeight, double cap);
} // namespace AppWindowSizes

// When the last of the app's windows closes while the app is active, keyboard focus goes back to
// the managed window that had it.
inline bool shouldHandBackFocus(bool anotherAppWindowVisible, bool appActive) {
    return !anotherAppWindowVisible && appActive;
}

} // namespace varandel
