/*
 * Builds the settings form for tiling, accessibility access, launch at login, focus, animation and
 * the settings file. Tiling and access are not read from the config: they come from a status
 * snapshot, and the login switch from its own object. A control acts first, then the state is read
 * again and refresh() shows the outcome, so a switch whose action did not take effect falls back.
 * Export and import go through the object that Settings::transfer() returns, with dialogs around
 * it.
 */
#include "Varandel/Settings.h"
#include "Varandel/SettingsPanes/GeneralPaneModel.h"
#include "Varandel/SettingsPanes/LoginItem.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <memory>
#include <variant>

namespace varandel::ui {

namespace {

class GeneralPane final : public PaneForm {
  public:
    GeneralPane(ConfigStore& store, QWidget* parent)
        : PaneForm(store, parent), login_(std::make_unique<LoginSwitch>(LoginItem::forThisApp())) {
        // Taken before the controls are made, because their refresh callbacks read status_.
        status_ = PaneServices::shared().currentStatus();
        auto* first = addSection("");
        auto* tiling = new QCheckBox(this);
        first->addRow("Tile windows", tiling);
        // The box has already flipped when this runs. Reading the status again and refreshing sets
        // it to what is really running: if tiling did not start, running is false and the box goes
        // off again.
        connect(tiling, &QCheckBox::toggled, this, [this](bool on) {
            // Starts when switched on and stops when switched off, whatever the status said.
            if (PaneServices::shared().setTiling) PaneServices::shared().setTiling(on);
            status_ = PaneServices::shared().currentStatus();
            refresh();
        });
        onRefresh([this, tiling] {
            // setChecked() emits toggled when the state changes, and without the blocker a refresh
            // would start or stop tiling as if the user had clicked.
            QSignalBlocker block(tiling);
            tiling->setChecked(status_.running);
            // Without access the switch is greyed out, whatever it shows.
            tiling->setEnabled(status_.trusted);
        });

        auto* access = new QWidget(this);
        auto* accessLayout = new QHBoxLayout(access);
        accessLayout->setContentsMargins(0, 0, 0, 0);
        auto* granted = plainLabel("✓ Granted", access);
        // palette() is read-only, so a copy is changed and set back; the label's other colours
        // stay.
        QPalette green = granted->palette();
        green.setColor(QPalette::WindowText, systemGreen());
        granted->setPalette(green);
        auto* grant = new QPushButton(QStringLiteral("Grant Access…"), access);
        accessLayout->addWidget(granted);
        accessLayout->addWidget(grant);
        // Only asks for access. status_ is not read here, so the row changes at a later reading:
        // when the pane appears again or the tiling switch is used.
        connect(grant, &QPushButton::clicked, this, [] {
            if (PaneServices::shared().requestControl) PaneServices::shared().requestControl();
        });
        first->addRow("Accessibility", access);
        // Exactly one of the two shows, so the row is never empty and never offers a grant already
        // given.
        onRefresh([this, granted, grant] {
            granted->setVisible(status_.trusted);
            grant->setVisible(!status_.trusted);
        });

        auto* launch = new QCheckBox(this);
        first->addRow("Launch at login", launch);
        auto* loginError = plainLabel("", this);
        loginError->setWordWrap(true);
        setSecondary(loginError, true);
        // Copied after setSecondary() and set last, so red is the text colour that remains.
        QPalette red = loginError->palette();
        red.setColor(QPalette::WindowText, systemRed());
        loginError->setPalette(red);
        first->addWide(loginError);
        // The outcome is not returned here but kept in login_, as its state and an optional error;
        // the refresh shows both.
        connect(launch, &QCheckBox::toggled, this, [this](bool on) {
            login_->userSet(on);
            refresh();
        });
        onRefresh([this, launch, loginError] {
            QSignalBlocker block(launch);
            launch->setChecked(login_->isOn());
            loginError->setText(login_->error() ? qs(*login_->error()) : QString());
            // Hidden while there is no error, so an empty label takes no room in the form.
            loginError->setVisible(login_->error().has_value());
        });

        auto* focus = addSection("Focus");
        focus->addRow("Center the focused column", popupFor(&Config::centerMode, general_pane::kCenterModes));
        focus->addRow("Focus follows mouse", switchFor(&Config::focusFollowsMouse));
        focus->addRow("Mouse follows focus", switchFor(&Config::mouseFollowsFocus));

        auto* animation = addSection("Animation");
        animation->addRow("Animate windows", switchFor(&Config::animate));
        // The slider holds a duration, not a speed, so its low end is the shortest time and is
        // labelled Fast. Swapping the limits or the labels alone would turn its meaning round.
        auto* speed = sliderFor(
            SliderScale{general_pane::kFastestDuration, general_pane::kSlowestDuration},
            [this] { return config().animationDuration; },
            [this](double value) { bindField(this->store(), &Config::animationDuration).set(value); }, 260);
        auto* speedRow = animation->addRow("Speed", sliderWithEnds(speed, "Fast", "Slow"));
        enableWhile(speedRow, [this] { return config().animate; });
        // Asked at each refresh, so the footer follows the reduced-motion setting of the desktop
        // and not just its value at launch.
        onRefresh([animation] {
            animation->setFooter(general_pane::animationFooter(PaneServices::shared().wantsReducedMotion()));
        });

        auto* backup = addSection("Back up");
        auto* buttons = new QWidget(this);
        auto* buttonsLayout = new QHBoxLayout(buttons);
        buttonsLayout->setContentsMargins(0, 0, 0, 0);
        auto* exportButton = new QPushButton(QStringLiteral("Export…"), buttons);
        auto* importButton = new QPushButton(QStringLiteral("Import…"), buttons);
        buttonsLayout->addWidget(exportButton);
        buttonsLayout->addWidget(importButton);
        backup->addRow("Settings file", buttons);
        // Shown as plain text: the two commands without their backquotes.
        backup->setFooter(
            "Saves your settings, shortcuts and app rules to a file, for a backup, another computer or your "
            "dotfiles. In a terminal, varandel export and varandel import do the same.");
        connect(exportButton, &QPushButton::clicked, this, [this] { exportSettings(); });
        connect(importButton, &QPushButton::clicked, this, [this] { importSettings(); });
    }

