// Engine headers come before any Qt header: Qt's `emit` keyword macro would rewrite their members.
#include "BrevantCore/Log.h"
#include "Varandel/Settings.h"
#include "VarandelEngine/WindowManager.h"

#include "Varandel/UI/Windows/AppWindowsQt.h"

#include "Brevant/UI/ReadingViews.h"
#include "Brevant/UI/SettingsWindow.h"
#include "Brevant/UI/ShortcutViews.h"
#include "Host/Desktop/WindowServer.h"
#include "Host/Desktop/XConnection.h"
#include "Varandel/AppAbout.h"
#include "Varandel/Practice.h"
#include "Varandel/Settings.h"
#include "Varandel/UI/Windows/WelcomeView.h"
#include "Varandel/WelcomeContent.h"
#include "Varandel/X11/SetupFactsReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace varandel::ui {

namespace {

const char* const kindProperty = "varandelAppWindow";

std::vector<brevant::ui::SettingsWindow::Pane> settingsPanes() {
    // Freedesktop icon names standing in for the panes' symbols.
    static const char* const icons[] = {
        "preferences-system", "view-grid",           "preferences-desktop-theme",
        "input-touchpad",     "input-keyboard",      "window-new",
        "video-display",      "applications-system", "help-about"};
    std::vector<brevant::ui::SettingsWindow::Pane> panes;
    for (std::size_t i = 0; i < kSettingsPaneNames.entries.size(); ++i) {
        const auto pane = kSettingsPaneNames.entries[i].first;
        panes.push_back({std::string(title(pane)), icons[i]});
    }
    return panes;
}

xcb_connection_t* xConnection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    host::XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Asks for the window to stay above others (_NET_WM_STATE_ABOVE), or no longer, in its X window as it
// is: the state itself while the window is withdrawn, and the window manager's request while it is
// on screen (with the state written too, for a window not yet taken in).
void setStaysAbove(QWidget& window, bool above) {
    xcb_connection_t* c = xConnection();
    if (!c || !window.testAttribute(Qt::WA_WState_Created)) return;
    static const xcb_atom_t state = atomNamed(c, "_NET_WM_STATE");
    static const xcb_atom_t aboveState = atomNamed(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || aboveState == XCB_ATOM_NONE) return;
    const auto id = static_cast<xcb_window_t>(window.winId());

    host::XReply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    std::vector<xcb_atom_t> states;
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        states.assign(values, values + xcb_get_property_value_length(current.get()) / 4);
    }
    std::erase(states, aboveState);
    if (above) states.push_back(aboveState);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());

    host::XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr));
    if (window.isVisible() && tree) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = id;
        request.type = state;
        request.data.data32[0] = above ? 1 : 0; // add, remove
        request.data.data32[1] = aboveState;
        request.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, tree->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
    }
    xcb_flush(c);
}

} // namespace

AppWindowsQt::AppWindowsQt(AppWindowsOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    if (!options_.practice) options_.practice = &Practice::shared();
    if (!options_.settings) options_.settings = &Settings::shared();
    if (!options_.status) options_.status = &StatusModel::shared();
    if (!options_.screenVisibleHeight)
        options_.screenVisibleHeight = []() -> std::optional<double> {
            if (auto* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().height();
            return std::nullopt;
        };
    if (!options_.appActive)
        options_.appActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    // While the user works in another app the welcome window stays in sight.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (welcome_) setWelcomeFloating(state != Qt::ApplicationActive);
    });
}

AppWindowsQt::~AppWindowsQt() {
    for (QWidget* window : {welcome_.data(), settings_.data(), whatsNew_.data(), crashNote_.data()})
        if (window) {
            window->removeEventFilter(this);
            if (QWindow* handle = window->windowHandle()) handle->removeEventFilter(this);
            delete window;
        }
}

QWidget* AppWindowsQt::makeWindow(const QString& title, QSize size, QWidget* content) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(window);
    layout->addWidget(content);
    window->resize(size);
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    window->setProperty(kindProperty, true);
    window->installEventFilter(this);
    // The close a window manager asks for reaches the X window's QWindow first, which gives up its
    // X window once the close is accepted; it is watched there, so that closing only hides.
    window->winId();
    if (QWindow* handle = window->windowHandle()) {
        handle->setProperty(kindProperty, true);
        handle->installEventFilter(this);
    }
    return window;
}

