#pragma once

#include <QApplication>

#include <cstdlib>
#include <string>

namespace varandel::overlaytest {

// The one QApplication of a test process, made on first use on the platform given (offscreen
// unless a test names another, with DISPLAY pointing at its private server).
inline QApplication*& qtAppSlot() {
    static QApplication* app = nullptr;
    return app;
}
inline QApplication& qtApp(const char* platform = "offscreen", const std::string& display = {}) {
    QApplication*& app = qtAppSlot();
    if (!app)
        app = [&] {
            qputenv("QT_QPA_PLATFORM", platform);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            static int argc = 1;
            static char name[] = "varandel-overlay-tests";
            static char* argv[] = {name, nullptr};
            return new QApplication(argc, argv);
        }();
    return *app;
}
// Ends the application before its X server goes, so Qt never sees its connection lost.
inline void endQtApp() {
    delete qtAppSlot();
    qtAppSlot() = nullptr;
}

} // namespace varandel::overlaytest
