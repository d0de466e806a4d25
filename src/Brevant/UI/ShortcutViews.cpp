/*
 * Records, shows and edits one keyboard shortcut with three cooperating widgets. The field swaps a
 * record button, a chip or a recorder into one row, according to its recording flag and its
 * optional combination. While visible, the recorder filters the application's events, turns a key
 * press into a virtual key and modifiers, and calls back to record or cancel. The field handles
 * those callbacks from the event loop, then rebuilds its row. Hot-key suspension and the beep are
 * process-wide settings shared by the recorders.
 */
#include "Brevant/UI/ShortcutViews.h"

#include "Brevant/KeyNames.h"
#include "Brevant/SpokenKeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brevant::ui {

namespace {

// Built on first use and shared by all recorders; begin() hands it to a recorder's session when
// that session is made.
HotkeySuspension& suspension() {
    static HotkeySuspension value;
    return value;
}

std::function<void()>& beep() {
    static std::function<void()> value = [] { QApplication::beep(); };
    return value;
}

// Keysyms for the keys Qt names but the platform did not give a native code for (offscreen,
// synthesised events): letters and digits type their ASCII keysym, the rest their X names.
std::uint32_t keysymOfQtKey(int key) {
    // Qt numbers letters by their capitals, while the lookup gets the lowercase keysym: Key_C is 2
    // past Key_A and gives 'c', 0x63.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint32_t>(key);
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    default:
        // The function keys are consecutive in both numberings, so F5 is 0xffbe + 4 = 0xffc2. Any
        // other key gives 0, the same value that stands for a missing native keysym.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
            return static_cast<std::uint32_t>(0xffbe + (key - Qt::Key_F1));
        return 0;
    }
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr ||
           key == Qt::Key_CapsLock;
}

} // namespace

// Construction only dresses the label. Capturing starts in showEvent, so a recorder that is never
// shown leaves the keyboard and the hot keys alone.
ShortcutRecorder::ShortcutRecorder(std::function<void(KeyCombo)> record, std::function<void()> cancel,
                                   QWidget* parent)
    : QLabel(parent), record_(std::move(record)), cancel_(std::move(cancel)) {
    setTextFormat(Qt::PlainText);
    setText(QString::fromUtf8(ShortcutRecording::prompt));
    setAccessibleName(QString::fromUtf8(ShortcutRecording::promptAccessibility));
    setContentsMargins(8, 3, 8, 3);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet("QLabel { border: 1.5px solid palette(highlight); border-radius: 6px; }");
}

// Once the base destructors run, the hideEvent override can no longer be reached, so a recorder
// destroyed while visible has to end its recording here.
ShortcutRecorder::~ShortcutRecorder() {
    end();
}

// Set this before a recorder is first shown: its session is made from this value in the first
// begin() and reused for later ones.
void ShortcutRecorder::setHotkeySuspension(HotkeySuspension value) {
    suspension() = std::move(value);
}

void ShortcutRecorder::setBeepForTesting(std::function<void()> value) {
    beep() = value ? std::move(value) : [] { QApplication::beep(); };
}

void ShortcutRecorder::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    begin();
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    end();
    QLabel::hideEvent(event);
}

// The session is made once and kept across hide and show. The filter goes on the application
// object, not on this label, so it sees keys meant for any widget; monitoring_ pairs each install
// with one removal.
void ShortcutRecorder::begin() {
    if (!session_) session_ = std::make_unique<RecordingSession>(suspension());
    session_->begin();
    if (!monitoring_) {
        qApp->installEventFilter(this);
        monitoring_ = true;
    }
    setFocus(Qt::OtherFocusReason);
}

// May run twice for one recording, from hideEvent and then the destructor. The flag makes the
// filter removal happen once, while the session is told to end each time.
void ShortcutRecorder::end() {
    if (monitoring_) {
        qApp->removeEventFilter(this);
        monitoring_ = false;
    }
    if (session_) session_->end();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep the app's own shortcuts (menus, default buttons) from taking the key.
        event->accept();
        return true;
    }
    // The matching press was swallowed, so the release is too; otherwise the focused control would
    // get a release without its press.
    if (event->type() == QEvent::KeyRelease) return true;
    if (event->type() != QEvent::KeyPress) return QLabel::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    handleKeyPress(key->nativeScanCode(), key->nativeVirtualKey(), key->key(), key->modifiers());
    return true;
}

bool ShortcutRecorder::handleKeyPress(std::uint32_t xKeycode, std::uint32_t keysym, int qtKey,
                                      Qt::KeyboardModifiers modifiers) {
    // A modifier pressed on its way to a shortcut is no key of its own.
    if (isModifierKey(qtKey)) return true;
    // The platform's own keysym wins; the table fills in just when there is none.
    if (keysym == 0) keysym = keysymOfQtKey(qtKey);
    auto virtualKey = ShortcutRecording::virtualKey(xKeycode, keysym);
    if (!virtualKey) {
        beep()();
        return true;
    }
    // The modifiers are renamed here: Alt becomes option and Meta becomes command, while Control
    // and Shift keep their names.
    ShortcutRecording::Modifiers held;
    held.control = modifiers.testFlag(Qt::ControlModifier);
    held.option = modifiers.testFlag(Qt::AltModifier);
    held.shift = modifiers.testFlag(Qt::ShiftModifier);
    held.command = modifiers.testFlag(Qt::MetaModifier);
    auto result = ShortcutRecording::keyDown(*virtualKey, held);
    switch (result.outcome) {
    case ShortcutRecording::Outcome::cancel:
        if (cancel_) cancel_();
        break;
    case ShortcutRecording::Outcome::record:
        // The combination is dereferenced without a check, so keyDown must supply one whenever its
        // outcome is record.
        if (record_) record_(*result.combo);
        break;
    case ShortcutRecording::Outcome::beep:
        beep()();
        break;
    }
    return true;
}

