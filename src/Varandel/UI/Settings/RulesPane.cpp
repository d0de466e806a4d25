/*
 * Draws the pane that edits the per-app window rules and the scratchpad app. Rows and menus hand
 * each change to editor_, which works on the same store; when the store publishes, PaneForm runs
 * the updaters and drawRules rebuilds the rows if the rule list differs from the one last drawn. A
 * row therefore lives only until the next change of the rules, and its handlers keep copies of
 * what they need. Strip names and window titles are asked for in RuleForm, a popup that returns
 * text or nothing.
 */
#include "Varandel/SettingsPanes/AppNames.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/SettingsPanes/RulesPaneModel.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace varandel::ui {

namespace {

// The small form a rule row opens below one of its controls: a question, a text field and two
// buttons; gives the trimmed text, or none when cancelled or dismissed.
struct FormTexts {
    // Owned, because it is put together with the app's name at run time. The other texts are views
    // and must outlive the form; the suggestion buttons read theirs when clicked.
    std::string question;
    std::string_view placeholder;
    int fieldWidth = 220;
    std::string_view note;
    // At 0 the note gets no fixed width and wraps to the width the layout gives it.
    int noteWidth = 0;
    std::string_view confirm;
    std::vector<std::string_view> suggestions;
};

// The form is accepted only with text left after trimming: the confirm button is disabled without
// it, and its handler checks once more. A caller of run therefore needs no test for an empty
// string.
class RuleForm final : public QDialog {
  public:
    RuleForm(const FormTexts& texts, QWidget* parent) : QDialog(parent, Qt::Popup) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->setSpacing(10);
        auto* question = plainLabel(texts.question, this);
        question->setWordWrap(true);
        layout->addWidget(question);
        field_ = new QLineEdit(this);
        field_->setPlaceholderText(qs(texts.placeholder));
        field_->setFixedWidth(texts.fieldWidth);
        layout->addWidget(field_);
        if (!texts.suggestions.empty()) {
            auto* row = new QWidget(this);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(6);
            for (auto suggestion : texts.suggestions) {
                auto* button = new QPushButton(qs(suggestion), row);
                // Push buttons in a dialog are auto-default, so a focused suggestion would
                // otherwise take the Enter key from the confirm button.
                button->setAutoDefault(false);
                // Only fills the field; the change signal then enables the confirm button, and the
                // text can still be edited first.
                connect(button, &QPushButton::clicked, this,
                        [this, suggestion] { field_->setText(qs(suggestion)); });
                rowLayout->addWidget(button);
            }
            rowLayout->addStretch(1);
            layout->addWidget(row);
        }
        auto* note = secondaryLabel(texts.note, this, true);
        if (texts.noteWidth > 0) note->setFixedWidth(texts.noteWidth);
        layout->addWidget(note);
        auto* buttons = new QWidget(this);
        auto* buttonsLayout = new QHBoxLayout(buttons);
        buttonsLayout->setContentsMargins(0, 0, 0, 0);
        buttonsLayout->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), buttons);
        cancel->setAutoDefault(false);
        confirm_ = new QPushButton(qs(texts.confirm), buttons);
        confirm_->setDefault(true);
        buttonsLayout->addWidget(cancel);
        buttonsLayout->addWidget(confirm_);
        layout->addWidget(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm_, &QPushButton::clicked, this, [this] {
            if (!text().empty()) accept();
        });
        connect(field_, &QLineEdit::textChanged, this, [this] { confirm_->setEnabled(!text().empty()); });
        // The field starts empty and has sent no change signal yet, so the first state is set by
        // hand.
        confirm_->setEnabled(false);
    }

    // The button state, the accept check and the result all read the text through here, so they
    // agree on what counts as empty.
    std::string text() const { return rules_pane::trimmedText(field_->text().toStdString()); }

    // Opens below the control; none when cancelled or dismissed.
    std::optional<std::string> run(QWidget* below) {
        // The size is settled before the form is placed and shown.
        adjustSize();
        // (0, height) is the control's lower left corner in its own coordinates. The form is a
        // window of its own, so the point is mapped to the screen.
        move(below->mapToGlobal(QPoint(0, below->height())));
        // exec runs its own event loop, so the configuration can change while the form is open.
        // Callers keep copies of the names and identifiers they use afterwards.
        if (exec() != QDialog::Accepted) return std::nullopt;
        return text();
    }

  private:
    QLineEdit* field_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// The values follow the order of the fields in FormTexts, so moving a field there means moving its
