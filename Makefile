# Set-up, build and test on a Debian machine. Both main targets install missing packages first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Debian packages that the build, the tests and the stand-in programs need.
DEBIAN_PACKAGES = cmake g++ make pkg-config libgtest-dev libgmock-dev \
                  lhasa jlha-utils arj zip unzip xdelta3 clang libclang-rt-dev libbenchmark-dev \
                  mandoc groff mount
# What building the Debian package needs besides, and autopkgtest for its test: make deb and the
# package test install them.
PACKAGE_TOOLS = build-essential dpkg-dev debhelper lintian binutils autopkgtest

.PHONY: all deps build test demo clean windows bench fuzz deb

all: build

deps:
	@scripts/install-debian-packages $(DEBIAN_PACKAGES)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# After the plain suite: the Debian package, built (without its test run, which would only run the
# plain suite again on the same source; make deb runs it) and unpacked into a scratch root whose
# programs rebuild the sample edition and pass the package's own test, then that test through
# autopkgtest on the installed package; the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own, unoptimised (optimising makes the
# sanitized build several times slower to compile; the checks are the same), leaving out the tests
# labelled slow, which configure and build trees of their own without the sanitizers; a short run
# of every fuzz target; and the Windows build with its tests under wine (which the windows target
# installs).
SANITIZE_BUILD_DIR ?= build-sanitize
PACKAGE_TEST_DIR ?= build-package

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@scripts/install-debian-packages $(PACKAGE_TOOLS)
	DEB_BUILD_OPTIONS=nocheck tests/package/check-package $(PACKAGE_TEST_DIR) $(JOBS)
	tests/package/run-autopkgtest $(PACKAGE_TEST_DIR)
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DCODLGEN_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS) -LE slow
	$(MAKE) fuzz FUZZ_SECONDS=10
	$(MAKE) windows

# The sample rebuild on the real archivers, in $(BUILD_DIR)/demo: exits non-zero when the new archive
# differs from the sample's new edition. It builds only the programs it runs, not the tests.
demo: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	scripts/demo $(BUILD_DIR) $(JOBS)

# The Debian package, from a clean copy of the source tree, checked by lintian and for hardening:
# $(DEB_BUILD_DIR)/codlgen_VERSION_ARCH.deb. The package build runs the plain test suite.
DEB_BUILD_DIR ?= build-deb

deb: deps
	@scripts/install-debian-packages $(PACKAGE_TOOLS)
	scripts/build-deb $(DEB_BUILD_DIR) $(JOBS)

# Every build directory that the targets here make, and nothing else: a publisher's own build
# directory (build-9701 for one update package, say) stays.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(FUZZ_BUILD_DIR) $(WINDOWS_BUILD_DIR) \
	       $(BENCH_BUILD_DIR) $(DEB_BUILD_DIR) $(PACKAGE_TEST_DIR)

# The benchmarks, in a build directory of their own; writes bench/RESULTS.md (never part of test).
BENCH_BUILD_DIR ?= build-bench

bench: deps
	cmake -S . -B $(BENCH_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCODLGEN_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target write_results
	$(BENCH_BUILD_DIR)/bench/write_results bench/RESULTS.md

# libFuzzer targets (clang, both sanitizers) in a build directory of their own; every target runs
# FUZZ_SECONDS seconds, all at once, and any finding fails the run (tests/fuzz/run-fuzzers).
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = index_loader file_digest cut_name_field merge_path trim_trailing name_checks \
               lzh_members arj_members zip_members crc_fold

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	      -DCODLGEN_FUZZ=ON
	cmake --build $(FUZZ_BUILD_DIR) --target fuzz_targets -j $(JOBS)
	tests/fuzz/run-fuzzers $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The native Windows build (mingw-w64) and its tests under wine, in a build directory of its own.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_PACKAGES = cmake make googletest g++-mingw-w64-x86-64-posix wine wine64
# The native codldiff writes a codlgen.exe for a package of its own in one of the Windows tests:
# the one of $(BUILD_DIR) when it has been built (make test builds it first), else that test is
# left out.
NATIVE_CODLDIFF = $(if $(wildcard $(BUILD_DIR)/codldiff/codldiff),$(abspath $(BUILD_DIR)/codldiff/codldiff))

windows:
	@scripts/install-debian-packages $(WINDOWS_PACKAGES)
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
	      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCODLGEN_NATIVE_CODLDIFF=$(NATIVE_CODLDIFF)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	# Under a heavy parallel load wine now and then fails to start a child process at all (seen once
	# in a CI run, never reproduced in many reruns); a test that fails is run once more, so such a
	# start costs a rerun, while a fault of the program still fails it both times.
	ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure -j $(JOBS) --repeat until-pass:2
