#pragma once

#include "VarandelCore/Geometry.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// Window numbers are the window server's 32-bit numbers; process ids are signed 32-bit.
using WindowID = std::uint32_t;
using ProcessID = std::int32_t;
using SpaceID = std::uint64_t;

// One strip: a display (by uuid), a Space on it (0 when Spaces are unknown) and a level, 0 being
// the strip every display and Space has. Ordered so that tables keyed by it dump deterministically.
struct StripKey {
    std::string display;
    SpaceID space = 0;
    int level = 0;

    // Per-place tables (the shown level of a display and Space) are keyed by the level-0 key.
    StripKey place() const { return {display, space, 0}; }
    StripKey at(int otherLevel) const { return {display, space, otherLevel}; }

    bool operator==(const StripKey&) const = default;
    auto operator<=>(const StripKey&) const = default;
};

// One display. `visible` is the part windows may use (without panels and docks); layout works inside it.
struct Display {
    std::uint32_t id = 0;
    std::string uuid; // stable across launches and reconnections: strips and sessions are keyed by it
    std::string name;
    Rect frame;
    Rect visible;

    bool operator==(const Display&) const = default;
};

// The platform's own reference to one window. Two references made separately for the same window
// must compare equal and hash alike, so the element decides equality, not pointer identity.
class WindowElement {
  public:
    virtual ~WindowElement() = default;
    virtual bool sameElement(const WindowElement& other) const = 0;
    virtual std::size_t hashValue() const = 0;
};

struct WindowHandle {
    std::shared_ptr<const WindowElement> object;

    WindowHandle() = default;
    explicit WindowHandle(std::shared_ptr<const WindowElement> element) : object(std::move(element)) {}

    bool isNull() const { return object == nullptr; }

    bool operator==(const WindowHandle& other) const {
        if (object == other.object) return true;
        if (!object || !other.object) return false;
        return object->sameElement(*other.object);
    }
    std::size_t hashValue() const { return object ? object->hashValue() : 0; }
};

struct AppInfo {
    ProcessID pid = 0;
    std::optional<std::string> bundleID; // none when the app has no identifier of its own
    std::string name;
    bool isRegular = false; // an ordinary app with a presence in the dock; only these are observed
    bool isHidden = false;

    bool operator==(const AppInfo&) const = default;
};

// What the platform reported about one window when it was read. For an element that is not a
// standard window only handle, id, isWindow and standard are filled.
struct WindowFacts {
    WindowHandle handle;
    WindowID id = 0; // never 0: an element without a window number gives no facts at all
    bool isWindow = false;
    bool standard = false; // only standard windows are ever managed
    std::string title;
    bool minimized = false;
    bool fullScreen = false;
    bool fixedSize = false;
    std::optional<Rect> frame; // none when position or size could not be read
    std::vector<SpaceID> spaces;
    bool onTop = false;

    bool operator==(const WindowFacts&) const = default;
};

// A window with its frame, as the window server lists what is on screen.
struct WindowFrame {
    WindowID id = 0;
    Rect frame;
    bool operator==(const WindowFrame&) const = default;
};

// A window to hand back into a usable area when tiling stops.
struct WindowRelease {
    WindowHandle window;
    ProcessID pid = 0;
    Rect area;
    bool operator==(const WindowRelease&) const = default;
};

} // namespace varandel

template <> struct std::hash<varandel::StripKey> {
    std::size_t operator()(const varandel::StripKey& key) const noexcept {
        std::size_t h = std::hash<std::string>{}(key.display);
        h ^= std::hash<std::uint64_t>{}(key.space) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<int>{}(key.level) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

template <> struct std::hash<varandel::WindowHandle> {
    std::size_t operator()(const varandel::WindowHandle& handle) const noexcept { return handle.hashValue(); }
};