QWidget* AppWindowsQt::fitWindow(const QString& title, int width,
                                 const std::function<QWidget*(std::function<void()>)>& make,
                                 QPointer<QWidget>* slot) {
    // The content once more, with a close action that does nothing, measured at the window's width.
    int fitted = 0;
    {
        std::unique_ptr<QWidget> probe(make([] {}));
        probe->setFixedWidth(width);
        fitted = brevant::ui::contentHeight(probe.get(), width);
        ++measurements_;
    }
    const double cap = AppWindowSizes::heightCap(options_.screenVisibleHeight());
    QWidget* content = make([slot] {
        if (*slot) (*slot)->close();
    });
    QWidget* scroll = brevant::ui::scrolling(content);
    const int height = static_cast<int>(AppWindowSizes::fittedHeight(fitted, 0, cap));
    QWidget* window = *slot;
    if (window) {
        // The window stays, and with it its X window: only its content is new. The old content
        // goes once the event that replaced it has been handled, as it may be that event's sender.
        while (QLayoutItem* item = window->layout()->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                old->hide();
                old->setParent(nullptr);
                old->deleteLater();
            }
            delete item;
        }
        scroll->setParent(window);
        window->layout()->addWidget(scroll);
        window->setWindowTitle(title);
        window->resize(width, height);
    } else {
        window = makeWindow(title, QSize(width, height), scroll);
    }
    window->setProperty("fittedHeight", fitted);
    return window;
}

void AppWindowsQt::bringForward(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    // The title bar is known once the window is on screen: the whole window, title bar included,
    // stays within the cap.
    const int titleBar = window->frameGeometry().height() - window->geometry().height();
    const QVariant fitted = window->property("fittedHeight");
    if (titleBar > 0 && fitted.isValid()) {
        const double cap = AppWindowSizes::heightCap(options_.screenVisibleHeight());
        const double total = AppWindowSizes::fittedHeight(fitted.toInt(), titleBar, cap);
        window->resize(window->width(), static_cast<int>(total) - titleBar);
        window->setProperty("fittedHeight", QVariant());
    }
}

void AppWindowsQt::showWelcome() {
    if (options_.status) options_.status->update();
    if (welcome_) {
        bringForward(welcome_);
        return;
    }
    auto make = [this](std::function<void()> close) {
        WelcomeView::Options view;
        view.status = options_.status;
        view.setupChecks = options_.setupChecks;
        view.grantAccess = options_.grantAccess;
        view.onSetupChange = options_.onSetupChange;
        view.openSetup = [this] { showSettings(SettingsPane::setup); };
        view.practice = options_.practice;
        view.settings = options_.settings;
        return static_cast<QWidget*>(new WelcomeView(view, std::move(close)));
    };
    welcome_ = fitWindow(QString::fromUtf8(Welcome::windowTitle),
                         static_cast<int>(AppWindowSizes::welcomeWidth), make, &welcome_);
    welcomeView_ = welcome_->findChild<WelcomeView*>();
    setWelcomeFloating(!options_.appActive());
    bringForward(welcome_);
}

void AppWindowsQt::showSettings(SettingsPane pane) {
    if (options_.status) options_.status->update();
    // The settings window comes in front of the welcome window.
    if (welcome_) setWelcomeFloating(false);
    if (!settings_) {
        auto factory = options_.settingsPane;
        settingsFrame_ = new brevant::ui::SettingsWindow(
            settingsPanes(), AppWindowSizes::sidebarWidth, [factory](int index, QWidget* parent) -> QWidget* {
                if (!factory) return nullptr;
                return factory(kSettingsPaneNames.entries[static_cast<std::size_t>(index)].first, parent);
            });
        settings_ = makeWindow("Varandel Settings",
                               QSize(static_cast<int>(AppWindowSizes::settingsWidth),
                                     static_cast<int>(AppWindowSizes::settingsHeight)),
                               settingsFrame_);
        // A frame the user chose comes back, when it still fits a screen.
        if (options_.defaults)
            if (auto stored = options_.defaults->string(settingsFrameKey)) {
                const QStringList parts = QString::fromStdString(*stored).split(' ');
                if (parts.size() == 4) {
                    bool ok[4] = {};
                    const QRect frame(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]),
                                      parts[3].toInt(&ok[3]));
                    const bool onScreen = QGuiApplication::screenAt(frame.center()) != nullptr;
                    if (ok[0] && ok[1] && ok[2] && ok[3] && frame.width() >= 200 && frame.height() >= 150 &&
                        onScreen)
                        settings_->setGeometry(frame);
                }
            }
    }
    for (std::size_t i = 0; i < kSettingsPaneNames.entries.size(); ++i)
        if (kSettingsPaneNames.entries[i].first == pane) settingsFrame_->setCurrent(static_cast<int>(i));
    bringForward(settings_);
}

void AppWindowsQt::showWhatsNew(const std::vector<brevant::WhatsNew::Release>& releases) {
    if (options_.status) options_.status->update();
    auto make = [releases](std::function<void()> close) {
        return static_cast<QWidget*>(new brevant::ui::WhatsNewView(releases, std::move(close)));
    };
    whatsNew_ = fitWindow("What's New in Varandel", static_cast<int>(AppWindowSizes::whatsNewWidth), make,
                          &whatsNew_);
    bringForward(whatsNew_);
}

