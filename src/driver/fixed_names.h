// File names that the run uses as fixed texts, relative to the starting directory.
#pragma once

constexpr const char* WORK_DIR = "$odl$.wrk";
constexpr const char* RESPONSE_FILE = "codlgen.rsp";
