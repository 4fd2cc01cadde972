#pragma once
// An error that no handler catches ends only the current event: it is written to
// standard error and the window carries on. Service errors never carry secrets.

#include <exception>
#include <iostream>

namespace user_export {

template <class F>
void guarded(const char* handler, F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        std::cerr << "Unbehandelter Fehler in " << handler << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Unbehandelter Fehler in " << handler << std::endl;
    }
}

}  // namespace user_export
