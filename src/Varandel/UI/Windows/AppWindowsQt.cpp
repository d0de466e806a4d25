// Engine headers come before any Qt header: Qt's `emit` keyword macro would rewrite their members.
#include "BrevantCore/Log.h"
#include "Varandel/Settings.h"
#include "VarandelEngine/WindowManager.h"

#include "Varandel/UI/Windows/AppWindowsQt.h"

#include "Brevant/UI/ReadingViews.h"
#include "Brevant/UI/SettingsWindow.h"
#include "Brevant/UI/ShortcutViews.h"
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

#include <thread>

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
    QWidget* window = makeWindow(title, QSize(width, height), scroll);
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
    if (whatsNew_) {
        QPointer<QWidget> old = whatsNew_;
        whatsNew_ = nullptr;
        old->close();
        old->deleteLater();
    }
    auto make = [releases](std::function<void()> close) {
        return static_cast<QWidget*>(new brevant::ui::WhatsNewView(releases, std::move(close)));
    };
    whatsNew_ = fitWindow("What's New in Varandel", static_cast<int>(AppWindowSizes::whatsNewWidth), make,
                          &whatsNew_);
    bringForward(whatsNew_);
}

void AppWindowsQt::showCrashNote(const brevant::CrashNote::Model& model) {
    if (crashNote_) {
        QPointer<QWidget> old = crashNote_;
        crashNote_ = nullptr;
        old->close();
        old->deleteLater();
    }
    auto make = [model](std::function<void()> close) {
        return static_cast<QWidget*>(new brevant::ui::CrashNoteView(model, std::move(close)));
    };
    crashNote_ = fitWindow("Varandel", static_cast<int>(AppWindowSizes::crashNoteWidth), make, &crashNote_);
    bringForward(crashNote_);
}

bool AppWindowsQt::welcomeFloats() const {
    return welcome_ && welcome_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void AppWindowsQt::setWelcomeFloating(bool floating) {
    if (!welcome_ || welcomeFloats() == floating) return;
    const bool visible = welcome_->isVisible();
    welcome_->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    // Changing the flags of a shown window hides it; it comes back where it was, not activated.
    if (visible) {
        welcome_->setAttribute(Qt::WA_ShowWithoutActivating, true);
        welcome_->show();
        welcome_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

bool AppWindowsQt::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->property(kindProperty).isValid()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        if (window == settings_) saveSettingsFrame();
        handBackFocus(window);
        // After the window has left the screen.
        QTimer::singleShot(0, this, [this] {
            if (options_.refreshOverlays) options_.refreshOverlays();
        });
        break;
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
        std::thread([displayName] { requestScreenHandover(displayName); }).detach();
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
