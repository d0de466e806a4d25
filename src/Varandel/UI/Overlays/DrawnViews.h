#pragma once

#include "Host/Foundation/Callback.h"
#include "Varandel/Overlays/DrawnViews.h"
#include "Varandel/Overlays/Glass.h"
#include "Varandel/Overlays/OverlayPanel.h"

#include <QColor>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varandel::ui {

QColor toQColor(const RGBA& c);

// A glowing rounded outline around a window. Restyles only when a value changes.
class BorderView : public QWidget {
  public:
    explicit BorderView(QWidget* parent = nullptr);
    const BorderStyle& style() const { return style_; }
    void setStyle(const BorderStyle& style);
    // What it draws: the ring of the outline and its glow, for a panel's shape mask.
    static QRegion shape(QSize size, const BorderStyle& style);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    BorderStyle style_;
};

// A black veil with a rounded hole, its strength in its own pixels: a compositing manager that
// ignores a window's opacity still shows a dimmed desktop, never a black one.
class ShadeView : public QWidget {
  public:
    explicit ShadeView(QWidget* parent = nullptr);
    const ShadeShape& shape() const { return shape_; }
    void setShape(const ShadeShape& shape);
    double strength() const { return strength_; }
    void setStrength(double alpha);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ShadeShape shape_;
    double strength_ = 1;
};

// A strip as small rounded blocks; nothing without a model.
class MinimapView : public QWidget {
  public:
    using Model = MinimapModel;
    explicit MinimapView(QWidget* parent = nullptr);
    void setModel(std::optional<Model> model);
    const std::optional<Model>& model() const { return model_; }
    void setAccent(const RGBA& accent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<Model> model_;
    QColor accent_;
};

// A row of equal-width tabs; a click or an accessibility press selects one.
class TabBarView : public QWidget {
    Q_OBJECT
  public:
    explicit TabBarView(QWidget* parent = nullptr);
    void setTitles(std::vector<std::string> titles);
    const std::vector<std::string>& titles() const { return titles_; }
    void setActive(int active);
    int active() const { return active_; }
    void setAccent(const RGBA& accent);
    void setIncreasedContrast(bool on);
    host::Callback<void(int)> onSelect;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::vector<std::string> titles_;
    int active_ = 0;
    QColor accent_;
    bool contrast_ = false;
};

// The translucent rounded surface: a dark frosted fill standing in for a blurred backdrop, the
// tint wash, the thin rim. In a panel without a compositor the fill is opaque and covers every
// pixel of its rounded outline (the panel's cut), so what is drawn on it keeps its colours.
class GlassSurface : public QWidget {
  public:
    explicit GlassSurface(GlassLook look, QWidget* parent = nullptr);
    const GlassLook& look() const { return look_; }
    // As Glass::update: none leaves a value.
    void update(std::optional<double> cornerRadius, std::optional<std::optional<RGBA>> tint);
    // What it covers at that size, for a panel's cut.
    QRegion shape(QSize size) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    GlassLook look_;
};

// A glass surface holding one view, which fills it.
class GlassCard final : public GlassSurface {
  public:
    GlassCard(QWidget* content, double radius);
    QWidget* content() const { return content_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* content_;
};

// The colours drawn on the dark glass: light text and blocks.
inline constexpr RGBA kOnGlass{1, 1, 1, 1};

// The drop preview: accent-tinted glass of radius 14 with a 2-point rim.
class DropView : public GlassSurface {
  public:
    explicit DropView(const RGBA& accent, QWidget* parent = nullptr);
    void setRimColor(const RGBA& color);
    void setAccent(const RGBA& accent);
    static QRegion shape(QSize size);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor rim_;
};

// Turns on the tab bars' accessibility elements; once per process, before any is asked for.
void installOverlayAccessibility();

} // namespace varandel::ui
