/*
 * Builds the settings panes with real Qt widgets offscreen, works their controls and compares what
 * is shown and stored. show() and render() make one pane at a time over the shared settings,
 * find(), label() and controlBeside() look up its widgets by text, and clicks are checked through
 * settings() and stored(). What a pane learns from the desktop comes from callbacks in
 * PaneServices::shared(), mostly set before the pane is made. Forms and alerts hold up the click
 * that opens them, so their answers are arranged beforehand and given from a timer.
 */
#include "AppCoreTestSupport.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/UI/Settings/SettingsPanes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace settings_panes_render_tests {
namespace {

using namespace varandel;
using brevant::KeyCombo;

// Every pane drawn offscreen over fresh settings, at the settings window's detail size.
class SettingsPanesRender : public AppCoreTest {
  protected:
    static void SetUpTestSuite() {
        // Qt allows one application object in a process, so one that another suite made is used as
        // it is.
        if (QApplication::instance()) return;
        // Has to come before the application is made, which picks its platform while it is
        // constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // can't be ordinary locals.
        static int argc = 1;
        static char name[] = "settings-panes";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    void SetUp() override {
        AppCoreTest::SetUp();
        // The services are shared by the whole process. Starting from empty ones keeps a callback
        // of an earlier test, and the locals it refers to, out of this one.
        PaneServices::shared() = PaneServices{};
    }
    void TearDown() override {
        // The pane goes first, while the services and settings it was built on still exist. Its
        // destructor can then end its subscriptions in good order.
        pane.reset();
        PaneServices::shared() = PaneServices{};
        AppCoreTest::TearDown();
    }

    // Replaces the pane shown before, so pointers to widgets of the old one are no longer valid
    // after this call. The pane has no parent and belongs to the fixture.
    QWidget* show(SettingsPane which) {
        pane.reset(ui::makeSettingsPane(which, settings(), nullptr));
        pane->resize(590, 580);
        pane->show();
        QApplication::processEvents();
        return pane.get();
    }
    // The pane as an image, also saved for a look.
    QImage render(SettingsPane which) {
        show(which);
        // Handling one batch of events can post more, as when showing a widget leads to a new
        // layout. A few rounds let the pane settle before its picture is taken.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        QImage image = pane->grab().toImage();
        // Beside the test program, in the build folder.
        const auto folder =
            std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "settings-panes";
        std::filesystem::create_directories(folder);
        image.save(QString::fromStdString((folder / (std::string(toString(which)) + ".png")).string()));
        return image;
    }
    template <class W> W* find(const QString& text) const {
        // Takes the first child with exactly this text, or gives null. Hidden widgets are found as
        // well, so a test that cares has to ask isVisibleTo() itself.
        for (auto* widget : pane->findChildren<W*>()) {
            if constexpr (std::is_base_of_v<QLabel, W>) {
                if (widget->text() == text) return widget;
            } else {
                if (widget->text() == text) return widget;
            }
        }
        return nullptr;
    }
    QLabel* label(const char* text) const { return find<QLabel>(QString::fromUtf8(text)); }
    // The control in the same row as a label.
    template <class W> W* controlBeside(const char* text) const {
        // Takes the first W anywhere under the label's parent. This works as long as a row has a
        // parent widget of its own; with a shared one it could return another row's control.
        auto* l = label(text);
        if (!l) return nullptr;
        return l->parentWidget()->findChild<W*>();
    }
    static int distinctColours(const QImage& image) {
        std::set<QRgb> colours;
        // Looks at every seventh pixel each way, about 85 by 83 samples at the pane's size. That
        // is plenty to tell a drawn pane from a blank one.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        return static_cast<int>(colours.size());
    }

    std::unique_ptr<QWidget> pane;
};

TEST_F(SettingsPanesRender, EveryPaneDrawsItsFirstTexts) {
    struct Case {
        SettingsPane pane;
        const char* text;
    };
    const Case cases[] = {
        {SettingsPane::general, "Tile windows"},
        {SettingsPane::layout, "Gap between windows"},
        {SettingsPane::appearance, "Show a border around the focused window"},
        {SettingsPane::trackpad, "Scroll the strip with a trackpad swipe"},
        {SettingsPane::shortcuts, "Focus left"},
        {SettingsPane::rules, "No rules yet."},
        {SettingsPane::displays, "Tile these displays"},
        {SettingsPane::setup, "Changed a setting of your desktop?"},
        {SettingsPane::about, "Detailed logging"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.pane));
        const QImage image = render(c.pane);
        EXPECT_EQ(image.width(), 590);
        EXPECT_GT(distinctColours(image), 3);
        auto* l = label(c.text);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(l->isVisibleTo(pane.get()));
        EXPECT_EQ(l->textFormat(), Qt::PlainText);

        // The text is drawn where its label lies, within the part of the pane that shows: the same
        // pane drawn again with the label empty differs there, in ink that stands out from the
        // background, and nowhere else.
        const QRect place(l->mapTo(pane.get(), QPoint(0, 0)), l->size());
        ASSERT_TRUE(QRect(QPoint(0, 0), image.size()).contains(place))
            << "the label lies outside the pane's picture";
        // Held at its size, so nothing around it moves when its text goes.
        const QSize least = l->minimumSize(), most = l->maximumSize();
        l->setFixedSize(l->size());
        l->setText(QString());
        const QImage blank = pane->grab().toImage();
        l->setText(QString::fromUtf8(c.text));
        l->setMinimumSize(least);
        l->setMaximumSize(most);
        ASSERT_EQ(blank.size(), image.size());
        int inked = 0, elsewhere = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Each pixel is either the same in both pictures, changed outside the label, which
                // must not happen, or changed inside it, where it may count as ink.
                if (image.pixel(x, y) == blank.pixel(x, y)) continue;
                if (!place.contains(x, y)) {
                    ++elsewhere;
                    continue;
                }
                const QColor drawn = image.pixelColor(x, y), under = blank.pixelColor(x, y);
                // Compares grey levels from 0 to 255. A difference of 80 or less, like the soft
                // edge of a letter, isn't counted, so text drawn almost in the colour of its
                // background fails even though its pixels do change.
                if (std::abs(qGray(drawn.rgb()) - qGray(under.rgb())) > 80) ++inked;
            }
        EXPECT_GT(inked, 20) << "the text's strokes, in contrast with what lies under them";
        EXPECT_EQ(elsewhere, 0) << "only the label's own place changes";
    }
}

