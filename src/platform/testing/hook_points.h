// The points where the test variant of the layer (codlgen_platform_testing) takes control. The
// layer makes these calls only under `if constexpr (TEST_HOOKS)`: the variant that every installed
// program links is compiled without CODLGEN_TEST_HOOKS, so it holds neither the calls nor the
// functions, nor any state of theirs. The functions are defined in this directory, whose sources
// only the test variant builds; tests arm them through hooks.h.
//
// A new test-only point: declare it here (or, for one host alone, beside that host's code, as
// posix/system_calls-posix.h does for the planned failures), call it under TEST_HOOKS, define it
// in a source of this directory and add that source to the test variant in ../CMakeLists.txt.
#pragma once

namespace platform {

#ifdef CODLGEN_TEST_HOOKS
inline constexpr bool TEST_HOOKS = true;
#else
inline constexpr bool TEST_HOOKS = false;
#endif

}  // namespace platform

namespace platform::testing {

// interrupt_point, before it looks for an interrupt: raises the planned signal when this is the
// planned point.
void at_interrupt_point();

// exit_process, after the exit handlers and the close of every stream, just before the end:
// runs the exit hook, if one is set.
void at_process_end(int status);

}  // namespace platform::testing
