// Engine headers come before any Qt header: Qt's `emit` keyword macro would rewrite their members.
#include "Brevant/KeyNames.h"
#include "BrevantCore/Log.h"
#include "Varandel/Settings.h"
#include "VarandelEngine/WindowManager.h"

#include "Varandel/UI/Windows/WelcomeView.h"

#include "Varandel/Settings.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace varandel::ui {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent, bool wrap = true) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

void scaleFont(QWidget* widget, double factor, bool bold = false) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    widget->setFont(font);
}

void tint(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

QColor secondaryColour(const QWidget* widget) {
    return widget->palette().color(QPalette::PlaceholderText);
}

const QColor green(40, 160, 70);
const QColor orange(230, 130, 20);

// A tick: a green filled circle with a check once done, else a faint ring.
class Tick : public QWidget {
  public:
    explicit Tick(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }
    void setDone(bool done) {
        if (done_ == done) return;
        done_ = done;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (done_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(green);
            painter.drawEllipse(r);
            QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            QPainterPath check;
            check.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
            check.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
            check.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.34);
            painter.drawPath(check);
        } else {
            QColor ring = secondaryColour(this);
            ring.setAlphaF(0.5f);
            painter.setPen(QPen(ring, 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(r);
        }
    }

  private:
    bool done_ = false;
};

// A numbered badge over a faint accent circle.
class StepBadge : public QLabel {
  public:
    StepBadge(int number, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setText(QString::number(number));
        setAlignment(Qt::AlignCenter);
        setFixedSize(28, 28);
        scaleFont(this, 1.0, true);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(rect());
        painter.end();
        QLabel::paintEvent(event);
    }
};

// One numbered step: the badge, then the title and the step's content under it.
QWidget* step(int number, QLabel* title, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new StepBadge(number, box), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    scaleFont(title, 1.0, true);
    title->setParent(box);
    column->addWidget(title);
    content->setParent(box);
    column->addWidget(content);
    row->addLayout(column, 1);
    return box;
}

} // namespace

// ---- Strip picture ----

StripIllustration::StripIllustration(QWidget* parent) : QWidget(parent) {
    setFixedHeight(92);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StripIllustration::paintEvent(QPaintEvent*) {
    const auto picture = Welcome::illustration(width(), height());
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < static_cast<int>(picture.columns.size()); ++i) {
            const Rect& c = picture.columns[static_cast<std::size_t>(i)];
            QColor fill = palette().color(QPalette::Highlight);
            if (i != picture.accentColumn) {
                fill = secondaryColour(this);
                fill.setAlphaF(0.25f);
            }
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(c.origin.x, c.origin.y, c.size.width, c.size.height), 8, 8);
        }
        QColor frame = palette().color(QPalette::WindowText);
        frame.setAlphaF(0.7f);
        painter.setPen(QPen(frame, 2));
        painter.setBrush(Qt::NoBrush);
        const Rect& v = picture.viewport;
        painter.drawRoundedRect(QRectF(v.origin.x + 1, v.origin.y + 1, v.size.width - 2, v.size.height - 2),
                                12, 12);
        // Both ends fade out.
        QLinearGradient fade(0, 0, width(), 0);
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(0.12, Qt::black);
        fade.setColorAt(0.88, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.setPen(Qt::NoPen);
        painter.fillRect(rect(), fade);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, layer);
}

// ---- Practice list ----

PracticeListView::PracticeListView(Practice& practice, Settings& settings, QWidget* parent)
    : QWidget(parent), practice_(practice), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    for (std::size_t i = 0; i < Practice::allItems.size(); ++i) {
        const auto item = Practice::allItems[i];
        Row& row = rows_[i];
        row.row = new QWidget(this);
        auto* line = new QHBoxLayout(row.row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        row.tick = new Tick(row.row);
        line->addWidget(row.tick);
        row.chip = plainLabel(QString(), row.row, false);
        row.chip->setContentsMargins(8, 3, 8, 3);
        row.chip->setMinimumWidth(92);
        row.chip->setStyleSheet("QLabel { background: rgba(128,128,128,38); border-radius: 6px; }");
        QFont chipFont = row.chip->font();
        chipFont.setWeight(QFont::DemiBold);
        row.chip->setFont(chipFont);
        line->addWidget(row.chip);
        row.description = plainLabel(qs(std::string(Practice::description(item))), row.row, false);
        line->addWidget(row.description, 1);
        layout->addWidget(row.row);
    }
    practiceChanges_ = practice_.subscribe([this](const auto&) { reload(); });
    settingsChanges_ = settings_.subscribe([this](const auto&) { reload(); });
    // The chips name keys as the keyboard in use types them, also after it changes.
    keyNames_ = brevant::KeyNames::observeLayout([this] { reload(); });
    reload();
}