TEST_F(SettingsPanesRender, GeneralShowsTheStatusAndTheReduceMotionFooter) {
    // Set before show(), since the pane reads its status and the reduce motion setting while it is
    // built. With this status the switch is disabled and the button asking for access is there.
    PaneServices::shared().status = [] { return PaneStatus{false, false, {}, false}; };
    PaneServices::shared().reduceMotion = [] { return true; };
    bool wanted = false;
    PaneServices::shared().setTiling = [&](bool on) { wanted = on; };
    show(SettingsPane::general);
    auto* tiling = controlBeside<QCheckBox>("Tile windows");
    ASSERT_NE(tiling, nullptr);
    EXPECT_FALSE(tiling->isEnabled());
    EXPECT_NE(find<QPushButton>("Grant Access…"), nullptr);
    EXPECT_TRUE(find<QPushButton>("Grant Access…")->isVisibleTo(pane.get()));
    EXPECT_NE(
        label(
            "Reduce motion is on in Accessibility settings, so windows move straight into place. Swipes and "
            "drags still follow your fingers."),
        nullptr);
    PaneServices::shared().status = [] { return PaneStatus{true, true, {}, true}; };
    // Hiding the pane and showing it again makes it read the new status. The tiling pointer from
    // before stays in use, so the row has to be updated in place and not built anew.
    pane->hide();
    pane->show();
    QApplication::processEvents();
    EXPECT_TRUE(tiling->isEnabled());
    EXPECT_TRUE(tiling->isChecked());
    tiling->click();
    EXPECT_FALSE(wanted);
}

TEST_F(SettingsPanesRender, TheSpeedRowFollowsAnimateAndKeepsItsEnds) {
    show(SettingsPane::general);
    // The speed slider is the first one in the pane. value(0) gives null if there is none, where
    // plain indexing would be out of range.
    auto* speed = pane->findChildren<QSlider*>().value(0);
    ASSERT_NE(speed, nullptr);
    speed->setValue(speed->maximum());
    // Compared exactly, not nearly. The slider counts in whole steps, so its two ends have to give
    // 0.45 and 0.08 themselves, without a rounding error from the conversion.
    EXPECT_EQ(settings().config().animationDuration, 0.45);
    speed->setValue(speed->minimum());
    EXPECT_EQ(settings().config().animationDuration, 0.08);
    // Turning animation off disables the slider but must leave the chosen duration alone, so that
    // it is still there when animation is turned on again.
    settings().modify([](Config& c) { c.animate = false; });
    EXPECT_FALSE(speed->isEnabled());
    EXPECT_EQ(settings().config().animationDuration, 0.08);
}

