/*
 * Builds three widgets, a list of release features, a crash note and an About page, from shared
 * helpers for labels, fonts, badges, sizing, scrolling and delays. The crash note and the About
 * page first fill in the callbacks for copying, reporting and delays that the caller left empty,
 * so later code calls those unchecked. Both copy a report the same way: the report source answers
 * through a callback, which copies the text and then confirms on the button, provided the view
 * still exists. The About page also rereads the updater in refresh(), at the end of construction,
 * on each show and after either of its updater checkboxes changes.
 */
#include "Brevant/UI/ReadingViews.h"

#include "Brevant/Diagnostics.h"
#include "Brevant/SpokenKeys.h"
#include "Brevant/UI/CoffeeButton.h"
#include "Brevant/UI/SettingsWindow.h"
#include "Brevant/Updates.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/WallClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace brevant::ui {

namespace {

// Text is shown as plain text, so angle brackets in release notes or crash wording appear
// literally instead of being read as markup. With wrap on, the label's height depends on its
// width, which contentHeight has to take into account.
QLabel* plainLabel(const std::string& text, QWidget* parent, bool wrap = true) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

void scaleFont(QWidget* widget, double factor, bool bold = false) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    widget->setFont(font);
}

// Dims the text by painting it in the palette's placeholder colour. The colour is copied at the
// time of the call into this widget's own palette.
void secondary(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    widget->setPalette(p);
}

// A symbol in a tinted circle: the theme's icon of that name when it has one, else the circle.
class SymbolBadge : public QWidget {
  public:
    SymbolBadge(const std::string& symbol, int size, QWidget* parent) : QWidget(parent) {
        // A theme without this icon yields a null QIcon, which paintEvent checks before it draws
        // the symbol.
        icon_ = QIcon::fromTheme(QString::fromStdString(symbol));
        setFixedSize(size, size);
        setAccessibleName(QString());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        // The highlight colour at 15 percent opacity keeps the circle a pale tint, so the icon
        // drawn over it stays readable.
        accent.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(rect());
        if (!icon_.isNull()) {
            // The icon takes half the badge and is centred: a 36-pixel badge gives an 18-pixel
            // icon at offset (36 - 18) / 2 = 9.
            const int inner = width() / 2;
            icon_.paint(&painter, QRect((width() - inner) / 2, (height() - inner) / 2, inner, inner));
        }
    }

  private:
    QIcon icon_;
};

// Default copy action for the crash note and the About page. Without a clipboard object the call
// does nothing.
void copyToClipboard(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

} // namespace

