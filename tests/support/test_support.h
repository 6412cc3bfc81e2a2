// Everything an end-to-end test needs: temporary directories, files, running programs, fakes.
#pragma once

#include "support/binaries.h"
#include "support/fake_programs.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
