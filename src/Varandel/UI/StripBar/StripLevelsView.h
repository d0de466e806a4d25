#pragma once

#include "Varandel/StripBar/StripBarPorts.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::stripbar::ui {

// Text widths in the levels display's fonts: the note at 12 points, row labels at 11, both medium.
class QtTextMeasure final : public TextMeasure {
  public:
    double width(const std::string& text, Font font) const override;
};

// Draws the levels display: a row per level with its app icons and its label, the shown level
// highlighted, and the note at the bottom. Its size comes from StripLevels::size.
class StripLevelsView : public QWidget {
    Q_OBJECT

  public:
    explicit StripLevelsView(std::shared_ptr<const AppearancePreferences> appearance,
                             QWidget* parent = nullptr);

    void setContents(const std::vector<LevelsRow>& rows, const std::optional<std::string>& note);
    void setAccent(QColor accent);
    void setDark(bool dark);
    const std::vector<LevelsRow>& rows() const { return rows_; }

    // The rows and note drawn into an image of the size the panel gets for them.
    QImage renderImage();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paint(QPainter& p, QSizeF size);

    std::shared_ptr<const AppearancePreferences> appearance_;
    std::vector<LevelsRow> rows_;
    std::optional<std::string> note_;
    QColor accent_{64, 143, 255};
    std::optional<bool> dark_; // set for renders; otherwise the desktop's appearance decides
};

} // namespace varandel::stripbar::ui