int contentHeight(QWidget* content, int width) {
    // Polishing applies the final style and fonts first. A widget that was never shown could
    // otherwise be measured with the wrong font.
    content->ensurePolished();
    if (auto* layout = content->layout()) {
        // Activating the layout redoes any pending arrangement, so the figures below reflect the
        // current children. Wrapped labels give the layout a height that depends on width. Without
        // such children the width is ignored and the size hint decides. Both totals include the
        // layout's margins.
        layout->activate();
        if (layout->hasHeightForWidth()) return layout->totalHeightForWidth(width);
        return layout->totalSizeHint().height();
    }
    return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

QWidget* scrolling(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // The content follows the viewport's width, so wrapped labels break at the visible edge. This
    // matters because the horizontal scroll bar is switched off, and content wider than the
    // viewport would have no bar to reach it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content here, so the caller must not delete it
    // separately.
    scroll->setWidget(content);
    return scroll;
}

After qtAfter(QObject* context) {
    // The context can go away at two moments. The guard covers a call made after it was destroyed,
    // and passing it to singleShot drops a timer still pending when it is destroyed. In both cases
    // run is not called, so closures may refer to the context. Delays are cut to whole
    // milliseconds: 1.5 s becomes 1500, and anything under 0.001 s becomes 0.
    QPointer<QObject> guard(context);
    return [guard](double seconds, std::function<void()> run) {
        if (!guard) return;
        QTimer::singleShot(static_cast<int>(seconds * 1000), guard.data(), std::move(run));
    };
}

// ---- What's new ----

WhatsNewView::WhatsNewView(std::vector<WhatsNew::Release> releases, std::function<void()> close,
                           QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 34, 32, 24);
    layout->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* heading = plainLabel(WhatsNew::heading(releases), this);
    scaleFont(heading, 2.0, true);
    header->addWidget(heading);
    auto* subtitle = plainLabel(WhatsNew::subtitle, this);
    scaleFont(subtitle, 1.25);
    secondary(subtitle);
    header->addWidget(subtitle);
    layout->addLayout(header);

    auto* list = new QVBoxLayout;
    list->setSpacing(16);
    // One row per feature, in the order features() returns them. The text column has the row's
    // stretch, which keeps the optional button at the trailing edge, and badge and button are
    // aligned to the top so they stay level with the title when the detail wraps.
    for (const auto& feature : WhatsNew::features(releases)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(new SymbolBadge(feature.symbol, 36, this), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto* title = plainLabel(feature.title, this, false);
        scaleFont(title, 1.0, true);
        titleRow->addWidget(title);
        // The badge is a function that may be unset and may also return nothing, and a chip
        // appears only when both checks pass. It is asked once, while the row is built, so the
        // chip's text stays as it was then.
        if (feature.badge) {
            if (auto badge = feature.badge()) {
                auto* chip = plainLabel(*badge, this, false);
                chip->setContentsMargins(7, 1, 7, 1);
                // Screen readers get the SpokenKeys form of the text while the screen keeps the
                // original. The detail text below is treated the same way.
                chip->setAccessibleName(QString::fromStdString(SpokenKeys::text(*badge)));
                chip->setStyleSheet("QLabel { background: rgba(128,128,128,38); border-radius: 5px; }");
                chip->setObjectName("badge");
                titleRow->addWidget(chip);
            }
        }
        // The stretch takes up the spare width, so the chip stays right beside the title.
        titleRow->addStretch(1);
        text->addLayout(titleRow);
        auto* detail = plainLabel(feature.detail, this);
        detail->setAccessibleName(QString::fromStdString(SpokenKeys::text(feature.detail)));
        secondary(detail);
        text->addWidget(detail);
        row->addLayout(text, 1);
        row->addSpacing(12);
        if (feature.button) {
            auto* button = new QPushButton(QString::fromStdString(feature.button->title), this);
            // The action is copied into the click handler, because the feature belongs to the loop
            // and the releases to the constructor's parameter, and both are gone by the time
            // anyone clicks.
            auto perform = feature.button->perform;
            connect(button, &QPushButton::clicked, this, [perform] {
                if (perform) perform();
            });
            row->addWidget(button, 0, Qt::AlignTop);
        }
        list->addLayout(row);
        ++rows_;
    }
    layout->addLayout(list);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    done_ = new QPushButton(QString::fromUtf8(WhatsNew::doneButton), this);
    done_->setDefault(true);
    // Outside a dialog a push button has autoDefault off, and then Return does nothing even when
    // it has focus. Setting it lets Return press the button once showEvent has given it focus.
    done_->setAutoDefault(true);
    connect(done_, &QPushButton::clicked, this, [close] {
        if (close) close();
    });
    footer->addWidget(done_);
    layout->addLayout(footer);
}

// The keyboard starts on Done, the default button: Return or Space closes the notes, and Tab and
// Shift+Tab go through the features' buttons from either end.
void WhatsNewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!done_->hasFocus()) done_->setFocus(Qt::OtherFocusReason);
}

// ---- Crash note ----

