// Must not compile: the window sees no header of the batch program.
#include "batch/batch_options.h"
