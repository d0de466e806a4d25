#pragma once

#include "Host/Desktop/Accessibility.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>

namespace varandel {

// The engine's window handle around one accessibility-style element: two handles made
// separately for the same window compare equal and hash alike, as the element decides.
class ElementHandle final : public WindowElement {
  public:
    explicit ElementHandle(host::Element element) : element_(std::move(element)) {}
    const host::Element& element() const { return element_; }

    bool sameElement(const WindowElement& other) const override {
        auto o = dynamic_cast<const ElementHandle*>(&other);
        return o && o->element_ == element_;
    }
    std::size_t hashValue() const override { return element_.hash(); }

  private:
    host::Element element_;
};

inline WindowHandle wrapElement(const host::Element& element) {
    return WindowHandle(std::make_shared<ElementHandle>(element));
}

// The element inside a handle; a null element for a handle of another kind.
inline host::Element unwrapElement(const WindowElement* object) {
    auto e = dynamic_cast<const ElementHandle*>(object);
    return e ? e->element() : host::Element();
}
inline host::Element unwrapElement(const WindowHandle& handle) {
    return unwrapElement(handle.object.get());
}

} // namespace varandel