CrashNoteView::CrashNoteView(CrashNote::Model model, std::function<void()> close, Actions actions,
                             QWidget* parent)
    : QWidget(parent), model_(std::move(model)), actions_(std::move(actions)) {
    // Empty actions get their defaults here, before any widget is wired, so copyReport can call
    // them without checking. The delay has to be set before the confirmation below is built, as
    // that receives its own copy.
    if (!actions_.copy) actions_.copy = copyToClipboard;
    if (!actions_.openURL)
        actions_.openURL = [](const std::string& url) {
            QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
        };
    if (!actions_.report)
        actions_.report = [](const CrashNote::Model& m, auto done) { CrashNote::report(m, done); };
    if (!actions_.after) actions_.after = qtAfter(this);
    const CrashNote::Wording wording = CrashNote::wording();
    const std::string name = AppIdentity::current().name;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 30, 28, 22);
    layout->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new SymbolBadge(CrashNote::symbol(model_.kind), 40, this), 0, Qt::AlignTop);
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(6);
    auto* title = plainLabel(CrashNote::title(model_.kind), this);
    scaleFont(title, 1.5, true);
    headerText->addWidget(title);
    auto* explanation = plainLabel(CrashNote::explanation(model_.kind, wording), this);
    secondary(explanation);
    headerText->addWidget(explanation);
    header->addLayout(headerText, 1);
    layout->addLayout(header);

    auto* report = new QVBoxLayout;
    report->setSpacing(8);
    report->addWidget(plainLabel(CrashNote::reportRequest(wording), this));
    auto* box = new QPlainTextEdit(this);
    box->setReadOnly(true);
    box->setPlainText(QString::fromStdString(model_.summary));
    // The fixed height keeps a long summary from stretching the note; the box scrolls inside
    // itself instead.
    box->setFixedHeight(150);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The monospaced font is sized from the box's own font, so a 10 pt box shows the summary at
    // 8.5 pt.
    mono.setPointSizeF(box->font().pointSizeF() * 0.85);
    box->setFont(mono);
    box->setObjectName("summary");
    report->addWidget(box);
    auto* also = plainLabel(CrashNote::reportAlsoHas(wording), this);
    secondary(also);
    report->addWidget(also);
    layout->addLayout(report);

    auto* buttons = new QHBoxLayout;
    // The confirmation holds the copy button's wording and comes first, because the button takes
    // its initial text from title(). From then on onChange copies each new title to the button.
    // Capturing this is fine for onChange, since the view owns the confirmation.
    confirmation_ =
        std::make_unique<CopyConfirmation>(actions_.after, CrashNote::copyButton, CrashNote::copiedButton);
    copy_ = new QPushButton(QString::fromStdString(confirmation_->title()), this);
    confirmation_->onChange = [this] { copy_->setText(QString::fromStdString(confirmation_->title())); };
    connect(copy_, &QPushButton::clicked, this, [this] { copyReport(false); });
    buttons->addWidget(copy_);
    openIssue_ = new QPushButton(QString::fromUtf8(CrashNote::openIssueButton), this);
    openIssue_->setToolTip(QString::fromUtf8(CrashNote::openIssueHelp));
    connect(openIssue_, &QPushButton::clicked, this, [this] { copyReport(true); });
    buttons->addWidget(openIssue_);
    buttons->addStretch(1);
    close_ = new QPushButton(QString::fromUtf8(CrashNote::closeButton), this);
    close_->setDefault(true);
    close_->setAutoDefault(true);
    connect(close_, &QPushButton::clicked, this, [close] {
        if (close) close();
    });
    buttons->addWidget(close_);
    layout->addLayout(buttons);
}

// Serves both buttons: Copy passes false, Open Issue passes true and so copies the report as well.
// The report may arrive later, when the note has already been closed, so the callback holds a
// QPointer and does nothing once the view is gone. It must run on the GUI thread, because it
// touches the clipboard and a button.
void CrashNoteView::copyReport(bool thenOpen) {
    QPointer<CrashNoteView> self(this);
    actions_.report(model_, [self](std::string text) {
        if (!self) return;
        self->actions_.copy(text);
        self->confirmation_->confirm();
    });
    // The page is opened as soon as the report has been requested, without waiting for the
    // callback above.
    if (thenOpen) actions_.openURL(AppIdentity::current().newIssueURL());
}

// ---- About pane ----

