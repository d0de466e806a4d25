#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace host {

// A callback slot whose call outlives a change of the slot. A view's click or a model's key often
// runs a handler that makes the window manager lay out again, and that layout wires the view or
// model afresh: it assigns new handlers to the very slot that is still running, or clears it, or
// drops the object that holds it. A plain std::function would then destroy the running closure
// and every value it captured. Here each call holds its own reference to the handler it started,
// so the closure stays whole until the call returns; the new handler answers the next call.
// Copies share the handler. Main-thread use only, like the views that hold them.
template <typename Signature> class Callback;

template <typename R, typename... Args> class Callback<R(Args...)> {
  public:
    using Function = std::function<R(Args...)>;

    Callback() = default;
    Callback(std::nullptr_t) {}
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback> &&
                                                      std::is_constructible_v<Function, F>>>
    Callback(F&& f) {
        set(Function(std::forward<F>(f)));
    }

    Callback& operator=(std::nullptr_t) {
        held_.reset();
        return *this;
    }
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback> &&
                                                      std::is_constructible_v<Function, F>>>
    Callback& operator=(F&& f) {
        set(Function(std::forward<F>(f)));
        return *this;
    }

    explicit operator bool() const { return held_ != nullptr; }

    // Calls the handler held now; nothing of this slot is read after it starts. Empty, it throws
    // std::bad_function_call as std::function does.
    R operator()(Args... args) const {
        const std::shared_ptr<const Function> running = held_;
        if (!running) throw std::bad_function_call();
        return (*running)(std::forward<Args>(args)...);
    }

  private:
    void set(Function f) {
        if (f)
            held_ = std::make_shared<const Function>(std::move(f));
        else
            held_.reset();
    }

    std::shared_ptr<const Function> held_;
};

} // namespace host
