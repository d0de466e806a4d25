/*
 * Filters configured shortcuts, keeping those whose name actionFromString recognises, with their
 * combinations unchanged.
 */
#include "Varandel/Mac/Hotkeys.h"

namespace varandel {

Bindings actionBindings(const Bindings& bindings) {
    Bindings kept;
    for (const auto& [name, combos] : bindings)
        if (actionFromString(name)) kept.emplace(name, combos);
    return kept;
}

} // namespace varandel
