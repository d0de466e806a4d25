/*
 * Lists the connected displays, each with its name, its size and a switch stored under the
 * display's uuid. The list is a snapshot taken when the pane is made and again when it appears; a
 * refresh in between redraws the rows from that snapshot, with the switches read anew from the
 * store.
 */
#include "Varandel/SettingsPanes/DisplaysPaneModel.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace varandel::ui {

namespace {

class DisplaysPane final : public PaneForm {
  public:
    DisplaysPane(ConfigStore& store, QWidget* parent) : PaneForm(store, parent) {
        section_ = addSection(displays_pane::kHeader);
        section_->setFooter(displays_pane::kFooter, true);
        displays_ = PaneServices::shared().currentStatus().displays;
        onRefresh([this] { draw(); });
    }

  protected:
    // Takes the new list before drawing, since draw() reads displays_ and never asks for the
    // status itself.
    void appeared() override {
        displays_ = PaneServices::shared().currentStatus().displays;
        draw();
    }

  private:
    // Rebuilds all rows, so the old ones are cleared first; otherwise each refresh would add the
    // displays once more.
    void draw() {
        section_->clearRows();
        for (const auto& display : displays_) {
            auto* row = new QWidget(section_);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* lines = new QWidget(row);
            auto* linesLayout = new QVBoxLayout(lines);
            linesLayout->setContentsMargins(0, 0, 0, 0);
            linesLayout->addWidget(plainLabel(display.name, lines));
            linesLayout->addWidget(secondaryLabel(displays_pane::sizeLine(display), lines, true));
            layout->addWidget(lines, 1);
            auto* toggle = new QCheckBox(row);
            toggle->setAccessibleName(qs(display.name));
            displays_pane::DisplayBinding binding(store(), display.uuid);
            // Set before toggled is connected, so showing the stored value does not write it back.
            toggle->setChecked(binding.get());
            // The binding is copied into the slot because the local one ends with this pass of the
            // loop.
            connect(toggle, &QCheckBox::toggled, this, [binding](bool on) { binding.set(on); });
            layout->addWidget(toggle);
            section_->addWide(row);
        }
    }

    FormSection* section_ = nullptr;
    std::vector<Display> displays_;
};

} // namespace

QWidget* makeDisplaysPane(ConfigStore& store, QWidget* parent) {
    return new DisplaysPane(store, parent);
}

} // namespace varandel::ui
