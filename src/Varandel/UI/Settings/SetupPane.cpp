/*
 * Shows the setup checks as rows with a mark, a title and, where the check calls for them, a
 * detail text and a fix button. The checks run when the pane appears and again on request; each
 * run replaces the stored results and rebuilds the rows from them. A fix button runs its action
 * alone, so the rows keep the earlier results until the checks run again.
 */
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/SettingsPanes/SetupPaneModel.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varandel::ui {

namespace {

class SetupPane final : public PaneForm {
  public:
    SetupPane(ConfigStore& store, QWidget* parent) : PaneForm(store, parent) {
        rows_ = addSection("");
        rows_->setFooter(setup_pane::kFooter);
        auto* again = addSection("");
        auto* button = new QPushButton(qs(setup_pane::kAgainButton), this);
        again->addRow(setup_pane::kAgainLabel, button);
        connect(button, &QPushButton::clicked, this, [this] { runChecks(); });
    }

    void runChecks() {
        // The config is read afresh for each run, so settings changed since the last one count.
        checks_ = PaneServices::shared().checks(config());
        draw();
    }

  protected:
    void appeared() override { runChecks(); }

  private:
    void draw() {
        // Without this each run would add its rows below those of the run before.
        rows_->clearRows();
        for (const auto& check : checks_) {
            const auto look = setup_pane::look(check);
            auto* row = new QWidget(rows_);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 2, 0, 2);
            layout->setSpacing(10);
            layout->setAlignment(Qt::AlignTop);
            auto* symbol = plainLabel(look.done ? "✓" : "⚠", row);
            QFont big = symbol->font();
            big.setPointSizeF(big.pointSizeF() * 1.4);
            symbol->setFont(big);
            QPalette colour = symbol->palette();
            colour.setColor(QPalette::WindowText, look.done ? systemGreen() : systemOrange());
            symbol->setPalette(colour);
            // The mark is a bare symbol, so the state is given in words for screen readers.
            symbol->setAccessibleName(qs(look.accessibilityText));
            layout->addWidget(symbol, 0, Qt::AlignTop);
            auto* lines = new QWidget(row);
            auto* linesLayout = new QVBoxLayout(lines);
            linesLayout->setContentsMargins(0, 0, 0, 0);
            linesLayout->setSpacing(3);
            auto* title = plainLabel(check.title, lines);
            QFont medium = title->font();
            medium.setWeight(QFont::Medium);
            title->setFont(medium);
            title->setWordWrap(true);
            linesLayout->addWidget(title);
            if (look.showsDetail) linesLayout->addWidget(secondaryLabel(check.detail, lines));
            // The stretch gives the text the spare width, which pushes a fix button to the right
            // edge.
            layout->addWidget(lines, 1);
            if (look.showsFix) {
                // The title is dereferenced on the strength of showsFix alone, so look() must set
                // that flag only for a check that has a fixTitle.
                auto* fix = new QPushButton(qs(*check.fixTitle), row);
                // The action is copied into the closure because check refers into checks_, which
                // the next run replaces.
                connect(fix, &QPushButton::clicked, this, [fixAction = check.fix] { fixAction(); });
                layout->addWidget(fix, 0, Qt::AlignTop);
            }
            rows_->addWide(row);
        }
    }

    FormSection* rows_ = nullptr;
    std::vector<SetupRow> checks_;
};

} // namespace

QWidget* makeSetupPane(ConfigStore& store, QWidget* parent) {
    return new SetupPane(store, parent);
}

} // namespace varandel::ui
