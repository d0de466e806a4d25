/*
 * Builds the shared widgets of the settings panes and keeps them in step with the store. A pane
 * registers updaters through onRefresh, and refresh runs them when the store subscription or the
 * keyboard layout observer calls back, so a control reads its value again there. Edits go the
 * other way, through bindField or the caller's write function, and come back by way of the next
 * refresh. FormSection supplies the boxed rows, and addSection stacks the sections in one
 * scrolling column.
 */
#include "Varandel/UI/Settings/PaneForm.h"

#include "Brevant/KeyNames.h"
#include "Brevant/SpokenKeys.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace varandel::ui {

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Save & Quit" becomes "Save && Quit", which Qt draws with a single ampersand.
QString asItemText(std::string_view text) {
    return qs(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

namespace {

// Layouts size a row by its plain size hint, which knows nothing of a text that wraps; a
// wrapping label asks for the height its lines need at the width it was given.
class WrapHeight final : public QObject {
  public:
    // One filter serves every label, since it keeps no state and is handed the label with each
    // event. It is never deleted, so no label can outlive it.
    static WrapHeight& shared() {
        static WrapHeight* filter = new WrapHeight;
        return *filter;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // The cast holds only because plainLabel, which makes a QLabel, is the one place that
            // installs this filter.
            auto* label = static_cast<QLabel*>(watched);
            if (label->wordWrap()) {
                const int height = label->heightForWidth(label->width());
                // Setting the minimum can bring another resize; the comparison ends that round
                // once the height fits. The test for a positive height skips the -1 Qt gives when
                // a label has no height for its width.
                if (height > 0 && height != label->minimumHeight()) label->setMinimumHeight(height);
            }
        }
        return false;
    }
};

} // namespace

QLabel* plainLabel(std::string_view text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Wrapping is still off here. The filter asks for it at each resize, so a caller may turn it
    // on later.
    label->installEventFilter(&WrapHeight::shared());
    label->setTextFormat(Qt::PlainText);
    label->setText(qs(text));
    return label;
}

// Dims the text by copying the widget's placeholder colour into its window text role. A caption is
// also scaled to 0.85 of its size: 10 points become 8.5.
void setSecondary(QWidget* widget, bool caption) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
    if (caption) {
        QFont font = widget->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        widget->setFont(font);
    }
}

QLabel* secondaryLabel(std::string_view text, QWidget* parent, bool caption) {
    auto* label = plainLabel(text, parent);
    label->setWordWrap(true);
    setSecondary(label, caption);
    return label;
}

QLabel* keysLabel(std::string_view text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    // The spoken name is fixed here. A later setText changes only what is seen, so whoever changes
    // the text must set the name again, as setFooter does.
    label->setAccessibleName(qs(brevant::SpokenKeys::text(text)));
    return label;
}

QColor systemGreen() {
    return QColor::fromRgbF(0.2f, 0.78f, 0.35f);
}
QColor systemOrange() {
    return QColor::fromRgbF(1.0f, 0.58f, 0.0f);
}
QColor systemRed() {
    return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
}

// Sections ---------------------------------------------------------------------------------------

FormSection::FormSection(std::string_view header, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.empty()) {
        auto* title = keysLabel(header, this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setContentsMargins(10, 0, 10, 0);
        layout->addWidget(title);
    }
    box_ = new QFrame(this);
    static_cast<QFrame*>(box_)->setFrameShape(QFrame::StyledPanel);
    box_->setAutoFillBackground(true);
    QPalette palette = box_->palette();
    // The automatic fill paints with the Window role, so that role takes the Base colour to set
    // the box off from the pane.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    box_->setPalette(palette);
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(12, 8, 12, 8);
    rows_->setSpacing(8);
    layout->addWidget(box_);
    footer_ = secondaryLabel("", this);
    footer_->setContentsMargins(10, 0, 10, 0);
    footer_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // A hidden widget takes no room in a layout, so a section without a footer leaves no gap below
    // its box.
    footer_->hide();
    layout->addWidget(footer_);
}

// The label has all the stretch, which keeps the control at its own width at the trailing edge. A
// null control gives a row with the label alone.
QWidget* FormSection::addRow(std::string_view label, QWidget* control, bool verbatimLabel) {
    auto* row = new QWidget(box_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = verbatimLabel ? keysLabel(label, row) : plainLabel(label, row);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    if (control) {
        // The row now owns the control, so clearRows deletes it along with the row.
        control->setParent(row);
        layout->addWidget(control, 0, Qt::AlignTrailing | Qt::AlignVCenter);
        text->setBuddy(control);
    }
    rows_->addWidget(row);
    return row;
}

QWidget* FormSection::addWide(QWidget* widget) {
    // The box takes ownership, so a widget added here does not survive clearRows.
    widget->setParent(box_);
    rows_->addWidget(widget);
    return widget;
}

QLabel* FormSection::footer() {
    return footer_;
}

void FormSection::setFooter(std::string_view text, bool verbatim) {
    footer_->setText(qs(text));
    // An empty name clears the spoken wording of an earlier verbatim footer, which would otherwise
    // still be read out over the new text.
    footer_->setAccessibleName(verbatim ? qs(brevant::SpokenKeys::text(text)) : QString());
    footer_->setVisible(!text.empty());
}

void FormSection::clearRows() {
    // takeAt hands the layout item to the caller, and the item does not own its widget; hence the
    // two separate deletions.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now and does not show
            // among the new ones.
            widget->hide();
            // Later: the row may be the one whose button is being pressed right now.
            widget->deleteLater();
        }
        delete item;
    }
}

