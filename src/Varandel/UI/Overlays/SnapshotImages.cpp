/*
 * Renders still pictures of the app's views into QImages and encodes them as PNG data. Apart from
 * the edge tabs, a picture has two methods: one that paints the image, and one that passes the
 * result to encodePNG. The painting methods mostly share a path: settle the size, make a canvas,
 * paint a backdrop, then draw the view on top. A step that fails gives a null image, which
 * encodePNG turns into an absent picture. The views are QWidgets made for the call and never
 * shown, so a QApplication must exist and the calls belong on its thread.
 */
#include "Varandel/UI/Overlays/SnapshotImages.h"

#include "Brevant/UI/CoffeeButton.h"
#include "Brevant/UI/ReadingViews.h"
#include "Varandel/Practice.h"
#include "Varandel/Settings.h"
#include "Varandel/SettingsPanes/PaneServices.h"
#include "Varandel/StatusModel.h"
#include "Varandel/UI/Overlays/DrawnViews.h"
#include "Varandel/UI/Overlays/EdgeTabView.h"
#include "Varandel/UI/Overview/OverviewView.h"
#include "Varandel/UI/Shapes.h"
#include "Varandel/UI/StripBar/StripBarView.h"
#include "Varandel/UI/Windows/MenuBarIcon.h"
#include "Varandel/UI/Windows/WelcomeView.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>

#include <cmath>

