#pragma once

// Creates WORK_DIR and extracts the old archive into it; returns with WORK_DIR current.
void extract_old_archive();