// The form -----------------------------------------------------------------------------------------

PaneForm::PaneForm(ConfigStore& store, QWidget* parent) : QWidget(parent), store_(&store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Rows wrap their texts to the window's width rather than scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 16, 20, 16);
    column_->setSpacing(18);
    // This stretch stays the last item and pushes the sections to the top. addSection inserts just
    // before it: with two sections the count is 3, so a third goes in at index 2.
    column_->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    subscription_ = store.subscribe([this](const Config&) { refresh(); });
    keyNames_ = brevant::KeyNames::observeLayout([this] { refresh(); });
}

// Members go in reverse order of declaration, so both subscriptions are destroyed before
// updaters_, the list their callbacks read.
PaneForm::~PaneForm() = default;

FormSection* PaneForm::addSection(std::string_view header) {
    auto* section = new FormSection(header, column_->parentWidget());
    column_->insertWidget(column_->count() - 1, section);
    return section;
}

// Runs the updater once right away, so whatever it uses must already be set up. Nothing takes an
// updater out again, so the widgets it captures must live as long as the form.
void PaneForm::onRefresh(std::function<void()> update) {
    update();
    updaters_.push_back(std::move(update));
}

void PaneForm::refresh() {
    // A copy: an updater may add further updaters (a list drawn anew).
    const auto updaters = updaters_;
    // An updater added during this pass has already run once in onRefresh and joins the loop from
    // the next pass on.
    for (const auto& update : updaters)
        update();
}

void PaneForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appeared();
}

QCheckBox* PaneForm::switchFor(bool Config::*field) {
    auto* box = new QCheckBox(this);
    onRefresh([this, box, field] {
        // Without the blocker, setChecked would emit toggled and a redraw would write to the store
        // again.
        QSignalBlocker block(box);
        box->setChecked(config().*field);
    });
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) { bindField(store(), field).set(on); });
    return box;
}

// The slider moves in whole positions from 0 to positions(), and the scale converts both ways. A
// stored value may lie between two positions, so the updater must not let valueChanged write the
// rounded one back.
QSlider* PaneForm::sliderFor(const SliderScale& scale, std::function<double()> read,
                             std::function<void(double)> write, int maxWidth) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, scale.positions());
    slider->setMaximumWidth(maxWidth);
    // The minimum never exceeds the maximum: a maxWidth of 90 gives 90, one of 200 gives 120.
    slider->setMinimumWidth(std::min(maxWidth, 120));
    if (scale.step > 0) slider->setTickPosition(QSlider::NoTicks);
    onRefresh([slider, scale, read] {
        QSignalBlocker block(slider);
        slider->setValue(scale.position(read()));
    });
    // Every movement writes; the value shown stays the stored one until the slider moves.
    connect(slider, &QSlider::valueChanged, this,
            [scale, write](int position) { write(scale.value(position)); });
    return slider;
}

QWidget* PaneForm::sliderWithValue(QSlider* slider, std::function<std::string()> text, int textWidth) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the parent changes; the slider's updater and its write connection stay as sliderFor
    // made them.
    slider->setParent(row);
    layout->addWidget(slider);
    auto* value = plainLabel("", row);
    // The fixed width keeps the slider's length steady while the text grows or shrinks.
    value->setFixedWidth(textWidth);
    value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // The interface font's digits are all one width, so the text does not jitter as it changes.
    layout->addWidget(value);
    onRefresh([value, text] { value->setText(qs(text())); });
    return row;
}

QWidget* PaneForm::sliderWithEnds(QSlider* slider, std::string_view low, std::string_view high) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(secondaryLabel(low, row, true));
    slider->setParent(row);
    layout->addWidget(slider);
    layout->addWidget(secondaryLabel(high, row, true));
    return row;
}

// The condition is asked again only on a refresh, so it should depend on what the store publishes.
void PaneForm::enableWhile(QWidget* widget, std::function<bool()> condition) {
    onRefresh([widget, condition] { widget->setEnabled(condition()); });
}

QComboBox* PaneForm::comboBox(std::vector<std::string_view> labels, std::function<int()> read,
                              std::function<void(int)> write) {
    auto* combo = new QComboBox(this);
    for (auto label : labels)
        combo->addItem(qs(label));
    onRefresh([combo, read] {
        QSignalBlocker block(combo);
        combo->setCurrentIndex(read()); // -1: a stored value that is none of the choices
    });
    // activated comes only from the user's choice, also when the current entry is picked again;
    // setting the index in code does not send it.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [write](int index) { write(index); });
    return combo;
}

QWidget* PaneForm::segments(std::vector<std::string_view> labels, std::function<int()> read,
                            std::function<void(int)> write) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* group = new QButtonGroup(row);
    group->setExclusive(false); // a stored value that is none of the choices selects no segment
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(qs(labels[i]), row);
        button->setCheckable(true);
        // The id is the label's index, so it can be compared with read() and passed to write as it
        // is. A read() of -1 matches no button and clears them all.
        group->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
    }
    onRefresh([group, read] {
        const int selected = read();
        for (auto* button : group->buttons()) {
            QSignalBlocker block(button);
            button->setChecked(group->id(button) == selected);
        }
    });
    connect(group, &QButtonGroup::idClicked, this, [this, write](int index) {
        // The click has already flipped the button. Writing comes first so that the refresh reads
        // the new value, which also clears the segment chosen before.
        write(index);
        refresh(); // a click on the selected segment leaves it selected
    });
    return row;
}

} // namespace varandel::ui
