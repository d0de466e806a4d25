#pragma once

#include "VarandelCore/Strip.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/support/TestFrameWriter.h"
#include "VarandelEngine/support/TestWindowSystem.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the window manager promises of its whole state whenever it has finished handling something,
// written down once so every scenario and the random runs can hold it to that. Each fault is one
// line that starts with the promise it breaks ("place:", "focus:", "frame:", "width:", "parked:",
// "undo:"), so a test can tell which promise failed and a person can read what went wrong.
namespace varandel::invariants {

// The strip's columns as windows only, one list per column: the text of a fault, and what undo
// and redo compare.
std::string describe(const Strip& strip);

// Every tracked window is in exactly one place: a tiled one in the one strip its key names, once
// (a window found as tiling starts at the latest once the discovery's 1.5 s are over); any other in
// no strip; no strip holds a window nobody tracks or keeps an empty column; focus
// rows and columns point into what they index; and a key names a display that is there.
std::vector<std::string> placeFaults(const WindowManager& manager);

// The focused window is tracked, and a tiled one lies in a strip on screen (the shown level of the
// shown Space of a display that is tiled, or the shown level of a Space the user switched away
// from, where it waits for the way back). Two states are not faults: focus on a window the manager
// leaves alone (a dialog, say) while the system really has it focused (`systemFocus`) or has nothing
// focused (it reports where focus goes, never that it went nowhere), and any focus while the
// Overview is open or the timeline pinned, which settle focus as they close.
std::vector<std::string> focusFaults(const WindowManager& manager,
                                     std::optional<WindowID> systemFocus = std::nullopt);

// Column widths (and widths kept for the full-width toggle) are finite fractions within
// kMinColumnWidth...kMaxColumnWidth, and scroll offsets are finite, in every strip and every strip
// kept for undo and redo.
std::vector<std::string> widthFaults(const WindowManager& manager);

// Every frame the manager handed the writer, from call `from` on, is finite and at least one
// point wide and tall.
std::vector<std::string> frameFaults(const TestFrameWriter& writer, std::size_t from = 0);

// Windows out of view lie outside the visible frame of their display, bar the one-point sliver
// parking leaves: the windows of levels not shown on a shown Space and the tabs behind a tabbed
// column's active one. Only windows at rest are judged: none moving, no write waiting. Where a
// window is on the desktop is what the desktop says, else the last frame written for it.
std::vector<std::string> parkedFaults(const WindowManager& manager, const TestFrameWriter& writer,
                                      TestWindowSystem& desktop);

// Undo brings back the strip it recorded, fitted to the windows of now: the recorded columns of the
// windows still there, in the recorded order and shape, the windows that came since added; the same
// windows as before and the same focused window. Redo does the same with the strip undo replaced.
std::vector<std::string> undoFaults(const Strip& recorded, const Strip& before, const Strip& after);

// All of the state's promises at once (not undo, which needs the moment before).
std::vector<std::string> stateFaults(const WindowManager& manager, const TestFrameWriter& writer,
                                     TestWindowSystem& desktop, std::size_t framesFrom = 0);

} // namespace varandel::invariants
