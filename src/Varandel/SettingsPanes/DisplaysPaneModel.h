#pragma once

#include "Varandel/SettingsPanes/ConfigBinding.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <string>
#include <string_view>
#include <vector>

namespace varandel::displays_pane {

// A display is tiled exactly when its uuid is not among the disabled ones.
bool isTiled(const Config& config, const std::string& uuid);
// The disabled list after switching one display: every copy of its uuid removed, and when it is
// switched off, one appended at the end. Other uuids (connected or not) keep their order.
std::vector<std::string> disabledAfter(const std::vector<std::string>& disabled, const std::string& uuid,
                                       bool tiled);

// A display row's switch, bound to the stored list.
class DisplayBinding {
  public:
    DisplayBinding(ConfigStore& store, std::string uuid) : store_(&store), uuid_(std::move(uuid)) {}
    bool get() const { return isTiled(store_->config(), uuid_); }
    void set(bool tiled) const;

  private:
    ConfigStore* store_;
    std::string uuid_;
};

// "1512 × 982": the display's whole area in points.
std::string sizeLine(const Display& display);

inline constexpr std::string_view kHeader = "Tile these displays";
inline constexpr std::string_view kFooter =
    "Each display gets its own strip, with its own focus and scroll position. On a display you switch off, "
    "windows stay exactly where you put them, which suits a presentation screen or a portrait monitor. "
    "Ctrl+Alt+N "
    "sends the focused window to the next display.";

} // namespace varandel::displays_pane
