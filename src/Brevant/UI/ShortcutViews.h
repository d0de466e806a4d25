#pragma once

#include "Brevant/ShortcutRecording.h"
#include "BrevantCore/KeyCombo.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QToolButton;

namespace brevant::ui {

// Captures the next key press as a shortcut. While it is on screen every key press of the app
// comes here (no other control sees it) and the global hot keys are withdrawn, so pressing a
// shortcut already in use records it instead of running it. Escape cancels; a key without
// Control, Option or Command beeps and the recorder keeps waiting. The owner removes the recorder
// after either callback.
class ShortcutRecorder : public QLabel {
    Q_OBJECT
  public:
    ShortcutRecorder(std::function<void(KeyCombo)> record, std::function<void()> cancel,
                     QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // How every recorder withdraws and restores the hot keys; the app sets it once at launch.
    static void setHotkeySuspension(HotkeySuspension suspension);
    // The beep for refused keys (the toolkit's beep unless a test sets another).
    static void setBeepForTesting(std::function<void()> beep);

    // One key press, as the toolkit reported it; true when it was taken (always, while shown).
    bool handleKeyPress(std::uint32_t xKeycode, std::uint32_t keysym, int qtKey,
                        Qt::KeyboardModifiers modifiers);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void begin();
    void end();

    std::function<void(KeyCombo)> record_;
    std::function<void()> cancel_;
    std::unique_ptr<RecordingSession> session_;
    bool monitoring_ = false;
};

// One shortcut in symbol form, with a remove button when `remove` is given.
class ShortcutChip : public QWidget {
    Q_OBJECT
  public:
    ShortcutChip(const KeyCombo& combo, std::function<void()> remove, QWidget* parent = nullptr);
    QToolButton* removeButton() const { return removeButton_; }
    QString text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* label_ = nullptr;
    QToolButton* removeButton_ = nullptr;
};

// An editor for one optional shortcut: the chip (with remove), or "Record Shortcut", or a
// recorder while recording; and a warning under it while the app's hot-key registry reports the
// combination as taken.
class ShortcutField : public QWidget {
    Q_OBJECT
  public:
    ShortcutField(QString label, std::optional<KeyCombo> combo, std::function<bool(const KeyCombo&)> taken,
                  QWidget* parent = nullptr);

    const std::optional<KeyCombo>& combo() const { return combo_; }
    void setCombo(std::optional<KeyCombo> combo);
    bool recording() const { return recording_; }
    void startRecording();
    // Redraws the warning after the registry's list of taken shortcuts changed.
    void refresh();

    QPushButton* recordButton() const { return recordButton_; }
    ShortcutRecorder* recorder() const { return recorder_; }
    ShortcutChip* chip() const { return chip_; }
    QLabel* warning() const { return warning_; }

  Q_SIGNALS:
    void comboChanged();

  private:
    void rebuild();

    QString label_;
    std::optional<KeyCombo> combo_;
    std::function<bool(const KeyCombo&)> taken_;
    bool recording_ = false;
    QWidget* row_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    ShortcutChip* chip_ = nullptr;
    QLabel* warning_ = nullptr;
};

} // namespace brevant::ui