  protected:
    // Access or tiling may have changed while the pane was out of sight, so the snapshot is
    // renewed before the controls are set from it.
    void appeared() override {
        status_ = PaneServices::shared().currentStatus();
        refresh();
    }

  private:
    void exportSettings() {
        const auto transfer = Settings::transfer();
        const QString file = QFileDialog::getSaveFileName(this, QString(), qs(transfer.defaultFileName()),
                                                          QStringLiteral("JSON (*.json)"));
        // An empty name means the user cancelled, which is no failure and shows nothing.
        if (file.isEmpty()) return;
        // exportTo() returns a reason only when it fails; success passes silently.
        if (auto failure = transfer.exportTo(file.toStdString())) fail(transfer.exportFailedTitle, *failure);
    }

    // A warning whose message is what failed and whose informative text says why.
    void fail(const char* title, const std::string& reason) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Varandel"), qs(title), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(qs(reason));
        box.exec();
    }

    // Works in two steps: the file is checked first, and nothing is replaced until the user agrees
    // to what was found in it. A cancelled file dialog, a failed check or a declined question each
    // leave before apply().
    void importSettings() {
        const auto transfer = Settings::transfer();
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("JSON (*.json)"));
        if (file.isEmpty()) return;
        auto checked = transfer.check(file.toStdString());
        // The check answers with either a reason, as a string, or the contents ready to apply.
        if (auto* failure = std::get_if<std::string>(&checked)) {
            fail(transfer.importFailedTitle, *failure);
            return;
        }
        // A reference into `checked`, not a copy, so `checked` has to live until apply() has moved
        // the contents out.
        auto& ready = std::get<0>(checked);
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Varandel"), qs(transfer.confirmTitle),
                        QMessageBox::NoButton, this);
        ask.setTextFormat(Qt::PlainText);
        ask.setInformativeText(qs(transfer.confirmation(ready)));
        auto* replace = ask.addButton(qs(transfer.replaceButton), QMessageBox::AcceptRole);
        ask.addButton(qs(transfer.cancelButton), QMessageBox::RejectRole);
        ask.exec();
        // With buttons of one's own, exec() returns no useful standard button, so the pressed one
        // is compared by pointer. Escape or closing the box gives another button or none, and the
        // settings stay.
        if (ask.clickedButton() == replace) transfer.apply(std::move(ready));
    }

    // The last snapshot of the status; the refresh callbacks show it and do not renew it.
    PaneStatus status_;
    std::unique_ptr<LoginSwitch> login_;
};

} // namespace

// Callers get a plain QWidget and need no knowledge of GeneralPane.
QWidget* makeGeneralPane(ConfigStore& store, QWidget* parent) {
    return new GeneralPane(store, parent);
}

} // namespace varandel::ui
