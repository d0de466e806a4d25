/*
 * Paints the jump chips of one display and turns key presses and clicks into onKey or onClose
 * calls. Painting and hit testing use the same chip list, so what is clicked is what was last set.
 * The view never hides itself: closing is left to whoever set the callbacks.
 */
#include "Varandel/UI/Overlays/JumpLabelsView.h"

#include "Varandel/UI/Overlays/PanelWindow.h"
#include "Varandel/UI/Shapes.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace varandel::ui {

namespace G = JumpLabelGeometry;

JumpLabelsView::JumpLabelsView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Read once here; a later palette change reaches the outline only through setAccent.
    accent_ = QApplication::palette().color(QPalette::Highlight);
}

void JumpLabelsView::setChips(std::vector<JumpChip> chips) {
    chips_ = std::move(chips);
    update();
}

void JumpLabelsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool opaque = PanelWindow::drawsOpaque(this);
    // Without a compositor the dimming cannot be blended: the panel shows its chips alone, each
    // filled opaque to the last pixel of its rounded cut.
    if (!opaque) p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(G::dimAlpha)));

    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(G::fontSize));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const double textHeight = QFontMetricsF(font).height();
    for (const JumpChip& chip : chips_) {
        const Rect square = G::chipSquare(chip.center);
        const QRectF box(square.x(), square.y(), square.width(), square.height());
        QPainterPath path;
        // Half the pen's width, as a stroke lies half on each side of its path: 1 for the focused
        // chip's pen of 2, 0.5 for the others' pen of 1.
        const double inset = chip.focused ? 1 : 0.5; // the stroke stays inside the square
        path.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), G::chipRadius, G::chipRadius);
        if (opaque) {
            p.save();
            // Clipping to a region gives whole pixels, where filling the antialiased path would
            // leave half-covered ones at the corners. The clip is undone before the outline is
            // drawn.
            p.setClipRegion(chipShape(chip));
            p.fillRect(box, QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1));
            p.restore();
        } else {
            p.fillPath(path, QColor::fromRgbF(0.08f, 0.08f, 0.08f, 0.88f));
        }
        p.strokePath(path, chip.focused ? QPen(accent_, 2) : QPen(QColor::fromRgbF(1, 1, 1, 0.22f), 1));
        p.setPen(Qt::white);
        const QRectF textBox(box.x(), box.center().y() - textHeight / 2, box.width(), textHeight);
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromStdString(G::chipText(chip.key)));
    }
}

// Uses the full square without the stroke's inset, so the outline lies within the region's
// straight edges.
QRegion JumpLabelsView::chipShape(const JumpChip& chip) {
    const Rect square = G::chipSquare(chip.center);
    return roundedRegion(QRectF(square.x(), square.y(), square.width(), square.height()), G::chipRadius);
}

void JumpLabelsView::keyPressEvent(QKeyEvent* event) {
    event->accept();
    const bool escape = event->key() == Qt::Key_Escape;
    // The characters the key gives without modifiers: a letter key is its letter whatever is
    // held, other keys give their text.
    QString characters;
    // Taken from the key code because held modifiers change the text: Ctrl+K would give a control
    // character, but here it is still k.
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        characters = QChar(static_cast<char16_t>(u'a' + (event->key() - Qt::Key_A)));
    else
        characters = event->text();
    // One call per press: a key that typedKey recognises goes to onKey, and anything else closes.
    if (auto key = G::typedKey(escape, characters.toLower().toStdString())) {
        if (onKey) onKey(*key);
    } else if (onClose) {
        onClose();
    }
}

void JumpLabelsView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPointF at = event->position();
    // The click is in the view's own coordinates, the same ones the chip centres are painted in.
    if (auto key = G::chipAt(chips_, {at.x(), at.y()})) {
        if (onKey) onKey(*key);
    } else if (onClose) {
        onClose();
    }
}

} // namespace varandel::ui
