#pragma once

#include "BrevantCore/KeyCombo.h"
#include "Varandel/SettingsPane.h"
#include "Varandel/SettingsPanes/AboutTexts.h"
#include "Varandel/SettingsPanes/ConfigBinding.h"

#include <functional>

class QWidget;

namespace varandel::ui {

// The view of one settings pane, over the app's settings store and services, made anew each time
// the settings window shows the pane. The window frame calls this for its detail column.
QWidget* makeSettingsPane(SettingsPane pane, QWidget* parent);
// The same over a given store (tests and snapshots).
QWidget* makeSettingsPane(SettingsPane pane, ConfigStore& store, QWidget* parent);

// Views made elsewhere in the app, handed in when the app starts. Until one is set the pane draws
// a plain stand-in of its own.
// The About pane, with this app's texts and its detailed-logging setting.
using AboutPaneFactory =
    std::function<QWidget*(const AboutTexts& texts, FieldBinding<bool> detailedLogging, QWidget* parent)>;
void setAboutPaneFactory(AboutPaneFactory factory);
// The shortcut recorder: calls `record` with the combination typed, or `cancel` on Escape.
using ShortcutRecorderFactory = std::function<QWidget*(std::function<void(brevant::KeyCombo)> record,
                                                       std::function<void()> cancel, QWidget* parent)>;
void setShortcutRecorderFactory(ShortcutRecorderFactory factory);

} // namespace varandel::ui
