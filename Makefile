# Zorvik: every command a developer or CI needs.
#   make run    install what is missing, build, start Zorvik
#   make test   install what is missing (test tools too), build, run every test; then again
#               under AddressSanitizer and UBSan in build-asan (all but the display tests)
#   make bench  build and run every benchmark, in a private X session (the capture ones grab it)
BUILD ?= build
# The same tests (all but those needing a display) under AddressSanitizer and UBSan.
ASAN_BUILD ?= build-asan
# Light optimisation and line tables only: a third less compile time than the normal build's
# flags, with stack traces that still name files and lines.
SANITIZE_CXXFLAGS = -O1 -g1 -DNDEBUG
SANITIZER_OPTIONS = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup setup-test configure build run test bench clean

all: build

setup:
	@bash scripts/setup.sh

setup-test:
	@bash scripts/setup.sh --test

configure:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: setup configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/install-desktop.sh $(abspath $(BUILD))/zorvik
	@$(BUILD)/zorvik

test: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure --timeout 900 -j $(JOBS)
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DZORV_SANITIZE=ON -DZORV_BUILD_BENCH=OFF \
		-DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$(SANITIZE_CXXFLAGS)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target core_tests platform_tests app_tests
	@cd $(ASAN_BUILD) && $(SANITIZER_OPTIONS) ctest --output-on-failure --timeout 900 -j $(JOBS)

bench: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS)
	@bash scripts/with-display.sh $(BUILD)/bench/zorvbench

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD)
