#include "window/startup.h"

int main(int argc, char** argv) { return user_export::run(argc, argv); }
