#pragma once

namespace user_export::batch {

// The whole batch run: reads the command line, the settings and the password, signs in,
// writes the exports (and photos), tells on standard error. Returns the exit status:
// 0 all written, 1 a project or photo failed, 2 usage, settings or sign-in error.
int run(int argc, char** argv);

}  // namespace user_export::batch
