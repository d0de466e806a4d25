/*
 * Picks and builds the view for a settings pane, and supplies pieces the panes share: a shortcut
 * recorder, an About pane, app icons and an app chooser. The recorder and the About pane come from
 * replaceable factories, and an empty factory leads to the view built here. Factories are looked
 * up at the moment a view is built, so setting one changes later views and leaves existing ones
 * alone. While the built-in recorder is shown it holds global shortcuts suspended through the
 * PaneServices hooks, and it reports its result through two callbacks.
 */
#include "Varandel/UI/Settings/SettingsPanes.h"

#include "Brevant/KeyCodes.h"
#include "Varandel/Settings.h"
#include "Varandel/SettingsPanes/AppNames.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/SettingsPanes/ShortcutsPaneModel.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace varandel::ui {

namespace {

// A function-local static is constructed on first use, so setting a factory does not depend on the
// order of static initialisation. It starts empty, which makeAboutPane reads as not set.
AboutPaneFactory& aboutFactory() {
    static AboutPaneFactory factory;
    return factory;
}

ShortcutRecorderFactory& recorderFactory() {
    static ShortcutRecorderFactory factory;
    return factory;
}

// Stands in for the app's recorder until one is handed in: takes the keyboard while shown,
// applies the recorder's rule to each key press and keeps global shortcuts suspended meanwhile.
class StandInRecorder final : public QLabel {
  public:
    StandInRecorder(std::function<void(brevant::KeyCombo)> record, std::function<void()> cancel,
                    QWidget* parent)
        : QLabel(parent), record_(std::move(record)), cancel_(std::move(cancel)) {
        setTextFormat(Qt::PlainText);
        setText(qs(shortcuts_pane::kRecorderText));
        setAccessibleName(qs(shortcuts_pane::kRecorderLabel));
        setFocusPolicy(Qt::StrongFocus);
        setContentsMargins(8, 3, 8, 3);
        setStyleSheet(
            QStringLiteral("QLabel { border: 1.5px solid palette(highlight); border-radius: 6px; }"));
    }
    // Covers destruction while still shown: once this destructor has run, a hide event sent by the
    // base class no longer reaches the override here, and shortcuts would stay suspended. After an
    // ordinary hide the flag is already clear and this does nothing.
    ~StandInRecorder() override { resume(); }

  protected:
    void showEvent(QShowEvent* event) override {
        QLabel::showEvent(event);
        // The flag keeps a repeated show event, such as a window restored from minimised, from
        // suspending a second time when resume() undoes it just once.
        if (!suspended_ && PaneServices::shared().suspendShortcuts) PaneServices::shared().suspendShortcuts();
        suspended_ = true;
        // Key events go to the focused widget, so without this the user would have to click the
        // recorder before typing.
        setFocus(Qt::OtherFocusReason);
    }
    void hideEvent(QHideEvent* event) override {
        resume();
        QLabel::hideEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        event->accept(); // every key press stays here
        // Escape is recognised by its Qt key. Other keys go by their native scan code, which
        // identifies the physical key and not the letter the current layout puts on it.
        const auto virtualKey = event->key() == Qt::Key_Escape
                                    ? std::optional<std::uint32_t>(shortcuts_pane::kEscapeKeyCode)
                                    : brevant::KeyCodes::virtualKeyForXKeycode(event->nativeScanCode());
        // A key with no translation beeps and leaves the recorder open for another try.
        if (!virtualKey) {
            QApplication::beep();
            return;
        }
        // Qt's modifiers become the combination's own bits, so Ctrl+Alt gives control | option and
        // Meta gives command. Modifiers not tested here, such as the keypad flag, are dropped.
        std::uint32_t mask = 0;
        const auto mods = event->modifiers();
        if (mods & Qt::ControlModifier) mask |= brevant::KeyCombo::control;
        if (mods & Qt::AltModifier) mask |= brevant::KeyCombo::option;
        if (mods & Qt::ShiftModifier) mask |= brevant::KeyCombo::shift;
        if (mods & Qt::MetaModifier) mask |= brevant::KeyCombo::command;
        // ShortcutsPane's callbacks clear the rows this widget sits in, so keep the code after
        // either call free of member access.
        switch (shortcuts_pane::recorderOutcome(*virtualKey, mask)) {
        case shortcuts_pane::RecorderOutcome::cancel:
            if (cancel_) cancel_();
            break;
        case shortcuts_pane::RecorderOutcome::record:
            if (record_) record_(brevant::KeyCombo(static_cast<int>(*virtualKey), mask));
            break;
        case shortcuts_pane::RecorderOutcome::beep:
            QApplication::beep();
            break;
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }

  private:
    // Reached from both hideEvent and the destructor; clearing the flag makes the second call do
    // nothing.
    void resume() {
        if (suspended_ && PaneServices::shared().resumeShortcuts) PaneServices::shared().resumeShortcuts();
        suspended_ = false;
    }
    std::function<void(brevant::KeyCombo)> record_;
    std::function<void()> cancel_;
    bool suspended_ = false;
};

// The pixmap has twice the logical size in pixels and a device pixel ratio of 2, so the painter
// works in logical units. For size 24 that is 48 by 48 pixels, with the dashed outline running
// from 3 to 21.
QPixmap placeholderIcon(int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(128, 128, 128));
    pen.setStyle(Qt::DashLine);
    pen.setWidthF(1.5);
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(3, 3, size - 6, size - 6), 5, 5);
    return pixmap;
}

} // namespace

