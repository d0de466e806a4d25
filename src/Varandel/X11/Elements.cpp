#include "Varandel/X11/Elements.h"

#include "Host/Desktop/Desktop.h"
#include "Varandel/X11/Desktops.h"
#include "Varandel/X11/ElementHandle.h"

namespace varandel {

namespace readAttribute {

namespace {
// One attribute call; the value only when the call succeeded.
std::optional<host::ElementValue> copy(const host::Element& element, const std::string& attribute) {
    host::ElementValue value;
    if (host::copyAttributeValue(element, attribute, value) != host::ElementError::success)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<std::string> string(const host::Element& element, const std::string& attribute) {
    auto v = copy(element, attribute);
    if (const auto* s = v ? std::get_if<std::string>(&*v) : nullptr) return *s;
    return std::nullopt;
}

std::optional<bool> boolean(const host::Element& element, const std::string& attribute) {
    auto v = copy(element, attribute);
    if (const auto* b = v ? std::get_if<bool>(&*v) : nullptr) return *b;
    return std::nullopt;
}

std::optional<host::Element> element(const host::Element& of, const std::string& attribute) {
    auto v = copy(of, attribute);
    if (const auto* e = v ? std::get_if<host::Element>(&*v) : nullptr) return *e;
    return std::nullopt;
}

std::vector<host::Element> elements(const host::Element& of, const std::string& attribute) {
    auto v = copy(of, attribute);
    if (const auto* list = v ? std::get_if<std::vector<host::Element>>(&*v) : nullptr) return *list;
    return {};
}

std::optional<Point> position(const host::Element& e) {
    auto v = copy(e, host::attributes::position);
    if (const auto* p = v ? std::get_if<host::Point>(&*v) : nullptr) return Point{p->x, p->y};
    return std::nullopt;
}

std::optional<Size> size(const host::Element& e) {
    auto v = copy(e, host::attributes::size);
    if (const auto* s = v ? std::get_if<host::Size>(&*v) : nullptr) return Size{s->width, s->height};
    return std::nullopt;
}

std::optional<WindowID> windowNumber(const host::Element& e) {
    std::uint32_t number = 0;
    if (host::windowNumber(e, number) != host::ElementError::success || number == 0) return std::nullopt;
    return number;
}

} // namespace readAttribute

bool WindowClassifier::isFixedSize(const host::Element& window) {
    bool settable = false;
    if (host::isAttributeSettable(window, host::attributes::size, settable) != host::ElementError::success ||
        !settable)
        return true;
    // Windows here have no zoom button of their own to ask; when one answers, a disabled one
    // means the window keeps its size.
    auto zoom = readAttribute::element(window, "zoomButton");
    if (!zoom) return false;
    auto enabled = readAttribute::boolean(*zoom, "enabled");
    return enabled ? !*enabled : false;
}

bool WindowClassifier::isOnTop(const host::Desktop& desktop, WindowID window) {
    auto info = desktop.windowInfo(window);
    return info && info->layer > host::layers::normal;
}

WindowHandle handleFor(const host::Element& element) {
    return wrapElement(element);
}
host::Element elementOf(const WindowHandle& handle) {
    return unwrapElement(handle);
}

std::optional<WindowFacts> readWindowFacts(const host::Element& window) {
    // 1. The window number; without one there are no facts at all. The role, subrole and the rest
    // come from one read of the window: the same values as asked one by one, without a trip to the
    // X server for each, and a window that has gone fails that read as it fails the number.
    if (window.kind() != host::Element::Kind::window || window.windowID() == 0) return std::nullopt;
    // Every question below about this window is answered from one read of it.
    std::optional<host::WindowReadScope> once;
    if (window.desktop()) once.emplace(window.desktop()->x(), window.windowID(), host::readAll);
    namespace a = host::attributes;
    std::vector<std::optional<host::ElementValue>> v;
    if (host::copyMultipleAttributeValues(
            window, {a::role, a::subrole, a::title, a::minimized, a::fullScreen, a::position, a::size}, v) !=
        host::ElementError::success)
        return std::nullopt;
    const WindowID id = window.windowID();
    WindowFacts facts;
    facts.handle = handleFor(window);
    facts.id = id;
    auto text = [&](size_t i) -> std::optional<std::string> {
        if (const auto* s = v[i] ? std::get_if<std::string>(&*v[i]) : nullptr) return *s;
        return std::nullopt;
    };
    auto flag = [&](size_t i) -> std::optional<bool> {
        if (const auto* b = v[i] ? std::get_if<bool>(&*v[i]) : nullptr) return *b;
        return std::nullopt;
    };
    // 2. The role; anything but a window gives the reduced record.
    facts.isWindow = text(0) == "window";
    if (!facts.isWindow) return facts;
    // 3. The subrole; only a standard window is read further.
    facts.standard = text(1) == "standardWindow";
    if (!facts.standard) return facts;
    // 4. The rest, in this order.
    facts.title = text(2).value_or("");
    facts.minimized = flag(3).value_or(false);
    facts.fullScreen = flag(4).value_or(false);
    facts.fixedSize = WindowClassifier::isFixedSize(window);
    const auto* origin = v[5] ? std::get_if<host::Point>(&*v[5]) : nullptr;
    const auto* size = v[6] ? std::get_if<host::Size>(&*v[6]) : nullptr;
    // The size counts only with the position.
    if (origin && size) facts.frame = Rect(Point{origin->x, origin->y}, Size{size->width, size->height});
    facts.spaces = Desktops::spaces(id);
    facts.onTop = window.desktop() && WindowClassifier::isOnTop(*window.desktop(), id);
    return facts;
}

void Permissions::openAccessibilitySettings() {}

} // namespace varandel
