#pragma once

#include "Varandel/UI/Settings/PaneForm.h"
#include "Varandel/UI/Settings/SettingsPanes.h"

#include <optional>
#include <string>

namespace varandel::ui {

QWidget* makeGeneralPane(ConfigStore& store, QWidget* parent);
QWidget* makeLayoutPane(ConfigStore& store, QWidget* parent);
QWidget* makeAppearancePane(ConfigStore& store, QWidget* parent);
QWidget* makeTrackpadPane(ConfigStore& store, QWidget* parent);
QWidget* makeShortcutsPane(ConfigStore& store, QWidget* parent);
QWidget* makeRulesPane(ConfigStore& store, QWidget* parent);
QWidget* makeDisplaysPane(ConfigStore& store, QWidget* parent);
QWidget* makeSetupPane(ConfigStore& store, QWidget* parent);
QWidget* makeAboutPane(ConfigStore& store, QWidget* parent);

// An installed app's icon, 24 by 24 points, or a dashed placeholder when no app has that id.
QWidget* installedAppIcon(const std::string& bundleID, QWidget* parent);
// The recorder made by the app's factory, or the stand-in.
QWidget* makeShortcutRecorder(std::function<void(brevant::KeyCombo)> record, std::function<void()> cancel,
                              QWidget* parent);

// The app chooser: the installed apps from the desktop entries; gives the chosen bundle
// identifiers (none when cancelled).
std::vector<std::string> chooseInstalledApps(QWidget* parent, bool several);

} // namespace varandel::ui