TEST_F(SettingsPanesRender, LayoutToggles75AndShowsTheLearnedFacts) {
    // One learned fact, so the list has a row to draw and the button that forgets them all. The
    // text for an empty list must then be missing.
    PaneServices::shared().learned = [] {
        return std::vector<LearnedItem>{
            {LearnedKind::width, "org.example.Editor", "New windows open 40% wide", {}}};
    };
    render(SettingsPane::layout);
    auto* toggle = find<QPushButton>("75%");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(find<QPushButton>("33%")->isChecked());
    toggle->click();
    // The presets start as a third, a half and two thirds, and "33%" is the button of the first.
    // Clicking 75% adds 0.75 at the end and leaves the exact fractions of the others untouched.
    EXPECT_EQ(stored()->presetWidths, (std::vector<double>{1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_NE(label("New windows open 40% wide"), nullptr);
    EXPECT_NE(find<QPushButton>("Forget All"), nullptr);
    EXPECT_EQ(label("Nothing yet."), nullptr);
}

TEST_F(SettingsPanesRender, AppearanceRowsFollowTheirSwitches) {
    show(SettingsPane::appearance);
    // The label's parent is the whole row. The checks are made on it because the row is disabled
    // as one, text and control together.
    auto* width = label("Border width")->parentWidget();
    auto* radius = label("Corner radius")->parentWidget();
    EXPECT_FALSE(width->isEnabled());
    EXPECT_FALSE(radius->isEnabled());
    EXPECT_NE(label("10 pt"), nullptr);
    EXPECT_NE(label("20%"), nullptr);
    // Dimming alone is enough to wake the corner radius row. The border width row has no part in
    // dimming and stays disabled.
    settings().modify([](Config& c) { c.dimInactive = true; });
    EXPECT_TRUE(radius->isEnabled());
    EXPECT_FALSE(width->isEnabled());
    // Previews need no permission here: no row asks for one.
    EXPECT_EQ(label("Screen Recording access"), nullptr);
}

TEST_F(SettingsPanesRender, DisplaysSwitchAppendsTheDisplayOnce) {
    varandel::Display display;
    display.uuid = "edid-1";
    display.name = "Built-in";
    display.frame = Rect(0, 0, 1512, 982);
    // The display is copied into the callback, so the pane can ask for the status at any time
    // without depending on this local.
    PaneServices::shared().status = [display] { return PaneStatus{true, true, {display}, true}; };
    render(SettingsPane::displays);
    EXPECT_NE(label("1512 × 982"), nullptr);
    QCheckBox* row = nullptr;
    // Picks the switch by its accessible name, which is the display's name, since the pane may
    // hold other check boxes.
    for (auto* box : pane->findChildren<QCheckBox*>())
        if (box->accessibleName() == "Built-in") row = box;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isChecked());
    row->click();
    // A ticked box means the display is tiled, while the setting lists the displays that are not.
    // Clearing the box therefore adds the uuid, and it has to be there exactly once.
    EXPECT_EQ(stored()->disabledDisplays, (std::vector<std::string>{"edid-1"}));
}

TEST_F(SettingsPanesRender, ShortcutsMarkAChipAnotherAppHolds) {
    // Holds one combination as taken, the one whose chip reads "Ctrl+Alt+H". The chip beside it,
    // "Ctrl+Alt+Left", has the same modifiers and must stay unmarked, so the comparison has to
    // include the key.
    PaneServices::shared().shortcutTaken = [](const KeyCombo& combo) { return combo == KeyCombo(4, 0x1800); };
    render(SettingsPane::shortcuts);
    auto* h = label("Ctrl+Alt+H");
    ASSERT_NE(h, nullptr);
    // The tooltip sits on the chip, which is the parent of the label with the keys.
    EXPECT_EQ(h->parentWidget()->toolTip(), "Another app holds this shortcut");
    EXPECT_EQ(label("Ctrl+Alt+Left")->parentWidget()->toolTip(), "");
    QAbstractButton* remove = nullptr;
    for (auto* button : h->parentWidget()->findChildren<QToolButton*>())
        if (button->accessibleName() == "Remove Control Alt H") remove = button;
    ASSERT_NE(remove, nullptr);
    remove->click();
    // focusLeft had both shortcuts. Removing the H chip takes out that one alone, and the arrow
    // stays bound.
    EXPECT_EQ(stored()->bindings.at("focusLeft"), (std::vector<KeyCombo>{KeyCombo(123, 0x1800)}));
}

TEST_F(SettingsPanesRender, AChipIsMarkedWhenTheRegistryLearnsAnotherAppHoldsIt) {
    bool held = false;
    std::function<void()> changed;
    // Reads held at each call, so the same combination can change from free to taken while the
    // pane is open.
    PaneServices::shared().shortcutTaken = [&](const KeyCombo& combo) {
        return held && combo == KeyCombo(4, 0x1800);
    };
    // Plays the registry: it keeps the pane's observer and returns a subscription that clears it
    // when it ends. An empty changed at the end of the test therefore means that the pane let go
    // of its subscription.
    PaneServices::shared().observeTaken = [&](std::function<void()> observer) {
        changed = std::move(observer);
        return brevant::Subscription([&] { changed = nullptr; });
    };
    show(SettingsPane::shortcuts);
    EXPECT_EQ(label("Ctrl+Alt+H")->parentWidget()->toolTip(), "");
    // Changing the flag tells the pane nothing. It asks again only when the observer is called.
    held = true;
    ASSERT_TRUE(changed);
    changed();
    // Rows drawn before are deleted once control returns to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // label() returns the first match, so the old rows had to be deleted before this; a chip from
    // before the change could be found instead, with its empty tooltip.
    EXPECT_EQ(label("Ctrl+Alt+H")->parentWidget()->toolTip(), "Another app holds this shortcut");
    pane.reset();
    EXPECT_FALSE(changed);
}

TEST_F(SettingsPanesRender, RulesDrawEachRuleAndRemoveIt) {
    // Two rules for one app, the first for all its windows and the second for those with a title.
    // Removing one then shows whether the right one went.
    settings().modify([](Config& c) {
        c.appRules = {AppRule("org.example.Gone"), AppRule("org.example.Gone", "Picture in Picture", true)};
    });
    render(SettingsPane::rules);
    EXPECT_EQ(label("No rules yet."), nullptr);
    EXPECT_NE(label("Not installed on this computer"), nullptr);
    EXPECT_NE(label("Windows with “Picture in Picture” in their title"), nullptr);
    EXPECT_NE(find<QToolButton>("The one you're on"), nullptr);
    QToolButton* minus = nullptr;
    // The remove buttons share one accessible name, so they can't be told apart by it. The first
    // visible one belongs to the first rule, which is why the titled rule is the one left below.
    for (auto* button : pane->findChildren<QToolButton*>())
        if (button->accessibleName() == "Remove this rule" && button->isVisibleTo(pane.get())) {
            minus = button;
            break;
        }
    ASSERT_NE(minus, nullptr);
    minus->click();
    EXPECT_EQ(stored()->appRules.size(), 1u);
    EXPECT_EQ(stored()->appRules[0].id(), "org.example.Gone\nPicture in Picture");
}

// Runs `step` on the form a row opens, once it is up.
void onceTheFormOpens(std::function<void(QWidget*)> step) {
    // A timer of zero fires as soon as an event loop runs, and after the click that is the form's
    // own loop. So this is called right before the click, with no events handled in between. The
    // click returns only when the form has closed, which means step has to close it; until then
    // the locals it refers to are still there.
    QTimer::singleShot(0, [step = std::move(step)] {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                step(dialog);
                return;
            }
        // Reached if no visible dialog was found, so a form that doesn't open is a failure and not
        // a step silently left out.
        ADD_FAILURE() << "no form opened";
    });
}

QPushButton* buttonIn(QWidget* form, const char* text) {
    for (auto* button : form->findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8(text)) return button;
    return nullptr;
}

TEST_F(SettingsPanesRender, TheTitleFormFillsASuggestionAndAddsTheRuleAfterTheAppsRules) {
    // The second app is there to show the place of the new rule: right behind the rule of its own
    // app, not at the end of the list.
    settings().modify([](Config& c) {
        c.appRules = {AppRule("org.example.Web"), AppRule("org.example.Mail")};
    });
    show(SettingsPane::rules);
    QToolButton* plus = nullptr;
    for (auto* button : pane->findChildren<QToolButton*>())
        if (button->accessibleName() == "Add a rule for some of org.example.Web's windows") plus = button;
    ASSERT_NE(plus, nullptr);
    // Both start with the opposite of what is expected, so the checks fail if the step never runs.
    bool enabledBefore = true, enabledAfter = false;
    onceTheFormOpens([&](QWidget* form) {
        auto* add = buttonIn(form, "Add Rule");
        ASSERT_NE(add, nullptr);
        // The form opens without a title and can't be added like that. Clicking the suggestion
        // "Settings" fills one in and enables the button.
        enabledBefore = add->isEnabled();
        buttonIn(form, "Settings")->click();
        enabledAfter = add->isEnabled();
        add->click();
    });
    plus->click();
    EXPECT_FALSE(enabledBefore);
    EXPECT_TRUE(enabledAfter);
    std::vector<std::string> ids;
    const auto saved = stored();
    ASSERT_TRUE(saved);
    for (const auto& rule : saved->appRules)
        ids.push_back(rule.id());
    EXPECT_EQ(ids,
              (std::vector<std::string>{"org.example.Web", "org.example.Web\nSettings", "org.example.Mail"}));
}

TEST_F(SettingsPanesRender, CancellingTheStripFormChangesNothing) {
    settings().modify([](Config& c) { c.appRules = {AppRule("org.example.Web")}; });
    show(SettingsPane::rules);
    auto* strip = find<QToolButton>("The one you're on");
    ASSERT_NE(strip, nullptr);
    QAction* newName = nullptr;
    for (auto* action : strip->menu()->actions())
        if (action->text() == "New Name…") newName = action;
    ASSERT_NE(newName, nullptr);
    // A copy of the whole configuration, so cancelling is caught if it changes any field and not
    // just the strip.
    const Config before = settings().config();
    onceTheFormOpens([](QWidget* form) { buttonIn(form, "Cancel")->click(); });
    newName->trigger();
    EXPECT_EQ(settings().config(), before);
    // The same menu action opens the form a second time, now to accept a name. The spaces around "
    // Chat  " have to be gone from what is stored.
    onceTheFormOpens([](QWidget* form) {
        form->findChild<QLineEdit*>()->setText(QStringLiteral("  Chat  "));
        buttonIn(form, "Use Name")->click();
    });
    newName->trigger();
    EXPECT_EQ(stored()->appRules[0].strip, "Chat");
}

TEST_F(SettingsPanesRender, SetupRowsShowTheChecksAndCheckAgainRunsThemAgain) {
    int runs = 0;
    // Counts its calls, which shows that drawing the pane runs the checks once, however many
    // rounds of events follow, and that the button runs them once more.
    PaneServices::shared().setupChecks = [&](const Config&) {
        ++runs;
        // One failed row and one passed. The failed row shows its detail and its button, while the
        // passed one keeps its detail to itself.
        return std::vector<SetupRow>{
            {"control", false, "Control of the screen needed", "Another window manager holds the screen.",
             "Grant Access…", [] {}},
            {"compositor", true, "Compositing manager running", "hidden detail", std::nullopt, nullptr},
        };
    };
    render(SettingsPane::setup);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(label("Another window manager holds the screen."), nullptr);
    EXPECT_EQ(label("hidden detail"), nullptr);
    EXPECT_NE(find<QPushButton>("Grant Access…"), nullptr);
    find<QPushButton>("Check Again")->click();
    EXPECT_EQ(runs, 2);
}

TEST_F(SettingsPanesRender, TheAboutPaneComesFromTheAppsFactory) {
    bool made = false;
    // Set before show(), so the pane is made by this function. Its result gets the parent it was
    // given, and setting the binding to true must reach the settings themselves.
    ui::setAboutPaneFactory([&](const AboutTexts& texts, FieldBinding<bool> logging, QWidget* parent) {
        made = true;
        EXPECT_EQ(std::string(texts.privacy), "Windows appear by app name, never by title.");
        logging.set(true);
        return new QLabel(QStringLiteral("about"), parent);
    });
    show(SettingsPane::about);
    // The factory is shared by the process and refers to a local of this test, so it is taken back
    // before the test ends.
    ui::setAboutPaneFactory(nullptr);
    EXPECT_TRUE(made);
    EXPECT_TRUE(settings().config().detailedLogging);
}

// ---- The import and export alerts ----

// What a modal window asked, as its message and informative text say it.
struct Asked {
    QString title;
    QString message;
    QString informative;
    std::vector<QString> buttons;
};

using HonestFailures = SettingsPanesRender;

// Answers the modal windows the General pane opens, one after the other as they come: a file
// chosen in the file dialog, then the message box's answer. Everything a box asked is kept.
class ModalAnswers : public QObject {
  public:
    // A repeating timer of zero fires in whichever event loop is running, the modal window's own
    // included, so the windows are noticed without any hook in the pane. The object has to live
    // until the click it serves has returned.
    ModalAnswers(QString file, QString answer) : file_(std::move(file)), answer_(std::move(answer)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start();
    }
    // Holds message boxes only, in the order they came. A file dialog is answered but leaves no
    // entry.
    std::vector<Asked> asked;

  private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        // A window is answered once, even if it is still the active one at the next tick. Windows
        // are remembered by address, so each click gets a ModalAnswers of its own.
        if (!modal || seen_.count(modal)) return;
        seen_.insert(modal);
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object below.
            files->selectFile(file_);
            // As the user's Save or Open does.
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Everything is copied before the box is answered, since the answer closes it and it
            // may be gone afterwards.
            Asked a{box->windowTitle(), box->text(), box->informativeText(), {}};
            QAbstractButton* chosen = nullptr;
            for (auto* button : box->buttons()) {
                a.buttons.push_back(button->text());
                if (button->text() == answer_) chosen = button;
            }
            asked.push_back(a);
            // A box without the wanted button is still closed, or its loop would hold up the test
            // for good. Its texts were kept, so the checks can show what came instead.
            if (chosen)
                chosen->click();
            else
                box->reject();
        }
    }
    QString file_, answer_;
    QTimer timer_;
    std::set<QWidget*> seen_;
};

