/*
 * Draws the Overview and turns pointer, wheel and key input into changes to the model or calls to
 * its callbacks. The model reports its writes through onWrite, where the view drops outdated
 * conversions, re-aims the card transitions and calls sync, which updates the child widgets,
 * places them and asks for a repaint. Layout is worked out afresh by boxes() whenever it is
 * needed, so painting, placement and hit testing agree. Cards and rows stay in canvas coordinates;
 * canvasOrigin alone applies the scroll offset to them. A still model is painted without live
 * fields, which is how renderOverview makes its image.
 */
#include "Varandel/UI/Overview/OverviewView.h"

#include "Varandel/UI/Shapes.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace varandel::ui {

namespace vv = overview::view;
using Card = overview::OverviewModel::Card;
using Row = overview::OverviewModel::Row;

namespace {

QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}
QColor black(double opacity) {
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity));
}
// The desktop's highlight colour, the accent every overlay draws with.
QColor accent(double opacity = 1) {
    QColor c = QGuiApplication::palette().color(QPalette::Highlight);
    // setAlphaF accepts only 0 to 1, so anything outside is pulled to the nearer end.
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QFont sized(double pixels, QFont::Weight weight) {
    QFont f;
    // QFont refuses a pixel size of zero or less, so tiny sizes become 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}
// The platform's text styles, at the sizes they have on the desktop this was first drawn for.
QFont title3() {
    return sized(15, QFont::Medium);
}
QFont callout(QFont::Weight weight = QFont::Normal) {
    return sized(12, weight);
}
QFont caption2() {
    return sized(10, QFont::DemiBold);
}

// Texts from windows and people are always shown as plain text: drawn, never interpreted.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Strokes a shape along the inside of its edge.
void strokeInside(QPainter& p, const QRectF& rect, double radius, const QPen& pen) {
    // A pen is centred on its path, so the path moves in by half the pen's width and the radius
    // shrinks by as much. A pen 2 wide on a radius of 10 strokes a path 1 further in with a radius
    // of 9, and the outer edge of the line meets the shape's edge.
    const double inset = pen.widthF() / 2;
    p.strokePath(roundedPath(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)), pen);
}

double textWidth(const QFont& f, const QString& s) {
    return QFontMetricsF(f).horizontalAdvance(s);
}

void drawMagnifier(QPainter& p, const QRectF& box, const QColor& colour) {
    QPen pen(colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // For a box 20 high the lens is 12.4 across. The handle starts 0.36 of that from the centre on
    // both axes, about 0.51 along the diagonal, which is just outside the circle's radius of 0.5.
    const double d = box.height() * 0.62;
    const QRectF lens(box.left(), box.top() + (box.height() - d) / 2 - 1, d, d);
    p.drawEllipse(lens);
    const QPointF from = lens.center() + QPointF(d * 0.36, d * 0.36);
    p.drawLine(from, from + QPointF(d * 0.32, d * 0.32));
}

} // namespace

QImage toQImage(const PreviewImage& image) {
    // A buffer shorter than width times height would be read past its end, so it gives a null
    // image, as do sizes of zero or less. Both factors are widened before multiplying, so the
    // product does not overflow an int.
    if (image.pixelWidth <= 0 || image.pixelHeight <= 0 ||
        image.pixels.size() <
            static_cast<std::size_t>(image.pixelWidth) * static_cast<std::size_t>(image.pixelHeight))
        return {};
    // This image only borrows the pixels, at 4 bytes each. The copy returned below owns its memory
    // and may outlive the PreviewImage.
    QImage wrapped(reinterpret_cast<const uchar*>(image.pixels.data()), image.pixelWidth, image.pixelHeight,
                   image.pixelWidth * 4, QImage::Format_ARGB32);
    return wrapped.copy();
}

overview::OverviewImage fromQImage(const QImage& source, double scale) {
    if (source.isNull()) return nullptr;
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    auto image = std::make_shared<PreviewImage>();
    image->pixelWidth = argb.width();
    image->pixelHeight = argb.height();
    // A scale that is zero, negative or not finite counts as 1. Otherwise points are pixels
    // divided by it: 200 pixels at scale 2 make 100 points.
    const double s = scale > 0 && std::isfinite(scale) ? scale : 1;
    image->points = Size{argb.width() / s, argb.height() / s};
    image->pixels.resize(static_cast<std::size_t>(argb.width()) * static_cast<std::size_t>(argb.height()));
    // Copied line by line into a tightly packed array, so the result does not depend on the
    // image's bytes per line.
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + argb.width(),
                  image->pixels.begin() + static_cast<std::ptrdiff_t>(y) * argb.width());
    }
    return image;
}

// ---- Search field ---------------------------------------------------------------------------