// value here. The empty last list leaves out the row of suggestion buttons.
FormTexts stripNameTexts(const std::string& app) {
    return {app + " windows open on the strip named:",
            "Chat",
            220,
            "On the desktop they open on. If no strip has that name, one is made at the bottom.",
            260,
            "Use Name",
            {}};
}

// The suggestions are common window titles offered as buttons; the 0 before the confirm text
// leaves the note's width to the layout.
FormTexts titleRuleTexts(const std::string& app) {
    return {"A rule for " + app + " windows whose title contains:",
            "Picture in Picture",
            260,
            "Matched as each window opens, ignoring case.",
            0,
            "Add Rule",
            {"Settings", "Preferences", "Picture in Picture"}};
}

// Unlike secondaryLabel this does not wrap, so a short word beside a control stays on one line.
QLabel* secondaryText(std::string_view text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    setSecondary(label, false);
    return label;
}

class RulesPane final : public PaneForm {
  public:
    // onRefresh runs each updater at once, so the sections, the icon holder and the menu button
    // are made before the updater that uses them is registered.
    RulesPane(ConfigStore& store, QWidget* parent) : PaneForm(store, parent), editor_(store) {
        rules_ = addSection("App rules");
        rules_->setFooter(rules_pane::kRulesFooter);

        auto* scratchpad = addSection("Scratchpad");
        auto* group = new QWidget(this);
        auto* groupLayout = new QHBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(8);
        scratchIcon_ = new QWidget(group);
        auto* iconLayout = new QHBoxLayout(scratchIcon_);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->addWidget(scratchIcon_);
        scratchMenu_ = new QToolButton(group);
        scratchMenu_->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(scratchMenu_);
        // Filled at each opening, because apps start and quit without the store publishing
        // anything.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillScratchpadMenu(menu); });
        scratchMenu_->setMenu(menu);
        groupLayout->addWidget(scratchMenu_);
        scratchpad->addRow("App", group);
        onRefresh([this, scratchpad] {
            scratchpad->setFooter(rules_pane::scratchpadFooter(config()), true);
            const auto& app = config().scratchpadApp;
            scratchMenu_->setText(app ? asItemText(AppNames::shared().displayName(*app))
                                      : QStringLiteral("None"));
            // The icon is made anew on each refresh, so the holder is emptied first; otherwise
            // icons would pile up side by side.
            while (QLayoutItem* item = scratchIcon_->layout()->takeAt(0)) {
                if (item->widget()) item->widget()->deleteLater();
                delete item;
            }
            if (app) scratchIcon_->layout()->addWidget(installedAppIcon(*app, scratchIcon_));
            // The empty holder is hidden so that "None" stands without a gap before it.
            scratchIcon_->setVisible(app.has_value());
        });

        auto* automatic = addSection("Automatic");
        auto* text = keysLabel(rules_pane::kAutomatic, automatic);
        text->setWordWrap(true);
        setSecondary(text, false);
        automatic->addWide(text);

        // Draws the rules for the first time here, and checks for a redraw on every refresh after
        // that.
        onRefresh([this] { drawRules(); });
    }

