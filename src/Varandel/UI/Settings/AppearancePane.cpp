/*
 * Builds the settings form for borders, dimming, the timeline, edge tabs, screen sharing and the
 * overview. The constructor makes the controls once and gives them callbacks that read config()
 * and write single fields through the store, so the pane keeps no copy of the settings. What
 * depends on several settings, such as whether a row is enabled or what a footer says, is worked
 * out again by callbacks given to enableWhile and onRefresh.
 */
#include "Varandel/SettingsPanes/AppearancePaneModel.h"
#include "Varandel/UI/Settings/Panes.h"

#include <QColorDialog>
#include <QPushButton>

namespace varandel::ui {

namespace {

// The colour system blue stands for when a picked colour cannot be read as sRGB.
constexpr RGBA kSystemBlue{0.0, 0.478, 1.0, 1.0};

// Converts from whatever colour model the picker used (HSV, CMYK) before the channels are read. An
// invalid QColor stays invalid through toRgb(), so it gives {0, 0.478, 1, 1} and not a black
// nobody picked.
RGBA rgbaOf(const QColor& picked) {
    const QColor srgb = picked.toRgb();
    if (!srgb.isValid()) return kSystemBlue;
    return RGBA{srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF()};
}

// The reverse of rgbaOf(), for stored values that may lie outside what QColor takes. Each channel
// is held to 0..1: 1.5 becomes 1 and -0.2 becomes 0. NaN and both infinities become 0, so an
// infinite channel does not end up at 1; the test must come before the clamp, which would let NaN
// through.
QColor colorOf(const RGBA& c) {
    const auto unit = [](double v) {
        return std::isfinite(v) ? static_cast<float>(std::clamp(v, 0.0, 1.0)) : 0.0f;
    };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

class AppearancePane final : public PaneForm {
  public:
    // The lambdas below outlive this constructor, so they capture `this` and widget pointers by
    // value, never a local by reference.
    AppearancePane(ConfigStore& store, QWidget* parent) : PaneForm(store, parent) {
        using namespace appearance_pane;
        // Looks at the settings afresh at each call and answers which rows apply now. Each
        // enableWhile condition below takes its own copy and picks one flag from it.
        auto on = [this] { return appearance_pane::enabled(config()); };

        auto* focused = addSection("Focused window");
        focused->addRow("Show a border around the focused window", switchFor(&Config::focusBorder));
        auto* well = new QPushButton(this);
        well->setFixedSize(44, 22);
        well->setAccessibleName(QStringLiteral("Border color"));
        // The button has no text or icon, so its style sheet is how the colour shows. HexArgb puts
        // alpha first, the order Qt's style sheets read: opaque {0, 0.478, 1, 1} becomes
        // #ff007aff. Plain HexRgb would drop the transparency the dialog lets the user pick.
        onRefresh([this, well] {
            const QColor color = colorOf(config().borderColor);
            well->setStyleSheet(
                QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(mid); "
                               "border-radius: 4px; }")
                    .arg(color.name(QColor::HexArgb)));
        });
        connect(well, &QPushButton::clicked, this, [this] {
            // Lives on the stack for one click; exec() runs a nested event loop, so the connection
            // below works while the dialog is open. The colour is stored during that time, which
            // is why the result of exec() is not looked at.
            QColorDialog dialog(colorOf(config().borderColor), this);
            dialog.setOption(QColorDialog::ShowAlphaChannel);
            // Every change of the picked colour is written, as the well does.
            connect(&dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
                bindField(this->store(), &Config::borderColor).set(rgbaOf(color));
            });
            dialog.exec();
        });
        enableWhile(focused->addRow("Border color", well), [on] { return on().borderColor; });

        // The stored radius is optional, so the slider does not use the field directly:
        // shownRadius() gives the position to show, and a move goes through radiusFromSlider()
        // before it is stored. Both directions must keep to the same scale, or the knob would jump
        // after a drag.
        auto* radius = sliderFor(
            SliderScale{kMinimumRadius, kMaximumRadius}, [this] { return shownRadius(config()); },
            [this](double value) {
                bindField(this->store(), &Config::borderRadius)
                    .set(std::optional<double>(radiusFromSlider(value)));
            },
            200);
        enableWhile(
            focused->addRow("Corner radius", sliderWithValue(
                                                 radius, [this] { return radiusText(config()); }, 40)),
            [on] { return on().cornerRadius; });
        // Unlike the radius, the width is a plain number, read and written without conversion. The
        // text beside the slider comes from borderWidthText(), not from the slider.
        auto* width = sliderFor(
            SliderScale{kMinimumBorderWidth, kMaximumBorderWidth, 1}, [this] { return config().borderWidth; },
            [this](double value) { bindField(this->store(), &Config::borderWidth).set(value); }, 200);
        enableWhile(
            focused->addRow("Border width", sliderWithValue(
                                                width, [this] { return borderWidthText(config()); }, 40)),
            [on] { return on().borderWidth; });

        auto* dimming = addSection("Dimming");
        dimming->addRow("Dim everything except the focused window", switchFor(&Config::dimInactive));
        auto* amount = sliderFor(
            SliderScale{kMinimumDim, kMaximumDim}, [this] { return config().dimAmount; },
            [this](double value) { bindField(this->store(), &Config::dimAmount).set(value); }, 200);
        enableWhile(dimming->addRow("Amount", sliderWithValue(
                                                  amount, [this] { return amountText(config()); }, 40)),
                    [on] { return on().amount; });

        auto* timeline = addSection("Timeline");
        timeline->addRow("Style", segmentedFor<StripIndicator>(
                                      [this] { return config().stripIndicator; },
                                      [this](StripIndicator v) {
                                          bindField(this->store(), &Config::stripIndicator).set(v);
                                      },
                                      kStyles));
        // The row is kept in a variable so that enableWhile can switch all of it, label included,
        // and not just the segments.
        auto* look = timeline->addRow(
            "Look",
            segmentedFor<TimelineLook>(
                [this] { return config().timelineLook; },
                [this](TimelineLook v) { bindField(this->store(), &Config::timelineLook).set(v); }, kLooks));
        enableWhile(look, [on] { return on().look; });
        enableWhile(timeline->addRow("Always show", switchFor(&Config::stripIndicatorAlways)),
                    [on] { return on().alwaysShow; });
        enableWhile(timeline->addRow("Labels", popupFor(&Config::timelineLabels, kLabels)),
                    [on] { return on().labels; });
        timeline->addRow(kHoldToShow, switchFor(&Config::timelineOnModifiers), true);
        // This footer depends on the settings, so it is set again at each refresh; the edge tabs
        // and sharing footers are fixed and set once.
        onRefresh([this, timeline] { timeline->setFooter(timelineFooter(config()), true); });

        auto* edges = addSection("Edge tabs");
        edges->addRow("Show tabs at the screen's edges", switchFor(&Config::edgeTabs));
        edges->setFooter(kEdgeTabsFooter);

        auto* sharing = addSection("Screen sharing");
        sharing->addRow("Show the focus border, dimming and edge tabs in screen shares and recordings",
                        switchFor(&Config::decorationsInCaptures));
        sharing->setFooter(kSharingFooter);

        auto* overview = addSection("Overview");
        overview->addRow("Show what's in each window", switchFor(&Config::overviewPreviews));
        // Previews come from the compositing extension, which needs no permission here: there is
        // no access to ask for, so no row for it.
        onRefresh([this, overview] { overview->setFooter(overviewFooter(config()), true); });
    }
};

} // namespace

// The one way to this pane from outside, as its class is local to this file.
QWidget* makeAppearancePane(ConfigStore& store, QWidget* parent) {
    return new AppearancePane(store, parent);
}

} // namespace varandel::ui
