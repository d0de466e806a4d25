#pragma once

#include "Varandel/Overview/OverviewModel.h"
#include "VarandelEngine/WindowManager.h"

#include <functional>
#include <vector>

namespace varandel::overview {

// What the Overview's layout needs besides the window manager.
struct OverviewLayoutInputs {
    // An app's icon by process id; none gives cards without icons.
    std::function<OverviewImage(ProcessID)> icon;
    // Whether window pictures may be taken at all.
    bool captureAllowed = true;
    // The cards' corner radius at full size when the configuration sets none.
    double defaultRadius = 10;
};

// The one common scale of every row: the smaller of what fits the display's height (with the
// search and hint lines and the label bands) and its width (with the side paddings), at most 0.3
// and at least the floor (0.14 for one row, 0.08 for more). Usable height and the widest extent
// count as at least one point, and a scale that is not a number falls back to the floor.
double overviewScale(Size screen, double usableHeight, double widest, int rows, double label, double rowGap);

// Lays out every strip of the key's display and Space as the Overview's rows of cards, writing
// into the model only what changed. Returns the strip key of each row in row order.
std::vector<StripKey> buildOverview(const WindowManager& manager, const StripKey& key, const Display& display,
                                    OverviewModel& model, const OverviewLayoutInputs& inputs);

} // namespace varandel::overview
