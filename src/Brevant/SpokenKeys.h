#pragma once

#include <string>
#include <string_view>

namespace brevant {

// Turns key symbols into words for screen readers, the keys as a PC keyboard names them: "⌃⌥←" is
// read "Control Alt Left Arrow", "Press ⌘Q." is read "Press Super Q.". Whole shortcut texts and
// sentences that quote shortcuts are both accepted.
class SpokenKeys {
  public:
    static std::string text(std::string_view text);
};

} // namespace brevant