OverviewSearchField::OverviewSearchField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(title3());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, white(0.45));
    setPalette(palette);
    setAutoFillBackground(false);
    setStyleSheet("QLineEdit { background: transparent; border: none; }");
    setPlaceholderText("Type to find a window");
    // Typing goes to the model, whose write comes back through the view's sync. By then the field
    // already holds the same text, so the round trip ends there.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& now) {
        if (model_) model_->search(now.toStdString());
    });
}

void OverviewSearchField::sync() {
    if (!model_) return;
    const QString query = QString::fromStdString(model_->query);
    // Setting text moves the cursor to the end and drops the selection, so equal text is left
    // alone; otherwise typing in the middle of a query would throw the cursor out of place.
    if (text() != query) setText(query); // not typing: textEdited stays quiet
    // The model counts its focus requests and focused_ remembers the last count answered. Several
    // requests between two syncs, say from 3 to 5, give one focus change. It waits for the next
    // turn of the event loop, by which time the field may be gone, hence the guarded pointer.
    if (focused_ != model_->focusRequests) {
        focused_ = model_->focusRequests;
        QPointer<OverviewSearchField> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->window()) self->setFocus(Qt::OtherFocusReason);
        });
    }
}

void OverviewSearchField::keyPressEvent(QKeyEvent* event) {
    using vv::FieldCommand;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    FieldCommand command = FieldCommand::other;
    switch (event->key()) {
    case Qt::Key_Left:
        // With Shift held, Left and Right stay `other`, while Up and Down have selecting commands
        // of their own.
        if (!shift) command = FieldCommand::moveLeft;
        break;
    case Qt::Key_Right:
        if (!shift) command = FieldCommand::moveRight;
        break;
    case Qt::Key_Up:
        command = shift ? FieldCommand::moveUpAndModifySelection : FieldCommand::moveUp;
        break;
    case Qt::Key_Down:
        command = shift ? FieldCommand::moveDownAndModifySelection : FieldCommand::moveDown;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = FieldCommand::insertNewline;
        break;
    case Qt::Key_Escape:
        command = FieldCommand::cancelOperation;
        break;
    default:
        break;
    }
    // Each key is offered to perform first, even as `other`. What it declines goes on to the line
    // edit's normal handling below.
    if (model_ && vv::perform(*model_, command)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- Name field -----------------------------------------------------------------------------

OverviewNameField::OverviewNameField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(sized(12, QFont::DemiBold));
    setStyleSheet(
        "QLineEdit { background: rgba(255,255,255,41); border: none; border-radius: 5px; color: white;"
        " padding: 0 6px; }");
}

void OverviewNameField::keyPressEvent(QKeyEvent* event) {
    // Return and Escape end here whether or not a callback is set. Passed on, they could reach the
    // view, which would offer them to onKey as commands for the whole Overview.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (onSubmit) onSubmit();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (onCancel) onCancel();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- Previews button ------------------------------------------------------------------------

PreviewsButton::PreviewsButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
}

QSize PreviewsButton::sizeHint() const {
    const QFontMetricsF m(callout(QFont::Medium));
    // The 20 and 8 are padding of 10 on the left and right and 4 above and below: a title 100 wide
    // and 16 high gives 120 by 24. boxes() repeats these figures to reserve the button's place, so
    // the two must change together.
    return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()) + 20)),
                 static_cast<int>(std::ceil(m.height() + 8)));
}

// Static and free of widget state, so that paintEvent and the still image, which has no live
// button, draw the same label. Half the height as radius makes the ends round.
void PreviewsButton::paintLabel(QPainter& p, const QRect& rect, const QString& title, bool hover) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(white(hover ? 0.2 : 0.12));
    p.drawPath(roundedPath(rect, rect.height() / 2.0));
    p.setFont(callout(QFont::Medium));
    p.setPen(white(hover ? 0.95 : 0.8));
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
    p.restore();
}

void PreviewsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLabel(p, rect(), text(), hovering_);
}

void PreviewsButton::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void PreviewsButton::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

// ---- The view -------------------------------------------------------------------------------

