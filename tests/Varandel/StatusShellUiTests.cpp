// The status item, the app's windows and the kit's views, offscreen.
// Engine headers come before any Qt header: Qt's `emit` keyword macro would rewrite their members.
#include "AppCoreTestSupport.h"
#include "Brevant/Updates.h"
#include "Brevant/WhatsNew.h"
#include "Host/Foundation/MainBundle.h"
#include "Host/Foundation/WallClock.h"
#include "Varandel/Practice.h"
#include "Varandel/ReleaseNotes.h"
#include "Varandel/StatusModel.h"
#include "VarandelEngine/WindowManager.h"

#include "Brevant/UI/CoffeeButton.h"
#include "Brevant/UI/ReadingViews.h"
#include "Brevant/UI/SettingsWindow.h"
#include "Brevant/UI/ShortcutViews.h"
#include "Varandel/UI/Windows/AppWindowsQt.h"
#include "Varandel/UI/Windows/MenuBarIcon.h"
#include "Varandel/UI/Windows/StatusTray.h"
#include "Varandel/UI/Windows/WelcomeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWindow>

#include <filesystem>

namespace status_shell_ui_tests {
namespace {

using brevant::KeyCombo;
using varandel::SettingsPane;
using varandel::StatusIconState;
using varandel::StatusMenuAction;

// One application for the whole test program, offscreen.
QApplication& app() {
    // QApplication keeps a reference to argc and to the argument array for as long as it lives, so
    // these must be static and not locals.
    static int argc = 1;
    static char name[] = "StatusShellUiTests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        // The platform plugin is chosen while the application is constructed, so the variable has
        // to be set before that. The application is made on the first call and never deleted,
        // because Qt allows only one at a time and every test here shares it.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

// Where the renders are left for a look (beside the test binary).
std::filesystem::path renders() {
    auto folder = std::filesystem::current_path() / "status-shell-renders";
    std::error_code error; // tests run side by side may make it at the same time
    // The overload with an error code doesn't throw, so a folder made by another test program at
    // the same moment doesn't fail this one.
    std::filesystem::create_directories(folder, error);
    return folder;
}

// Draws a widget that may never have been shown. Polishing and activating the layout do by hand
// what showing would do; without them the children could still have unset sizes. The transparent
// ground keeps undrawn pixels apart from drawn ones.
QImage render(QWidget* widget) {
    widget->ensurePolished();
    if (widget->layout()) widget->layout()->activate();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

class UiTest : public AppCoreTest {
  protected:
    void SetUp() override {
        // Widgets can't be made without an application, so it must exist before a fixture or a
        // test creates the first one.
        app();
        AppCoreTest::SetUp();
    }
    void TearDown() override {
        // Deferred deletions and queued work of this test end here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Runs after the deferred deletions have been sent by name, because processEvents alone
        // doesn't deliver those when no event loop is running. The base class is torn down last,
        // when nothing queued by the test is left to use it.
        QCoreApplication::processEvents();
        AppCoreTest::TearDown();
    }
    // Several rounds, because an event handled in one round may queue another that is only seen in
    // the next.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// ---- Status item ----

class StatusMenuTray : public UiTest {
  protected:
    varandel::StatusFacts facts;
    std::vector<StatusMenuAction> performed;
    // The item asks the fixture for its facts each time it updates, so a test changes facts and
    // then calls update() or opens the menu. The lambdas refer to the fixture, so the tray must
    // not outlive the test. No action is bound, which keeps shortcuts out of the titles.
    std::unique_ptr<varandel::ui::StatusTray> make() {
        varandel::ui::StatusItemOptions options;
        options.facts = [this] { return facts; };
        options.bindings = [] { return varandel::Bindings{}; };
        options.perform = [this](StatusMenuAction a) { performed.push_back(a); };
        return varandel::ui::makeStatusItem(options);
    }
};

TEST_F(StatusMenuTray, TwoUpdatesWithoutChangeDrawOnceAndSetTheTooltipOnce) {
    facts.trusted = true;
    facts.running = true;
    auto tray = make(); // the first update is the item's own
    tray->update();
    // One draw for two updates: the one made during construction, and the explicit one that found
    // nothing new. The count goes to 2 only when running changes below.
    EXPECT_EQ(tray->iconDraws(), 1);
    EXPECT_EQ(tray->tooltipSets(), 1);
    EXPECT_EQ(tray->tray()->toolTip(), "Varandel is tiling");
    facts.running = false;
    tray->update();
    EXPECT_EQ(tray->iconDraws(), 2);
    EXPECT_EQ(tray->tray()->toolTip(), "Varandel is paused");
}

TEST_F(StatusMenuTray, TooltipFollowsANewWaitingVersionWhileTheDotStays) {
    facts.trusted = true;
    // running keeps its default of false, which is why the tooltip speaks of a paused state.
    facts.waiting = "1.3";
    auto tray = make();
    facts.waiting = "1.4";
    tray->update();
    // The dot was already there for 1.3, so 1.4 changes only the text and the icon isn't drawn a
    // second time.
    EXPECT_EQ(tray->iconDraws(), 1);
    EXPECT_EQ(tray->tray()->toolTip(), "Varandel is paused. Version 1.4 is available");
}

TEST_F(StatusMenuTray, MenuIsRebuiltWhenItOpensAndItsItemsAct) {
    facts.trusted = false;
    auto tray = make();
    tray->rebuildMenu();
    QStringList titles;
    QAction* grant = nullptr;
    for (QAction* action : tray->menu()->actions()) {
        titles << (action->isSeparator() ? "-" : action->text());
        // Keeps the item so that it can be triggered like a click. It is used only before the menu
        // is rebuilt below, as a rebuild may replace the action objects.
        if (action->text() == "Take Control of the Screen…") grant = action;
    }
    EXPECT_EQ(titles, (QStringList{"Needs control of the screen", "-", "Take Control of the Screen…", "-",
                                   "Settings…", "Welcome & Desktop Setup…", "About Varandel",
                                   "Check for Updates…", "-", "Quit Varandel"}));
    ASSERT_NE(grant, nullptr);
    grant->trigger();
    EXPECT_EQ(performed, (std::vector<StatusMenuAction>{StatusMenuAction::grantAccess}));

    facts.trusted = true;
    facts.running = true;
    facts.tiledCount = 1;
    // Qt sends this signal just before a menu opens. Sending it by hand tests the rebuild without
    // a screen, and the new facts reach the menu with no call to update().
    Q_EMIT tray->menu()->aboutToShow();
    EXPECT_EQ(tray->menu()->actions().front()->text(), "Tiling 1 window");
    EXPECT_FALSE(tray->menu()->actions().front()->isEnabled());
}

TEST_F(StatusMenuTray, WithoutATrayHostTheItemSaysSoOnce) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has no tray
    auto tray = make();
    tray->update();
    int told = 0;
    // The start time lies far before any real one, so every record still kept is searched. The
    // second update must not add another message, hence exactly one.
    for (const auto& record : host::LogSink::shared().recent().since(-1e18))
        if (record.message.find("no tray") != std::string::npos) ++told;
    EXPECT_EQ(told, 1);
}

class StatusMenuIcon : public UiTest {};

TEST_F(StatusMenuIcon, RendersEachLookFromItsShapes) {
    using varandel::ui::menuBarIconImage;
    const QColor ink(0, 0, 0);
    // With black ink and no dot the looks differ in their alpha values, which is what the checks
    // below read.
    auto tiling = menuBarIconImage(StatusIconState::tiling, false, ink);
    auto paused = menuBarIconImage(StatusIconState::paused, false, ink);
    auto needs = menuBarIconImage(StatusIconState::needsPermission, false, ink);
    auto dotted = menuBarIconImage(StatusIconState::tiling, true, ink);
    ASSERT_EQ(tiling.size(), QSize(20, 16));
    // The middle column's body (x 8.5–11.5, rows 5–11.5 from the top): solid when tiling, dim when
    // paused; no column but the exclamation mark's bar without control of the screen.
    EXPECT_EQ(qAlpha(tiling.pixel(10, 8)), 255);
    // The dim ink has 40 % opacity: 0.4 × 255 = 102. The tolerance of 2 allows for rounding while
    // drawing.
    EXPECT_NEAR(qAlpha(paused.pixel(10, 8)), 102, 2);
    // The mark's bar spans y 6.6 to 11.5 counted from below, which in a picture 16 high is 4.5 to
    // 9.4 from the top. Row 7 lies well inside it, and so does column 10 between x 9 and 11.
    EXPECT_EQ(qAlpha(needs.pixel(10, 7)), 255);
    // The middle column's upper cap (x 7.8–12.2, row 4) is there when tiling, gone beside the mark.
    EXPECT_EQ(qAlpha(tiling.pixel(8, 4)), 255);
    EXPECT_EQ(qAlpha(needs.pixel(8, 4)), 0);
    // The top rail at x 14 is solid; with the dot a clear ring cuts through it, and the dot is solid.
    EXPECT_EQ(qAlpha(tiling.pixel(14, 2)), 255);
    // The dot's centre is at x 17 and 16 − 13 = 3 from the top. The middle of pixel (14, 2) is
    // about 2.5 away, beyond the dot's radius of 2 and within the clear oval's 3.5, so it falls in
    // the ring. Pixel (17, 3) is less than 1 away and lies in the dot.
    EXPECT_EQ(qAlpha(dotted.pixel(14, 2)), 0);
    EXPECT_EQ(qAlpha(dotted.pixel(17, 3)), 255);
    auto big = menuBarIconImage(StatusIconState::tiling, true, ink, 4);
    // The last argument is a scale: 20 × 4 = 80 and 16 × 4 = 64. The larger pictures are only
    // saved for looking at.
    EXPECT_EQ(big.size(), QSize(80, 64));
    for (auto [image, name] :
         {std::pair{big, "tiling-dot"},
          std::pair{menuBarIconImage(StatusIconState::paused, false, ink, 4), "paused"},
          std::pair{menuBarIconImage(StatusIconState::needsPermission, false, ink, 4), "needs"}})
        image.save(QString::fromStdString((renders() / (std::string("icon-") + name + ".png")).string()));
}

// ---- App windows ----

class AppWindows : public UiTest {
  protected:
    bool active = true;
    int focusBacks = 0;
    // What returnFocus answers: true when a managed window took the focus, false when there was
    // none to take it.
    bool focusHanded = true;
    int hides = 0;
    int refreshes = 0;
    // The visible height of the screen, read anew each time through the options, so a test can
    // change it between two windows. No value stands for an unknown screen.
    std::optional<double> screen = 1000.0;
    std::vector<SettingsPane> panesMade;
    // Fixed sources, as these tests look at the windows and not at the state. The other three are
    // left empty.
    varandel::StatusModel status{
        varandel::StatusModel::Sources{[] { return false; }, [] { return false; }, {}, {}, {}}};
    varandel::Practice practice;

    // Every callback only counts or records, so the tests can see what the windows asked for
    // without a window manager. The fields are read when a callback runs, so setting active or
    // focusHanded after make() still takes effect.
    std::unique_ptr<varandel::ui::AppWindowsQt> make() {
        varandel::ui::AppWindowsOptions options;
        options.settingsPane = [this](SettingsPane pane, QWidget* parent) {
            // Notes each pane as it is made and not as it is shown, so the list also tells whether
            // a pane was built without need.
            panesMade.push_back(pane);
            auto* label = new QLabel(parent);
            label->setText(QString::fromStdString(std::string(varandel::toString(pane))));
            return label;
        };
        options.status = &status;
        options.returnFocus = [this] {
            ++focusBacks;
            return focusHanded;
        };
        options.hideApp = [this] { ++hides; };
        options.refreshOverlays = [this] { ++refreshes; };
        options.practice = &practice;
        options.screenVisibleHeight = [this] { return screen; };
        options.appActive = [this] { return active; };
        return varandel::ui::makeAppWindows(options);
    }
};

TEST_F(AppWindows, ShowWelcomeTwiceGivesOneWindowMeasuredOnce) {
    auto windows = make();
    windows->showWelcome();
    QWidget* first = windows->welcomeWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Welcome to Varandel");
    EXPECT_EQ(first->width(), 620);
    windows->showWelcome();
    EXPECT_EQ(windows->welcomeWindow(), first);
    // Finding the right height takes a page made just for measuring. The second show reuses the
    // window and must not measure again.
    EXPECT_EQ(windows->measurements(), 1);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(AppWindows, SettingsWindowSwitchesPaneInTheSameWindow) {
    auto windows = make();
    windows->showSettings(SettingsPane::general);
    QWidget* window = windows->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Varandel Settings");
    EXPECT_EQ(window->size(), QSize(780, 580));
    windows->showSettings(SettingsPane::about);
    // The second call changes the pane within the open window; a new window would lose the place
    // and size the user gave it.
    EXPECT_EQ(windows->settingsWindow(), window);
    EXPECT_EQ(windows->settingsFrame()->detailTitle(), "About");
    EXPECT_EQ(panesMade, (std::vector<SettingsPane>{SettingsPane::general, SettingsPane::about}));
}

TEST_F(AppWindows, SettingsWindowKeepsTheFrameTheUserGaveIt) {
    auto defaults = std::make_shared<host::InMemoryDefaults>();
    // Most callbacks are left out here, so the windows also have to work without a pane factory, a
    // focus callback or a status model.
    varandel::ui::AppWindowsOptions options;
    options.appActive = [] { return true; };
    options.defaults = defaults;
    {
        // The inner scope ends the first set of windows, so the frame that the second set uses can
        // only have come from the stored defaults.
        auto windows = varandel::ui::makeAppWindows(options);
        windows->showSettings(SettingsPane::general);
        windows->settingsWindow()->setGeometry(40, 50, 700, 500);
        windows->settingsWindow()->close();
    }
    // Stored on closing as x, y, width and height with spaces between them.
    EXPECT_EQ(defaults->string(varandel::ui::AppWindowsQt::settingsFrameKey), "40 50 700 500");
    auto windows = varandel::ui::makeAppWindows(options);
    windows->showSettings(SettingsPane::about);
    EXPECT_EQ(windows->settingsWindow()->geometry(), QRect(40, 50, 700, 500));
    // A frame off every screen is not restored.
    defaults->setString(varandel::ui::AppWindowsQt::settingsFrameKey, "90000 90000 700 500");
    auto other = varandel::ui::makeAppWindows(options);
    other->showSettings(SettingsPane::about);
    // With the stored place off every screen its size is dropped too, and the window opens at the
    // default 780 by 580. Otherwise it could open where nobody can reach it.
    EXPECT_EQ(other->settingsWindow()->size(), QSize(780, 580));
}

TEST_F(AppWindows, ClosingTheSettingsWindowWhileTheWelcomeWindowShowsHandsNoFocusBack) {
    auto windows = make();
    windows->showWelcome();
    windows->showSettings(SettingsPane::general);
    windows->settingsWindow()->close();
    settle();
    // The welcome window still shows, so the app keeps the focus. Only closing that one as well,
    // the last of the two, hands it back, and exactly once.
    EXPECT_EQ(focusBacks, 0);
    windows->welcomeWindow()->close();
    settle();
    EXPECT_EQ(focusBacks, 1);
    // Focus was handed to a managed window, so there is no need to hide the app.
    EXPECT_EQ(hides, 0);
    EXPECT_GT(refreshes, 0);
}

TEST_F(AppWindows, ANoteReplacingTheLastWindowKeepsTheFocus) {
    auto windows = make();
    brevant::CrashNote::Model model{brevant::CrashNote::Model::Kind::crash, "0.7.4", "summary"};
    windows->showCrashNote(model);
    windows->showCrashNote(model); // closes the first, then shows the second
    // For a moment between the two notes no window shows. The decision about the focus must wait
    // until the queued work runs; taken at the moment of closing, it would find no window and hand
    // the focus away from the second note.
    settle();
    EXPECT_EQ(focusBacks, 0);
    EXPECT_EQ(hides, 0);
    windows->crashNoteWindow()->close();
    settle();
    EXPECT_EQ(focusBacks, 1);
}

TEST_F(AppWindows, ClosingTheLastWindowWithNoManagedFocusHidesTheApp) {
    // With no managed window to take the focus, hiding the app is the second choice. The handover
    // is still tried first, so both counters end at 1.
    focusHanded = false;
    auto windows = make();
    windows->showSettings(SettingsPane::general);
    windows->settingsWindow()->close();
    settle();
    EXPECT_EQ(focusBacks, 1);
    EXPECT_EQ(hides, 1);
}

TEST_F(AppWindows, ClosingTheLastWindowWhileAnotherAppIsActiveChangesNothing) {
    auto windows = make();
    windows->showSettings(SettingsPane::general);
    // Set after the window opened, so the state at the time of closing is what counts. Neither a
    // handover nor hiding may happen, or the app would pull the focus away from the one in use.
    active = false;
    windows->settingsWindow()->close();
    settle();
    EXPECT_EQ(focusBacks, 0);
    EXPECT_EQ(hides, 0);
}

TEST_F(AppWindows, WelcomeFloatsWhileTheAppIsInactiveUntilSettingsShow) {
    // An inactive app can't count on its window coming to the front, so the welcome window is kept
    // above the others. Showing the settings ends that, but it must leave the welcome window open.
    active = false;
    auto windows = make();
    windows->showWelcome();
    EXPECT_TRUE(windows->welcomeFloats());
    windows->showSettings(SettingsPane::setup);
    EXPECT_FALSE(windows->welcomeFloats());
    EXPECT_TRUE(windows->welcomeWindow()->isVisible());
}

// The welcome window reads the desktop's setup when it shows, and then once a second while it
// shows: never for a page made only to be measured, never while hidden. Floating, stopping and
// showing again keep the window and its native window.
class AppWindowsOnce : public AppWindows {
  protected:
    // Like make(), but with setup checks that count how often they are asked for. The empty result
    // means no problems, so any waiting left in these tests comes from the status, which has
    // neither control nor tiling.
    std::unique_ptr<varandel::ui::AppWindowsQt> makeCounting() {
        varandel::ui::AppWindowsOptions options;
        options.settingsPane = [](SettingsPane, QWidget* parent) { return new QLabel(parent); };
        options.status = &status;
        options.practice = &practice;
        options.screenVisibleHeight = [this] { return screen; };
        options.appActive = [this] { return active; };
        options.setupChecks = [this] {
            ++reads;
            return std::vector<varandel::SetupCheck>{};
        };
        return varandel::ui::makeAppWindows(options);
    }
    int reads = 0;
};

TEST_F(AppWindowsOnce, SetupIsReadWhenTheWelcomeWindowShowsAndNotWhileHidden) {
    auto windows = makeCounting();
    windows->showWelcome();
    EXPECT_EQ(reads, 1) << "one read as it shows; none for the page measured before";
    QWidget* window = windows->welcomeWindow();
    // winId gives the handle of the window system's own window. The same value later shows that
    // the window was hidden and shown again, not made anew.
    const WId native = window->winId();
    EXPECT_TRUE(windows->welcomeView()->timerRunning());

    window->close();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(windows->welcomeView()->timerRunning());
    // Closing neither reads the setup nor leaves the timer running, so the count rises to 2 only
    // with the next show.
    EXPECT_EQ(reads, 1);

    windows->showWelcome();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(windows->welcomeWindow(), window);
    EXPECT_EQ(window->winId(), native);
}

TEST_F(AppWindowsOnce, FloatingAndStoppingKeepTheWelcomeWindowsNativeWindow) {
    active = false;
    auto windows = makeCounting();
    windows->showWelcome();
    ASSERT_TRUE(windows->welcomeFloats());
    QWidget* window = windows->welcomeWindow();
    const WId native = window->winId();

    windows->showSettings(SettingsPane::setup); // the settings come in front: no more floating
    EXPECT_FALSE(windows->welcomeFloats());
    EXPECT_TRUE(window->isVisible());
    // Changing window flags through Qt's setWindowFlags hides a widget and can give it a new
    // native window. The unchanged id and visibility show that floating ends without that.
    EXPECT_EQ(window->winId(), native);
    window->close();
    windows->showWelcome();
    EXPECT_EQ(windows->welcomeWindow(), window);
    EXPECT_EQ(window->winId(), native);
    // One read for each of the two shows; opening the settings in between adds none.
    EXPECT_EQ(reads, 2);
}

// Builds a single release with count features of equal length, so the count alone controls how
// tall the content gets. Ids and titles are numbered to keep the rows distinct.
std::vector<brevant::WhatsNew::Release> manyFeatures(int count) {
    brevant::WhatsNew::Release release{"0.7.4", {}};
    for (int i = 0; i < count; ++i)
        release.features.push_back({"f" + std::to_string(i),
                                    "star",
                                    "Feature " + std::to_string(i),
                                    "A feature with a sentence or two that explains it.",
                                    {},
                                    std::nullopt});
    return {release};
}

TEST_F(AppWindows, ContentTallerThanTheScreenIsCappedAndScrolls) {
    screen = 600.0;
    auto windows = make();
    // 40 features need far more than the screen of 600 has, so the window gets the cap of 600 − 40
    // = 560 and the rest is reached by scrolling.
    windows->showWhatsNew(manyFeatures(40));
    // The whole window, title bar included.
    EXPECT_EQ(windows->whatsNewWindow()->frameGeometry().height(), 560);
    EXPECT_NE(windows->whatsNewWindow()->findChild<QScrollArea*>(), nullptr);
    screen = std::nullopt;
    windows->showWhatsNew(manyFeatures(40));
    // With no screen known the fixed cap of 760 applies. The same call with the same content gives
    // another height, so the cap is worked out again at each show.
    EXPECT_EQ(windows->whatsNewWindow()->frameGeometry().height(), 760);
}

TEST_F(AppWindows, ShortContentGivesAWindowOfItsOwnHeight) {
    auto windows = make();
    windows->showWhatsNew(manyFeatures(1));
    const int height = windows->whatsNewWindow()->height();
    // The exact height depends on the fonts of the machine, so only a wide range is checked: well
    // below what many features would need, yet tall enough to hold the heading, one row and the
    // button.
    EXPECT_LT(height, 900);
    EXPECT_GT(height, 150);
}

// ---- Welcome window ----

class WelcomeWindow : public UiTest {
  protected:
    bool trusted = false;
    bool running = false;
    std::vector<varandel::SetupCheck> checks;
    // Reads trusted and running from the fields above. A test may change them and then either
    // reload the view, which looks again, or call status.update(), which tells the view.
    varandel::StatusModel status{
        varandel::StatusModel::Sources{[this] { return running; }, [this] { return trusted; }, {}, {}, {}}};
    varandel::Practice practice;
    int grants = 0;
    int setups = 0;
    int closes = 0;
    // Holds the callback that the page handed over for setup changes. It stays empty unless
    // make(true) was used, and calling it plays the part of the announcement.
    std::function<void()> announce;

    // `announced`: the page hears of setup changes that announce themselves.
    std::unique_ptr<varandel::ui::WelcomeView> make(bool announced = false) {
        varandel::ui::WelcomeView::Options options;
        if (announced) options.onSetupChange = [this](std::function<void()> changed) { announce = changed; };
        options.status = &status;
        options.setupChecks = [this] { return checks; };
        options.grantAccess = [this] { ++grants; };
        options.openSetup = [this] { ++setups; };
        options.practice = &practice;
        return std::make_unique<varandel::ui::WelcomeView>(options, [this] { ++closes; });
    }
    // Leaves ok at its default, which counts as failing. Only the id matters for the tests here,
    // since it decides whether the row is a warning.
    static varandel::SetupCheck failing(const std::string& id) {
        varandel::SetupCheck c;
        c.id = id;
        return c;
    }
};

TEST_F(WelcomeWindow, BeforeControlStepOneExplainsAndTheButtonReadsClose) {
    auto view = make();
    // isHidden tells whether the button itself was hidden, so it gives the right answer although
    // the page was never shown. isVisible would be false either way.
    EXPECT_FALSE(view->grantButton()->isHidden());
    EXPECT_EQ(view->grantButton()->text(), "Grant Access…");
    EXPECT_EQ(view->closeButton()->text(), "Close");
    view->grantButton()->click();
    EXPECT_EQ(grants, 1);
    // Control granted and tiling: the green label and "Done", at the next reload.
    trusted = true;
    running = true;
    view->reload();
    EXPECT_TRUE(view->grantButton()->isHidden());
    EXPECT_EQ(view->controlLabel()->text(), "✓ Control of the screen granted. Varandel is tiling.");
    EXPECT_EQ(view->closeButton()->text(), "Done");
}

TEST_F(WelcomeWindow, SetupWarningsLeaveTheControlCheckAside) {
    // The control check fails but is not counted, as the page's first step already deals with it.
    // That gives 0, 1 and 2 warnings for the three lists, and so the positive text, the singular
    // and the plural.
    checks = {failing("ax")};
    auto view = make();
    EXPECT_EQ(view->setupLabel()->text(), "✓ Your desktop is set up well for Varandel.");
    checks = {failing("ax"), failing("others")};
    view->reload();
    EXPECT_EQ(view->setupLabel()->text(), "⚠ 1 setting could get in the way.");
    checks = {failing("others"), failing("compositor")};
    view->reload();
    EXPECT_EQ(view->setupLabel()->text(), "⚠ 2 settings could get in the way.");
    EXPECT_EQ(view->setupButton()->text(), "Open Desktop Setup");
    view->setupButton()->click();
    EXPECT_EQ(setups, 1);
}

TEST_F(WelcomeWindow, TheSeventhPracticeItemSwitchesTheTextAtOnce) {
    auto view = make();
    const varandel::Action actions[] = {varandel::Action::focusLeft, varandel::Action::moveLeft,
                                        varandel::Action::wider,     varandel::Action::stackLeft,
                                        varandel::Action::overview,  varandel::Action::jumpLabels};
    for (auto a : actions)
        practice.tried(a);
    EXPECT_TRUE(view->practiceLabel()->text().startsWith("Each one ticks off as you do it."));
    // There is no reload here: the page listens to the practice list, so the label changes as soon
    // as the seventh item is done.
    practice.tried(varandel::Action::toggleScratchpad);
    EXPECT_TRUE(view->practiceLabel()->text().startsWith("That's the basics. Swipe sideways with 3 fingers"));
    // A change of the settings reaches the label by itself as well, so the finger count in the
    // text never lags behind the one in use.
    settings().modify([](varandel::Config& c) { c.swipeFingers = 4; });
    EXPECT_TRUE(view->practiceLabel()->text().startsWith("That's the basics. Swipe sideways with 4 fingers"));
}

TEST_F(WelcomeWindow, DoneCompletesOnboardingAndCloses) {
    trusted = running = true;
    auto view = make();
    EXPECT_FALSE(settings().config().hasCompletedOnboarding);
    // One click does two things: it records in the settings that onboarding is complete, so that
    // this is remembered, and it asks the owner to close the window.
    view->closeButton()->click();
    EXPECT_TRUE(settings().config().hasCompletedOnboarding);
    EXPECT_EQ(closes, 1);
}

TEST_F(WelcomeWindow, RefreshesOnceASecondOnlyWhileShown) {
    auto view = make();
    EXPECT_FALSE(view->timerRunning());
    // The timer depends on being shown, but not on that alone: with no control and no tiling there
    // is still something to wait for here.
    view->show();
    EXPECT_TRUE(view->timerRunning());
    view->hide();
    EXPECT_FALSE(view->timerRunning());
}

// An idle app with its welcome window open wakes for nothing once there is nothing left to wait
// for; anything still to come or to be fixed brings the refresh back.
TEST_F(WelcomeWindow, RefreshesOnlyWhileSomethingIsStillToComeOrToBeFixed) {
    struct Case {
        bool trusted, running;
        bool problem;
        bool refreshing;
    };
    // Only the first case, with control, tiling and no problem, has nothing left to wait for. Each
    // of the others misses one or two of these and must keep the refresh going.
    for (const Case c : {Case{true, true, false, false}, Case{false, false, false, true},
                         Case{true, false, false, true}, Case{true, true, true, true}}) {
        trusted = c.trusted;
        running = c.running;
        checks = c.problem ? std::vector<varandel::SetupCheck>{failing("compositor")}
                           : std::vector<varandel::SetupCheck>{};
        // Each case gets a page of its own, so neither the timer nor the texts of the case before
        // can affect it.
        auto view = make();
        view->show();
        EXPECT_EQ(view->timerRunning(), c.refreshing)
            << "trusted " << c.trusted << ", running " << c.running << ", problem " << c.problem;
    }
    // The problem fixed: the next refresh finds nothing left and stops; tiling stopping starts it.
    trusted = running = true;
    checks = {failing("compositor")};
    auto view = make();
    view->show();
    checks.clear();
    // Does what the next tick of the timer would do, without waiting a second. Finding nothing
    // left to fix, the page stops its own timer.
    view->reload();
    EXPECT_FALSE(view->timerRunning());
    running = false;
    // With the timer stopped, only the status model's message can wake the page. It must start the
    // timer again from there, or the page would go stale.
    status.update();
    EXPECT_TRUE(view->timerRunning());
    view->hide();
    EXPECT_FALSE(view->timerRunning());
}

// A compositing manager coming or going is announced, so a missing one needs no refresh; another
// window manager running is seen only by looking again.
TEST_F(WelcomeWindow, AnnouncedProblemsAreFollowedByTheirAnnouncement) {
    trusted = running = true;
    checks = {failing("compositor")};
    // Here the compositor problem alone needs no timer, since its end will be announced. Without
    // the callback, as in the test before, the same problem keeps the timer running.
    auto view = make(true);
    view->show();
    EXPECT_FALSE(view->timerRunning());
    EXPECT_TRUE(view->setupLabel()->text().startsWith("⚠"));
    ASSERT_TRUE(announce);
    checks.clear();
    // The announcement alone brings the page up to date; there is neither a reload nor a timer in
    // between.
    announce();
    EXPECT_TRUE(view->setupLabel()->text().startsWith("✓")) << view->setupLabel()->text().toStdString();

    checks = {failing("others")};
    auto polled = make(true);
    polled->show();
    // No announcement covers another window manager, so being connected to the callback is not
    // enough and the page has to keep looking.
    EXPECT_TRUE(polled->timerRunning());
}

TEST_F(WelcomeWindow, RendersOffscreen) {
    trusted = true;
    checks = {failing("compositor")};
    auto view = make();
    practice.tried(varandel::Action::focusLeft);
    view->setFixedWidth(620);
    // A widget whose height doesn't depend on its width answers −1 to heightForWidth, and then the
    // size hint is used. 620 is the width of the real welcome window.
    view->resize(620, view->heightForWidth(620) > 0 ? view->heightForWidth(620) : view->sizeHint().height());
    auto image = render(view.get());
    image.save(QString::fromStdString((renders() / "welcome.png").string()));
    ASSERT_GT(image.height(), 400);
    // Something is drawn: the picture's accent column sits in the middle of the 92-point strip.
    std::set<QRgb> colours;
    // Every fourth pixel in both directions is enough to tell a drawn page from a blank one and
    // keeps the loop short.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    // A blank page would give a single colour. The limit is kept low because the exact shades
    // depend on fonts and smoothing.
    EXPECT_GT(colours.size(), 20u);
}

// ---- Practice list ----

class PracticeListView : public UiTest {};

TEST_F(PracticeListView, ChipsFollowTheBindingsAndRowsTheirDoneState) {
    varandel::Practice practice;
    constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;
    settings().modify([](varandel::Config& c) {
        // The keys 123 and 124 are shown as Left and Right. The two bindings differ by Shift at
        // first, so the chip can't share one set of modifiers between them.
        c.bindings["focusLeft"] = {KeyCombo(123, ctrlOpt)};
        c.bindings["focusRight"] = {KeyCombo(124, ctrlOpt | KeyCombo::shift)};
        c.bindings["toggleScratchpad"] = {};
    });
    varandel::ui::PracticeListView list(practice, settings());
    using Item = varandel::Practice::Item;
    // Different modifiers, so both shortcuts are written out in full. Once they match, at the end
    // of this test, the modifiers are written once and the keys joined: "Ctrl+Alt+Left / Right".
    EXPECT_EQ(list.chipText(Item::focus), "Ctrl+Alt+Left  Ctrl+Alt+Shift+Right");
    // An empty list of combos gives a text instead of an empty chip, and the same words go to
    // assistive technology.
    EXPECT_EQ(list.chipText(Item::scratchpad), "No shortcut");
    EXPECT_EQ(list.chipAccessibility(Item::scratchpad), "No shortcut");
    EXPECT_EQ(list.rowValue(Item::focus), "Not yet");
    // Any action that belongs to an item ticks it off. focus3 is not one of the two shown in the
    // chip and still completes the focus row.
    practice.tried(varandel::Action::focus3);
    EXPECT_EQ(list.rowValue(Item::focus), "Done");
    settings().modify(
        [](varandel::Config& c) { c.bindings["focusRight"] = {KeyCombo(124, 0x1000 | 0x800)}; });
    EXPECT_EQ(list.chipText(Item::focus), "Ctrl+Alt+Left / Right");
}

// ---- Settings window frame ----

class SettingsWindow : public UiTest {};

TEST_F(SettingsWindow, SidebarListsThePanesAndTheDetailFollowsTheSelection) {
    std::vector<int> made;
    brevant::ui::SettingsWindow window({{"General", "x"}, {"Layout", "y"}, {"About", "z"}}, 180,
                                       [&](int index, QWidget* parent) {
                                           // Records each call of the factory, which shows when
                                           // panes are made and whether one is made twice.
                                           made.push_back(index);
                                           return new QLabel(QString::number(index), parent);
                                       });
    EXPECT_EQ(window.sidebar()->count(), 3);
    EXPECT_EQ(window.sidebar()->item(2)->text(), "About");
    EXPECT_EQ(window.sidebar()->width(), 180);
    EXPECT_EQ(window.detailTitle(), "General");
    window.setCurrent(2);
    EXPECT_EQ(window.current(), 2);
    EXPECT_EQ(window.sidebar()->currentRow(), 2);
    EXPECT_EQ(window.detailTitle(), "About");
    // The other direction: choosing a row in the sidebar changes the frame's current pane, just as
    // setCurrent moves the row.
    window.sidebar()->setCurrentRow(1);
    EXPECT_EQ(window.current(), 1);
    EXPECT_EQ(window.detailTitle(), "Layout");
    window.setCurrent(2);
    // Panes are made when first shown and then kept. General is made at once, About and Layout
    // when chosen, and the return to About makes nothing new.
    EXPECT_EQ(made, (std::vector<int>{0, 2, 1}));
}

TEST_F(SettingsWindow, AnEmptySelectionKeepsThePane) {
    brevant::ui::SettingsWindow window({{"General", ""}, {"About", ""}}, 200, {});
    window.setCurrent(1);
    // Row −1 is how a list says that nothing is selected. The frame ignores it and puts the
    // selection back, so the sidebar and the detail never disagree. The empty factory shows that a
    // frame can also live without panes.
    window.sidebar()->setCurrentRow(-1);
    EXPECT_EQ(window.current(), 1);
    EXPECT_EQ(window.sidebar()->currentRow(), 1);
}

TEST_F(SettingsWindow, FooterWrapsAsPlainText) {
    brevant::ui::SettingsFooter footer("<b>not bold</b> and a long sentence that wraps");
    // A label left to guess would treat the tags as markup and show bold text. Plain text keeps
    // whatever is passed in exactly as written.
    EXPECT_EQ(footer.textFormat(), Qt::PlainText);
    EXPECT_TRUE(footer.wordWrap());
    EXPECT_EQ(footer.contentsMargins(), QMargins(10, 0, 10, 0));
}

// ---- Shortcut recorder ----

class ShortcutRecorderView : public UiTest {
  protected:
    int suspended = 0;
    int resumed = 0;
    int beeps = 0;
    void SetUp() override {
        UiTest::SetUp();
        // Both hooks belong to the class and not to one recorder, so they apply to every recorder
        // made during the test.
        brevant::ui::ShortcutRecorder::setHotkeySuspension({[this] { ++suspended; }, [this] { ++resumed; }});
        brevant::ui::ShortcutRecorder::setBeepForTesting([this] { ++beeps; });
    }
    void TearDown() override {
        // The hooks refer to this fixture, so they must be cleared before it is gone; otherwise a
        // recorder in a later test would call into a destroyed object.
        brevant::ui::ShortcutRecorder::setHotkeySuspension({});
        brevant::ui::ShortcutRecorder::setBeepForTesting({});
        UiTest::TearDown();
    }
    // sendEvent delivers at once and passes through the application's event filters, so a recorder
    // listening there sees a key that was sent to some other widget.
    static void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(to, &event);
    }
};

TEST_F(ShortcutRecorderView, RecordsControlShiftAAndSuspendsHotKeysWhileShown) {
    std::vector<KeyCombo> recorded;
    int cancels = 0;
    QWidget window;
    auto* recorder = new brevant::ui::ShortcutRecorder([&](KeyCombo c) { recorded.push_back(c); },
                                                       [&] { ++cancels; }, &window);
    QLabel other(&window); // any widget of the app: the recorder takes every key
    window.show();
    EXPECT_EQ(suspended, 1);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(recorder->text(), "Type shortcut…");
    // Shift alone only makes a capital letter, so it can't form a shortcut: the recorder beeps and
    // goes on waiting. The same holds for a key with no modifier at all.
    press(&other, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(recorded.empty());
    press(&other, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(beeps, 2);
    press(&other, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(recorded.size(), 1u);
    // A has the key code 0, and 4608 = 4096 + 512 is Control plus Shift.
    EXPECT_EQ(recorded[0], KeyCombo(0, 4608));
    // Escape cancels even with Control held, although Control with another key would have been
    // recorded.
    press(&other, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(cancels, 1);
    window.hide();
    // Suspending and resuming come in pairs: one call when the recorder shows and one when it
    // hides. A missing resume would leave the app's hot keys dead.
    EXPECT_EQ(resumed, 1);
    // Hidden, it takes no keys.
    press(&other, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(ShortcutRecorderView, FieldShowsRecordChipAndTakenWarning) {
    // The combination that the field will be told is in use. It is the same one that the key press
    // below produces.
    KeyCombo taken(0, KeyCombo::control | KeyCombo::option);
    QWidget window;
    auto* field = new brevant::ui::ShortcutField(
        "Focus Left", std::nullopt, [&](const KeyCombo& c) { return c == taken; }, &window);
    window.show();
    ASSERT_NE(field->recordButton(), nullptr);
    EXPECT_EQ(field->chip(), nullptr);
    // The accessible name is built from the label in lower case, so "Focus Left" reads naturally
    // within the sentence.
    EXPECT_EQ(field->recordButton()->accessibleName(), "Record a shortcut to focus left");
    EXPECT_TRUE(field->warning()->isHidden());
    field->recordButton()->click();
    ASSERT_TRUE(field->recording());
    EXPECT_EQ(suspended, 1);
    press(field->recorder(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    // Recording ends inside the recorder's own key handling, so the views are given time for
    // queued work before the field is checked for its new parts.
    settle();
    EXPECT_FALSE(field->recording());
    EXPECT_EQ(resumed, 1);
    // A combination already in use is still accepted. The field only warns about it, and the
    // choice remains with the user.
    ASSERT_EQ(field->combo(), taken);
    ASSERT_NE(field->chip(), nullptr);
    EXPECT_EQ(field->chip()->text(), "Ctrl+Alt+A");
    EXPECT_FALSE(field->warning()->isHidden());
    EXPECT_EQ(field->warning()->text(), "Varandel already uses these keys for another shortcut.");
    field->chip()->removeButton()->click();
    settle();
    EXPECT_FALSE(field->combo());
    // The warning belongs to the combination and goes with it, and the button to record a new one
    // comes back.
    EXPECT_TRUE(field->warning()->isHidden());
    EXPECT_NE(field->recordButton(), nullptr);
}

// ---- Donation button ----

class CoffeeButtonView : public UiTest {};

TEST_F(CoffeeButtonView, BothLooksRenderTheirBluesAndTheLinkOpensThePage) {
    brevant::ui::CoffeeButton button;
    button.resize(button.sizeHint());
    button.setDark(false);
    // The dark look is set by hand, so both pictures come from the same button and don't depend on
    // the theme of the machine.
    auto light = render(&button);
    button.setDark(true);
    auto dark = render(&button);
    light.save(QString::fromStdString((renders() / "coffee-light.png").string()));
    dark.save(QString::fromStdString((renders() / "coffee-dark.png").string()));
    // Near the button's left edge, a little below its top: the gradient's upper part.
    const QPoint probe((button.width() - (button.sizeHint().width() - 24)) / 2 + 6, 12);
    const QColor l = light.pixelColor(probe);
    const QColor d = dark.pixelColor(probe);
    EXPECT_GT(l.blue(), 230);
    EXPECT_LT(l.red(), 100);
    EXPECT_GT(d.red(), l.red()); // the dark look's blues are brighter
    EXPECT_GT(d.green(), l.green());
    std::vector<QString> opened;
    // Catches the address so that the click doesn't start a real browser.
    brevant::ui::CoffeeButton::setOpenForTesting([&](const QString& url) { opened.push_back(url); });
    button.click();
    // The hook refers to the local vector and is kept by the class, so it has to be removed before
    // this test returns.
    brevant::ui::CoffeeButton::setOpenForTesting({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].startsWith("https://"));
    EXPECT_EQ(button.accessibleName(), "Buy me a coffee");
}

TEST_F(CoffeeButtonView, HoveringLiftsTheButton) {
    brevant::ui::CoffeeButton button;
    button.resize(button.sizeHint());
    button.setDark(false);
    auto rest = render(&button);
    // The second argument turns the animation off, so the progress is 1 at once and the picture
    // can be taken without waiting.
    button.setHovering(true, false);
    auto lifted = render(&button);
    EXPECT_TRUE(button.hovering());
    EXPECT_DOUBLE_EQ(button.hoverProgress(), 1);
    EXPECT_NE(rest, lifted);
    button.setHovering(false, false);
    // After the hover ends the picture must match the first one pixel for pixel, so no trace of
    // the lift is left.
    EXPECT_EQ(render(&button), rest);
}

// ---- About pane ----

class AboutPaneView : public UiTest {
  protected:
    brevant::Updates updates{std::make_shared<brevant::NullUpdater>()};
    // Timers are collected with their delay and not started. A test runs one by calling its
    // function, so nothing here has to wait.
    std::vector<std::pair<double, std::function<void()>>> timers;
    std::vector<std::string> copied;
    // The report is delivered at once and the clipboard is a vector, so a click on Copy has
    // finished all its work by the time click() returns.
    brevant::ui::AboutPane::Options options() {
        brevant::ui::AboutPane::Options o;
        o.texts = {"A scrolling window manager for X11.", "Requires an X11 session", "the strips",
                   "Windows appear by app name, never by title.", "focus, layout, drags"};
        o.updates = &updates;
        o.report = [](auto done) { done("the report"); };
        o.copy = [this](const std::string& text) { copied.push_back(text); };
        o.after = [this](double s, std::function<void()> f) { timers.emplace_back(s, f); };
        return o;
    }
};

TEST_F(AboutPaneView, UnconfiguredUpdaterAndMissingBuild) {
    brevant::ui::AboutPane pane(options());
    // isVisible is false for every child of a pane that isn't shown, so without this the two
    // checks below would pass for any pane.
    pane.show();
    EXPECT_TRUE(pane.versionLine().startsWith("Version "));
    // The question mark takes the place of the build number when there is none.
    EXPECT_TRUE(pane.versionLine().endsWith(" (?)"));
    EXPECT_FALSE(pane.updatesNote()->isHidden());
    EXPECT_EQ(pane.updatesNote()->text(), "This build doesn't check for updates.");
    EXPECT_FALSE(pane.checkAutomatically()->isVisible());
    EXPECT_FALSE(pane.checkNowButton()->isVisible());
    EXPECT_TRUE(
        pane.troubleshootingFooter().contains("(focus, layout, drags). In a terminal, varandel diagnostics"));
}

// A configured updater that keeps its settings in memory.
class ConfiguredUpdater final : public brevant::Updater {
  public:
    bool isConfigured() const override { return true; }
    void start(Delegate) override { started = true; }
    void checkNow() override { ++checks; }
    // Checking is possible only after start() was called, so a test that forgets to start the
    // updates sees a disabled button.
    bool canCheck() const override { return started; }
    bool checksAutomatically() const override { return automatic; }
    void setChecksAutomatically(bool on) override { automatic = on; }
    bool installsAutomatically() const override { return installs; }
    void setInstallsAutomatically(bool on) override { installs = on; }
    std::optional<double> lastChecked() const override { return last; }
    bool started = false;
    bool automatic = true;
    bool installs = false;
    int checks = 0;
    std::optional<double> last;
};

TEST_F(AboutPaneView, ConfiguredUpdaterShowsItsSettingsAndTheInstallToggleFollowsTheCheckToggle) {
    auto updater = std::make_shared<ConfiguredUpdater>();
    // Five seconds more than two hours, so the age is clearly past the second full hour and reads
    // "2 hours ago".
    updater->last = host::WallClock::now() - 2 * 3600 - 5;
    brevant::Updates configured(updater);
    // Needed before the pane is made: the updater can check only once it has been started, and the
    // button below is expected to be enabled.
    configured.start();
    auto o = options();
    o.updates = &configured;
    brevant::ui::AboutPane pane(o);
    pane.show();
    EXPECT_TRUE(pane.updatesNote()->isHidden());
    EXPECT_TRUE(pane.checkAutomatically()->isChecked());
    EXPECT_TRUE(pane.installAutomatically()->isEnabled());
    EXPECT_TRUE(pane.checkNowButton()->isEnabled());
    pane.checkAutomatically()->click();
    EXPECT_FALSE(updater->automatic);
    // Installing without checking makes no sense, so the second toggle is disabled along with the
    // first and comes back with it. The click has also reached the updater itself.
    EXPECT_FALSE(pane.installAutomatically()->isEnabled());
    pane.checkAutomatically()->click();
    EXPECT_TRUE(pane.installAutomatically()->isEnabled());
    QStringList texts;
    for (auto* label : pane.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Last checked\n2 hours ago"));
}

TEST_F(AboutPaneView, CopyTurnsIntoCopiedForTwoSeconds) {
    brevant::ui::AboutPane pane(options());
    EXPECT_EQ(pane.copyButton()->text(), "Copy");
    pane.copyButton()->click();
    EXPECT_EQ(copied, (std::vector<std::string>{"the report"}));
    EXPECT_EQ(pane.copyButton()->text(), "Copied");
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_DOUBLE_EQ(timers[0].first, 2);
    // Stands for the two seconds having passed. The button must then offer to copy again.
    timers[0].second();
    EXPECT_EQ(pane.copyButton()->text(), "Copy");
}

TEST_F(AboutPaneView, WhatsNewButtonOnlyWithReleases) {
    // The releases are kept by the class, so what an earlier test configured has to go first; the
    // first check needs a pane with no releases at all.
    brevant::WhatsNew::resetForTesting();
    EXPECT_EQ(brevant::ui::AboutPane(options()).whatsNewButton(), nullptr);
    brevant::WhatsNew::configure(varandel::ReleaseNotes::releases(), "0.4.4", [] { return true; }, {});
    int shown = 0;
    auto o = options();
    o.showWhatsNew = [&] { ++shown; };
    brevant::ui::AboutPane pane(o);
    ASSERT_NE(pane.whatsNewButton(), nullptr);
    pane.whatsNewButton()->click();
    EXPECT_EQ(shown, 1);
    // The configured state would otherwise stay for the tests that follow.
    brevant::WhatsNew::resetForTesting();
}

// ---- What's new and crash note windows ----

class WhatsNewWindow : public UiTest {
  protected:
    void TearDown() override {
        // Every test here changes state that belongs to the class: the defaults, the running
        // version and the releases. Resetting in TearDown also covers a test that stopped early at
        // a failed ASSERT.
        brevant::WhatsNew::resetForTesting();
        UiTest::TearDown();
    }
};

TEST_F(WhatsNewWindow, ASeenZeroSevenZeroShowsTheReleasesSinceInOneWindow) {
    auto defaults = std::make_shared<host::InMemoryDefaults>();
    // The user last saw 0.7.0 and now runs 0.7.4. Both values have to be in place before
    // showIfUpdated compares them.
    defaults->setString(brevant::WhatsNew::seenVersionKey, "0.7.0");
    brevant::WhatsNew::setDefaultsForTesting(defaults);
    brevant::WhatsNew::setRunningVersionForTesting("0.7.4");
    varandel::ui::AppWindowsOptions options;
    options.appActive = [] { return true; };
    auto windows = varandel::ui::makeAppWindows(options);
    brevant::WhatsNew::configure(
        varandel::ReleaseNotes::releases(), "0.4.4", [] { return true; },
        [&](const auto& releases) { windows->showWhatsNew(releases); });
    brevant::WhatsNew::showIfUpdated();
    ASSERT_NE(windows->whatsNewWindow(), nullptr);
    EXPECT_EQ(windows->whatsNewWindow()->windowTitle(), "What's New in Varandel");
    EXPECT_EQ(windows->whatsNewWindow()->width(), 620);
    auto* view = windows->whatsNewWindow()->findChild<brevant::ui::WhatsNewView*>();
    ASSERT_NE(view, nullptr);
    // The rows of all newer releases are counted together in one window: 1 + 2 + 4 = 7.
    EXPECT_EQ(view->rowCount(), 7); // 0.7.4 brought one feature, 0.7.3 two, 0.7.2 four
    QStringList texts;
    for (auto* label : view->findChildren<QLabel*>())
        texts << label->text();
    // The heading names only the first two parts of the version, as the window gathers several
    // releases of 0.7.
    EXPECT_TRUE(texts.contains("What's new in Varandel 0.7"));
    view->doneButton()->click();
    EXPECT_FALSE(windows->whatsNewWindow()->isVisible());
}

class CrashNoteWindow : public UiTest {};

TEST_F(CrashNoteWindow, EachNoteReplacesTheLastInTheSameWindowAndCopyConfirmsForTwoSeconds) {
    varandel::ui::AppWindowsOptions options;
    options.appActive = [] { return true; };
    auto windows = varandel::ui::makeAppWindows(options);
    brevant::CrashNote::Model model{brevant::CrashNote::Model::Kind::hang, "0.7.4",
                                    "Main thread:\n0   frame"};
    windows->showCrashNote(model);
    // A QPointer turns null when its widget is deleted, so the test can tell a kept widget from a
    // deleted one without touching freed memory.
    QPointer<QWidget> first = windows->crashNoteWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Varandel");
    EXPECT_EQ(first->width(), 600);
    const WId firstId = first->winId();
    // The note is a view inside the window. The window is meant to stay while this view is
    // replaced, so the two are tracked separately.
    QPointer<brevant::ui::CrashNoteView> firstNote = first->findChild<brevant::ui::CrashNoteView*>();
    ASSERT_TRUE(firstNote);
    windows->showCrashNote(model);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The same window, with the same native window, holding the new note only.
    EXPECT_EQ(windows->crashNoteWindow(), first.data());
    EXPECT_EQ(windows->crashNoteWindow()->winId(), firstId);
    // The old note must really be gone and not just covered. Deletion is deferred, so this holds
    // only after the deferred deletions have been sent.
    EXPECT_FALSE(firstNote);
    EXPECT_EQ(windows->crashNoteWindow()->findChildren<brevant::ui::CrashNoteView*>().size(), 1);

    std::vector<std::pair<double, std::function<void()>>> timers;
    std::vector<std::string> copied, opened;
    brevant::ui::CrashNoteView::Actions actions;
    actions.copy = [&](const std::string& t) { copied.push_back(t); };
    actions.openURL = [&](const std::string& u) { opened.push_back(u); };
    // Answers at once with a text made from the summary, so each click below has finished when
    // click() returns.
    actions.report = [](const auto& m, auto done) { done("## What happened\n" + m.summary); };
    actions.after = [&](double s, std::function<void()> f) { timers.emplace_back(s, f); };
    // A view of its own, outside the window, so that its actions can be replaced by ones that only
    // record.
    brevant::ui::CrashNoteView view(model, {}, actions);
    EXPECT_EQ(view.copyButton()->text(), "Copy Report");
    view.copyButton()->click();
    EXPECT_EQ(view.copyButton()->text(), "Copied");
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_DOUBLE_EQ(timers[0].first, 2);
    timers[0].second();
    EXPECT_EQ(view.copyButton()->text(), "Copy Report");
    view.openIssueButton()->click();
    // One text comes from Copy Report and one from the issue button, which also copies the report
    // so that it can be pasted into the page it opens.
    EXPECT_EQ(copied.size(), 2u);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://github.com/varandel/varandel/issues/new"}));
    QStringList texts;
    for (auto* label : view.findChildren<QLabel*>())
        texts << label->text();
    // The heading follows the kind of note: this one was made as a hang, so it speaks of an app
    // that stopped responding.
    EXPECT_TRUE(texts.contains("Varandel stopped responding"));
}

} // namespace
} // namespace status_shell_ui_tests
