# Zorvik: every command a developer or CI needs.
#   make run    install what is missing, build, start Zorvik
#   make test   install what is missing (test tools too), build, run every test: the display
#               tests and the format check in build, every other test under AddressSanitizer
#               and UBSan in build-asan (each test runs once; `ctest` in build runs them plain)
#   make bench  build and run every benchmark, in a private X session (the capture ones grab it)
# Builds go through ccache when it is installed (CCACHE= builds without it).
BUILD ?= build
# The tests that need no display, under AddressSanitizer and UBSan.
ASAN_BUILD ?= build-asan
# Light optimisation and line tables only: a third less compile time than the normal build's
# flags, with stack traces that still name files and lines.
SANITIZE_CXXFLAGS = -O1 -g1 -DNDEBUG
SANITIZER_OPTIONS = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
JOBS ?= $(shell nproc)
# The official MCP client the agent tests drive, installed once per build before the tests run.
AGENT_CLIENT = $(abspath $(BUILD))/agent-client
# ccache, when installed, serves what another build already compiled; CCACHE= builds without it.
# The precompiled headers need its pch_defines and time_macros sloppiness to be cached.
CCACHE ?= $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CCACHE_SLOPPINESS ?= pch_defines,time_macros
endif
CMAKE_FLAGS ?=

.PHONY: all setup setup-test configure build run test bench clean

all: build

setup:
	@bash scripts/setup.sh

setup-test:
	@bash scripts/setup.sh --test

configure:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) $(CMAKE_FLAGS) >/dev/null

build: setup configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and its modules alone: the tests and benchmarks are built by `make test`/`make bench`.
run: setup configure
	@cmake --build $(BUILD) -j $(JOBS) --target zorvik
	@bash scripts/install-desktop.sh $(abspath $(BUILD))/zorvik
	@$(BUILD)/zorvik

test: setup-test configure
	@bash scripts/install-agent-client.sh $(AGENT_CLIENT)
	@cmake --build $(BUILD) -j $(JOBS) --target zorv_plain_checks
	@cd $(BUILD) && ctest --output-on-failure --timeout 900 -j $(JOBS) -L 'display|format'
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DZORV_SANITIZE=ON -DZORV_BUILD_BENCH=OFF \
		-DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$(SANITIZE_CXXFLAGS)" \
		-DZORV_AGENT_CLIENT_DIR=$(AGENT_CLIENT) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target core_tests platform_tests app_tests
	@cd $(ASAN_BUILD) && $(SANITIZER_OPTIONS) ctest --output-on-failure --timeout 900 -j $(JOBS)

bench: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS)
	@bash scripts/with-display.sh $(BUILD)/bench/zorvbench

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD)
