#pragma once

#include "VarandelEngine/Action.h"

namespace varandel {

// The configured shortcuts the global hot-key registry is given: exactly the entries named after
// an action (case and all); entries under any other name are dropped without a word, their key
// combinations left as they are in the settings.
Bindings actionBindings(const Bindings& bindings);

// Registers the configured shortcuts with a hot-key registry, replacing every binding it held.
template <class Registry> void registerActions(Registry& hotkeys, const Bindings& bindings) {
    hotkeys.registerBindings(actionBindings(bindings));
}

} // namespace varandel