void PracticeListView::reload() {
    const Bindings& bindings = settings_.config().bindings;
    for (std::size_t i = 0; i < Practice::allItems.size(); ++i) {
        const auto item = Practice::allItems[i];
        Row& row = rows_[i];
        const bool done = practice_.isDone(item);
        static_cast<Tick*>(row.tick)->setDone(done);
        const auto actions = Practice::actions(item);
        row.chip->setText(qs(Practice::keys(actions, bindings)));
        row.chip->setAccessibleName(qs(Practice::spokenKeys(actions, bindings)));
        QPalette p = row.description->palette();
        p.setColor(QPalette::WindowText,
                   done ? secondaryColour(this) : palette().color(QPalette::WindowText));
        row.description->setPalette(p);
        row.row->setAccessibleName(qs(std::string(Practice::description(item))));
        row.row->setAccessibleDescription(qs(std::string(Practice::accessibilityValue(done))));
    }
}

QString PracticeListView::chipText(Practice::Item item) const {
    return rows_[static_cast<std::size_t>(item)].chip->text();
}

QString PracticeListView::chipAccessibility(Practice::Item item) const {
    return rows_[static_cast<std::size_t>(item)].chip->accessibleName();
}

QString PracticeListView::rowValue(Practice::Item item) const {
    return rows_[static_cast<std::size_t>(item)].row->accessibleDescription();
}

// ---- Welcome ----

WelcomeView::WelcomeView(Options options, std::function<void()> close, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), close_action_(std::move(close)) {
    if (!options_.practice) options_.practice = &Practice::shared();
    if (!options_.settings) options_.settings = &Settings::shared();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 34, 32, 24);
    layout->setSpacing(18);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* heading = plainLabel(QString::fromUtf8(Welcome::heading), this);
    scaleFont(heading, 2.0, true);
    header->addWidget(heading);
    auto* intro = plainLabel(QString::fromUtf8(Welcome::intro), this);
    scaleFont(intro, 1.2);
    tint(intro, secondaryColour(this));
    header->addWidget(intro);
    layout->addLayout(header);

    layout->addWidget(new StripIllustration(this));

    // Step 1: control of the screen.
    auto* controlRow = new QWidget(this);
    auto* controlLine = new QHBoxLayout(controlRow);
    controlLine->setContentsMargins(0, 0, 0, 0);
    control_ = plainLabel(QString(), controlRow);
    controlLine->addWidget(control_, 1);
    grant_ = new QPushButton(QString::fromUtf8(Welcome::grantButton), controlRow);
    connect(grant_, &QPushButton::clicked, this, [this] {
        if (options_.grantAccess) options_.grantAccess();
    });
    controlLine->addWidget(grant_, 0, Qt::AlignTop);
    layout->addWidget(step(1, plainLabel(QString::fromUtf8(Welcome::controlStep), this), controlRow, this));

    // Step 2: the practice list.
    auto* practice = new QWidget(this);
    auto* practiceColumn = new QVBoxLayout(practice);
    practiceColumn->setContentsMargins(0, 0, 0, 0);
    practiceColumn->setSpacing(10);
    practiceList_ = new PracticeListView(*options_.practice, *options_.settings, practice);
    practiceColumn->addWidget(practiceList_);
    practiceText_ = plainLabel(QString(), practice);
    tint(practiceText_, secondaryColour(this));
    practiceColumn->addWidget(practiceText_);
    layout->addWidget(step(2, plainLabel(QString::fromUtf8(Welcome::practiceStep), this), practice, this));

    // Step 3: the desktop's setup.
    auto* setupRow = new QWidget(this);
    auto* setupLine = new QHBoxLayout(setupRow);
    setupLine->setContentsMargins(0, 0, 0, 0);
    setupText_ = plainLabel(QString(), setupRow);
    setupLine->addWidget(setupText_, 1);
    setup_ = new QPushButton(setupRow);
    setup_->setFlat(true);
    connect(setup_, &QPushButton::clicked, this, [this] {
        if (options_.openSetup) options_.openSetup();
    });
    setupLine->addWidget(setup_, 0, Qt::AlignTop);
    layout->addWidget(step(3, plainLabel(qs(Welcome::setupStep()), this), setupRow, this));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    close_ = new QPushButton(this);
    close_->setDefault(true);
    close_->setAutoDefault(true);
    close_->setMinimumHeight(32);
    connect(close_, &QPushButton::clicked, this, [this] {
        // Onboarding ends only here; closing the window otherwise brings it back next launch.
        options_.settings->modify([](Config& config) { config.hasCompletedOnboarding = true; });
        if (close_action_) close_action_();
    });
    bottom->addWidget(close_);
    layout->addLayout(bottom);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { reload(); });
    if (options_.status) statusChanges_ = options_.status->subscribe([this](const auto&) { render(); });
    if (options_.onSetupChange)
        options_.onSetupChange([view = QPointer<WelcomeView>(this)] {
            if (view && view->isVisible()) view->reload();
        });
    practiceChanges_ = options_.practice->subscribe([this](const auto&) { render(); });
    settingsChanges_ = options_.settings->subscribe([this](const auto&) { render(); });
    // The setup facts are read when the page shows, not for a page that is only made (or measured).
    render();
}

