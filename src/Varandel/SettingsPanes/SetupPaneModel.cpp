/*
 * Derives how a setup check's row draws from the check alone, keeping no state.
 */
#include "Varandel/SettingsPanes/SetupPaneModel.h"

namespace varandel::setup_pane {

RowLook look(const SetupRow& row) {
    RowLook l;
    l.done = row.ok;
    l.symbol = row.ok ? "checkmark.circle.fill" : "exclamationmark.triangle.fill";
    l.accessibilityText = row.ok ? "Done" : "Needs attention";
    l.showsDetail = !row.ok;
    // A title alone would give a button nothing to run.
    l.showsFix = row.fixTitle.has_value() && static_cast<bool>(row.fix);
    return l;
}

} // namespace varandel::setup_pane
