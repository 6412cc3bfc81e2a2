#include "driver/run_arguments.h"

const char* rd_arc = nullptr;
const char* wr_arc = nullptr;
const char* old_codl_dir = nullptr;
