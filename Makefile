# Zorvik: every command a developer or CI needs.
#   make run    install what is missing, build, start Zorvik
#   make test   install what is missing (test tools too), build, run every test
#   make bench  build and run the benchmarks
BUILD ?= build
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

bench: build
	@$(BUILD)/bench/zorvbench

clean:
	@rm -rf $(BUILD)