OverviewView::OverviewView(overview::OverviewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // Without tracking, moves arrive only while a button is held, and neither selection under the
    // pointer nor the label's tooltip would work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    field_ = new OverviewSearchField(this);
    field_->setModel(&model_);
    nameField_ = new OverviewNameField(this);
    nameField_->hide();
    nameField_->onSubmit = [this] {
        // The field's text becomes the draft before naming is finished, and place() runs
        // afterwards because the title, and with it the layout, may have changed.
        interaction_.nameDraft = nameField_->text().toStdString();
        interaction_.finishNaming(model_);
        nameField_->hide();
        place();
        update();
    };
    nameField_->onCancel = [this] {
        interaction_.cancelNaming();
        nameField_->hide();
        update();
    };
    connect(nameField_, &QLineEdit::textEdited, this,
            [this](const QString& now) { interaction_.nameDraft = now.toStdString(); });
    button_ = new PreviewsButton(this);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (model_.onPreviews) model_.onPreviews();
    });
    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setDuration(200);
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setScroll(v.toDouble()); });
    clock_.start();
    frames_ = new QTimer(this);
    frames_->setInterval(16);
    // Repaints about 60 times a second while a transition runs. The update after the stop is
    // deliberate in its place: it paints the final values once more when the timer ends.
    connect(frames_, &QTimer::timeout, this, [this] {
        if (!transitions_.running(now())) frames_->stop();
        update();
    });
    // Cards start at their final dimming and emphasis, so opening does not play a transition.
    aimTransitions(true, true, false);
    // Runs on each reported write. New cards take their looks at once, after transitions of
    // vanished cards are dropped. A new query animates only the dimming and a new selection only
    // the emphasis, and a still model animates neither. The sync at the end comes last so that it
    // works with the updated state.
    model_.onWrite = [this](overview::OverviewModel::Field field) {
        using Field = overview::OverviewModel::Field;
        // Conversions are keyed by the image's address, which can be used again once a replaced
        // preview is freed; an old entry could then show the wrong window.
        if (field == Field::previews) images_.clear();
        if (field == Field::rows) interaction_.rowsChanged(model_);
        if (field == Field::cards) {
            transitions_.keepOnly(model_.cards);
            aimTransitions(true, true, false);
        }
        if (field == Field::query) aimTransitions(true, false, !model_.still);
        if (field == Field::selected) aimTransitions(false, true, !model_.still);
        sync();
    };
    // Requests made before the view existed count as answered, so the first sync does not start a
    // scroll.
    scrollRequests_ = model_.scrollRequests;
    sync();
}

OverviewView::~OverviewView() {
    // The hook captures this view. The model is only referenced and must outlive the view, so the
    // hook is cleared before the model can call a destroyed object.
    model_.onWrite = nullptr;
}

double OverviewView::now() const {
    return static_cast<double>(clock_.elapsed()) / 1000.0;
}

// Sets a target for each card: dim goes to 0 for a match and 1 otherwise, emphasis to 1 for the
// selected card and 0 for the rest. With nothing selected, no card is emphasised. The frame timer
// starts only if an animated change is really under way; it stops itself.
void OverviewView::aimTransitions(bool dim, bool emphasis, bool animated) {
    using Kind = vv::CardTransitions::Kind;
    const double t = now();
    for (const auto& card : model_.cards) {
        if (dim) transitions_.aim(Kind::dim, card.id, model_.matches(card) ? 0 : 1, t, animated);
        if (emphasis)
            transitions_.aim(Kind::emphasis, card.id, model_.selected == card.id ? 1 : 0, t, animated);
    }
    if (animated && transitions_.running(t) && !frames_->isActive()) frames_->start();
}

// Brings the child widgets in line with the model and may be called at any time. The live field is
// hidden for a still model, and the previews button shows only while there is a title for it and
// no query.
void OverviewView::sync() {
    field_->setVisible(!model_.still);
    if (!model_.still) field_->sync();
    if (auto title = vv::previewsButtonTitle(model_.previewsWanted, model_.previewsAllowed);
        title && model_.query.empty() && !model_.still) {
        button_->setText(text(*title));
        button_->show();
    } else {
        button_->hide();
    }
    if (!interaction_.naming) nameField_->hide();
    // Placed before scrolling: the first placement anchors scrollX_, and the animation towards the
    // selection starts from that value.
    place();
    if (scrollRequests_ != model_.scrollRequests) {
        scrollRequests_ = model_.scrollRequests;
        scrollToSelection();
    }
    update();
}

