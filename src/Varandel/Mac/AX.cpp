#include "Varandel/Mac/AX.h"

#include "Host/Desktop/Desktop.h"
#include "Varandel/Mac/AXHandle.h"
#include "Varandel/Mac/SkyLight.h"

namespace varandel {

namespace ax {

namespace {
// One attribute call; the value only when the call succeeded.
std::optional<host::AXValue> copy(const host::AXElement& element, const std::string& attribute) {
    host::AXValue value;
    if (host::copyAttributeValue(element, attribute, value) != host::AXError::success) return std::nullopt;
    return value;
}
} // namespace

std::optional<std::string> string(const host::AXElement& element, const std::string& attribute) {
    auto v = copy(element, attribute);
    if (const auto* s = v ? std::get_if<std::string>(&*v) : nullptr) return *s;
    return std::nullopt;
}

std::optional<bool> boolean(const host::AXElement& element, const std::string& attribute) {
    auto v = copy(element, attribute);
    if (const auto* b = v ? std::get_if<bool>(&*v) : nullptr) return *b;
    return std::nullopt;
}

std::optional<host::AXElement> element(const host::AXElement& of, const std::string& attribute) {
    auto v = copy(of, attribute);
    if (const auto* e = v ? std::get_if<host::AXElement>(&*v) : nullptr) return *e;
    return std::nullopt;
}

std::vector<host::AXElement> elements(const host::AXElement& of, const std::string& attribute) {
    auto v = copy(of, attribute);
    if (const auto* list = v ? std::get_if<std::vector<host::AXElement>>(&*v) : nullptr) return *list;
    return {};
}

std::optional<Point> position(const host::AXElement& e) {
    auto v = copy(e, host::attributes::position);
    if (const auto* p = v ? std::get_if<host::Point>(&*v) : nullptr) return Point{p->x, p->y};
    return std::nullopt;
}

std::optional<Size> size(const host::AXElement& e) {
    auto v = copy(e, host::attributes::size);
    if (const auto* s = v ? std::get_if<host::Size>(&*v) : nullptr) return Size{s->width, s->height};
    return std::nullopt;
}

std::optional<WindowID> windowNumber(const host::AXElement& e) {
    std::uint32_t number = 0;
    if (host::windowNumber(e, number) != host::AXError::success || number == 0) return std::nullopt;
    return number;
}

} // namespace ax

bool WindowClassifier::isFixedSize(const host::AXElement& window) {
    bool settable = false;
    if (host::isAttributeSettable(window, host::attributes::size, settable) != host::AXError::success ||
        !settable)
        return true;
    // Windows here have no zoom button of their own to ask; when one answers, a disabled one
    // means the window keeps its size.
    auto zoom = ax::element(window, "AXZoomButton");
    if (!zoom) return false;
    auto enabled = ax::boolean(*zoom, "AXEnabled");
    return enabled ? !*enabled : false;
}

bool WindowClassifier::isOnTop(const host::Desktop& desktop, WindowID window) {
    auto info = desktop.windowInfo(window);
    return info && info->layer > host::layers::normal;
}

WindowHandle handleFor(const host::AXElement& element) {
    return wrapElement(element);
}
host::AXElement elementOf(const WindowHandle& handle) {
    return unwrapElement(handle);
}

std::optional<WindowFacts> readWindowFacts(const host::AXElement& window) {
    // 1. The window number; without one there are no facts at all.
    auto id = ax::windowNumber(window);
    if (!id) return std::nullopt;
    WindowFacts facts;
    facts.handle = handleFor(window);
    facts.id = *id;
    // 2. The role; anything but a window gives the reduced record.
    facts.isWindow = ax::string(window, host::attributes::role) == "AXWindow";
    if (!facts.isWindow) return facts;
    // 3. The subrole; only a standard window is read further.
    facts.standard = ax::string(window, host::attributes::subrole) == "AXStandardWindow";
    if (!facts.standard) return facts;
    // 4. The rest, in this order.
    facts.title = ax::string(window, host::attributes::title).value_or("");
    facts.minimized = ax::boolean(window, host::attributes::minimized).value_or(false);
    facts.fullScreen = ax::boolean(window, host::attributes::fullScreen).value_or(false);
    facts.fixedSize = WindowClassifier::isFixedSize(window);
    if (auto origin = ax::position(window)) {
        // The size is asked only once the position has been read.
        if (auto size = ax::size(window)) facts.frame = Rect(*origin, *size);
    }
    facts.spaces = SkyLight::spaces(*id);
    facts.onTop = window.desktop() && WindowClassifier::isOnTop(*window.desktop(), *id);
    return facts;
}

void Permissions::openAccessibilitySettings() {}

} // namespace varandel
