# Quick start: `make demo` and `make test` (see README.md).
BUILD ?= build
JOBS ?= $(shell nproc)
CLAP_DIR ?= $(HOME)/.clap

.PHONY: all deps configure build test demo bench audition random-survey screenshots host-screenshots format clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release --log-level=WARNING >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 900

demo: build
	@mkdir -p $(CLAP_DIR)
	@install -m 755 $(BUILD)/plugin/ostrel.clap $(CLAP_DIR)/ostrel.clap
	@echo "installed $(CLAP_DIR)/ostrel.clap"
	@$(BUILD)/tests/support/clap-probe $(CLAP_DIR)/ostrel.clap
	@mkdir -p out
	@$(BUILD)/tools/ostrel-render --plugin $(CLAP_DIR)/ostrel.clap --demo -o out/demo.wav
	@echo "demo rendered to $(CURDIR)/out/demo.wav"

bench: build
	@$(BUILD)/bench/ostrel_bench
	@$(BUILD)/bench/ostrel_plugin_bench

# The Random command's first 10,000 patches played through the engine: a table per flavour.
random-survey: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ostrel-random-survey
	@$(BUILD)/tools/ostrel-random-survey 10000

# The plug-in opened as a host opens it, on its own Xvfb: panel, every page, Fixed mode, tooltip,
# matrix panel, algorithm picker and preset browser at the five zooms, into out/host-screenshots/.
host-screenshots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ostrel-host-screenshots
	@mkdir -p out/host-screenshots
	@$(BUILD)/tools/ostrel-host-screenshots $(BUILD)/plugin/ostrel.clap out/host-screenshots

# The editor at every zoom and page, drawn offline into out/screenshots/.
screenshots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ostrel-screenshots
	@mkdir -p out/screenshots
	@$(BUILD)/tools/ostrel-screenshots out/screenshots

audition: build
	@tools/audition.sh $(BUILD)

# Every C++ source and header in git through the root .clang-format (the control tables, *.inc,
# keep their hand-aligned columns).
format:
	@tools/install-deps.sh clang-format
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD)