// An empty `remove` gives a chip without a button, and removeButton() then stays null. The spoken
// name is derived from the same string the label shows, so the two can't drift apart.
ShortcutChip::ShortcutChip(const KeyCombo& combo, std::function<void()> remove, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 3, 7, 3);
    layout->setSpacing(4);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    const std::string display = KeyNames::display(combo);
    label_->setText(QString::fromStdString(display));
    label_->setAccessibleName(QString::fromStdString(SpokenKeys::text(display)));
    layout->addWidget(label_);
    if (remove) {
        removeButton_ = new QToolButton(this);
        removeButton_->setAutoRaise(true);
        removeButton_->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
        removeButton_->setAccessibleName(
            QString::fromStdString(ShortcutRecording::removeAccessibility(combo)));
        connect(removeButton_, &QToolButton::clicked, this, [remove] { remove(); });
        layout->addWidget(removeButton_);
    }
}

QString ShortcutChip::text() const {
    return label_->text();
}

// A widget paints before its children, so this faint rounded fill lies behind the label and the
// button.
void ShortcutChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 6, 6);
}

ShortcutField::ShortcutField(QString label, std::optional<KeyCombo> combo,
                             std::function<bool(const KeyCombo&)> taken, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), combo_(combo), taken_(std::move(taken)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    row_ = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row_);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays first in the row and rebuild() appends after it, which pushes the current
    // control to the trailing edge.
    rowLayout->addStretch(1);
    layout->addWidget(row_, 0, Qt::AlignTrailing);
    warning_ = new QLabel(this);
    warning_->setTextFormat(Qt::PlainText);
    warning_->setText(QString::fromStdString(ShortcutRecording::takenWarning()));
    warning_->setAccessibleName(QString::fromStdString(SpokenKeys::text(ShortcutRecording::takenWarning())));
    warning_->setAlignment(Qt::AlignTrailing);
    warning_->setStyleSheet("color: red;");
    QFont small = warning_->font();
    // A 10 point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    warning_->setFont(small);
    layout->addWidget(warning_, 0, Qt::AlignTrailing);
    // Must come last: rebuild() uses row_ and, through refresh(), warning_.
    rebuild();
}

// Leaves recording_ as it is, so a call during recording puts up a new recorder. The signal goes
// out even for an equal value, and after the rebuild, so listeners find the new controls in place.
void ShortcutField::setCombo(std::optional<KeyCombo> combo) {
    combo_ = combo;
    rebuild();
    Q_EMIT comboChanged();
}

// The warning needs both a combination and a `taken` function. The answer isn't stored; it is
// asked for again on each call.
void ShortcutField::refresh() {
    warning_->setVisible(combo_ && taken_ && taken_(*combo_));
}

// Keeps combo_, so cancelling brings the earlier shortcut's chip back.
void ShortcutField::startRecording() {
    recording_ = true;
    rebuild();
}

// Replaces the row's control: recording comes first, then an existing combination, then the
// button. At most one of the three pointers is set afterwards.
void ShortcutField::rebuild() {
    auto* layout = row_->layout();
    for (QWidget* child : {static_cast<QWidget*>(recordButton_), static_cast<QWidget*>(chip_),
                           static_cast<QWidget*>(recorder_)}) {
        if (!child) continue;
        layout->removeWidget(child);
        // Hiding a visible recorder ends its capture at once through hideEvent. Deletion waits for
        // the event loop, because the call may come from the child's own signal, as with a click
        // on the record button.
        child->hide();
        child->deleteLater();
    }
    recordButton_ = nullptr;
    chip_ = nullptr;
    recorder_ = nullptr;
    if (recording_) {
        // The recorder's callbacks run inside its own key handling; the recorder goes afterwards.
        recorder_ = new ShortcutRecorder(
            [this](KeyCombo combo) {
                // With the field as context, the timer's call is dropped if the field is destroyed
                // first.
                QTimer::singleShot(0, this, [this, combo] {
                    // Cleared before setCombo(), whose rebuild would otherwise show another
                    // recorder instead of the chip.
                    recording_ = false;
                    setCombo(combo);
                });
            },
            [this] {
                QTimer::singleShot(0, this, [this] {
                    recording_ = false;
                    rebuild();
                });
            },
            row_);
        layout->addWidget(recorder_);
        // Showing it now runs showEvent, so capture begins before this call returns. In a field
        // not yet visible, it begins when the field is shown.
        if (isVisible()) recorder_->show();
    } else if (combo_) {
        chip_ = new ShortcutChip(
            *combo_, [this] { QTimer::singleShot(0, this, [this] { setCombo(std::nullopt); }); }, row_);
        layout->addWidget(chip_);
    } else {
        recordButton_ = new QPushButton(QString::fromUtf8(ShortcutRecording::recordButton), row_);
        recordButton_->setAccessibleName(
            QString::fromStdString(ShortcutRecording::recordAccessibility(label_.toStdString())));
        connect(recordButton_, &QPushButton::clicked, this, [this] { startRecording(); });
        layout->addWidget(recordButton_);
    }
    refresh();
}

} // namespace brevant::ui
