#pragma once
// Where the running program lies.

#include <filesystem>

namespace shared {

// The folder of the running executable, absolute; empty when the system does not tell.
std::filesystem::path executable_folder();

}  // namespace shared
