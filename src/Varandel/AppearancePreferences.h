#pragma once

#include <cstdint>
#include <optional>

namespace varandel {

// The desktop's accessibility and appearance settings as the app's views use them: reduced
// motion, increased contrast, dark or light. Every one is off (light) where the desktop says
// nothing, so a session without a settings service looks as the defaults do.
class AppearancePreferences {
  public:
    virtual ~AppearancePreferences() = default;
    virtual bool reduceMotion() const { return false; }
    virtual bool increaseContrast() const { return false; }
    virtual bool dark() const { return false; }
};

// The values the desktop publishes, as read: the freedesktop appearance colour scheme (0 no
// preference, 1 dark, 2 light) and contrast (0 normal, 1 high), and whether animations are on
// (GNOME's "enable-animations", or KDE's animation speed factor being above 0). Missing values
// keep the defaults.
struct DesktopAppearanceValues {
    std::optional<std::uint32_t> colorScheme;
    std::optional<std::uint32_t> contrast;
    std::optional<bool> animations;
    bool operator==(const DesktopAppearanceValues&) const = default;
};

// Preferences from published values.
class PublishedAppearance : public AppearancePreferences {
  public:
    explicit PublishedAppearance(DesktopAppearanceValues values = {}) : values_(values) {}
    void set(const DesktopAppearanceValues& values) { values_ = values; }
    const DesktopAppearanceValues& values() const { return values_; }

    bool reduceMotion() const override { return values_.animations == false; }
    bool increaseContrast() const override { return values_.contrast == 1u; }
    bool dark() const override { return values_.colorScheme == 1u; }

  private:
    DesktopAppearanceValues values_;
};

} // namespace varandel