OverviewView::Boxes OverviewView::boxes() const {
    Boxes b;
    const double w = width();
    const double h = height();
    const Size size = model_.size;
    // When the strips do not fit, the area takes the full width and the canvas moves inside it;
    // otherwise it is as wide as the canvas with its side padding and is centred.
    b.scrolls = vv::scrolls(w, size, model_.still);
    const double stripW = b.scrolls ? w : size.width + 2 * vv::sidePadding;
    const double stripH = size.height + 2 * vv::canvasPadding;

    const QFontMetricsF titleMetrics(title3());
    const double fieldH = std::max<double>(field_->sizeHint().height(), titleMetrics.height());
    // The 14 is 7 above and 7 below the field, which is why fieldSlot starts 7 down. Across, the
    // capsule holds a margin of 14, the magnifier, a gap of 8, the field and another 14;
    // paintEvent uses the same left margin.
    const double capsuleH = fieldH + 14;
    const double magnifier = titleMetrics.height();
    const double capsuleW = 14 + magnifier + 8 + vv::searchFieldWidth + 14;
    const bool hasQuery = !model_.query.empty();
    const QString count = text(vv::countText(model_.matchCount()));
    const double countW = hasQuery ? textWidth(callout(), count) : 0;

    const QString hint = text(vv::hintText(static_cast<int>(model_.rows.size())));
    const auto title = vv::previewsButtonTitle(model_.previewsWanted, model_.previewsAllowed);
    // A default QSizeF is -1 by -1, so without a button the maximum below yields the hint text's
    // own height.
    QSizeF buttonSize;
    if (title) {
        const QFontMetricsF m(callout(QFont::Medium));
        buttonSize = QSizeF(m.horizontalAdvance(text(*title)) + 20, m.height() + 8);
    }
    const double hintW = hasQuery ? 0 : textWidth(callout(), hint);
    const double hintH = hasQuery ? 0 : std::max(QFontMetricsF(callout()).height(), buttonSize.height());

    const double bottomH = capsuleH + (hasQuery ? 0 : 12 + hintH);
    const double total = stripH + vv::areaSpacing + bottomH;
    // Centres the strips and the lines below them as one block: a height of 1000 and a total of
    // 600 give a top of 200. A block taller than the window gets a negative top and is cut equally
    // at both ends. Rounding keeps edges on whole pixels.
    b.top = std::round((h - total) / 2);
    b.stripArea = QRectF(b.scrolls ? 0 : std::round((w - stripW) / 2), b.top, stripW, stripH);

    const double searchY = b.top + stripH + vv::areaSpacing;
    const double lineW = capsuleW + (hasQuery ? 10 + countW : 0);
    // The capsule and the count are centred together. In a width of 1000, a capsule of 400 and a
    // count of 60 make a line of 470 starting at 265, with the count at 675.
    const double lineX = std::round((w - lineW) / 2);
    b.searchCapsule = QRectF(lineX, searchY, capsuleW, capsuleH);
    b.fieldSlot = QRectF(lineX + 14 + magnifier + 8, searchY + 7, vv::searchFieldWidth, fieldH);
    // Either the count or the hint is filled in, not both. Boxes left unset are empty, and callers
    // test for that before using them.
    if (hasQuery)
        b.countText = QRectF(lineX + capsuleW + 10, searchY, countW, capsuleH);
    else {
        const double hintY = searchY + capsuleH + 12;
        const double rowW = hintW + (title ? 10 + buttonSize.width() : 0);
        const double hintX = std::round((w - rowW) / 2);
        b.hintText = QRectF(hintX, hintY, hintW, hintH);
        if (title)
            b.button = QRectF(hintX + hintW + 10, hintY + (hintH - buttonSize.height()) / 2,
                              buttonSize.width(), buttonSize.height());
    }
    return b;
}

void OverviewView::place() {
    const Boxes b = boxes();
    field_->setGeometry(b.fieldSlot.toAlignedRect());
    // An empty box means the button has no place at the moment, so its old geometry stays.
    if (!b.button.isEmpty()) button_->setGeometry(b.button.toAlignedRect());
    // Once everything fits, the offset goes back to zero and the anchor is forgotten, so a canvas
    // that later outgrows the window is anchored anew.
    if (!b.scrolls) {
        scrollX_ = 0;
        anchored_ = false;
    } else if (!anchored_) {
        // Set before setScroll, which calls place() again; the other way round the two would call
        // each other without end.
        anchored_ = true;
        // The anchor is a share of the scroll range: 0.5 with a range of 400 starts at 200.
        setScroll(vv::anchor(model_.size, model_.viewport) * maxScroll());
    }
    if (interaction_.naming) {
        const auto index = static_cast<std::size_t>(*interaction_.naming);
        // The rows may have changed since naming began. A negative index turns into a huge one in
        // the cast and is rejected here too.
        if (index < model_.rows.size()) {
            const QRectF label = labelRect(model_.rows[index]);
            nameField_->setGeometry(QRect(static_cast<int>(label.left() + 12), static_cast<int>(label.top()),
                                          160 + 12, static_cast<int>(label.height())));
        }
    }
}

void OverviewView::resetScroll() {
    // Clearing the flag makes place() choose the starting offset again. The animation is stopped
    // as well, or it would carry on from its old values and overwrite the new offset.
    anchored_ = false;
    scrollAnimation_->stop();
    place();
    update();
}

double OverviewView::maxScroll() const {
    // How much wider the padded canvas is than the view, or 0 when it fits, so that the clamps
    // using it have a valid range.
    return std::max(0.0, model_.size.width + 2 * vv::sidePadding - width());
}

void OverviewView::setScroll(double x) {
    scrollX_ = std::clamp(x, 0.0, maxScroll());
    // The name field sits on a label that moves with the canvas, so it has to be placed again at
    // each scroll step.
    place();
    update();
}