void WelcomeView::reload() {
    if (options_.status) options_.status->update();
    const auto checks = options_.setupChecks ? options_.setupChecks() : std::vector<SetupCheck>{};
    warnings_ = SetupChecks::warnings(checks);
    // A compositing manager coming or going is announced; the other problems are programs running.
    unannounced_ = static_cast<int>(std::count_if(checks.begin(), checks.end(), [this](const SetupCheck& c) {
        return !c.ok && c.id != "ax" && !(c.id == "compositor" && options_.onSetupChange);
    }));
    render();
}

void WelcomeView::render() {
    WelcomeFacts facts;
    facts.trusted = options_.status && options_.status->trusted();
    facts.running = options_.status && options_.status->running();
    facts.practiceDone = options_.practice->done().size() == Practice::allItems.size();
    facts.swipeFingers = options_.settings->config().swipeFingers;
    facts.warnings = warnings_;
    content_ = Welcome::content(facts);
    waiting_ = !facts.trusted || !facts.running || unannounced_ > 0;
    followWhileWaiting();

    control_->setText(qs(content_.controlGranted ? "✓ " + content_.controlText : content_.controlText));
    tint(control_, content_.controlGranted ? green : secondaryColour(this));
    grant_->setVisible(!content_.controlGranted);
    practiceText_->setText(qs(content_.practiceText));
    setupText_->setText(qs((content_.setupWarning ? "⚠ " : "✓ ") + content_.setupText));
    tint(setupText_, content_.setupWarning ? orange : green);
    setup_->setText(qs(content_.setupButton));
    close_->setText(qs(content_.closeButton));
}

bool WelcomeView::timerRunning() const {
    return timer_->isActive();
}

// Control of the screen, tiling and a program in the way change without telling this page, so it
// looks again every second while one of them is still to come or to be fixed. With all of them
// done it has nothing to wait for and stays still, as an idle app should; a compositing manager
// is announced when it comes or goes, and a program that starts later and gets in the way is seen
// when the window is next activated.
void WelcomeView::followWhileWaiting() {
    if (waiting_ && isVisible()) {
        if (!timer_->isActive()) timer_->start();
    } else {
        timer_->stop();
    }
}

void WelcomeView::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
    followWhileWaiting();
}

void WelcomeView::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

void WelcomeView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) reload();
    QWidget::changeEvent(event);
}

} // namespace varandel::ui
