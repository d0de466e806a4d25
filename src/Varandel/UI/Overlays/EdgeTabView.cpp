/*
 * Draws one edge tab in its three forms, of which one is visible at a time, and renders sample
 * images of it off-screen. Content given to the tab goes to the card's texts and icon and to the
 * icon tab, and a layout pass then places the three surfaces from the tab's size and the measured
 * text width. Everything inside the tab is transparent to the mouse, so pointer events land on the
 * tab itself and leave through its hover and click callbacks. The geometry is computed in
 * fractional units and rounded to whole ones here, as widgets need.
 */
#include "Varandel/UI/Overlays/EdgeTabView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varandel::ui {

namespace EG = EdgeTabGeometry;

namespace {

// Position and size are rounded separately, so the far edge can land one off its exact place: x
// 0.5 with width 10.5 becomes 1 and 11, ending at 12 instead of 11.
QRect toQRect(const Rect& r) {
    return QRect(static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())),
                 static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

// Keeps the application's font family but fixes the size in pixels, so the text does not grow with
// the screen's DPI setting as a point size would.
QFont systemFont(int pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

QColor toQColor(const EdgeTabColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// ---- Text ------------------------------------------------------------------------------------

EdgeTabText::EdgeTabText(QFont font, QColor color, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Only repaints. A new text can also have a new measured width, so whoever sets it has to lay out
// again, as EdgeCardContent::setContent does.
void EdgeTabText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

// Measures the whole text, not the cut one, so a layout can ask for the room the text wants
// whatever width the widget has now.
double EdgeTabText::measuredWidth() const {
    return QFontMetricsF(font_).horizontalAdvance(text_);
}

void EdgeTabText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(color_);
    // The cut is made at each paint from the current width; text_ stays whole, so a wider widget
    // shows more of it without a new setText.
    const QString shown = QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---- Icons -----------------------------------------------------------------------------------

CenteredIcon::CenteredIcon(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CenteredIcon::setImage(const QImage& image) {
    image_ = image;
    update();
}

QRectF CenteredIcon::imageRect() const {
    const Rect r = EG::centeredIcon({static_cast<double>(width()), static_cast<double>(height())}, size_);
    return QRectF(r.x(), r.y(), r.width(), r.height());
}

void CenteredIcon::paintEvent(QPaintEvent*) {
    // An app without an icon leaves the square blank.
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = imageRect();
    // Scaled proportionally, up or down, to fit the square.
    QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    // Centred in the box: a 64 by 32 image in a box 32 square is fitted to 32 by 16, with 8 free
    // above and below.
    const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    p.drawImage(target, image_);
}

// ---- Card content ----------------------------------------------------------------------------

EdgeCardContent::EdgeCardContent(EdgeTabLook look, QWidget* parent) : QWidget(parent) {
    const EdgeTabPalette palette = edgeTabPalette(look);
    title_ = new EdgeTabText(systemFont(13, QFont::Medium), toQColor(palette.title), this);
    detail_ = new EdgeTabText(systemFont(11, QFont::Normal), toQColor(palette.detail), this);
    icon_ = new CenteredIcon(32, this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EdgeCardContent::setContent(const QString& title, const QString& detail, const QImage& icon) {
    title_->setText(title);
    detail_->setText(detail);
    icon_->setImage(icon);
    // The card's layout depends on the text widths, and setting a text moves nothing by itself.
    layoutNow();
}

double EdgeCardContent::textWidth() const {
    return EG::textWidth(title_->measuredWidth(), detail_->measuredWidth());
}

// Reads the widget's own height, so the size must be set before this is called. The rectangles go
// through fromTop with that same height before they become widget geometry, where y counts down
// from the top.
void EdgeCardContent::layoutNow() {
    const double h = height();
    const EG::CardLayout layout = EG::cardLayout(h, textWidth());
    icon_->setGeometry(toQRect(EG::fromTop(layout.icon, h)));
    title_->setGeometry(toQRect(EG::fromTop(layout.title, h)));
    detail_->setGeometry(toQRect(EG::fromTop(layout.detail, h)));
}

void EdgeCardContent::resizeEvent(QResizeEvent*) {
    layoutNow();
}

// ---- Stand-ins -------------------------------------------------------------------------------

StandInCard::StandInCard(QWidget* content, double radius, QColor fill, QWidget* parent)
    : QWidget(parent), content_(content), radius_(radius), fill_(fill) {
    // The card takes ownership: the content is deleted with it. Without content it is just a
    // filled shape.
    if (content_) content_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StandInCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, fill_);
}

void StandInCard::resizeEvent(QResizeEvent*) {
    if (content_) content_->setGeometry(rect());
}

StandInBackdrop::StandInBackdrop(QWidget* parent) : QWidget(parent) {}

void StandInBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A gradient at -60 degrees measured with y up: from the top left down towards the bottom right.
    const double angle = -60.0 * M_PI / 180.0;
    // The sine is negated because Qt's y grows downwards: the cosine is 0.5 and the sine -0.866,
    // giving (0.5, 0.866), right and down.
    const QPointF direction(std::cos(angle), -std::sin(angle));
    const QPointF centre = QRectF(rect()).center();
    // Half the rectangle's extent along that direction, so the end colours fall exactly on the top
    // left and bottom right corners. For 200 by 100 it is (100 + 86.6) / 2 = 93.3.
    const double half = (std::abs(width() * direction.x()) + std::abs(height() * direction.y())) / 2;
    QLinearGradient gradient(centre - direction * half, centre + direction * half);
    gradient.setColorAt(0, QColor::fromRgbF(0.35f, 0.3f, 0.6f));
    gradient.setColorAt(1, QColor::fromRgbF(0.15f, 0.18f, 0.3f));
    p.fillRect(rect(), gradient);
}

// ---- The tab ---------------------------------------------------------------------------------

EdgeTabView::EdgeTabView(EdgeTabSide side, EdgeTabLook look, Surface surface) : side_(side) {
    const EdgeTabPalette palette = edgeTabPalette(look);
    // Without a maker each form sits on a plain card in the look's surface colour.
    if (!surface)
        surface = [fill = toQColor(palette.surface)](QWidget* content, double radius) -> QWidget* {
            return new StandInCard(content, radius, fill);
        };
    // The contents start without a parent. StandInCard adopts the content it is given, and the
    // loop below makes each surface a child of the tab, which then owns the whole tree. Any other
    // surface maker has to adopt its content too, or it is neither shown in the tab nor deleted
    // with it.
    iconView_ = new CenteredIcon(22);
    details_ = new EdgeCardContent(look);
    chevron_ = new CenteredIcon(10);
    chevron_->setImage(edgeTabChevron(side, look));
    restTab_ = surface(chevron_, 7);
    iconTab_ = surface(iconView_, 11);
    card_ = surface(details_, 14);
    for (QWidget* w : {restTab_, iconTab_, card_}) {
        w->setParent(this);
        // Clicks and hovering belong to the tab as a whole.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The visible surface must match the initial value of mode_, because setMode returns early
    // when asked for the mode it already has.
    iconTab_->hide();
    card_->hide();
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

// Swaps which surface is visible and leaves the tab's own size alone. The width that suits a mode
// is set by the tab's holder, as edgeTabSnapshots does with panelWidth.
void EdgeTabView::setMode(EdgeTabMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    restTab_->setVisible(mode == EdgeTabMode::resting);
    iconTab_->setVisible(mode == EdgeTabMode::near);
    card_->setVisible(mode == EdgeTabMode::open);
    layoutNow();
}

// Fills the icon tab and the card whatever the mode, so a later setMode has nothing to fetch. The
// accessible name is built from the title alone.
void EdgeTabView::setContent(const QString& title, const QString& detail, const QImage& icon) {
    details_->setContent(title, detail, icon);
    iconView_->setImage(icon);
    setAccessibleName(QString::fromStdString(EdgeTabTexts::accessibilityLabel(title.toStdString())));
    layoutNow();
}

// Places all three surfaces, the hidden ones included, so each is already in position when its
// mode comes.
void EdgeTabView::layoutNow() {
    const EG::ViewLayout layout =
        EG::viewLayout(side_, {static_cast<double>(width()), static_cast<double>(height())}, textWidth());
    restTab_->setGeometry(toQRect(layout.rest));
    iconTab_->setGeometry(toQRect(layout.icon));
    card_->setGeometry(toQRect(layout.card));
    // Each content fills its surface. Set here as well: a view that is not on screen yet gets its
    // resize events only when shown, and the snapshot draws views that never are.
    chevron_->resize(restTab_->size());
    iconView_->resize(iconTab_->size());
    details_->resize(card_->size());
    // Has to follow the resize, since the card's layout reads its new height. It is also needed
    // when the size is unchanged but the texts are not, as resize then does nothing.
    details_->layoutNow();
}

void EdgeTabView::resizeEvent(QResizeEvent*) {
    layoutNow();
}

void EdgeTabView::enterEvent(QEnterEvent*) {
    if (onHover) onHover(true);
}

void EdgeTabView::leaveEvent(QEvent*) {
    if (onHover) onHover(false);
}

// Any button counts, and the click is reported on the press, not the release.
void EdgeTabView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (onClick) onClick();
}

// ---- Images ----------------------------------------------------------------------------------

QImage edgeTabChevron(EdgeTabSide side, EdgeTabLook look) {
    // Drawn at twice the size so it stays sharp when scaled into its 10-point square.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Halved with the image, the stroke ends up 1.6 wide.
    QPen pen(toQColor(edgeTabPalette(look).chevron), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The middle point is the tip. A left tab has it at x 6 with the arms at 13, so it points
    // left; the right tab mirrors this about x 10, with 14 and 7.
    const bool left = side == EdgeTabSide::left;
    const QPointF points[3] = {
        {left ? 13.0 : 7.0, 3.0}, {left ? 6.0 : 14.0, 10.0}, {left ? 13.0 : 7.0, 17.0}};
    p.drawPolyline(points, 3);
    return image;
}

QImage edgeTabSampleIcon() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.addRoundedRect(QRectF(10, 4, 44, 56), 5, 5);
    p.fillPath(page, QColor(250, 250, 247));
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.drawPath(page);
    p.setPen(QPen(QColor(120, 124, 132), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Six lines, 7 apart from y 14 to 49; the last stops at x 34 instead of 47, like the end of a
    // paragraph.
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(17, 14 + i * 7), QPointF(i == 5 ? 34 : 47, 14 + i * 7));
    p.setPen(QPen(QColor(232, 162, 40), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 52), QPointF(56, 36));
    return image;
}

std::vector<std::pair<std::string, QImage>> edgeTabSnapshots() {
    return edgeTabSnapshots(edgeTabSampleIcon());
}

std::vector<std::pair<std::string, QImage>> edgeTabSnapshots(const QImage& icon) {
    std::vector<std::pair<std::string, QImage>> images;
    for (const EdgeTabSamples::Row& row : EdgeTabSamples::rows) {
        const QColor fill = toQColor(edgeTabPalette(EdgeTabLook::dark).surface);
        EdgeTabView* tab =
            new EdgeTabView(row.side, EdgeTabLook::dark, [fill](QWidget* content, double radius) {
                return static_cast<QWidget*>(new StandInCard(content, radius, fill));
            });
        tab->setContent(QString::fromUtf8(EdgeTabSamples::title.data(), EdgeTabSamples::title.size()),
                        QString::fromUtf8(EdgeTabSamples::detail.data(), EdgeTabSamples::detail.size()),
                        icon);
        tab->setMode(row.mode);
        // The width depends on the measured texts, so the content has to be set first.
        const double width = EG::panelWidth(row.mode, tab->textWidth());
        const Size backdropSize = EdgeTabSamples::backdropSize(width);
        StandInBackdrop backdrop;
        backdrop.resize(static_cast<int>(backdropSize.width), static_cast<int>(backdropSize.height));
        // From here the backdrop owns the tab and deletes it at the end of each round, also when
        // the row is skipped below.
        tab->setParent(&backdrop);
        const Point origin = EdgeTabSamples::tabOrigin(row.side);
        tab->setGeometry(static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(width),
                         static_cast<int>(EG::panelHeight));
        tab->layoutNow();
        QImage image(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
        // A size that is empty or cannot be allocated gives a null image. The result can then be
        // shorter than the rows, so match images by name, not by index.
        if (image.isNull()) continue;
        image.fill(Qt::transparent);
        backdrop.render(&image);
        images.emplace_back(std::string(row.name), std::move(image));
    }
    return images;
}

} // namespace varandel::ui
