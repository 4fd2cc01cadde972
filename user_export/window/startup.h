#pragma once

namespace user_export {

// Loads the mapping, reads the settings, probes image decoding, opens the window
// and runs the event loop until it closes. Returns the exit code.
int run(int argc, char** argv);

}  // namespace user_export
