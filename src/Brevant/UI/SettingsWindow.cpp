/*
 * Shows a sidebar of panes beside a detail column with a title and the chosen pane. A choice comes
 * either from the sidebar's signal or from setCurrent(), and both go through show() and then emit
 * currentChanged. Panes are made on first display and kept, so switching back finds them as they
 * were left. One index serves as sidebar row, position in panes_ and key of built_ and pages_, so
 * the order of panes must not change.
 */
#include "Brevant/UI/SettingsWindow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brevant::ui {

SettingsWindow::SettingsWindow(std::vector<Pane> panes, int sidebarWidth, MakePane makePane, QWidget* parent)
    : QWidget(parent), panes_(std::move(panes)), makePane_(std::move(makePane)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebar_ = new QListWidget(this);
    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const auto& pane : panes_) {
        auto* item = new QListWidgetItem(QIcon::fromTheme(QString::fromStdString(pane.icon)),
                                         QString::fromStdString(pane.title), sidebar_);
        item->setToolTip(QString::fromStdString(pane.title));
    }
    layout->addWidget(sidebar_);

    auto* detail = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detail);
    title_ = new QLabel(detail);
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title_->setFont(font);
    detailLayout->addWidget(title_);
    stack_ = new QStackedWidget(detail);
    detailLayout->addWidget(stack_, 1);
    layout->addWidget(detail, 1);

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Choosing nothing keeps the pane in force: one pane is always selected.
        if (row < 0 || row >= static_cast<int>(panes_.size())) {
            // This selects the old row again, which re-enters the handler; the check below ends
            // that call, as the pane is already built.
            sidebar_->setCurrentRow(current_);
            return;
        }
        if (row == current_ && built_.count(row)) return;
        show(row);
        Q_EMIT currentChanged(row);
    });
    if (!panes_.empty()) setCurrent(0);
}

// An index out of range is ignored. Being current is not enough to return early: the pane must
// also be built, or the first call could show nothing.
void SettingsWindow::setCurrent(int index) {
    if (index < 0 || index >= static_cast<int>(panes_.size())) return;
    if (index == current_ && built_.count(index)) return;
    show(index);
    Q_EMIT currentChanged(index);
}

void SettingsWindow::show(int index) {
    current_ = index;
    if (!built_.count(index)) {
        QWidget* pane = makePane_ ? makePane_(index, stack_) : nullptr;
        // A missing factory or a null result gives an empty page, so the index still counts as
        // built.
        if (!pane) pane = new QWidget(stack_);
        // Long panes scroll inside the detail column.
        auto* scroll = new QScrollArea(stack_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(pane);
        stack_->addWidget(scroll);
        // built_ records the pane itself, while pages_ holds the scroll area around it, which is
        // what the stack must switch to.
        built_[index] = pane;
        pages_[index] = scroll;
    }
    stack_->setCurrentWidget(pages_[index]);
    title_->setText(QString::fromStdString(panes_[static_cast<std::size_t>(index)].title));
    // Moving the selection here must not trigger the row handler; the caller emits currentChanged
    // once, after show() returns.
    const QSignalBlocker block(sidebar_);
    sidebar_->setCurrentRow(index);
}

QString SettingsWindow::detailTitle() const {
    return title_->text();
}

SettingsFooter::SettingsFooter(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setContentsMargins(10, 0, 10, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    setPalette(p);
}

} // namespace brevant::ui
