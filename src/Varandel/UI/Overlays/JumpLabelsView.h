#pragma once

#include "Host/Foundation/Callback.h"
#include "Varandel/Overlays/JumpLabels.h"

#include <QColor>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace varandel::ui {

// The jump labels of one display: the display dimmed, a letter chip at each label. A typed key or
// a click on a chip is handed on; Escape, other keys and clicks beside the chips close.
class JumpLabelsView : public QWidget {
  public:
    explicit JumpLabelsView(QWidget* parent = nullptr);

    host::Callback<void(const std::string& key)> onKey;
    host::Callback<void()> onClose;

    void setChips(std::vector<JumpChip> chips);
    const std::vector<JumpChip>& chips() const { return chips_; }
    // The pixels a chip covers: its rounded square.
    static QRegion chipShape(const JumpChip& chip);
    // The outline of the focused window's chip.
    void setAccent(QColor accent) { accent_ = accent; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::vector<JumpChip> chips_;
    QColor accent_;
};

} // namespace varandel::ui
