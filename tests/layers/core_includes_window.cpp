// Must not compile: the front-end core sees no header of the window.
#include "window/app.h"
