#pragma once

#include "Brevant/SettingsStore.h"
#include "Varandel/Practice.h"
#include "Varandel/SetupChecks.h"
#include "Varandel/StatusModel.h"
#include "Varandel/WelcomeContent.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>

class QPushButton;
class QTimer;

namespace varandel {
class Settings;
}

namespace varandel::ui {

// The strip picture: five columns under a viewport, both ends fading out.
class StripIllustration : public QWidget {
    Q_OBJECT
  public:
    explicit StripIllustration(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {620, 92}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The seven practice items, each with a tick that turns green once done, the current shortcut of
// its actions in a chip, and a one-line description. Follows the practice record and the bindings.
class PracticeListView : public QWidget {
    Q_OBJECT
  public:
    PracticeListView(Practice& practice, Settings& settings, QWidget* parent = nullptr);

    QString chipText(Practice::Item item) const;
    QString chipAccessibility(Practice::Item item) const;
    QString rowValue(Practice::Item item) const;
    void reload();

  private:
    struct Row {
        QWidget* tick = nullptr;
        QLabel* chip = nullptr;
        QLabel* description = nullptr;
        QWidget* row = nullptr;
    };
    Practice& practice_;
    Settings& settings_;
    std::array<Row, 7> rows_{};
    brevant::Subscription practiceChanges_;
    brevant::Subscription settingsChanges_;
    brevant::Subscription keyNames_;
};

// The welcome window's page: the idea in a paragraph, the strip picture, and three steps (control
// of the screen, the practice list, the desktop's setup), with the button that completes
// onboarding. Reads the setup checks when shown and whenever its window is activated, and
// refreshes itself once a second while on screen and still waiting for control of the screen,
// tiling or a setup problem to be fixed; never while hidden.
class WelcomeView : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        StatusModel* status = nullptr;
        std::function<std::vector<SetupCheck>()> setupChecks;
        std::function<void()> grantAccess;
        std::function<void()> openSetup;
        // Calls its function on the main thread whenever a setup fact that is announced changes
        // (a compositing manager coming or going); those problems need no refresh to follow.
        std::function<void(std::function<void()>)> onSetupChange;
        Practice* practice = nullptr; // Practice::shared() unless set
        Settings* settings = nullptr; // Settings::shared() unless set
    };
    WelcomeView(Options options, std::function<void()> close, QWidget* parent = nullptr);

    // Refreshes the status and the count of setup warnings, then the texts.
    void reload();
    const WelcomeContent& content() const { return content_; }

    QPushButton* closeButton() const { return close_; }
    QPushButton* grantButton() const { return grant_; }
    QPushButton* setupButton() const { return setup_; }
    QLabel* controlLabel() const { return control_; }
    QLabel* practiceLabel() const { return practiceText_; }
    QLabel* setupLabel() const { return setupText_; }
    bool timerRunning() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void render();
    void followWhileWaiting();

    Options options_;
    std::function<void()> close_action_;
    int warnings_ = 0;
    int unannounced_ = 0; // setup problems only a refresh sees fixed
    bool waiting_ = true;
    WelcomeContent content_;
    QLabel* control_ = nullptr;
    QPushButton* grant_ = nullptr;
    QLabel* practiceText_ = nullptr;
    QLabel* setupText_ = nullptr;
    QPushButton* setup_ = nullptr;
    QPushButton* close_ = nullptr;
    PracticeListView* practiceList_ = nullptr;
    QTimer* timer_ = nullptr;
    brevant::Subscription statusChanges_;
    brevant::Subscription practiceChanges_;
    brevant::Subscription settingsChanges_;
};

} // namespace varandel::ui
