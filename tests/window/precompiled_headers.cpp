// The one source of window_test_headers, the target that compiles the window tests'
// precompiled headers (see CMakeLists.txt); it adds nothing of its own.