void OverviewView::scrollToSelection() {
    if (!boxes().scrolls || !model_.selected) return;
    const Card* card = model_.card(*model_.selected);
    if (!card) return;
    // Aims to bring the card's middle to the middle of the view. With a padding of 40 and a view
    // 1000 wide, a card centred at 1500 gives 1500 + 40 - 500 = 1040, limited to the scroll range
    // so that cards near the ends stop short of the middle.
    const double target = std::clamp(card->frame.midX() + vv::sidePadding - width() / 2.0, 0.0, maxScroll());
    scrollAnimation_->stop();
    // Starts from the current offset, so a new selection during a scroll turns it without a jump.
    scrollAnimation_->setStartValue(scrollX_);
    scrollAnimation_->setEndValue(target);
    scrollAnimation_->start();
}

// Where canvas point (0, 0) lies in the view. With a padding of 40 and a scroll of 100 it is at x
// = -60 when the area spans the window. toView adds this origin and toCanvas subtracts it, so
// painted cards and clicked cards shift together.
QPointF OverviewView::canvasOrigin() const {
    const Boxes b = boxes();
    return QPointF(b.stripArea.left() + vv::sidePadding - (b.scrolls ? scrollX_ : 0),
                   b.stripArea.top() + vv::canvasPadding);
}

QPointF OverviewView::toView(Point canvas) const {
    return canvasOrigin() + QPointF(canvas.x, canvas.y);
}

Point OverviewView::toCanvas(QPointF view) const {
    const QPointF p = view - canvasOrigin();
    return {p.x(), p.y()};
}

QRectF OverviewView::labelRect(const Row& row) const {
    const QString title = text(vv::rowTitle(row));
    // The two sixes are the dot and the gap after it, which is why the title and the name field
    // start 12 to the right. Painting, clicks and the name field's placement share this rectangle.
    const double w = 6 + 6 + textWidth(sized(12, QFont::DemiBold), title);
    const QPointF at = toView(Point{0, row.top - vv::labelBand});
    return QRectF(at.x(), at.y(), w, 20);
}

// Finds the card painted topmost at a point. The dragged card is tried first at its moved
// position, since it is drawn last; the others are searched backwards because later cards cover
// earlier ones. The pointer refers into model_.cards and is good only until the cards are
// replaced.
const Card* OverviewView::cardAt(QPointF viewPoint) const {
    const Point p = toCanvas(viewPoint);
    if (interaction_.dragging)
        if (const Card* held = model_.card(*interaction_.dragging)) {
            const Rect moved = held->frame.offsetBy(interaction_.dragOffset.x, interaction_.dragOffset.y);
            if (moved.contains(p)) return held;
        }
    for (auto it = model_.cards.rbegin(); it != model_.cards.rend(); ++it)
        if (it->frame.contains(p)) return &*it;
    return nullptr;
}

std::optional<int> OverviewView::labelAt(QPointF viewPoint) const {
    if (!model_.labeled) return std::nullopt;
    for (const auto& row : model_.rows)
        if (labelRect(row).contains(viewPoint)) return row.index;
    return std::nullopt;
}

// Converts an image once and keeps the result, including the null result of a failed conversion,
// so bad pixels are not tried again at each repaint. A QImage shares its data, so returning one by
// value is cheap.
QImage OverviewView::cachedImage(const overview::OverviewImage& image) {
    if (!image) return {};
    auto it = images_.find(image.get());
    if (it != images_.end()) return it->second;
    QImage converted = toQImage(*image);
    images_.emplace(image.get(), converted);
    return converted;
}

void OverviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Without a compositor the backdrop cannot be blended: it is drawn opaque, and everything on it
    // keeps its colours (a translucent one shows as it would over black).
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), black(blends_ ? vv::backdropOpacity : 1.0));
    // Back to blending: in Source mode the translucent colours that follow would replace the
    // backdrop, alpha included, and not tint it.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintCanvas(p);

    const Boxes b = boxes();
    const bool dragging = interaction_.dragging.has_value();
    // The search line disappears while a card is dragged.
    if (!dragging) {
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.14));
        p.drawPath(roundedPath(b.searchCapsule, b.searchCapsule.height() / 2));
        const double magnifier = QFontMetricsF(title3()).height();
        drawMagnifier(p,
                      QRectF(b.searchCapsule.left() + 14, b.fieldSlot.top(), magnifier, b.fieldSlot.height()),
                      white(0.7));
        // A still model has its live field hidden, so the query or the placeholder is painted into
        // the field's slot. The button is painted by hand further down for the same reason.
        if (model_.still) {
            p.setFont(title3());
            p.setPen(model_.query.empty() ? white(0.45) : white(1));
            p.drawText(b.fieldSlot, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       model_.query.empty() ? QString("Type to find a window") : text(model_.query));
        }
        if (!b.countText.isEmpty()) {
            p.setFont(callout());
            p.setPen(white(0.6));
            p.drawText(b.countText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       text(vv::countText(model_.matchCount())));
        }
    }
    if (!b.hintText.isEmpty()) {
        p.setFont(callout());
        p.setPen(white(0.5));
        p.drawText(b.hintText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text(vv::hintText(static_cast<int>(model_.rows.size()))));
        if (model_.still && !b.button.isEmpty())
            if (auto title = vv::previewsButtonTitle(model_.previewsWanted, model_.previewsAllowed))
                PreviewsButton::paintLabel(p, b.button.toAlignedRect(), text(*title), false);
    }
}

