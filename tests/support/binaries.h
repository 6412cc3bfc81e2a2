// Where the build put the programs under test.
#pragma once

#include <filesystem>

namespace testsupport {

// The installed program, with its digest settings built in.
inline std::filesystem::path codlgen_binary() { return CODLGEN_BINARY; }

// The same program with its digest settings read from the environment.
inline std::filesystem::path codlgen_test_settings_binary() { return CODLGEN_TEST_SETTINGS_BINARY; }

// The fake external program (see fake_programs.h).
inline std::filesystem::path fake_program_binary() { return FAKE_PROGRAM_BINARY; }

}  // namespace testsupport
