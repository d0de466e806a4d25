#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Texts in the order the user's language sorts them, case ignored: "Ébauche" before "Zeta", and
// "alpha" beside "Alpha". The locale comes from LC_ALL, else LC_COLLATE, else LANG; "C", "POSIX" or
// nothing set sorts by the common order every language starts from (not by code points, which
// would put "Zeta" before "alpha"). Invalid UTF-8 is replaced, never thrown on.
class LocalizedCaseInsensitiveOrder {
  public:
    LocalizedCaseInsensitiveOrder();
    // A given locale, as an ICU or POSIX name ("sv_SE", "de_DE.UTF-8").
    explicit LocalizedCaseInsensitiveOrder(const std::string& locale);
    ~LocalizedCaseInsensitiveOrder();
    LocalizedCaseInsensitiveOrder(const LocalizedCaseInsensitiveOrder&) = delete;
    LocalizedCaseInsensitiveOrder& operator=(const LocalizedCaseInsensitiveOrder&) = delete;

    // Negative when `a` sorts first, positive when `b` does, zero when they sort alike.
    int compare(std::string_view a, std::string_view b) const;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

  private:
    struct Collator;
    std::unique_ptr<Collator> collator_;
};

// Tests pin the locale sorting follows (as LocalizedCaseInsensitiveOrder takes it); none goes back
// to the environment's.
void setCollationLocaleForTesting(std::optional<std::string> locale);

} // namespace host