namespace varandel::ui {

namespace {

QColor grey(double white) {
    return QColor::fromRgbF(float(white), float(white), float(white), 1.0f);
}
QColor srgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

// An empty image of a size in points at a scale, ready to be painted on in points.
QImage canvas(double width, double height, double scale) {
    // Rounded up so that a fractional size loses no edge: 100.3 points at scale 2 is 200.6 pixels
    // and becomes 201.
    QImage image(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // QImage is null for a zero or negative size or when memory can't be had. Callers test for it
    // before they paint.
    if (image.isNull()) return image;
    // This is what lets callers paint in points: at scale 2, a point drawn at 24 lands on pixel
    // 48.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory, so whatever the caller leaves unpainted would
    // otherwise show noise.
    image.fill(Qt::transparent);
    return image;
}

// The dark and light looks the images force, whatever the desktop's own.
QPalette lookPalette(bool dark) {
    QPalette p;
    // checklistImage and coffeeButtonImage fill their backdrops with the same greys, 0.16 and
    // 0.95. Change them together, or widgets that paint this role stand out from the backdrop.
    const QColor window = dark ? grey(0.16) : grey(0.95);
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, dark ? grey(0.12) : QColor(Qt::white));
    p.setColor(QPalette::AlternateBase, dark ? grey(0.2) : grey(0.9));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, dark ? grey(0.25) : grey(0.9));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, dark ? grey(0.62) : grey(0.45));
    p.setColor(QPalette::Highlight, srgb(0.04, 0.52, 1.0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

// Renders a widget's own drawing and its children into an image, on whatever is already there.
void renderOnto(QImage& image, QWidget& widget, QPointF at) {
    // Only DrawChildren is passed, without DrawWindowBackground, so the widget's own window
    // background is left out and the backdrop stays visible. The painter opens and closes in here,
    // so the caller must have no painter active on the image.
    QPainter painter(&image);
    painter.translate(at);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

// A top-left rectangle from one with its origin at the bottom left of a sheet of that height.
QRectF flipped(const Rect& rect, double sheetHeight) {
    // On a sheet 100 high, a rectangle at y 10 with height 20 gets its top at 100 - 10 - 20 = 70.
    return {rect.x(), sheetHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

} // namespace

snapshots::Picture encodePNG(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    // PNG data contains zero bytes, so the length is given; a string built from the pointer alone
    // would stop at the first one.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A null argument is replaced by default preferences, so appearance_ is never null when it is
// handed to a view.
QtSnapshotRenderer::QtSnapshotRenderer(std::shared_ptr<const AppearancePreferences> appearance)
    : appearance_(appearance ? std::move(appearance) : std::make_shared<AppearancePreferences>()) {}

std::vector<std::pair<std::string, snapshots::Picture>> QtSnapshotRenderer::edgeTabs() {
    // A tab whose image can't be encoded keeps its name in the list, with an absent picture beside
    // it.
    std::vector<std::pair<std::string, snapshots::Picture>> pictures;
    for (const auto& [name, image] : edgeTabSnapshots())
        pictures.emplace_back(name, encodePNG(image));
    return pictures;
}

QImage QtSnapshotRenderer::stripBarImage(const stripbar::StripBarModel& model, bool keyboard) {
    // The margin is in points on each side: a bar of 200 by 50 gives a canvas of 248 by 98 points,
    // or 496 by 196 pixels.
    constexpr double scale = 2, margin = 24;
    const auto& m = model.metrics();
    const Size bar = stripbar::StripBarModel::barSize(m);
    // The model is copied so nothing of the snapshot reaches a view of the live bar.
    stripbar::ui::StripBarView view(std::make_shared<stripbar::StripBarModel>(model), appearance_);
    // Only the picture without the keyboard forces the dark look; the other leaves the view as its
    // appearance preferences set it up.
    if (!keyboard) view.setDark(true);
    const QImage drawn = view.renderImage(scale);
    QImage image = canvas(bar.width + 2 * margin, bar.height + 2 * margin, scale);
    if (image.isNull() || drawn.isNull()) return {};
    const double width = bar.width + 2 * margin, height = bar.height + 2 * margin;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(margin, margin, bar.width, bar.height);
    if (keyboard) {
        p.fillRect(QRectF(0, 0, width, height), grey(0.1));
        p.fillPath(roundedPath(card, m.radius), grey(0.2));
    } else {
        // The dark look's purple and indigo, top leading to bottom trailing.
        QLinearGradient margins(0, 0, width, height);
        margins.setColorAt(0, QColor(191, 90, 242));
        margins.setColorAt(1, QColor(94, 92, 230));
        p.fillRect(QRectF(0, 0, width, height), margins);
        // Runs from the card's top to its bottom, not the canvas's, so both end greys fall on the
        // card's edges.
        QLinearGradient fill(0, card.top(), 0, card.bottom());
        fill.setColorAt(0, grey(0.32));
        fill.setColorAt(1, grey(0.18));
        p.fillPath(roundedPath(card, m.radius), fill);
    }
    p.drawImage(QPointF(margin, margin), drawn);
    // Painting has to be finished before the image is handed on.
    p.end();
    return image;
}

snapshots::Picture QtSnapshotRenderer::stripBar(const stripbar::StripBarModel& model, bool keyboard) {
    return encodePNG(stripBarImage(model, keyboard));
}

QImage QtSnapshotRenderer::focusBorderImage(const BorderStyle& style) {
    const Size size = snapshots::focusBorderSize;
    QImage image = canvas(size.width, size.height, 1);
    if (image.isNull()) return image;
    {
        // The block closes this painter before renderOnto opens its own: a QImage takes only one
        // painter at a time.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, size.width, size.height), grey(0.2));
        p.fillPath(roundedPath(QRectF(13, 13, size.width - 26, size.height - 26), style.radius), grey(0.85));
    }
    BorderView view;
    view.setStyle(style);
    view.resize(static_cast<int>(size.width), static_cast<int>(size.height));
    renderOnto(image, view, {0, 0});
    return image;
}

snapshots::Picture QtSnapshotRenderer::focusBorder(const BorderStyle& style) {
    return encodePNG(focusBorderImage(style));
}

QImage QtSnapshotRenderer::overviewImage(overview::OverviewModel& model, Size display, bool searching) {
    const QSize size(static_cast<int>(std::round(display.width)),
                     static_cast<int>(std::round(display.height)));
    // True when either side is zero or less, so a display that rounds to nothing gives no picture.
    if (size.isEmpty()) return {};
    // The caller's model is used directly, not copied as for the strip bar. The searching flag
    // isn't passed on: it only picks the backdrop below, so the model must already be in the
    // matching state.
    const QImage drawn = renderOverview(model, size);
    QImage image = canvas(size.width(), size.height(), 1);
    if (image.isNull() || drawn.isNull()) return {};
    QPainter p(&image);
    if (searching) {
        p.fillRect(image.rect(), srgb(0.1, 0.12, 0.2));
    } else {
        QLinearGradient fill(0, 0, size.width(), size.height());
        fill.setColorAt(0, srgb(0.16, 0.2, 0.32));
        fill.setColorAt(1, srgb(0.07, 0.08, 0.13));
        p.fillRect(image.rect(), fill);
    }
    p.drawImage(QPoint(0, 0), drawn);
    p.end();
    return image;
}

snapshots::Picture QtSnapshotRenderer::overview(overview::OverviewModel& model, Size display,
                                                bool searching) {
    return encodePNG(overviewImage(model, display, searching));
}

QImage QtSnapshotRenderer::welcomeImage() {
    constexpr int width = 620;
    WelcomeView::Options options;
    options.status = &StatusModel::shared();
    // The desktop's setup checks, as the app's panes read them (none before the app set them).
    options.setupChecks = [] { return PaneServices::shared().checks(Settings::shared().config()); };
    WelcomeView view(options, [] {});
    // Comes before the measuring, so that what it changes in the view counts towards the height.
    view.reload();
    const int height = brevant::ui::contentHeight(&view, width);
    if (height <= 0) return {};
    view.resize(width, height);
    QImage image = canvas(width, height, 1);
    if (image.isNull()) return image;
    // renderOnto leaves out the window background, so the view's own colour is laid down here.
    image.fill(view.palette().color(QPalette::Window));
    renderOnto(image, view, {0, 0});
    return image;
}

snapshots::Picture QtSnapshotRenderer::welcome() {
    return encodePNG(welcomeImage());
}

QImage QtSnapshotRenderer::checklistImage(Practice& practice) {
    constexpr int width = 520, padding = 24;
    QWidget frame;
    // Set on the frame so that the list and its labels inherit it as children.
    frame.setPalette(lookPalette(true));
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    auto* list = new PracticeListView(practice, Settings::shared(), &frame);
    list->setFixedWidth(width);
    layout->addWidget(list, 0, Qt::AlignLeading | Qt::AlignTop);
    // A label with a style sheet of its own takes its text colour from the application, not from
    // the palette handed down: those are told the dark look's colour in their sheet.
    for (QLabel* label : frame.findChildren<QLabel*>())
        if (!label->styleSheet().isEmpty())
            label->setStyleSheet(label->styleSheet() + " QLabel { color: white; }");
    // Measured after the labels are restyled, at the full width with padding: 520 + 48 = 568
    // points, 1136 pixels at scale 2.
    const int height = brevant::ui::contentHeight(&frame, width + 2 * padding);
    if (height <= 0) return {};
    frame.resize(width + 2 * padding, height);
    QImage image = canvas(width + 2 * padding, height, 2);
    if (image.isNull()) return image;
    image.fill(grey(0.16));
    renderOnto(image, frame, {0, 0});
    return image;
}

snapshots::Picture QtSnapshotRenderer::checklist(Practice& practice) {
    return encodePNG(checklistImage(practice));
}

QImage QtSnapshotRenderer::coffeeButtonImage(bool dark) {
    constexpr int padding = 28;
    brevant::ui::CoffeeButton button;
    button.setPalette(lookPalette(dark));
    button.setDark(dark);
    const QSize size = button.sizeHint();
    if (size.isEmpty()) return {};
    // A widget that is never shown gets no size from a layout or window, so it takes its size
    // hint.
    button.resize(size);
    QImage image = canvas(size.width() + 2 * padding, size.height() + 2 * padding, 2);
    if (image.isNull()) return image;
    image.fill(dark ? grey(0.16) : grey(0.95));
    renderOnto(image, button, {padding, padding});
    return image;
}

snapshots::Picture QtSnapshotRenderer::coffeeButton(bool dark) {
    return encodePNG(coffeeButtonImage(dark));
}

QImage QtSnapshotRenderer::menuBarIconsImage() {
    // One icon is drawn just to learn its size in points, which lays out the sheet and is the base
    // for the scales below.
    const QSizeF icon = menuBarIconImage(StatusIconState::tiling, false, Qt::black).deviceIndependentSize();
    const auto sheet = snapshots::menuBarSheet({icon.width(), icon.height()});
    QImage image = canvas(sheet.size.width, sheet.size.height, 1);
    // The empty check also guards the division by the icon's width further down.
    if (image.isNull() || icon.isEmpty()) return {};
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& row : sheet.rows)
        p.fillRect(flipped(row.frame, sheet.size.height), row.dark ? grey(0.16) : grey(0.92));
    for (const auto& placed : sheet.icons) {
        // The variant and row numbers are used as indexes without a range check here, so
        // menuBarSheet must keep them within both lists.
        const auto& variant = snapshots::menuBarVariants[static_cast<std::size_t>(placed.variant)];
        const bool dark = sheet.rows[static_cast<std::size_t>(placed.row)].dark;
        const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
        // Drawn afresh at each size, as a template image is, so the large ones stay sharp.
        for (const Rect& rect : {placed.large, placed.small}) {
            // The target's width over the base width is the drawing scale: an 18-point icon placed
            // 54 wide is drawn at 3.
            const QRectF target = flipped(rect, sheet.size.height);
            const QImage drawn =
                menuBarIconImage(variant.state, variant.dot, ink, target.width() / icon.width());
            p.drawImage(target, drawn);
        }
    }
    p.end();
    return image;
}

snapshots::Picture QtSnapshotRenderer::menuBarIcons() {
    return encodePNG(menuBarIconsImage());
}

} // namespace varandel::ui