  private:
    void fillScratchpadMenu(QMenu* menu) {
        // clear deletes the actions of the last opening, so no entry appears twice.
        menu->clear();
        menu->addAction(QStringLiteral("None"), this, [this] { editor_.setScratchpad(std::nullopt); });
        menu->addSeparator();
        for (const auto& app :
             AppNames::shared().runningApps(PaneServices::shared().currentRunningApps(), {})) {
            auto* action = menu->addAction(asItemText(app.name));
            // The identifier is copied, because the action stays in the menu after this loop has
            // ended.
            connect(action, &QAction::triggered, this, [this, id = app.id] { editor_.setScratchpad(id); });
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Choose App…"), this, [this] {
            auto chosen = chooseInstalledApps(this, false);
            // An empty result means the chooser was cancelled and leaves the scratchpad app as it
            // was; only "None" clears it.
            if (!chosen.empty()) editor_.setScratchpad(chosen.front());
        });
    }

    void fillRunningMenu(QMenu* menu) {
        menu->clear();
        const auto apps = AppNames::shared().runningApps(PaneServices::shared().currentRunningApps(),
                                                         rules_pane::appsWithRules(config()));
        for (const auto& app : apps) {
            auto* action = menu->addAction(asItemText(app.name));
            connect(action, &QAction::triggered, this, [this, id = app.id] { editor_.add(id); });
        }
    }

    // Redraws only when the rules differ from the copy in drawn_, so a change of some other
    // setting leaves the rows and their open menus alone. The first call finds drawn_ without a
    // value and draws even an empty list.
    void drawRules() {
        if (drawn_ && *drawn_ == config().appRules) return;
        drawn_ = config().appRules;
        rules_->clearRows();
        if (config().appRules.empty()) rules_->addWide(secondaryLabel("No rules yet.", rules_));
        // Read once per redraw and shared by all rows, so their strip menus offer the same names.
        const auto stripNames =
            rules_pane::offeredStripNames(PaneServices::shared().currentStripNames(), config().appRules);
        for (std::size_t i = 0; i < config().appRules.size(); ++i)
            rules_->addWide(ruleRow(static_cast<int>(i), config().appRules[i], stripNames));

        // The two buttons that add rules are a row of the section as well: clearRows removes them,
        // and they are built again below the last rule.
        auto* adders = new QWidget(rules_);
        auto* addersLayout = new QHBoxLayout(adders);
        addersLayout->setContentsMargins(0, 0, 0, 0);
        auto* running = new QToolButton(adders);
        running->setText(QStringLiteral("Add Running App"));
        running->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(running);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillRunningMenu(menu); });
        running->setMenu(menu);
        addersLayout->addWidget(running);
        auto* choose = new QPushButton(QStringLiteral("Choose App…"), adders);
        connect(choose, &QPushButton::clicked, this, [this] {
            // Each one reads the configuration anew: an app already ruled adds nothing more.
            for (const auto& id : chooseInstalledApps(this, true))
                editor_.add(id);
        });
        addersLayout->addWidget(choose);
        addersLayout->addStretch(1);
        rules_->addWide(adders);
    }

    // One rule's row. Its edits name the position and the identity the row was drawn with, so an
    // edit after a concurrent change of the list never lands on another rule.
    QWidget* ruleRow(int index, const AppRule& rule, const std::vector<std::string>& stripNames) {
        // Copied, as the handlers below run long after `rule`, a reference into the
        // configuration's list, may have been replaced.
        const std::string id = rule.id();
        const std::string appName = AppNames::shared().displayName(rule.bundleID);
        const bool titleRow = rule.titleContains.has_value();
        // Starts from the rule as stored now rather than as drawn, so an edit changes its own
        // field and keeps newer values of the others. A list that has grown shorter is caught
        // first: with two rules left, a row drawn at index 2 does nothing. The position and the
        // identity then go to the editor together.
        auto edit = [this, index, id](auto change) {
            const auto& rules = config().appRules;
            if (index < 0 || index >= static_cast<int>(rules.size())) return;
            AppRule edited = rules[static_cast<std::size_t>(index)];
            change(edited);
            editor_.replace(index, id, edited);
        };

        auto* row = new QWidget(rules_);
        auto* column = new QVBoxLayout(row);
        // Rules for a title are set in by 20 to tell them from an app's general rule.
        column->setContentsMargins(titleRow ? 20 : 0, 2, 0, 2);
        column->setSpacing(8);

        auto* line1 = new QWidget(row);
        auto* l1 = new QHBoxLayout(line1);
        l1->setContentsMargins(0, 0, 0, 0);
        l1->setSpacing(10);
        if (titleRow) {
            auto* symbol = secondaryText("⌕", line1);
            QFont large = symbol->font();
            large.setPointSizeF(large.pointSizeF() * 1.5);
            symbol->setFont(large);
            // The same 24 by 24 as an app icon, so the names line up in both kinds of row.
            symbol->setFixedSize(24, 24);
            symbol->setAlignment(Qt::AlignCenter);
            l1->addWidget(symbol);
        } else {
            l1->addWidget(installedAppIcon(rule.bundleID, line1));
        }
        auto* names = new QWidget(line1);
        auto* namesLayout = new QVBoxLayout(names);
        namesLayout->setContentsMargins(0, 0, 0, 0);
        namesLayout->setSpacing(1);
        namesLayout->addWidget(plainLabel(rules_pane::ruleTitle(rule, appName), names));
        auto* subtitle = secondaryLabel(
            rules_pane::ruleSubtitle(rule, appName, AppNames::shared().isInstalled(rule.bundleID)), names,
            true);
        // secondaryLabel turns wrapping on; here the subtitle keeps to one line.
        subtitle->setWordWrap(false);
        namesLayout->addWidget(subtitle);
        // Ignoring the width hint keeps a long title from pushing the controls out of the row. The
        // names get the width that is left over, through their stretch of 1.
        names->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l1->addWidget(names, 1);
        l1->addSpacing(12);

        // Drawn with the row (rows are drawn anew on every change of the rules), so it holds no
        // updater of the form's.
        auto* kind = new QWidget(line1);
        auto* kindLayout = new QHBoxLayout(kind);
        kindLayout->setContentsMargins(0, 0, 0, 0);
        kindLayout->setSpacing(0);
        // false comes first, so the segments stand as Tile, then Float, and the one equal to the
        // rule's value is checked.
        for (bool floats : {false, true}) {
            auto* segment = new QPushButton(floats ? QStringLiteral("Float") : QStringLiteral("Tile"), kind);
            segment->setCheckable(true);
            segment->setChecked(rule.float_ == floats);
            connect(segment, &QPushButton::clicked, this, [this, segment, edit, floats] {
                // A click flips a checkable button, so clicking the chosen segment would switch it
                // off, and with the rule unchanged no redraw would set it right. When the value
                // does change, the redraw clears the other segment.
                segment->setChecked(true);
                edit([floats](AppRule& r) { r.float_ = floats; });
            });
            kindLayout->addWidget(segment);
        }
        kind->setAccessibleName(QStringLiteral("Tile or float"));
        l1->addWidget(kind);

        auto* plus = new QToolButton(line1);
        plus->setText(QStringLiteral("⊕"));
        plus->setAutoRaise(true);
        QSizePolicy keep = plus->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        plus->setSizePolicy(keep);
        if (titleRow) {
            plus->hide(); // keeps its place, so every row's controls stay in line
        } else {
            plus->setToolTip(QStringLiteral("Add a rule for some of its windows"));
            plus->setAccessibleName(qs("Add a rule for some of " + appName + "'s windows"));
            // Captures copies of the name and bundle identifier, not the rule. A form that is
            // cancelled adds nothing.
            connect(plus, &QToolButton::clicked, this, [this, plus, appName, bundle = rule.bundleID] {
                RuleForm form(titleRuleTexts(appName), this);
                if (auto title = form.run(plus)) editor_.addTitleRule(*title, bundle);
            });
        }
        l1->addWidget(plus);
        auto* minus = new QToolButton(line1);
        minus->setText(QStringLiteral("⊖"));
        minus->setAutoRaise(true);
        minus->setToolTip(QStringLiteral("Remove this rule"));
        minus->setAccessibleName(QStringLiteral("Remove this rule"));
        // Removal goes by identity alone, so it does not matter if the rule has moved in the list
        // since the row was drawn.
        connect(minus, &QToolButton::clicked, this, [this, id] { editor_.remove(id); });
        l1->addWidget(minus);
        column->addWidget(line1);
        // Width, placement and strip are offered for tiled windows only. The Float button passes
        // on a rule with just float_ changed, so those fields are not cleared by it.
        if (rule.float_) return row;

        auto* line2 = new QWidget(row);
        auto* l2 = new QHBoxLayout(line2);
        l2->setContentsMargins(34, 0, 0, 0);
        l2->setSpacing(18);
        std::vector<std::string> widthLabels;
        for (const auto& choice : rules_pane::ruleWidths())
            widthLabels.emplace_back(choice.label);
        // A width that matches none of the choices gives -1, which leaves the menu without a
        // selection instead of showing a wrong one.
        l2->addWidget(labelledChoice("Width", widthLabels, rules_pane::widthChoice(rule.width).value_or(-1),
                                     line2, [edit](std::size_t choice) {
                                         // The index fits because the labels were built from
                                         // ruleWidths() in the same order.
                                         edit([value = rules_pane::ruleWidths()[choice].value](AppRule& r) {
                                             r.width = value;
                                         });
                                     }));
        std::vector<std::string> placementLabels;
        int placement = 0;
        for (const auto& [value, label] : rules_pane::kPlacements) {
            // The size before the label is added is that label's index: if the third placement
            // matches, two labels are there and placement becomes 2. Without a match it stays 0,
            // the first entry.
            if (value == rule.placement) placement = static_cast<int>(placementLabels.size());
            placementLabels.emplace_back(label);
        }
        l2->addWidget(labelledChoice("Opens", placementLabels, placement, line2, [edit](std::size_t choice) {
            edit([value = rules_pane::kPlacements[choice].first](AppRule& r) { r.placement = value; });
        }));
        l2->addStretch(1);
        column->addWidget(line2);

        auto* line3 = new QWidget(row);
        auto* l3 = new QHBoxLayout(line3);
        l3->setContentsMargins(34, 0, 0, 0);
        l3->setSpacing(6);
        l3->addWidget(secondaryText("Strip", line3));
        auto* strip = new QToolButton(line3);
        strip->setPopupMode(QToolButton::InstantPopup);
        strip->setText(asItemText(rules_pane::stripMenuTitle(rule)));
        auto* menu = new QMenu(strip);
        menu->addAction(qs(rules_pane::kAnyStrip), this,
                        [edit] { edit([](AppRule& r) { r.strip = std::nullopt; }); });
        // The separator comes with the names, so an empty list does not leave two of them in a
        // row.
        if (!stripNames.empty()) {
            menu->addSeparator();
            for (const auto& name : stripNames) {
                auto* action = menu->addAction(asItemText(name));
                connect(action, &QAction::triggered, this,
                        [edit, name] { edit([&](AppRule& r) { r.strip = name; }); });
            }
        }
        menu->addSeparator();
        // The form opens below the strip button, and only confirmed text reaches the rule.
        menu->addAction(QStringLiteral("New Name…"), this, [this, strip, appName, edit] {
            RuleForm form(stripNameTexts(appName), this);
            if (auto name = form.run(strip)) edit([&](AppRule& r) { r.strip = *name; });
        });
        strip->setMenu(menu);
        l3->addWidget(strip);
        l3->addStretch(1);
        column->addWidget(line3);
        return row;
    }

    // A label and a menu of choices beside it, the menu named as the label for screen readers;
    // `chosen` gets the index of a choice the user picks (never one out of range).
    QWidget* labelledChoice(const char* label, const std::vector<std::string>& choices, int current,
                            QWidget* parent, std::function<void(std::size_t)> chosen) {
        auto* pair = new QWidget(parent);
        auto* layout = new QHBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(secondaryText(label, pair));
        auto* menu = new QComboBox(pair);
        menu->setAccessibleName(QString::fromUtf8(label));
        for (const auto& choice : choices)
            menu->addItem(qs(choice));
        menu->setCurrentIndex(current);
        // Connected to the user's choice only, so setting the current entry above writes nothing.
        // The count is copied because `choices` belongs to the caller and is gone by the time the
        // menu is used.
        connect(menu, qOverload<int>(&QComboBox::activated), this,
                [chosen = std::move(chosen), count = choices.size()](int choice) {
                    if (choice >= 0 && static_cast<std::size_t>(choice) < count)
                        chosen(static_cast<std::size_t>(choice));
                });
        layout->addWidget(menu);
        return pair;
    }

    rules_pane::RulesEditor editor_;
    // This and the two pointers below are set once in the constructor; the widgets belong to their
    // Qt parents.
    FormSection* rules_ = nullptr;
    QWidget* scratchIcon_ = nullptr;
    QToolButton* scratchMenu_ = nullptr;
    // The rules as last drawn, kept as a copy to compare with the store's; no value until the
    // first draw.
    std::optional<std::vector<AppRule>> drawn_;
};

} // namespace

QWidget* makeRulesPane(ConfigStore& store, QWidget* parent) {
    // The class is local to this file, so callers get a plain QWidget, owned by the parent they
    // pass.
    return new RulesPane(store, parent);
}

} // namespace varandel::ui
