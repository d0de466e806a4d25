#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QListWidget;
class QStackedWidget;

namespace brevant::ui {

// The frame of an app's settings window: a sidebar listing the panes with a title and a symbol
// each, and a detail column showing the selected pane under its title. The app describes its panes
// and builds each one through `makePane` the first time it is shown. One pane is always selected:
// a selection that becomes empty is ignored.
class SettingsWindow : public QWidget {
    Q_OBJECT
  public:
    struct Pane {
        std::string title;
        std::string icon; // a freedesktop icon name; nothing shown when the theme lacks it
    };
    using MakePane = std::function<QWidget*(int index, QWidget* parent)>;

    SettingsWindow(std::vector<Pane> panes, int sidebarWidth, MakePane makePane, QWidget* parent = nullptr);

    int current() const { return current_; }
    // Selects a pane from outside (a command, a menu item): the row and the detail follow at once.
    void setCurrent(int index);
    QListWidget* sidebar() const { return sidebar_; }
    QString detailTitle() const;

  Q_SIGNALS:
    void currentChanged(int index);

  private:
    void show(int index);

    std::vector<Pane> panes_;
    MakePane makePane_;
    QListWidget* sidebar_ = nullptr;
    QLabel* title_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::map<int, QWidget*> built_;
    std::map<int, QWidget*> pages_; // the scroll area around each built pane
    int current_ = 0;
};

// The explanatory text under a settings section: wraps, aligned to the leading edge, the whole
// width, 10 points of padding on both sides. Plain text.
class SettingsFooter : public QLabel {
    Q_OBJECT
  public:
    explicit SettingsFooter(const QString& text, QWidget* parent = nullptr);
};

} // namespace brevant::ui