// The alerts around import and export say what failed as their message and why as their text,
// and the confirmation asks its question as the message.
TEST_F(HonestFailures, ImportAndExportAlertsSayWhatFailedThenWhy) {
    qputenv("QT_QPA_PLATFORMTHEME", "");
    // mkdtemp() writes the folder's name over the X's, so this has to be an array that can be
    // changed and not a string literal.
    char pattern[] = "/tmp/varandel-alerts-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path folder = pattern;
    show(SettingsPane::general);
    auto* exportButton = find<QPushButton>(QStringLiteral("Export…"));
    auto* importButton = find<QPushButton>(QStringLiteral("Import…"));
    ASSERT_TRUE(exportButton && importButton);

    // A name the file system takes, but not with the temporary file's marks around it.
    const std::string tooLong = (folder / (std::string(245, 'x') + ".json")).string();
    {
        // 245 letters and ".json" make a name of 250 characters, within the usual limit of 255,
        // but anything longer by more than five is refused. The braces end the helper's timer
        // before the next alert is set up.
        ModalAnswers answers(QString::fromStdString(tooLong), QStringLiteral("OK"));
        exportButton->click();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].message, "Couldn't export your settings");
        EXPECT_EQ(answers.asked[0].informative,
                  QString::fromStdString("Couldn't write " + tooLong + ": File name too long."));
    }

    // Gives the import something to lose: if a refused or cancelled import touched the settings,
    // this rule would be gone.
    settings().modify([](Config& c) { c.appRules = {AppRule("org.example.mail", std::nullopt, true)}; });
    const std::string wrong = (folder / "wrong.json").string();
    // The stream is a temporary that ends with the statement, so the file is written and closed
    // before the dialog opens it. It has known keys, but with values of the wrong type.
    std::ofstream(wrong) << R"({"appRules": 7, "gap": "wide"})";
    {
        ModalAnswers answers(QString::fromStdString(wrong), QStringLiteral("OK"));
        importButton->click();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].message, "Couldn't import these settings");
        EXPECT_EQ(answers.asked[0].informative, "This file doesn't have Varandel settings in it.");
    }
    ASSERT_EQ(settings().config().appRules.size(), 1u);

    const std::string good = (folder / "Backup.json").string();
    std::ofstream(good) << R"({"gap": 4})";
    {
        // The file is readable this time, so the question comes up, and answering "Cancel" must
        // leave everything as it was.
        ModalAnswers answers(QString::fromStdString(good), QStringLiteral("Cancel"));
        importButton->click();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].message, "Replace your settings?");
        EXPECT_EQ(answers.asked[0].informative,
                  "Varandel will use the settings, shortcuts and app rules in \u201CBackup.json\u201D. Your "
                  "current ones are replaced; export them first to keep a copy.");
        EXPECT_EQ(answers.asked[0].buttons, (std::vector<QString>{"Replace", "Cancel"}));
    }
    // The gap of 4 from the file must not have arrived, and the rule from before must still be
    // there.
    EXPECT_EQ(settings().config().gap, Config{}.gap);
    ASSERT_EQ(settings().config().appRules.size(), 1u);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace settings_panes_render_tests
