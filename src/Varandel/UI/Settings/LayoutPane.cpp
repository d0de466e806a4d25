/*
 * Builds the settings form for the gap, column widths, learned widths and windows with their own
 * size, and lists what has been learned about apps. The upper controls read and write the config
 * through the store. The learned list comes from PaneServices instead: reload() fetches it and
 * drawLearned() rebuilds its rows, when the pane appears and after each Forget. A plain refresh()
 * has no callback here that touches that list.
 */
#include "Varandel/SettingsPanes/AppNames.h"
#include "Varandel/SettingsPanes/LayoutPaneModel.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/SettingsPanes/ValueText.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <array>

namespace varandel::ui {

namespace {

// Pairs each stored value with its label in the popup. The value float_ has its underscore because
// float is a C++ keyword.
constexpr std::array<std::pair<OwnSizeWindows, std::string_view>, 2> kOwnSize{{
    {OwnSizeWindows::float_, "Float"},
    {OwnSizeWindows::tile, "Keep in the strip"},
}};

class LayoutPane final : public PaneForm {
  public:
    LayoutPane(ConfigStore& store, QWidget* parent) : PaneForm(store, parent) {
        auto* spacing = addSection("Spacing");
        auto* gap = sliderFor(
            SliderScale{0, layout_pane::kMaximumGap, 1}, [this] { return config().gap; },
            [this](double value) { bindField(this->store(), &Config::gap).set(value); }, 220);
        spacing->addRow("Gap between windows", sliderWithValue(
                                                   gap, [this] { return pointsText(config().gap); }, 44));

        auto* widths = addSection("Column widths");
        auto* opening = new QComboBox(this);
        for (const auto& choice : layout_pane::widthChoices())
            opening->addItem(qs(choice.label));
        // The menu's items were added in the order of widthChoices(), so a choice's index is also
        // its row. A stored width that matches no choice gives no index, and -1 leaves the box
        // blank instead of naming a wrong width.
        onRefresh([this, opening] {
            QSignalBlocker block(opening);
            opening->setCurrentIndex(layout_pane::defaultWidthChoice(config().defaultWidth).value_or(-1));
        });
        // activated comes only from the user's choice, unlike currentIndexChanged, so a refresh
        // writes nothing. The bounds test keeps an index of -1 from becoming a huge one in the
        // cast to size_t.
        connect(opening, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            const auto& choices = layout_pane::widthChoices();
            if (index >= 0 && index < static_cast<int>(choices.size()))
                bindField(this->store(), &Config::defaultWidth)
                    .set(choices[static_cast<std::size_t>(index)].value);
        });
        widths->addRow("New windows open at", opening);

        auto* presets = new QWidget(this);
        auto* presetsLayout = new QHBoxLayout(presets);
        presetsLayout->setContentsMargins(0, 0, 0, 0);
        presetsLayout->setSpacing(4);
        for (const auto& choice : layout_pane::widthChoices()) {
            auto* toggle = new QPushButton(qs(choice.label), presets);
            toggle->setCheckable(true);
            toggle->setMinimumWidth(44);
            toggle->setMaximumWidth(56);
            presetsLayout->addWidget(toggle);
            // Copied so that both lambdas hold the number itself and not the loop's variable.
            const double value = choice.value;
            onRefresh([this, toggle, value] {
                // Without this, setting the button from the store would run the slot below, which
                // writes and refreshes again.
                QSignalBlocker block(toggle);
                toggle->setChecked(layout_pane::presetBinding(this->store(), value).get());
            });
            connect(toggle, &QPushButton::toggled, this, [this, value](bool on) {
                // The button has flipped before the store is asked. If only one width is on and it
                // is clicked, set() writes nothing, the button stands off, and the refresh reads
                // the stored value and turns it on again.
                layout_pane::presetBinding(this->store(), value).set(on);
                refresh(); // the last width stays on though nothing was written
            });
        }
        widths->addRow(layout_pane::kCycleLabel, presets, true);
        widths->setFooter(layout_pane::kWidthsFooter, true);

