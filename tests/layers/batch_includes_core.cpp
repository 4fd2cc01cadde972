// Compiles: each layer sees the headers of the layers below it.
#include "batch/batch_options.h"
#include "cloud/session.h"
#include "core/export_choice.h"
