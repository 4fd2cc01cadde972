#pragma once

#include <stdexcept>
#include <string>

namespace shared {

// The one failure of this library: an export or a row list that cannot be built.
// The message is German, for the user, and names the cause.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace shared