void OverviewView::paintCanvas(QPainter& p) {
    const double frameRadius = vv::frameRadius(model_);
    // Painted from back to front: labels, empty strips and drop highlights, then the viewport
    // outline and the new strip, then the cards. Changing the order would let a highlight cover a
    // card.
    for (const auto& row : model_.rows) {
        if (model_.labeled) {
            const QRectF label = labelRect(row);
            const QRectF dot(label.left(), label.center().y() - 3, 6, 6);
            if (row.shown) {
                p.setPen(Qt::NoPen);
                p.setBrush(accent());
                p.drawEllipse(dot);
            }
            // The title of the row being named is left out, as the name field lies in its place.
            if (interaction_.naming != row.index) {
                p.setFont(sized(12, QFont::DemiBold));
                p.setPen(white(vv::rowTitleOpacity(row.shown)));
                p.drawText(QRectF(label.left() + 12, label.top(), label.width(), label.height()),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(vv::rowTitle(row)));
            }
        }
        if (row.empty) {
            const Rect r = vv::placeholderFrame(row);
            const QRectF shape(toView(r.origin), QSizeF(r.width(), r.height()));
            QPen dashed(white(0.25), 1.5);
            // Dash lengths are counted in pen widths, so dividing by 1.5 gives dashes of 6 and
            // gaps of 5 in drawing units. The new strip's pattern does the same with its pen of 2.
            dashed.setDashPattern({6 / 1.5, 5 / 1.5});
            strokeInside(p, shape, frameRadius, dashed);
            p.setFont(callout(QFont::Medium));
            p.setPen(white(0.45));
            p.drawText(shape, Qt::AlignCenter, "Empty strip");
        }
        if (interaction_.highlights(model_, row)) {
            const Rect r = vv::dropHighlightFrame(model_, row);
            const QRectF shape(toView(r.origin), QSizeF(r.width(), r.height()));
            p.setPen(Qt::NoPen);
            p.setBrush(accent(0.12));
            p.drawPath(roundedPath(shape, frameRadius));
            strokeInside(p, shape, frameRadius, QPen(accent(), 2));
        }
    }
    {
        const Rect r = vv::outlineFrame(model_.viewport);
        strokeInside(p, QRectF(toView(r.origin), QSizeF(r.width(), r.height())), frameRadius,
                     QPen(white(0.4), 1.5));
    }
    if (auto above = interaction_.newStripAbove(model_)) {
        const Rect r = vv::newStripFrame(model_, *above);
        const QRectF shape(toView(r.origin), QSizeF(r.width(), r.height()));
        p.setPen(Qt::NoPen);
        p.setBrush(accent(0.12));
        p.drawPath(roundedPath(shape, frameRadius));
        QPen dashed(accent(), 2);
        dashed.setDashPattern({7 / 2.0, 5 / 2.0});
        strokeInside(p, shape, frameRadius, dashed);
        p.setFont(callout(QFont::DemiBold));
        p.setPen(white(0.85));
        p.drawText(shape, Qt::AlignCenter, "New strip");
    }
    const Card* held = nullptr;
    for (const auto& card : model_.cards) {
        // Held back and painted after the loop, so the carried card passes over the others.
        if (interaction_.dragging == card.id) {
            held = &card;
            continue;
        }
        paintCard(p, card, toView(card.frame.origin));
    }
    if (held)
        paintCard(p, *held,
                  toView(held->frame.origin) + QPointF(interaction_.dragOffset.x, interaction_.dragOffset.y));
}

