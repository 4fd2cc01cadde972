#pragma once
// Waiting for a service without leaving the window blank or queueing input for later.

#include <functional>

class QPushButton;
#include <optional>
#include <type_traits>
#include <utility>

namespace user_export {

// Runs `call` on a thread of its own and returns once it has ended, passing on what it
// throws. Meanwhile the window goes on drawing itself (uncovered, moved, resized) but
// takes no input: clicks, keys, wheel turns made during the wait are dropped, not
// delivered afterwards, and the window shows so: a busy cursor, its controls greyed. Only cancelling is taken: Escape,
// the window's close button (the window then closes once the handler has returned) and the cancel button, shown after a
// second of waiting; each asks every transfer to stop (cloud::request_cancel), so that `call` ends soon with
// cloud::Cancelled. Without an application, or away from the GUI thread, `call` simply runs where it is.
void wait_drawn(const std::function<void()>& call);

// A button shown during a long wait to cancel it, hidden otherwise; not owned. Each
// added is shown, so the user sees the one in the part of the window in view: beside
// the status line, or on the sign-in card.
void add_cancel_button(QPushButton* button);

template <class F>
auto while_drawn(F&& call) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<Result>) {
        wait_drawn(call);
    } else {
        std::optional<Result> result;
        wait_drawn([&] { result.emplace(call()); });
        return std::move(*result);
    }
}

// Lets the window draw what is pending; input that waits meanwhile is dropped.
void flush_display();

}  // namespace user_export
