#pragma once

#include "Host/Desktop/Accessibility.h"
#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace varandel {

// Typed readers of one attribute of an element. Each makes exactly one attribute call and never
// retries; any error (the element gone, no answer in time) and any value of another kind gives
// the empty result: none, or an empty list.
namespace readAttribute {
std::optional<std::string> string(const host::Element& element, const std::string& attribute);
std::optional<bool> boolean(const host::Element& element, const std::string& attribute);
std::optional<host::Element> element(const host::Element& element, const std::string& attribute);
std::vector<host::Element> elements(const host::Element& element, const std::string& attribute);
// "position" and "size", top-left coordinates.
std::optional<Point> position(const host::Element& element);
std::optional<Size> size(const host::Element& element);
// The window number of a window element; none when it has none (or it is 0).
std::optional<WindowID> windowNumber(const host::Element& element);
} // namespace readAttribute

// The two tests that decide how a window can be handled.
namespace WindowClassifier {
// The window manager cannot resize it: its size is not settable (or that cannot be asked), or it
// has a zoom button that is disabled.
bool isFixedSize(const host::Element& window);
// The window lies above the normal window layer (layer greater than 0 in the window list).
bool isOnTop(const host::Desktop& desktop, WindowID window);
} // namespace WindowClassifier

// The engine's facts about one window element, read field by field; none only for an element
// without a window number. A window that is not a window (or not a standard one) gives a reduced
// record with nothing else read.
std::optional<WindowFacts> readWindowFacts(const host::Element& window);

// The engine's handle around an element, and the element back out of a handle (a null element for
// a handle that holds none).
WindowHandle handleFor(const host::Element& element);
host::Element elementOf(const WindowHandle& handle);

namespace Permissions {
// Where a user grants control of other apps' windows. On this desktop control comes with holding
// the window-manager role, which no settings page grants, so there is nothing to open: the call
// reports nothing and changes nothing (the welcome window explains what to do instead).
void openAccessibilitySettings();
} // namespace Permissions

} // namespace varandel
