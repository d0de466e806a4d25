#pragma once

#include "VarandelEngine/WindowManagerTestSupport.h"

#include <functional>
#include <string>
#include <vector>

// Seeded runs of mixed actions over several displays and levels: actions, windows opening,
// closing, minimizing and going full screen, focus from outside, levels and names, display
// changes, tiling paused and resumed. After every step the whole state is held to every promise of
// EngineInvariants.h, and every undo and redo to what it recorded.
namespace varandel::randomtest {

struct RunResult {
    int steps = 0;                   // steps taken, the failing one included
    std::vector<std::string> faults; // empty when every step kept every promise
    std::vector<std::string> log;    // one line per step, in order
    // How much the run went through, so a run that does nothing shows: the most levels one place
    // had, the most windows tracked at once, and the undos and redos held to what they recorded.
    int mostLevels = 0;
    int mostWindows = 0;
    int undosChecked = 0;
    // The seed and the steps that lead to the faults, for a person to replay.
    std::string report(unsigned seed) const;
};

// `meddle`, when set, runs after each step's action and before its checks: a test of the run
// itself spoils the state there to see the fault reported with its seed and steps.
RunResult run(unsigned seed, int steps, const std::function<void(WindowManager&, int step)>& meddle = {});

} // namespace varandel::randomtest