void setAboutPaneFactory(AboutPaneFactory factory) {
    aboutFactory() = std::move(factory);
}

void setShortcutRecorderFactory(ShortcutRecorderFactory factory) {
    recorderFactory() = std::move(factory);
}

QWidget* makeShortcutRecorder(std::function<void(brevant::KeyCombo)> record, std::function<void()> cancel,
                              QWidget* parent) {
    if (recorderFactory()) return recorderFactory()(std::move(record), std::move(cancel), parent);
    return new StandInRecorder(std::move(record), std::move(cancel), parent);
}

// A handed-in view gets a binding to the detailedLogging field, not the whole store. The built-in
// form's switch edits the same field, so both versions change the same setting.
QWidget* makeAboutPane(ConfigStore& store, QWidget* parent) {
    if (aboutFactory())
        return aboutFactory()(kAboutTexts, bindField(store, &Config::detailedLogging), parent);
    auto* pane = new PaneForm(store, parent);
    auto* section = pane->addSection("");
    section->addWide(plainLabel("Varandel", section));
    section->addWide(secondaryLabel(kAboutTexts.tagline, section));
    section->addWide(secondaryLabel(kAboutTexts.requirements, section, true));
    auto* troubleshooting = pane->addSection("Troubleshooting");
    troubleshooting->addRow("Detailed logging", pane->switchFor(&Config::detailedLogging));
    return pane;
}

// The icon is shown if one was found and the app is installed; otherwise the dashed placeholder
// takes the same 24 by 24 space, so rows stay aligned.
QWidget* installedAppIcon(const std::string& bundleID, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(24, 24);
    label->setAlignment(Qt::AlignCenter);
    QIcon icon;
    // A name that starts with a slash is loaded as a file path, and any other is looked up in the
    // desktop's icon theme. With no name the icon stays null and the placeholder is used.
    if (auto name = AppNames::shared().icon(bundleID)) {
        const QString text = qs(*name);
        icon = text.startsWith(QLatin1Char('/')) ? QIcon(text) : QIcon::fromTheme(text);
    }
    if (!icon.isNull() && AppNames::shared().isInstalled(bundleID))
        label->setPixmap(icon.pixmap(24, 24));
    else
        label->setPixmap(placeholderIcon(24));
    label->setAccessibleName(QString()); // decoration: the row names the app
    return label;
}

// Blocks in a modal dialog and returns the ids of the selected apps in list order, not in the
// order they were clicked. Cancelling and accepting with nothing selected both give an empty
// vector, so callers cannot tell the two apart.
std::vector<std::string> chooseInstalledApps(QWidget* parent, bool several) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choose App…"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(several ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
    for (const auto& app : AppNames::shared().installedApps()) {
        auto* item = new QListWidgetItem(qs(app.name), list);
        // The id is what gets returned; the visible name is for display and need not be unique.
        item->setData(Qt::UserRole, qs(app.id));
        if (auto name = AppNames::shared().icon(app.id)) item->setIcon(QIcon::fromTheme(qs(*name)));
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The first click of a double click already selects the item, so accepting here returns it.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(360, 420);
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            chosen.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
    return chosen;
}

// With no default case the compiler can warn when a new pane has no view here. A value outside the
// enum falls through to the general pane.
QWidget* makeSettingsPane(SettingsPane pane, ConfigStore& store, QWidget* parent) {
    switch (pane) {
    case SettingsPane::general:
        return makeGeneralPane(store, parent);
    case SettingsPane::layout:
        return makeLayoutPane(store, parent);
    case SettingsPane::appearance:
        return makeAppearancePane(store, parent);
    case SettingsPane::trackpad:
        return makeTrackpadPane(store, parent);
    case SettingsPane::shortcuts:
        return makeShortcutsPane(store, parent);
    case SettingsPane::rules:
        return makeRulesPane(store, parent);
    case SettingsPane::displays:
        return makeDisplaysPane(store, parent);
    case SettingsPane::setup:
        return makeSetupPane(store, parent);
    case SettingsPane::about:
        return makeAboutPane(store, parent);
    }
    return makeGeneralPane(store, parent);
}

QWidget* makeSettingsPane(SettingsPane pane, QWidget* parent) {
    return makeSettingsPane(pane, Settings::shared(), parent);
}

} // namespace varandel::ui