AboutPane::AboutPane(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    // Only a pointer is kept, so an Updates object passed in by the caller must outlive the pane.
    // The click handlers and refresh() all go through it.
    updates_ = options_.updates ? options_.updates : &Updates::shared();
    // These defaults make the callbacks below callable without a check. The two detailed logging
    // callbacks get none, so they are tested where they are used.
    if (!options_.report) options_.report = [](auto done) { Diagnostics::report(std::move(done)); };
    if (!options_.copy) options_.copy = copyToClipboard;
    if (!options_.showWhatsNew) options_.showWhatsNew = [] { WhatsNew::showLatest(); };
    if (!options_.after) options_.after = qtAfter(this);
    const std::string name = AppIdentity::current().name;

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);

    // Identity.
    auto* identity = new QHBoxLayout;
    identity->setSpacing(16);
    identity->setContentsMargins(0, 6, 0, 6);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(72, 72));
    icon->setFixedSize(72, 72);
    identity->addWidget(icon);
    auto* who = new QVBoxLayout;
    who->setSpacing(4);
    auto* appName = plainLabel(name, this, false);
    scaleFont(appName, 1.6, true);
    who->addWidget(appName);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(8);
    // A given versionText replaces the app's own: "1.2" shows as "Version 1.2", and versionLine()
    // returns that whole line.
    version_ =
        plainLabel("Version " + options_.versionText.value_or(AboutPaneModel::versionText()), this, false);
    secondary(version_);
    versionRow->addWidget(version_);
    // With no releases the button is never created, so whatsNewButton() returns null and callers
    // have to check for it.
    if (!WhatsNew::releases().empty()) {
        whatsNew_ = new QPushButton(QString::fromUtf8(AboutPaneModel::whatsNewButton), this);
        whatsNew_->setFlat(true);
        whatsNew_->setCursor(Qt::PointingHandCursor);
        connect(whatsNew_, &QPushButton::clicked, this, [this] { options_.showWhatsNew(); });
        versionRow->addWidget(whatsNew_);
    }
    versionRow->addStretch(1);
    who->addLayout(versionRow);
    auto* tagline = plainLabel(options_.texts.tagline, this);
    secondary(tagline);
    who->addWidget(tagline);
    auto* requirements = plainLabel(options_.texts.requirements, this);
    scaleFont(requirements, 0.85);
    secondary(requirements);
    who->addWidget(requirements);
    identity->addLayout(who, 1);
    layout->addLayout(identity);

    // Credits.
    auto* credits = new QFormLayout;
    auto* developer = new QPushButton(QString::fromStdString(AboutPaneModel::developerName()), this);
    developer->setFlat(true);
    developer->setCursor(Qt::PointingHandCursor);
    connect(developer, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromStdString(AboutPaneModel::developerPage()))); });
    credits->addRow(QString::fromUtf8(AboutPaneModel::developer), developer);
    layout->addLayout(credits);

    // Updates.
    auto* updatesBox = new QGroupBox(QString::fromUtf8(AboutPaneModel::updatesHeader), this);
    auto* updatesLayout = new QVBoxLayout(updatesBox);
    // The note and the rows are both built whatever the updater's state. refresh() shows exactly
    // one of them, so a change in configuration needs no rebuilding.
    updatesNote_ = plainLabel(Updates::notConfiguredMessage, updatesBox);
    secondary(updatesNote_);
    updatesLayout->addWidget(updatesNote_);
    updatesRows_ = new QWidget(updatesBox);
    auto* rows = new QFormLayout(updatesRows_);
    checkAuto_ = new QCheckBox(QString::fromUtf8(AboutPaneModel::checkAutomatically), updatesRows_);
    // toggled fires for changes made in code as well as by the user, which is why refresh() blocks
    // it. After a user's change the setting is written first and then read back, so the box shows
    // what the updater really holds, and the install box is enabled or disabled to match.
    connect(checkAuto_, &QCheckBox::toggled, this, [this](bool on) {
        updates_->setChecksAutomatically(on);
        refresh();
    });
    rows->addRow(checkAuto_);
    installAuto_ = new QCheckBox(QString::fromUtf8(AboutPaneModel::installAutomatically), updatesRows_);
    connect(installAuto_, &QCheckBox::toggled, this, [this](bool on) {
        updates_->setInstallsAutomatically(on);
        refresh();
    });
    rows->addRow(installAuto_);
    lastChecked_ = plainLabel("", updatesRows_, false);
    checkNow_ = new QPushButton(QString::fromUtf8(AboutPaneModel::checkNow), updatesRows_);
    connect(checkNow_, &QPushButton::clicked, this, [this] { updates_->checkNow(); });
    rows->addRow(lastChecked_, checkNow_);
    rows->addRow(
        new SettingsFooter(QString::fromStdString(AboutPaneModel::updatesFooter(name)), updatesRows_));
    updatesLayout->addWidget(updatesRows_);
    layout->addWidget(updatesBox);

    // Troubleshooting.
    auto* troubleBox = new QGroupBox(QString::fromUtf8(AboutPaneModel::troubleshootingHeader), this);
    auto* trouble = new QFormLayout(troubleBox);
    auto* detailed = new QCheckBox(QString::fromUtf8(AboutPaneModel::detailedLogging), troubleBox);
    // The box is set before its signal is connected, so showing the current state does not write
    // it back. Without a detailedLogging callback it starts unchecked.
    detailed->setChecked(options_.detailedLogging && options_.detailedLogging());
    connect(detailed, &QCheckBox::toggled, this, [this](bool on) {
        if (options_.setDetailedLogging) options_.setDetailedLogging(on);
    });
    trouble->addRow(detailed);
    // Built after options_.after has its default, and before the button, which reads its first
    // text from title().
    confirmation_ = std::make_unique<CopyConfirmation>(options_.after);
    copy_ = new QPushButton(QString::fromStdString(confirmation_->title()), troubleBox);
    confirmation_->onChange = [this] { copy_->setText(QString::fromStdString(confirmation_->title())); };
    connect(copy_, &QPushButton::clicked, this, [this] {
        // The pane can be destroyed while the report is being gathered. The QPointer then turns
        // null, and the late answer is dropped before it reaches the pane's members.
        QPointer<AboutPane> self(this);
        options_.report([self](std::string text) {
            if (!self) return;
            self->options_.copy(text);
            self->confirmation_->confirm();
        });
    });
    trouble->addRow(QString::fromUtf8(AboutPaneModel::diagnostics), copy_);
    // The command shows as code; every piece is escaped, so nothing in the texts is markup.
    const auto footer = AboutPaneModel::troubleshootingFooter(options_.texts, name);
    footer_ = new SettingsFooter(QString(), troubleBox);
    // SettingsFooter sets itself to plain text, so the format has to be changed here for the code
    // tag to take effect. Escaping turns a piece such as "a<b" into "a&lt;b", which displays as
    // "a<b" again.
    footer_->setTextFormat(Qt::RichText);
    footer_->setText(QString::fromStdString(footer.before).toHtmlEscaped() + "<code>" +
                     QString::fromStdString(footer.code).toHtmlEscaped() + "</code>" +
                     QString::fromStdString(footer.after).toHtmlEscaped());
    // The unescaped text goes to screen readers and is also what troubleshootingFooter() returns.
    footer_->setAccessibleName(QString::fromStdString(footer.text()));
    trouble->addRow(footer_);
    layout->addWidget(troubleBox);

    // Donation.
    auto* coffee = new CoffeeButton(this);
    layout->addWidget(coffee, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Comes last because refresh() uses the note, the rows, both checkboxes and the check button,
    // all of which must exist by now.
    refresh();
}

