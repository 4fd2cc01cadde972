// Compiles: each layer sees the headers of the layers below it.
#include "cloud/session.h"
#include "core/export_choice.h"
#include "shared/records.h"
