/*
 * Holds the usage text as an array closed by a null entry and writes it entry by entry before
 * ending the process. The PATH note and the LZH line have no comma between them, so they form one
 * entry.
 */
#include "run/usage.h"

#include "shared/exit_handlers.h"
#include "platform/platform.h"

// "specifed" is how the program has always spelled it; the text is kept byte for byte.
const char* const usage_lines[] = {
    "\nUsage: CODLGEN rd_arc wr_arc old_codl_dir\n\n",
    "Where: \"rd_arc\" is the type of the old CODLINGS archive (LZH, ARJ, or ZIP).\n",
    "       \"wr_arc\" is the type of the new CODLINGS archive to be created.\n",
    "       \"old_codl_dir\" is where to locate the old CODLINGS archive.\n\n",
    "Notes: All CODLDIFF files must have been unarchived in the current directory\n",
    "       where the new CODLINGS file will also be built.\n\n",
    "       CODLGEN requires that all archive utilities be available in the PATH.\n\n"
    "       If \"LZH\" is specifed, then LHA.EXE is used.\n",
    "       If \"ARJ\" is specifed, then ARJ.EXE is used.\n",
    "       If \"ZIP\" is specifed, then PKZIP.EXE and PKUNZIP.EXE are used.\n\n",
    nullptr,
};

// Called by enter_run when argc is below 4, before an archive type is checked or the starting
// directory is locked.
void show_usage() {
  for (const char* const* line = usage_lines; *line != nullptr; ++line) platform::write_err(*line);
  normal_exit(-1);
}
