#pragma once

#include <string>
#include <string_view>

namespace brevant {

// Turns shortcuts as they are shown into words for screen readers: "Ctrl+Alt+Left" is read
// "Control Alt Left Arrow", "Press Super+Q." is read "Press Super Q.". Whole shortcut texts and
// sentences that quote shortcuts are both accepted; the words around a shortcut stay as they are.
class SpokenKeys {
  public:
    static std::string text(std::string_view text);
};

} // namespace brevant
