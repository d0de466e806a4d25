/*
 * Lists the actions by section with their key combinations as removable chips, and lets one action
 * at a time record a new combination. Edits go through ShortcutsEditor to the store, and draw()
 * builds the rows from the config, so the widgets hold no bindings of their own. draw() remembers
 * the bindings and the recording state it last showed and returns early when both are unchanged. A
 * change outside that pair, such as another client taking a combination, must clear drawn_ first.
 */
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/SettingsPanes/ShortcutsPaneModel.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include <map>
#include <optional>

namespace varandel::ui {

namespace {

// One combination: its symbols, a warning when another client holds it, and its remove button.
QWidget* chipView(const brevant::KeyCombo& combo, std::function<void()> remove, QWidget* parent) {
    // Whether the combination is taken is asked once, as the chip is built. The chip does not
    // follow later changes, which is why the pane rebuilds its rows when told of one.
    const auto model = shortcuts_pane::chip(combo, PaneServices::shared().isTaken(combo));
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("shortcutChip"));
    // The id selector keeps the style on the frame itself; a rule for QFrame would also reach the
    // labels inside, since QLabel derives from it.
    chip->setStyleSheet(
        QStringLiteral("#shortcutChip { background-color: rgba(128, 128, 128, 38); border-radius: 6px; }"));
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(7, 3, 7, 3);
    layout->setSpacing(4);
    if (model.taken) {
        auto* warning = plainLabel("⚠", chip);
        QPalette orange = warning->palette();
        orange.setColor(QPalette::WindowText, systemOrange());
        warning->setPalette(orange);
        warning->setAccessibleName(qs(model.tooltip));
        layout->addWidget(warning);
        chip->setToolTip(qs(model.tooltip));
    }
    auto* text = plainLabel(model.text, chip);
    text->setAccessibleName(qs(model.spoken));
    layout->addWidget(text);
    auto* close = new QToolButton(chip);
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setAccessibleName(qs(model.removeLabel));
    QObject::connect(close, &QToolButton::clicked, chip, [remove = std::move(remove)] { remove(); });
    layout->addWidget(close);
    return chip;
}

class ShortcutsPane final : public PaneForm {
  public:
    ShortcutsPane(ConfigStore& store, QWidget* parent) : PaneForm(store, parent) {
        // The order of these addSection calls sets the order on the page; the map is for finding
        // each section's form again.
        for (auto section : kActionSectionNames.allCases())
            sections_.emplace(section, addSection(toString(section)));
        auto* restore = addSection("");
        auto* button = new QPushButton(qs(shortcuts_pane::kRestore), this);
        restore->addWide(button);
        restore->setFooter(shortcuts_pane::kFooter);
        connect(button, &QPushButton::clicked, this,
                [this] { shortcuts_pane::ShortcutsEditor(this->store()).restoreDefaults(); });
        onRefresh([this] { draw(); });
        // The hook may be absent, and then the warnings date from the last rebuild. When it fires
        // the bindings are the same as before, so without the reset draw() would return early and
        // keep the old warnings.
        if (PaneServices::shared().observeTaken)
            taken_ = PaneServices::shared().observeTaken([this] {
                drawn_.reset();
                draw();
            });
    }

  private:
    // A single optional holds the state, so starting on one action ends recording on any other.
    // The reset forces a rebuild even when the same value is set again.
    void setRecording(std::optional<Action> action) {
        recording_ = action;
        drawn_.reset();
        draw();
    }

    void draw() {
        // Drawn anew only when something shown changed, so a recorder keeps the keyboard.
        if (drawn_ && drawn_->first == config().bindings && drawn_->second == recording_) return;
        drawn_ = std::make_pair(config().bindings, recording_);
        for (auto& [section, form] : sections_) {
            form->clearRows();
            for (Action action : shortcuts_pane::actionsIn(section)) {
                auto* content = new QWidget(form);
                auto* layout = new QHBoxLayout(content);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(6);
                for (const auto& combo : shortcuts_pane::combos(config(), action))
                    layout->addWidget(chipView(
                        combo,
                        [this, action, combo] {
                            // Action and combination are captured by value, because the button
                            // outlives the loop and the list the combination came from.
                            shortcuts_pane::ShortcutsEditor(store()).remove(action, combo);
                        },
                        content));
                // An empty optional equals no action, so when nothing is being recorded each row
                // gets its add button.
                if (recording_ == action) {
                    layout->addWidget(makeShortcutRecorder(
                        [this, action](brevant::KeyCombo combo) {
                            // The combination is stored before recording ends, so the rebuild
                            // started by setRecording already reads it from the store and shows
                            // the add button in place of the recorder.
                            shortcuts_pane::ShortcutsEditor(store()).add(action, combo);
                            setRecording(std::nullopt);
                        },
                        [this] { setRecording(std::nullopt); }, content));
                } else {
                    auto* add = new QToolButton(content);
                    add->setText(QStringLiteral("+"));
                    add->setAutoRaise(true);
                    add->setToolTip(QStringLiteral("Add a shortcut"));
                    add->setAccessibleName(qs(shortcuts_pane::addAccessibilityLabel(action)));
                    connect(add, &QToolButton::clicked, this, [this, action] { setRecording(action); });
                    layout->addWidget(add);
                }
                form->addRow(title(action), content);
            }
        }
    }

    std::map<ActionSection, FormSection*> sections_;
    std::optional<Action> recording_;
    // What the rows now show; empty means the next draw() must rebuild.
    std::optional<std::pair<Bindings, std::optional<Action>>> drawn_;
    // Held because its callback captures this. As the last member it is destroyed first, before
    // the sections and state the callback uses.
    brevant::Subscription taken_;
};

} // namespace

QWidget* makeShortcutsPane(ConfigStore& store, QWidget* parent) {
    return new ShortcutsPane(store, parent);
}

} // namespace varandel::ui
