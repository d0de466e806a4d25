#include "Host/Foundation/SearchText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace host {

std::string searchFolded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (U_FAILURE(status)) {
        std::string out;
        source.foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(out);
        return out;
    }
    // Decomposed first, so an accent is a mark of its own that can be dropped; folding uses the
    // default (not the Turkic) mappings, so the result never depends on the user's locale.
    icu::UnicodeString decomposed = nfd->normalize(source.foldCase(U_FOLD_CASE_DEFAULT), status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString composed = nfc->normalize(bare, status);
    std::string out;
    (U_FAILURE(status) ? bare : composed).toUTF8String(out);
    return out;
}

bool containsForSearch(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    return searchFolded(haystack).find(searchFolded(needle)) != std::string::npos;
}

} // namespace host
