#pragma once

#include "Brevant/AboutPaneModel.h"
#include "Brevant/CrashNote.h"
#include "Brevant/WhatsNew.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QPushButton;
class QCheckBox;
class QPlainTextEdit;

namespace brevant {
class Updates;
}

namespace brevant::ui {

// The height a view's content needs at a given width (its layout's height for that width).
int contentHeight(QWidget* content, int width);
// Wraps content in a vertical scroll view with visible indicators, as the reading windows show it.
QWidget* scrolling(QWidget* content, QWidget* parent = nullptr);
// Runs a closure after so many seconds on the main thread.
using After = std::function<void(double seconds, std::function<void()>)>;
After qtAfter(QObject* context);

// The what's-new list: heading, one row per feature of the releases, and "Done".
class WhatsNewView : public QWidget {
    Q_OBJECT
  public:
    WhatsNewView(std::vector<WhatsNew::Release> releases, std::function<void()> close,
                 QWidget* parent = nullptr);
    QPushButton* doneButton() const { return done_; }
    int rowCount() const { return rows_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QPushButton* done_ = nullptr;
    int rows_ = 0;
};

// The crash or hang note: what happened, the summary, and buttons to copy a report or open an
// issue with it.
class CrashNoteView : public QWidget {
    Q_OBJECT
  public:
    struct Actions {
        std::function<void(const std::string&)> copy;    // the clipboard unless set
        std::function<void(const std::string&)> openURL; // the browser unless set
        std::function<void(const CrashNote::Model&, std::function<void(std::string)>)>
            report;  // CrashNote::report
        After after; // Qt's timers unless set
    };
    CrashNoteView(CrashNote::Model model, std::function<void()> close, Actions actions = {},
                  QWidget* parent = nullptr);
    QPushButton* copyButton() const { return copy_; }
    QPushButton* openIssueButton() const { return openIssue_; }
    QPushButton* closeButton() const { return close_; }

  private:
    void copyReport(bool thenOpen);

    CrashNote::Model model_;
    Actions actions_;
    std::unique_ptr<CopyConfirmation> confirmation_;
    QPushButton* copy_ = nullptr;
    QPushButton* openIssue_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The kit's About page for the settings window.
class AboutPane : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        AboutTexts texts;
        std::function<bool()> detailedLogging;
        std::function<void(bool)> setDetailedLogging;
        Updates* updates = nullptr;                                   // Updates::shared() unless set
        std::function<void(std::function<void(std::string)>)> report; // Diagnostics::report unless set
        std::function<void(const std::string&)> copy;                 // the clipboard unless set
        std::function<void()> showWhatsNew;                           // WhatsNew::showLatest unless set
        After after;                                                  // Qt's timers unless set
        std::optional<std::string> versionText;                       // the running app's unless set
    };
    explicit AboutPane(Options options, QWidget* parent = nullptr);

    QString versionLine() const;
    QPushButton* whatsNewButton() const { return whatsNew_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* checkNowButton() const { return checkNow_; }
    QCheckBox* checkAutomatically() const { return checkAuto_; }
    QCheckBox* installAutomatically() const { return installAuto_; }
    QLabel* updatesNote() const { return updatesNote_; }
    QString troubleshootingFooter() const;
    // Reads the updater afresh (after a toggle, when shown).
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Options options_;
    Updates* updates_ = nullptr;
    std::unique_ptr<CopyConfirmation> confirmation_;
    QLabel* version_ = nullptr;
    QPushButton* whatsNew_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    QCheckBox* checkAuto_ = nullptr;
    QCheckBox* installAuto_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    QLabel* updatesNote_ = nullptr;
    QLabel* footer_ = nullptr;
    QWidget* updatesRows_ = nullptr;
};

} // namespace brevant::ui
