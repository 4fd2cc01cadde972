// Must not compile: the cloud layer sees no header of the front-end core.
#include "core/export_choice.h"