        auto* learnedWidths = addSection("Learned widths");
        learnedWidths->addRow("Open an app's windows at the width you last gave it",
                              switchFor(&Config::learnWidths));
        learnedWidths->setFooter(layout_pane::kLearnedWidthsFooter);

        auto* ownSize = addSection("Windows with a size of their own");
        ownSize->addRow("Windows that keep a size of their own", popupFor(&Config::ownSizeWindows, kOwnSize));
        ownSize->setFooter(layout_pane::kOwnSizeFooter, true);

        learnedSection_ = addSection("What Varandel has learned");
        learnedSection_->setFooter(layout_pane::kLearnedFooter);
        // learned_ is still empty here, so this draws "Nothing yet." until appeared() fetches the
        // list.
        drawLearned();
    }

  protected:
    void appeared() override { reload(); }

  private:
    // The only place that fills learned_. The list passes through byAppName() with a lookup from
    // app to display name, so its arrangement can rest on the names the rows show.
    void reload() {
        learned_ =
            layout_pane::byAppName(PaneServices::shared().currentLearned(), [](const std::string& app) {
                return AppNames::shared().displayName(app);
            });
        drawLearned();
    }

    // Draws from learned_ alone, after removing the old rows. An empty list returns early, which
    // also leaves out Forget All, as there is nothing to forget.
    void drawLearned() {
        learnedSection_->clearRows();
        if (learned_.empty()) {
            learnedSection_->addWide(secondaryLabel("Nothing yet.", learnedSection_));
            return;
        }
        for (const auto& item : learned_) {
            auto* row = new QWidget(learnedSection_);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(10);
            layout->addWidget(installedAppIcon(item.app, row));
            auto* lines = new QWidget(row);
            auto* linesLayout = new QVBoxLayout(lines);
            linesLayout->setContentsMargins(0, 0, 0, 0);
            linesLayout->setSpacing(2);
            const std::string name = AppNames::shared().displayName(item.app);
            linesLayout->addWidget(plainLabel(name, lines));
            linesLayout->addWidget(secondaryLabel(layout_pane::learnedDetail(item), lines, true));
            // Gives the two labels one spoken name, the app and its detail joined by a comma.
            lines->setAccessibleName(qs(name + ", " + layout_pane::learnedDetail(item)));
            layout->addWidget(lines, 1);
            auto* forget = new QPushButton(QStringLiteral("Forget"), row);
            forget->setAccessibleName(qs(layout_pane::forgetAccessibilityLabel(item, name)));
            // The item is captured by value: reload() replaces learned_, so a reference into it
            // would no longer be valid. The service is an optional callback, tested before use;
            // the list is fetched again either way, so the row goes only if the item did.
            connect(forget, &QPushButton::clicked, this, [this, item] {
                if (PaneServices::shared().forget) PaneServices::shared().forget(item);
                reload();
            });
            layout->addWidget(forget);
            learnedSection_->addWide(row);
        }
        auto* all = new QPushButton(QStringLiteral("Forget All"), learnedSection_);
        connect(all, &QPushButton::clicked, this, [this] {
            if (PaneServices::shared().forgetEverything) PaneServices::shared().forgetEverything();
            reload();
        });
        auto* allRow = new QWidget(learnedSection_);
        auto* allLayout = new QHBoxLayout(allRow);
        allLayout->setContentsMargins(0, 0, 0, 0);
        allLayout->addWidget(all);
        // Takes up the spare width, so the button keeps its own size at the leading edge.
        allLayout->addStretch(1);
        learnedSection_->addWide(allRow);
    }

    // Set near the end of the constructor; drawLearned() must not run before that.
    FormSection* learnedSection_ = nullptr;
    std::vector<LearnedItem> learned_;
};

} // namespace

// Makes the pane without its learned list, which is first fetched when the pane appears.
QWidget* makeLayoutPane(ConfigStore& store, QWidget* parent) {
    return new LayoutPane(store, parent);
}

} // namespace varandel::ui
