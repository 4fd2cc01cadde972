// Must not compile: the batch program sees no header of the window.
#include "window/app.h"
