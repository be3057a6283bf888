# Two CMake builds: build/native (host tools, native tests, benchmarks, fuzzers) and build/win32
# (the updater and the tests that run under Wine). `make help` lists the targets.

NATIVE := build/native
WIN32  := build/win32
EXE    := $(WIN32)/quillmoor-update.exe
SAMPLES := $(NATIVE)/samples

# make PAYLOADS=DIR builds an updater that carries the four files of DIR instead of the samples.
ifdef PAYLOADS
PAYLOAD_DIR := $(abspath $(PAYLOADS))
else
PAYLOAD_DIR := $(abspath $(SAMPLES))
endif

CMAKE_GEN := -G Ninja
NATIVE_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
WIN32_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-i686.cmake) \
	-DQM_YPPACK=$(abspath $(NATIVE)/tools/yppack/yppack) -DQM_PAYLOAD_DIR=$(PAYLOAD_DIR)

.PHONY: all help deps host-tools native win32 wine-prefixes run test test-native test-win32 \
	bench dist clean

all: native win32

help:
	@echo "make            build the host tools and the updater ($(EXE))"
	@echo "make run        build, then run the updater's main job on the sample payloads"
	@echo "make test       install what is missing, build, run every test"
	@echo "make bench      run the benchmarks"
	@echo "make dist       build, check, then copy the updater and SHA256SUMS into dist/"
	@echo "make PAYLOADS=DIR   build an updater that carries the four game files of DIR"
	@echo "make deps       install the Debian packages the build and tests need"

deps:
	@tools/deps.sh

# What the Windows build takes from the host build: the packer and the sample files. The rest of
# the host build (tests, benchmarks, fuzzers) can be built beside the Windows one.
host-tools: deps
	@cmake -S . -B $(NATIVE) $(CMAKE_GEN) $(NATIVE_FLAGS) >/dev/null
	@cmake --build $(NATIVE) --target yppack samples

native: host-tools
	@cmake --build $(NATIVE)

win32: host-tools
	@cmake -S . -B $(WIN32) $(CMAKE_GEN) $(WIN32_FLAGS) >/dev/null
	@cmake --build $(WIN32)

run: win32
	@tools/run.sh

# The Wine prefixes the Windows tests start from (kept between runs while they are up to date),
# made while the builds run.
wine-prefixes: deps
	@tools/wine-prefix.sh $(WIN32)/wine
	@tools/wine-prefix.sh $(WIN32)/wine-wow64 win64

# Both builds side by side, then every test of both in one ctest (tools/run-tests.sh).
test: deps
	@$(MAKE) --no-print-directory -j3 native win32 wine-prefixes
	@tools/run-tests.sh

test-native: native
	@ctest --test-dir $(NATIVE) --output-on-failure -j$$(nproc)

test-win32: win32
	@tools/wine-harness.sh $(WIN32)/wine ctest --test-dir $(WIN32) --output-on-failure -j$$(nproc)

bench: native win32
	@tools/bench.sh

dist: win32
	@tools/dist.sh $(EXE) $(PAYLOAD_DIR)

clean:
	rm -rf build
