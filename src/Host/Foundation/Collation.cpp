#include "Host/Foundation/Collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <mutex>

namespace host {
namespace {

std::mutex pinnedMutex;
std::optional<std::string> pinnedLocale;

std::string environmentLocale() {
    {
        std::lock_guard lock(pinnedMutex);
        if (pinnedLocale) return *pinnedLocale;
    }
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "C";
}

// "de_DE.UTF-8@euro" names the locale "de_DE" for ICU. The C locale gets the root order: ICU's
// own name for it, en_US_POSIX, sorts every capital before every small letter.
icu::Locale icuLocale(const std::string& posix) {
    const std::string name = posix.substr(0, posix.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return icu::Locale::getRoot();
    return icu::Locale(name.c_str());
}

} // namespace

struct LocalizedCaseInsensitiveOrder::Collator {
    std::unique_ptr<icu::Collator> collator;
};

LocalizedCaseInsensitiveOrder::LocalizedCaseInsensitiveOrder()
    : LocalizedCaseInsensitiveOrder(environmentLocale()) {}

LocalizedCaseInsensitiveOrder::LocalizedCaseInsensitiveOrder(const std::string& locale)
    : collator_(std::make_unique<Collator>()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !made) return;
    // Letters and their accents count, case does not.
    made->setStrength(icu::Collator::SECONDARY);
    collator_->collator = std::move(made);
}

LocalizedCaseInsensitiveOrder::~LocalizedCaseInsensitiveOrder() = default;

int LocalizedCaseInsensitiveOrder::compare(std::string_view a, std::string_view b) const {
    if (collator_->collator) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator_->collator->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    // No collator could be made: still a total order, the bytes'.
    return a < b ? -1 : b < a ? 1 : 0;
}

void setCollationLocaleForTesting(std::optional<std::string> locale) {
    std::lock_guard lock(pinnedMutex);
    pinnedLocale = std::move(locale);
}

} // namespace host
