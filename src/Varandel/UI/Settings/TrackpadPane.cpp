/*
 * Builds the trackpad settings: swipe scrolling with its finger count and speed, the chord switch,
 * and a note about gesture tools that are running. The controls are bound to config fields, and
 * the finger and speed rows depend on the swipe switch. The warning and the note also rest on
 * state outside the config, which is read in the constructor and again in appeared(), so between
 * those moments it is a snapshot.
 */
#include "Host/Desktop/DesktopEntries.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/SettingsPanes/TrackpadPaneModel.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varandel::ui {

namespace {

class TrackpadPane final : public PaneForm {
  public:
    TrackpadPane(ConfigStore& store, QWidget* parent) : PaneForm(store, parent) {
        using namespace trackpad_pane;
        // Read before the refresh handler below is registered, because that handler uses it.
        status_ = PaneServices::shared().currentStatus();
        auto* swipe = addSection("");
        swipe->addRow("Scroll the strip with a trackpad swipe", switchFor(&Config::swipeEnabled));
        auto* fingers = swipe->addRow(
            "Fingers",
            segmentedFor<int>([this] { return config().swipeFingers; },
                              [this](int v) { bindField(this->store(), &Config::swipeFingers).set(v); },
                              kFingers));
        enableWhile(fingers, [this] { return config().swipeEnabled; });
        auto* speed = sliderFor(
            SliderScale{kSlowest, kFastest}, [this] { return config().swipeSensitivity; },
            [this](double value) { bindField(this->store(), &Config::swipeSensitivity).set(value); }, 260);
        enableWhile(swipe->addRow("Speed", sliderWithEnds(speed, "Slow", "Fast")),
                    [this] { return config().swipeEnabled; });
        swipe->setFooter(kSwipeFooter);
        auto* warning = plainLabel(kSwipeWarning, swipe);
        warning->setWordWrap(true);
        warning->setContentsMargins(10, 0, 10, 0);
        QPalette orange = warning->palette();
        orange.setColor(QPalette::WindowText, systemOrange());
        warning->setPalette(orange);
        swipe->layout()->addWidget(warning);
        // Visibility depends on the config as well as status_, so it is worked out at each refresh
        // and not fixed when the label is made.
        onRefresh([this, warning] { warning->setVisible(showsSwipeWarning(config(), status_)); });

        auto* chord = addSection(kChordHeader);
        chord->addRow(kChordSwitch, switchFor(&Config::chordScroll), true);
        chord->setFooter(kChordFooter, true);

        auto* gestures = addSection(kGesturesHeader);
        note_ = secondaryLabel("", gestures);
        gestures->addWide(note_);
        // When no command is found the button is left out altogether. The command is copied into
        // the closure, since the optional ends with this block.
        if (auto command = touchpadSettingsCommand(onPath)) {
            auto* open = new QPushButton(qs(kOpenTrackpadSettings), gestures);
            connect(open, &QPushButton::clicked, this, [command = *command] {
                // Started directly, never through a shell; changes no setting of ours.
                host::DesktopEntry entry;
                entry.id = "touchpad-settings";
                // Joins the arguments with single spaces: "tool" and "panel" become "tool panel".
                // The test for an empty string keeps a space from leading.
                for (const auto& argument : command)
                    entry.exec += (entry.exec.empty() ? "" : " ") + argument;
                host::launchEntry(entry);
            });
            auto* row = new QWidget(gestures);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(open);
            rowLayout->addStretch(1);
            gestures->addWide(row);
        }
        // Must come after note_ is created, because readTools() writes into it.
        readTools();
    }

  protected:
    // The status is renewed before refresh(), whose handler decides from it whether to show the
    // warning. The note is not tied to refresh and is rewritten on its own.
    void appeared() override {
        status_ = PaneServices::shared().currentStatus();
        readTools();
        refresh();
    }

  private:
    void readTools() {
        note_->setText(qs(trackpad_pane::gestureToolsNote(
            trackpad_pane::gestureToolsAmong(trackpad_pane::runningCommandLines()))));
    }

    PaneStatus status_;
    QLabel* note_ = nullptr;
};

} // namespace

QWidget* makeTrackpadPane(ConfigStore& store, QWidget* parent) {
    return new TrackpadPane(store, parent);
}

} // namespace varandel::ui
