#pragma once

#include "Varandel/SettingsPanes/ConfigBinding.h"
#include "Varandel/SettingsPanes/SliderScale.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

class QVBoxLayout;

namespace varandel::ui {

QString qs(std::string_view text);
// A name shown on a button or menu item exactly as written: an "&" there would otherwise mark a
// keyboard mnemonic and vanish.
QString asItemText(std::string_view text);
// A label that shows its text as written, never as markup.
QLabel* plainLabel(std::string_view text, QWidget* parent = nullptr);
QLabel* secondaryLabel(std::string_view text, QWidget* parent = nullptr, bool caption = false);
// A text with key symbols: shown as written, read by screen readers in words.
QLabel* keysLabel(std::string_view text, QWidget* parent = nullptr);
void setSecondary(QWidget* widget, bool caption);
QColor systemGreen();
QColor systemOrange();
QColor systemRed();

// One section of a grouped form: a header, rows in a rounded box, a footer under it.
class FormSection : public QWidget {
  public:
    FormSection(std::string_view header, QWidget* parent);
    // A row with a label at the leading edge and the control at the trailing edge.
    QWidget* addRow(std::string_view label, QWidget* control, bool verbatimLabel = false);
    // A row that is the widget alone, full width.
    QWidget* addWide(QWidget* widget);
    // The footer under the box, inset 10 points on both sides; empty text hides it.
    QLabel* footer();
    void setFooter(std::string_view text, bool verbatim = false);
    QVBoxLayout* rows() const { return rows_; }
    // Removes every row (when a list is drawn anew).
    void clearRows();

  private:
    QVBoxLayout* rows_ = nullptr;
    QLabel* footer_ = nullptr;
    QWidget* box_ = nullptr;
};

// The base of every pane: a scrolling column of sections over the settings store, redrawn in
// place whenever the store publishes a configuration, whoever assigned it.
class PaneForm : public QWidget {
  public:
    PaneForm(ConfigStore& store, QWidget* parent);
    ~PaneForm() override;

    ConfigStore& store() const { return *store_; }
    const Config& config() const { return store_->config(); }
    FormSection* addSection(std::string_view header);
    // Runs on every redraw, in the order added; updaters set controls without their change
    // signals firing.
    void onRefresh(std::function<void()> update);
    void refresh();

    // Controls bound to one field each.
    QCheckBox* switchFor(bool Config::*field);
    QSlider* sliderFor(const SliderScale& scale, std::function<double()> read,
                       std::function<void(double)> write, int maxWidth);
    template <class E, std::size_t N>
    QComboBox* popupFor(E Config::*field, const std::array<std::pair<E, std::string_view>, N>& choices);
    template <class E, std::size_t N>
    QWidget* segmentedFor(std::function<E()> read, std::function<void(E)> write,
                          const std::array<std::pair<E, std::string_view>, N>& choices);
    // A slider with its value text beside it (the Appearance pane's slider rows).
    QWidget* sliderWithValue(QSlider* slider, std::function<std::string()> text, int textWidth);
    // A slider with captions at its two ends.
    QWidget* sliderWithEnds(QSlider* slider, std::string_view low, std::string_view high);
    // Enables a row while the condition holds.
    void enableWhile(QWidget* widget, std::function<bool()> condition);

  protected:
    void showEvent(QShowEvent* event) override;
    // Called each time the pane comes on screen.
    virtual void appeared() {}

  private:
    QComboBox* comboBox(std::vector<std::string_view> labels, std::function<int()> read,
                        std::function<void(int)> write);
    QWidget* segments(std::vector<std::string_view> labels, std::function<int()> read,
                      std::function<void(int)> write);

    ConfigStore* store_;
    QVBoxLayout* column_ = nullptr;
    std::vector<std::function<void()>> updaters_;
    brevant::Subscription subscription_;
    brevant::Subscription keyNames_; // shortcuts are named anew when the keyboard layout changes
};

template <class E, std::size_t N>
QComboBox* PaneForm::popupFor(E Config::*field,
                              const std::array<std::pair<E, std::string_view>, N>& choices) {
    std::vector<std::string_view> labels;
    for (const auto& choice : choices)
        labels.push_back(choice.second);
    auto read = [this, field, choices]() -> int {
        for (std::size_t i = 0; i < N; ++i)
            if (choices[i].first == config().*field) return static_cast<int>(i);
        return -1;
    };
    auto write = [this, field, choices](int index) {
        if (index >= 0 && index < static_cast<int>(N)) bindField(store(), field).set(choices[index].first);
    };
    return comboBox(std::move(labels), read, write);
}

template <class E, std::size_t N>
QWidget* PaneForm::segmentedFor(std::function<E()> read, std::function<void(E)> write,
                                const std::array<std::pair<E, std::string_view>, N>& choices) {
    std::vector<std::string_view> labels;
    for (const auto& choice : choices)
        labels.push_back(choice.second);
    auto readIndex = [read, choices]() -> int {
        const E value = read();
        for (std::size_t i = 0; i < N; ++i)
            if (choices[i].first == value) return static_cast<int>(i);
        return -1;
    };
    auto writeIndex = [write, choices](int index) {
        if (index >= 0 && index < static_cast<int>(N)) write(choices[index].first);
    };
    return segments(std::move(labels), readIndex, writeIndex);
}

} // namespace varandel::ui
