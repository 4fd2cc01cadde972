#pragma once
// How a caller waits for a blocking call to a service. The window passes one that keeps
// drawing meanwhile and drops input (window/service_wait.h); without one, the call simply
// runs where it is.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace user_export {

using Wait = std::function<void(const std::function<void()>& blocking)>;

// What `call` returns, waited for with `wait`; what it throws is passed on.
template <class F>
auto waited(const Wait& wait, F&& call) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    if (!wait) return call();
    if constexpr (std::is_void_v<Result>) {
        wait(call);
    } else {
        std::optional<Result> result;
        wait([&] { result.emplace(call()); });
        return std::move(*result);
    }
}

}  // namespace user_export
