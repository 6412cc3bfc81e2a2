#pragma once

// Packs the new archive from the response file and ends the run with status 0.
[[noreturn]] void create_new_archive();
