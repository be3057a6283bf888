# Two CMake builds: build/native (host tools, native tests, benchmarks, fuzzers) and build/win32
# (the updater and the tests that run under Wine). `make help` lists the targets.

NATIVE := build/native
WIN32  := build/win32
DIST   := dist
EXE    := $(WIN32)/quillmoor-update.exe
YPPACK := $(NATIVE)/tools/yppack/yppack
SAMPLES := $(NATIVE)/samples

# make PAYLOADS=DIR builds an updater that carries the four files of DIR instead of the samples.
# DIR may be relative (to where make runs) and hold spaces or any other character: the recipes
# take it from their environment, where a variable given on the command line arrives as typed,
# and never through make's own functions, which split a name at its spaces.
ifdef PAYLOADS
PAYLOAD_DIR = "$$(realpath -m -- "$$PAYLOADS")"
else
PAYLOAD_DIR = "$(abspath $(SAMPLES))"
endif

CMAKE_GEN := -G Ninja
NATIVE_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
WIN32_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-i686.cmake) \
	-DQM_YPPACK=$(abspath $(YPPACK))
# What the win32 build makes: everything, or for make dist the updater alone.
WIN32_TARGETS :=

.PHONY: all help deps host-tools native win32 wine-prefixes run test test-native test-win32 \
	bench dist clean

all: native win32

help:
	@echo "make            build the host tools and the updater ($(EXE))"
	@echo "make run        build, then run the updater's main job on the sample payloads"
	@echo "make test       install what is missing, build, run every test"
	@echo "make bench      run the benchmarks"
	@echo "make PAYLOADS=DIR       build an updater that carries the four game files of DIR"
	@echo "make dist PAYLOADS=DIR  build the updater from DIR, check it, and replace dist/ with it"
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

# The folder is checked before anything is configured or built: one line for each file that
# cannot be carried.
win32: host-tools
	@$(YPPACK) check $(PAYLOAD_DIR)
	@cmake -S . -B $(WIN32) $(CMAKE_GEN) $(WIN32_FLAGS) -DQM_PAYLOAD_DIR=$(PAYLOAD_DIR) >/dev/null
	@cmake --build $(WIN32) $(WIN32_TARGETS)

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

# A release is only ever built from the folder named, in this run: never from the samples.
ifdef PAYLOADS
dist: WIN32_TARGETS := --target quillmoor-update
dist: win32
	@tools/dist.sh $(EXE) $(PAYLOAD_DIR) $(DIST)
else
dist:
	@echo "make dist: the samples are for trying the updater; name the folder of the four new game files: make dist PAYLOADS=DIR" >&2
	@exit 1
endif

clean:
	rm -rf build
