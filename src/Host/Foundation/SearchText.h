#pragma once

#include <string>
#include <string_view>

namespace host {

// Text made comparable for searching: letters case-folded and stripped of their diacritics
// ("Café" and "CAFE" both become "cafe"), the same on every machine whatever its locale. Invalid
// UTF-8 is replaced, never thrown on.
std::string searchFolded(std::string_view text);

// Whether `needle` occurs in `haystack` when both are compared as searchFolded() makes them; an
// empty needle is found everywhere.
bool containsForSearch(std::string_view haystack, std::string_view needle);

} // namespace host
