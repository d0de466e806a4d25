#pragma once

#include "Brevant/SettingsStore.h"
#include "VarandelEngine/Config.h"

#include <utility>

namespace varandel {

using ConfigStore = brevant::SettingsStore<Config>;

// A control's two-way binding to one field of the configuration. Reading reads the store's
// current configuration; writing takes the store's current configuration, replaces that one field
// and assigns the whole configuration back, so no pane ever holds a copy that could overwrite a
// change made elsewhere (another pane, an import, the command line).
template <class T> class FieldBinding {
  public:
    FieldBinding(ConfigStore& store, T Config::*field) : store_(&store), field_(field) {}

    T get() const { return store_->config().*field_; }
    void set(T value) const {
        store_->modify([&](Config& config) { config.*field_ = std::move(value); });
    }

  private:
    ConfigStore* store_;
    T Config::*field_;
};

template <class T> FieldBinding<T> bindField(ConfigStore& store, T Config::*field) {
    return FieldBinding<T>(store, field);
}

// An edit of a collection (bindings, rules, displays): computed on a copy of the current
// configuration and assigned back once; an edit that reports no change assigns nothing.
template <class Edit> bool editConfig(ConfigStore& store, Edit&& edit) {
    Config copy = store.config();
    if (!std::forward<Edit>(edit)(copy)) return false;
    store.setConfig(std::move(copy));
    return true;
}

} // namespace varandel
