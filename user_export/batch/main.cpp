#include "batch/batch_run.h"

int main(int argc, char** argv) { return user_export::batch::run(argc, argv); }
