#pragma once

#include "Host/Desktop/Accessibility.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>

namespace varandel {

// The engine's window handle around one accessibility-style element: two handles made
// separately for the same window compare equal and hash alike, as the element decides.
class AXHandleElement final : public WindowElement {
  public:
    explicit AXHandleElement(host::AXElement element) : element_(std::move(element)) {}
    const host::AXElement& element() const { return element_; }

    bool sameElement(const WindowElement& other) const override {
        auto o = dynamic_cast<const AXHandleElement*>(&other);
        return o && o->element_ == element_;
    }
    std::size_t hashValue() const override { return element_.hash(); }

  private:
    host::AXElement element_;
};

inline WindowHandle wrapElement(const host::AXElement& element) {
    return WindowHandle(std::make_shared<AXHandleElement>(element));
}

// The element inside a handle; a null element for a handle of another kind.
inline host::AXElement unwrapElement(const WindowElement* object) {
    auto e = dynamic_cast<const AXHandleElement*>(object);
    return e ? e->element() : host::AXElement();
}
inline host::AXElement unwrapElement(const WindowHandle& handle) { return unwrapElement(handle.object.get()); }

} // namespace varandel
