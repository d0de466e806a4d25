#include "Varandel/X11/DesktopElementCalls.h"

#include "Varandel/X11/ElementHandle.h"

#include <cmath>

namespace varandel {

namespace {

// WM_NORMAL_HINTS: flags, then x, y, width, height, minimum, maximum, increments, aspects, base.
constexpr std::uint32_t hintMinimum = 1u << 4;
constexpr std::uint32_t hintIncrements = 1u << 6;
constexpr std::uint32_t hintBase = 1u << 8;

// The frame as our window server takes it: with `size`, the size too, fitted there to the hints
// it keeps for the window, with no read before the write.
host::FrameChange fittedThere(xcb_window_t window, Rect frame, bool size) {
    host::FrameChange change{window, frame.origin, std::nullopt};
    if (size) {
        change.size = frame.size;
        change.fitHints = true;
    }
    return change;
}

} // namespace

DesktopElementCalls::DesktopElementCalls(std::shared_ptr<host::Desktop> desktop)
    : desktop_(std::move(desktop)) {}

ElementCalls::Element DesktopElementCalls::application(ProcessID pid) {
    return std::make_shared<ElementHandle>(host::Element::application(desktop_, pid));
}

bool DesktopElementCalls::setPosition(const Element& element, Point origin) {
    const host::Element e = unwrapElement(element.get());
    if (e.isNull()) return false;
    return host::setAttributeValue(e, host::attributes::position, origin) == host::ElementError::success;
}

Size DesktopElementCalls::steppedSize(Size asked, const std::vector<std::uint32_t>& hints) {
    if (hints.size() < 17 || !std::isfinite(asked.width) || !std::isfinite(asked.height)) return asked;
    const std::uint32_t flags = hints[0];
    if (!(flags & hintIncrements)) return asked;
    const double stepW = static_cast<std::int32_t>(hints[9]);
    const double stepH = static_cast<std::int32_t>(hints[10]);
    // The base size is where the steps are counted from; without one the minimum stands in.
    double baseW = 0, baseH = 0;
    if (flags & hintBase) {
        baseW = static_cast<std::int32_t>(hints[15]);
        baseH = static_cast<std::int32_t>(hints[16]);
    } else if (flags & hintMinimum) {
        baseW = static_cast<std::int32_t>(hints[5]);
        baseH = static_cast<std::int32_t>(hints[6]);
    }
    auto step = [](double want, double base, double inc) {
        if (!(inc > 1) || !(base >= 0) || want <= base) return want;
        return base + std::floor((want - base) / inc) * inc;
    };
    return {step(std::round(asked.width), baseW, stepW), step(std::round(asked.height), baseH, stepH)};
}

bool DesktopElementCalls::setSize(const Element& element, Size size) {
    const host::Element e = unwrapElement(element.get());
    if (e.isNull()) return false;
    if (e.kind() == host::Element::Kind::window && desktop_) {
        const auto hints = host::propertyWords(desktop_->x(), e.windowID(), XCB_ATOM_WM_NORMAL_HINTS,
                                               XCB_ATOM_WM_SIZE_HINTS);
        size = steppedSize(size, hints);
    }
    return host::setAttributeValue(e, host::attributes::size, size) == host::ElementError::success;
}

ElementCalls::FrameResult DesktopElementCalls::writeFrame(const Element& element, Rect frame,
                                                          bool writeSize) {
    const host::Element e = unwrapElement(element.get());
    if (e.isNull() || e.kind() != host::Element::Kind::window || !desktop_)
        return ElementCalls::writeFrame(element, frame, writeSize);
    if (!host::toXPosition(frame.x()) || !host::toXPosition(frame.y())) return {};
    host::WindowServer* server = desktop_->windowServer();
    const bool fitsThere = server && server->isGranted();
    host::FrameChange change = fittedThere(e.windowID(), frame, writeSize && fitsThere);
    if (writeSize && !fitsThere) {
        // The size the window takes, fitted here as our window server fits it, from one read of
        // the window's hints.
        const host::SizeHints hints =
            host::readWindow(desktop_->x(), e.windowID(), host::readSizeHints).sizeHints;
        const Size wanted = host::fitToHints(frame.size, hints);
        // A size that cannot be made is left out, as a refused size write would be; the
        // position still goes.
        if (host::toXSize(wanted.width) && host::toXSize(wanted.height)) change.size = wanted;
    }
    const std::int32_t pid = e.pidHint() > 0 ? e.pidHint() : 0;
    if (!desktop_->setFrames({change}, desktop_->timeout(pid)).front()) {
        // Windows close while frames for them are on their way; a closed one is not asked again.
        FrameResult failed;
        failed.gone = !host::readWindow(desktop_->x(), e.windowID(), host::readAttributes).exists;
        return failed;
    }
    FrameResult result{true, std::nullopt};
    if (writeSize) {
        // Read back after the write, as an app may have asked for a size of its own meanwhile.
        const host::WindowRecord r = host::readWindow(desktop_->x(), e.windowID(), host::readGeometry);
        if (r.exists) result.kept = r.frame.size;
    }
    return result;
}

bool DesktopElementCalls::placeAhead(const Element& element, Rect frame, bool writeSize) {
    const host::Element e = unwrapElement(element.get());
    host::WindowServer* server = desktop_ ? desktop_->windowServer() : nullptr;
    if (e.isNull() || e.kind() != host::Element::Kind::window || !server || !server->isGranted())
        return false;
    return server->placeHeld(fittedThere(e.windowID(), frame, writeSize));
}

std::optional<Point> DesktopElementCalls::position(const Element& element) {
    host::ElementValue value;
    if (host::copyAttributeValue(unwrapElement(element.get()), host::attributes::position, value) !=
        host::ElementError::success)
        return std::nullopt;
    auto p = std::get_if<Point>(&value);
    if (!p) return std::nullopt;
    return *p;
}

std::optional<Size> DesktopElementCalls::size(const Element& element) {
    host::ElementValue value;
    if (host::copyAttributeValue(unwrapElement(element.get()), host::attributes::size, value) !=
        host::ElementError::success)
        return std::nullopt;
    auto s = std::get_if<Size>(&value);
    if (!s) return std::nullopt;
    return *s;
}

std::optional<bool> DesktopElementCalls::boolAttribute(const Element& element, std::string_view name) {
    host::ElementValue value;
    if (host::copyAttributeValue(unwrapElement(element.get()), std::string(name), value) !=
        host::ElementError::success)
        return std::nullopt;
    auto b = std::get_if<bool>(&value);
    if (!b) return std::nullopt;
    return *b;
}

bool DesktopElementCalls::setBoolAttribute(const Element& element, std::string_view name, bool value) {
    return host::setAttributeValue(unwrapElement(element.get()), std::string(name), value) ==
           host::ElementError::success;
}

} // namespace varandel
