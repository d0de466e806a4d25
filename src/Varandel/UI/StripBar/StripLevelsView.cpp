/*
 * Paints a column of level rows, each with app icons and a label, and an optional note at the
 * bottom. The setters store what to draw and schedule a repaint; the paint event and renderImage
 * both end in paint(), which lays everything out from fixed offsets within the bounds it is given.
 * QtTextMeasure supplies the text widths for renderImage's size, using the same font helper as the
 * painting.
 */
#include "Varandel/UI/StripBar/StripLevelsView.h"

#include "Varandel/StripBar/StripLevels.h"
#include "Varandel/UI/StripBar/StripBarPainting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace varandel::stripbar::ui {

using namespace barpaint;

namespace {

// Sizes are in pixels, so text keeps its proportion to the fixed offsets in paint() whatever the
// screen's DPI.
QFont fontOf(int pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

double QtTextMeasure::width(const std::string& text, Font font) const {
    const QFont f = font == Font::note ? fontOf(12, QFont::Medium) : fontOf(11, QFont::Medium);
    return QFontMetricsF(f).horizontalAdvance(QString::fromStdString(text));
}

StripLevelsView::StripLevelsView(std::shared_ptr<const AppearancePreferences> appearance, QWidget* parent)
    : QWidget(parent), appearance_(std::move(appearance)) {
    // paint() dereferences the preferences without a check, so null is replaced by a default
    // object here.
    if (!appearance_) appearance_ = std::make_shared<AppearancePreferences>();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Leaves the widget's size alone: new rows are painted into the present bounds until the widget is
// resized.
void StripLevelsView::setContents(const std::vector<LevelsRow>& rows,
                                  const std::optional<std::string>& note) {
    rows_ = rows;
    note_ = note;
    update();
}

void StripLevelsView::setAccent(QColor accent) {
    accent_ = accent;
    update();
}

void StripLevelsView::setDark(bool dark) {
    dark_ = dark;
    update();
}

QImage StripLevelsView::renderImage() {
    const auto size = StripLevels::size(rows_, note_, QtTextMeasure());
    // Rounded up so that a fractional edge still gets its pixels: a width of 200.3 makes an image
    // 201 wide.
    QImage image(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and paint() fills no background.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, QSizeF(size.width, size.height));
    return image;
}

void StripLevelsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, size());
}

void StripLevelsView::paint(QPainter& p, QSizeF bounds) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QColor label = dark_.value_or(appearance_->dark()) ? QColor(255, 255, 255) : QColor(0, 0, 0);
    const QColor secondary = withAlpha(label, 0.5);

    if (note_) {
        // Centred in the 26-point band above the 8-point bottom margin.
        p.setFont(fontOf(12, QFont::Medium));
        p.setPen(label);
        p.drawText(QRectF(0, bounds.height() - 8 - 26, bounds.width(), 26),
                   Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(*note_));
    }

    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const auto& row = rows_[i];
        // Rows follow each other without a gap, 60 apart: row 0 spans 10 to 70, row 1 spans 70 to
        // 130.
        const QRectF rect(10, 10 + i * 60.0, bounds.width() - 20, 60);
        double iconAlpha = 0.55;
        if (row.shown) {
            const QRectF band = rect.adjusted(0, 2, 0, -2);
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(accent_, 0.32));
            p.drawPath(roundedPath(band, 10));
            p.restore();
            if (appearance_->increaseContrast()) {
                strokeInside(p, band, 10, accent_, 2);
            } else {
                strokeInside(p, band, 10, QColor::fromRgbF(1, 1, 1, 0.35f), 1);
            }
            iconAlpha = 1;
        }
        const double iconTop = rect.top() + 8;
        const int slotCount = static_cast<int>(row.icons.size()) + (row.more > 0 ? 1 : 0);
        if (row.icons.empty() && row.more == 0) {
            p.setFont(fontOf(12, QFont::Medium));
            p.setPen(secondary);
            p.drawText(QRectF(rect.left(), iconTop, rect.width(), 28), Qt::AlignCenter | Qt::TextSingleLine,
                       QStringLiteral("Empty"));
        } else {
            // A slot is a 28-wide icon and a gap of 6, with no gap after the last: two icons and a
            // "+N" counter take 3 * 34 - 6 = 96, so the first starts 48 left of the centre.
            double x = rect.center().x() - (slotCount * 34.0 - 6) / 2;
            p.save();
            // Dims icons and counter alike in rows that aren't shown; the restore below brings
            // back full opacity for the label.
            p.setOpacity(iconAlpha);
            // An app without an icon gets the plain window symbol in its slot.
            BarPalette palette;
            palette.primary = label;
            palette.accent = accent_;
            for (const auto& icon : row.icons) {
                paintAppIcon(p, icon, QRectF(x, iconTop, 28, 28), palette);
                x += 34;
            }
            if (row.more > 0) {
                p.setFont(fontOf(12, QFont::DemiBold));
                p.setPen(label);
                p.drawText(QRectF(x, iconTop, 28, 28), Qt::AlignCenter | Qt::TextSingleLine,
                           QStringLiteral("+%1").arg(row.more));
            }
            p.restore();
        }
        const QFont font = row.shown ? fontOf(11, QFont::DemiBold) : fontOf(11, QFont::Medium);
        const QRectF labelRect(rect.left() + 8, iconTop + 28 + 3, rect.width() - 16, 15);
        p.setFont(font);
        p.setPen(row.shown ? label : secondary);
        const QString text = QString::fromStdString(StripLevels::label(row, i));
        // Elided with the metrics of the font just set, since the shown row's DemiBold text can
        // run wider than Medium.
        p.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(text, Qt::ElideRight, labelRect.width()));
    }
}

} // namespace varandel::stripbar::ui