void OverviewView::paintCard(QPainter& p, const Card& card, QPointF at) {
    const QSizeF size(card.frame.width(), card.frame.height());
    if (size.isEmpty()) return;
    using Kind = vv::CardTransitions::Kind;
    const double t = now();
    const double dim = transitions_.value(Kind::dim, card.id, t);
    const bool matches = dim < 0.5; // grey from half way
    // Emphasis runs from 0 to 1 and mixes the resting look with the selected one, so scale, shadow
    // and border change together.
    const vv::CardLook look = vv::blend(vv::cardLook(false, card.focused), vv::cardLook(true, card.focused),
                                        transitions_.value(Kind::emphasis, card.id, t));
    const double radius = model_.radius;

    p.save();
    // Goes from full opacity at dim 0 to dimmedOpacity at dim 1. Were that 0.4, a card half way
    // would be drawn at 1 - 0.6 * 0.5 = 0.7.
    p.setOpacity(1.0 - (1.0 - vv::dimmedOpacity) * dim);
    const QRectF box(at, size);
    // Scales about the card's centre, so it grows evenly on its sides while the code below goes on
    // using the unscaled box.
    p.translate(box.center());
    p.scale(look.scale, look.scale);
    p.translate(-box.center());

    // A soft shadow below the card, a few widening layers of the state's opacity.
    p.setPen(Qt::NoPen);
    const int layers = 4;
    for (int i = layers; i >= 1; --i) {
        // A shadow radius of 16 gives layers that reach out 8, 6, 4 and 2, the widest first, each
        // shifted down by 4 and holding a fifth of the opacity. They overlap towards the card,
        // which makes the shadow darker there.
        const double grow = look.shadowRadius * i / layers / 2;
        p.setBrush(black(look.shadowOpacity / (layers + 1)));
        p.drawPath(roundedPath(box.adjusted(-grow, -grow + 4, grow, grow + 4), radius + grow));
    }

    const QPainterPath shape = roundedPath(box, radius);
    // Keeps the picture, the icon and the caption band within the rounded corners.
    p.setClipPath(shape);
    auto preview = model_.previews.find(card.id);
    QImage picture = preview == model_.previews.end() ? QImage() : cachedImage(preview->second);
    if (!picture.isNull()) {
        // Only this local copy turns grey; the cached image keeps its colours for when the card
        // matches again.
        if (!matches) picture = picture.convertToFormat(QImage::Format_Grayscale8);
        // Filled with its aspect kept and aligned to the top, so the top of the window stays in view.
        const double s = std::max(size.width() / picture.width(), size.height() / picture.height());
        // An 800 by 600 picture on a 200 by 100 card takes the larger scale, 0.25, and is drawn
        // 200 by 150. The lower 50 fall outside the clip.
        const QSizeF drawn(picture.width() * s, picture.height() * s);
        p.drawImage(
            QRectF(box.left() + (size.width() - drawn.width()) / 2, box.top(), drawn.width(), drawn.height()),
            picture);
    } else {
        // Used when there is no preview yet, and also when its pixels could not be converted.
        p.fillPath(shape, QColor::fromRgbF(0.17f, 0.17f, 0.17f));
        if (QImage icon = cachedImage(card.icon); !icon.isNull()) {
            if (!matches) icon = icon.convertToFormat(QImage::Format_Grayscale8);
            const Size cardSize{size.width(), size.height()};
            const double side = vv::iconSide(cardSize);
            const QPointF centre = box.center() - QPointF(0, vv::iconLift(cardSize));
            p.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), icon);
        }
    }
    if (vv::showsCaption(Size{size.width(), size.height()})) {
        const QFont f = sized(11, QFont::Medium);
        // The band is at least 22 high and grows with the font: a text height of 13 gives 22, one
        // of 18 gives 26. The caption is shortened to the band less 8 on both sides.
        const double h = std::max(22.0, QFontMetricsF(f).height() + 8);
        const QRectF band(box.left(), box.bottom() - h, box.width(), h);
        QLinearGradient fade(band.topLeft(), band.bottomLeft());
        fade.setColorAt(0, black(0));
        fade.setColorAt(1, black(0.6));
        p.fillRect(band, fade);
        p.setFont(f);
        p.setPen(white(0.92));
        const QRectF textBox = band.adjusted(8, 0, -8, 0);
        const QString caption =
            QFontMetricsF(f).elidedText(text(vv::caption(card)), Qt::ElideRight, textBox.width());
        p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    // The border and the tabs badge are drawn without the clip, after the picture, so they lie on
    // top of it.
    p.setClipping(false);

    const QColor border =
        look.border == vv::CardLook::Border::accent ? accent(look.borderOpacity) : white(look.borderOpacity);
    strokeInside(p, box, radius, QPen(border, look.borderWidth));

    if (auto tabs = vv::tabsText(card.tabs)) {
        const QFont f = caption2();
        const QString label = text(*tabs);
        // A label 20 wide makes a badge 32 wide, set 6 in from the card's top right corner.
        const QSizeF badge(textWidth(f, label) + 12, QFontMetricsF(f).height() + 4);
        const QRectF where(box.right() - 6 - badge.width(), box.top() + 6, badge.width(), badge.height());
        p.setPen(Qt::NoPen);
        p.setBrush(black(0.55));
        p.drawPath(roundedPath(where, badge.height() / 2));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(where, Qt::AlignCenter, label);
    }
    p.restore();
}

void OverviewView::resizeEvent(QResizeEvent*) {
    place();
}

void OverviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press only records what was hit: a card, or the background. Choosing and closing wait for
    // the release, so that a press on a card can still become a drag. Clicking a label is the
    // exception and starts naming at once.
    pressPoint_ = event->position();
    pressOnBackground_ = false;
    pressed_.reset();
    if (const Card* card = cardAt(event->position())) {
        pressed_ = card->id;
        return;
    }
    if (auto row = labelAt(event->position())) {
        interaction_.startNaming(model_.rows[static_cast<std::size_t>(*row)]);
        nameField_->setText(text(interaction_.nameDraft));
        nameField_->setPlaceholderText(
            text(vv::namePlaceholder(model_.rows[static_cast<std::size_t>(*row)])));
        // startNaming has to come first, because place() puts the field on the label only while a
        // row is being named. Placing before showing keeps it from appearing at its old position.
        place();
        nameField_->show();
        QPointer<OverviewNameField> field(nameField_);
        // Focus is asked for after this press has been handled. By then the field may be gone or
        // hidden, so both are checked.
        QTimer::singleShot(0, this, [field] {
            if (field && field->isVisible()) field->setFocus(Qt::MouseFocusReason);
        });
        update();
        return;
    }
    pressOnBackground_ = true;
}

void OverviewView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    setToolTip(labelAt(at) ? QString("Click to name this strip") : QString());
    // With fewer than two rows a press does not become a drag.
    if (pressed_ && (event->buttons() & Qt::LeftButton) && model_.rows.size() >= 2) {
        const QPointF moved = at - pressPoint_;
        // A move of 3 across and 4 down counts as 5. The distance matters only for starting: once
        // under way, a drag goes on even if the pointer returns to where it began.
        if (interaction_.dragging || std::hypot(moved.x(), moved.y()) >= vv::dragDistance) {
            interaction_.dragChanged(model_, *pressed_, Point{moved.x(), moved.y()}, toCanvas(at).y);
            field_->setVisible(false); // the search line steps aside while a card is carried
            update();
            return;
        }
    }
    // Hovering moves the selection, but not while a card is carried past others.
    if (!interaction_.dragging)
        if (const Card* card = cardAt(at)) model_.selectByPointer(card->id);
}

void OverviewView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (interaction_.dragging) {
        const WindowID id = *interaction_.dragging;
        interaction_.dragEnded(model_, id, toCanvas(event->position()).y);
        pressed_.reset();
        // Also brings back the search field, which was hidden when the drag began.
        sync();
        return;
    }
    if (pressed_) {
        const WindowID id = *pressed_;
        // Cleared before onChoose, with the id copied out first, so the callback finds no press
        // still pending even if it changes the cards or closes the Overview.
        pressed_.reset();
        // The release must land on the card that was pressed; sliding off it cancels the choice.
        if (const Card* card = cardAt(event->position()); card && card->id == id && model_.onChoose)
            model_.onChoose(id);
        return;
    }
    if (pressOnBackground_) {
        pressOnBackground_ = false;
        if (model_.onClose) model_.onClose();
    }
}

void OverviewView::wheelEvent(QWheelEvent* event) {
    if (!boxes().scrolls) return;
    const QPoint pixels = event->pixelDelta();
    // Exact pixel distances are preferred where the device gives them. Otherwise the angle is
    // halved, so a usual notch of 120 scrolls 60. Vertical movement is used when there is no
    // horizontal one, which lets a plain wheel scroll sideways.
    const double dx =
        !pixels.isNull()
            ? pixels.x() != 0 ? pixels.x() : pixels.y()
            : (event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y()) / 2.0;
    // A running scroll to the selection would overwrite the wheel's offset at its next step.
    scrollAnimation_->stop();
    setScroll(scrollX_ - dx);
}

void OverviewView::keyPressEvent(QKeyEvent* event) {
    // Zero stands for a key the Overview has no code for. Such keys, and those onKey declines, go
    // to QWidget's own handling.
    std::uint32_t code = 0;
    switch (event->key()) {
    case Qt::Key_Escape:
        code = overview::keycodes::escape;
        break;
    case Qt::Key_Return:
        code = overview::keycodes::returnKey;
        break;
    case Qt::Key_Enter:
        code = overview::keycodes::keypadEnter;
        break;
    case Qt::Key_Left:
        code = overview::keycodes::left;
        break;
    case Qt::Key_Right:
        code = overview::keycodes::right;
        break;
    case Qt::Key_Down:
        code = overview::keycodes::down;
        break;
    case Qt::Key_Up:
        code = overview::keycodes::up;
        break;
    default:
        break;
    }
    if (code != 0 && onKey &&
        onKey(overview::OverviewKeyPress{code, (event->modifiers() & Qt::ShiftModifier) != 0})) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QImage renderOverview(overview::OverviewModel& model, QSize panel) {
    // The temporary view installs its own onWrite and clears it when destroyed. The earlier hook
    // is therefore saved here and put back only after the inner scope has ended; restoring it
    // inside would lose it again.
    auto previous = model.onWrite;
    QImage image(panel, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        OverviewView view(model);
        view.resize(panel);
        view.sync();
        // Draws the child widgets but not the window background, so the image holds only what the
        // view paints over the transparent fill.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    model.onWrite = std::move(previous);
    return image;
}

} // namespace varandel::ui
