#pragma once

// Writes codlgen.rsp, which names every member of the new edition.
void write_response_file();