void AppWindowsQt::showCrashNote(const brevant::CrashNote::Model& model) {
    auto make = [model](std::function<void()> close) {
        return static_cast<QWidget*>(new brevant::ui::CrashNoteView(model, std::move(close)));
    };
    crashNote_ = fitWindow("Varandel", static_cast<int>(AppWindowSizes::crashNoteWidth), make, &crashNote_);
    bringForward(crashNote_);
}

bool AppWindowsQt::welcomeFloats() const {
    return welcome_ && welcomeFloats_;
}

void AppWindowsQt::setWelcomeFloating(bool floating) {
    if (!welcome_ || welcomeFloats() == floating) return;
    welcomeFloats_ = floating;
    // Qt's stays-on-top flag makes a new X window for the widget (at once, or at its next show),
    // which the window manager takes for a new window; and then the app's activation changes
    // again, and again. The window's own X window asks for the state instead.
    setStaysAbove(*welcome_, floating);
}

bool AppWindowsQt::eventFilter(QObject* watched, QEvent* event) {
    if (auto* handle = qobject_cast<QWindow*>(watched)) {
        if (event->type() != QEvent::Close || !handle->property(kindProperty).isValid())
            return QObject::eventFilter(watched, event);
        for (QWidget* window : {welcome_.data(), settings_.data(), whatsNew_.data(), crashNote_.data()})
            if (window && window->windowHandle() == handle) {
                close(window);
                event->ignore();
                return true;
            }
        return QObject::eventFilter(watched, event);
    }
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->property(kindProperty).isValid()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        close(window);
        event->ignore();
        return true;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        if (options_.refreshOverlays) options_.refreshOverlays();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AppWindowsQt::close(QWidget* window) {
    if (window == settings_) saveSettingsFrame();
    handBackFocus(window);
    // After the window has left the screen.
    QTimer::singleShot(0, this, [this] {
        if (options_.refreshOverlays) options_.refreshOverlays();
    });
    // A window that accepts its close loses its X window, and the next show makes a new one, which
    // the window manager takes for a new window. Closing only hides it.
    window->hide();
}

void AppWindowsQt::saveSettingsFrame() {
    if (!options_.defaults || !settings_) return;
    const QRect frame = settings_->geometry();
    options_.defaults->setString(settingsFrameKey, QString("%1 %2 %3 %4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())
                                                       .toStdString());
}

void AppWindowsQt::handBackFocus(QWidget* closing) {
    QPointer<QWidget> leaving(closing);
    auto anotherVisible = [this, leaving] {
        for (QWidget* window : {settings_.data(), welcome_.data(), whatsNew_.data(), crashNote_.data()})
            if (window && window != leaving.data() && window->isVisible()) return true;
        return false;
    };
    if (!shouldHandBackFocus(anotherVisible(), options_.appActive())) return;
    QTimer::singleShot(0, this, [this, anotherVisible] {
        // A window shown meanwhile (a what's-new or crash note replacing the one that closed) keeps
        // the focus.
        if (anotherVisible()) return;
        const bool handed = options_.returnFocus && options_.returnFocus();
        if (!handed && options_.hideApp) options_.hideApp();
    });
}

std::unique_ptr<AppWindowsQt> makeAppWindows(AppWindowsOptions options) {
    return std::make_unique<AppWindowsQt>(std::move(options));
}

std::unique_ptr<StatusTray> makeStatusItem(StatusItemOptions options) {
    return std::make_unique<StatusTray>(std::move(options));
}

std::function<void()> makeGrantAccess(std::string displayName) {
    return [displayName] {
        QMessageBox box(QMessageBox::Question, "Varandel", QString::fromUtf8(Welcome::handoverQuestion),
                        QMessageBox::Cancel);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(QString::fromUtf8(Welcome::handoverDetail));
        auto* ask = box.addButton("Hand Over", QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() != ask) return;
        // Blocks until the holder has left or the wait ran out; the window-manager role takes the
        // screen on its next look.
        std::thread([displayName] { host::requestScreenHandover(displayName, 5.0); }).detach();
    };
}

QWidget* makeAboutPane(bool compositing, QWidget* parent, Settings* settings) {
    if (!settings) settings = &Settings::shared();
    brevant::ui::AboutPane::Options options;
    options.texts = aboutTexts(compositing);
    options.detailedLogging = [settings] { return settings->config().detailedLogging; };
    options.setDetailedLogging = [settings](bool on) {
        settings->modify([on](Config& config) { config.detailedLogging = on; });
    };
    return new brevant::ui::AboutPane(options, parent);
}

void setRecorderHotkeys(brevant::HotkeySuspension hotkeys) {
    brevant::ui::ShortcutRecorder::setHotkeySuspension(std::move(hotkeys));
}

} // namespace varandel::ui