QString AboutPane::versionLine() const {
    return version_->text();
}

// Reads the accessible name because the label's text() holds HTML with tags and escapes.
QString AboutPane::troubleshootingFooter() const {
    return footer_->accessibleName();
}

// The updater can change while the pane is hidden, so its state is read again before the pane
// appears.
void AboutPane::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void AboutPane::refresh() {
    const bool configured = updates_->configured();
    updatesNote_->setVisible(!configured);
    updatesRows_->setVisible(configured);
    {
        // Without the blockers, setChecked would emit toggled, and the handlers would write the
        // value back to the updater and call refresh() again from inside itself. The block ends
        // with this scope, so later clicks by the user are reported as usual.
        const QSignalBlocker a(checkAuto_);
        const QSignalBlocker b(installAuto_);
        checkAuto_->setChecked(updates_->checksAutomatically());
        installAuto_->setChecked(updates_->installsAutomatically());
    }
    // Automatic installing can be changed only while automatic checking is on. The box keeps its
    // tick when disabled, so the stored choice stays visible.
    installAuto_->setEnabled(updates_->checksAutomatically());
    checkNow_->setEnabled(updates_->canCheck());
    // The updater may have no last check to report. The second line of the label then shows the
    // "never" text; otherwise it shows the date relative to the present moment, worked out at each
    // refresh and not updated in between.
    const auto last = updates_->lastChecked();
    lastChecked_->setText(
        QString::fromUtf8(AboutPaneModel::lastChecked) + "\n" +
        QString::fromStdString(last ? AboutPaneModel::relativeDate(*last, host::WallClock::now())
                                    : std::string(AboutPaneModel::never)));
}

} // namespace brevant::ui
