# Set-up, build and test on a Debian machine. Both main targets install missing packages first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Debian packages that the build, the tests and the stand-in programs need.
DEBIAN_PACKAGES = cmake g++ make pkg-config libgtest-dev libgmock-dev \
                  lhasa jlha-utils arj zip unzip xdelta3

.PHONY: all deps build test demo clean windows

all: build

deps:
	@scripts/install-debian-packages $(DEBIAN_PACKAGES)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: build
	scripts/demo $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# The native Windows build (mingw-w64) and its tests under wine, in a build directory of its own.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_PACKAGES = cmake make googletest g++-mingw-w64-x86-64-posix wine wine64

windows:
	@scripts/install-debian-packages $(WINDOWS_PACKAGES)
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
	      -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure -j $(JOBS)
